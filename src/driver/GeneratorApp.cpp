#include "driver/GeneratorApp.h"

#include "core/ErrorCode.h"
#include "platform/Registry.h"
#include "productapi/ComCall.h"
#include "productapi/CreateInstance.h"

namespace quarn {

void GeneratorApp::startup(const std::string& commandLine, RunOptions options) {
    constexpr DWORD everyContext =
        CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
    if (FAILED(createInstance(L"Torvane.Trevik.ProductApiLoader", everyContext,
                              IID_IProductApiLoader, reinterpret_cast<void**>(loader_.put()))))
        throw ErrorCode(kLoaderNotCreated);

    std::string productApiPath;
    ComPtr<IUnknown> root;
    if (options.productApiPath.empty()) {
        productApiPath = productApiFolderFromRegistry() + "pa_root.dll";
        root = get(loader_, &IProductApiLoader::Load);
    } else {
        productApiPath = options.productApiPath;
        root = get(loader_, &IProductApiLoader::LoadFrom, productApiPath);
    }
    if (!root)
        throw ComError(E_POINTER);
    phone_.begin(commandLine, std::move(options), queryInterface<IProduct>(root),
                 std::move(productApiPath));
}

void GeneratorApp::unload() {
    // Every object of the Product API is released before it is unloaded.
    phone_.releaseProductApi();
    try {
        call(loader_, &IProductApiLoader::Unload);
        loader_.reset();
    } catch (const ComError&) {
        phone_.writeLogLine("Product API unload failed.");
    }
}

} // namespace quarn
