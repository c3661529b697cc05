#pragma once

// Loading the Product API through its loader class, as a run and a
// station's put-back process do.

#include "productapi/ComPtr.h"

#include <ProductApi.h>

#include <string>

namespace quarn {

struct LoadedProductApi {
    ComPtr<IProductApiLoader> loader;
    ComPtr<IProduct> product;
    std::string path; // the root DLL's path
};

// Creates the loader and loads the Product API from `productApiPath` (-pa),
// or from the registry's folder when it is empty. Raises ErrorCode when the
// loader cannot be created or the registry names no folder, ComError when
// the load fails.
LoadedProductApi loadProductApi(const std::string& productApiPath);

} // namespace quarn
