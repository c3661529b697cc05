#pragma once

#include "productapi/ComPtr.h"

#include <ProductApi.h>

namespace quarn {

class VariantScreen;

// True when at least one data item failed; logs every failed item and the
// check's counts on the variant's log lines. Raises ComError.
bool checkDataItemStatus(const ComPtr<IDataItems>& items, const VariantScreen& screen);

} // namespace quarn
