/*
 * Creates the loader as a COM object, has it load the root DLL, and returns the loader, the
 * product interface and the DLL path together.
 */
#include "driver/ProductApiLoad.h"

#include "core/ErrorCode.h"
#include "platform/Registry.h"
#include "productapi/ComCall.h"
#include "productapi/CreateInstance.h"

namespace quarn {

LoadedProductApi loadProductApi(const std::string& productApiPath) {
    constexpr DWORD everyContext =
        CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
    LoadedProductApi api;
    if (FAILED(createInstance(L"Torvane.Trevik.ProductApiLoader", everyContext,
                              IID_IProductApiLoader, reinterpret_cast<void**>(api.loader.put()))))
        throw ErrorCode(kLoaderNotCreated);

    ComPtr<IUnknown> root;
    if (productApiPath.empty()) {
        // Load takes no path, so this one is worked out separately from the registry; the folder
        // already ends in a backslash.
        api.path = productApiFolderFromRegistry() + "pa_root.dll";
        root = get(api.loader, &IProductApiLoader::Load);
    } else {
        api.path = productApiPath;
        root = get(api.loader, &IProductApiLoader::LoadFrom, api.path);
    }
    // A load that returns without raising can still leave no object, so that is raised before the
    // interface query.
    if (!root)
        throw ComError(E_POINTER);
    api.product = queryInterface<IProduct>(root);
    return api;
}

} // namespace quarn
