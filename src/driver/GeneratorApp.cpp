#include "driver/GeneratorApp.h"

#include "driver/ProductApiLoad.h"
#include "productapi/ComCall.h"

namespace quarn {

void GeneratorApp::startup(const std::string& commandLine, RunOptions options) {
    LoadedProductApi api = loadProductApi(options.productApiPath);
    loader_ = std::move(api.loader);
    phone_.begin(commandLine, std::move(options), std::move(api.product), std::move(api.path));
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
