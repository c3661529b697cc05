#pragma once

// The SPR step's edit of the R&D certification status (-nrdc): the
// verifier's status in the SPR file set to "False".

#include "productapi/ComPtr.h"

#include <ProductApi.h>

#include <string>

namespace quarn {

class VariantScreen;

// Sets the status in the SPR file at `sprPath` when `items` hold the
// verifier item; shows its error line on `screen` and raises ComError when
// the edit fails.
void clearRdCertificationStatus(const ComPtr<IProduct>& product, VariantScreen& screen,
                                const ComPtr<IDataItems>& items, const std::string& sprPath);

} // namespace quarn
