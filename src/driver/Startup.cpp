#include "driver/GeneratorApp.h"

#include "core/ErrorCode.h"
#include "core/LogNaming.h"
#include "platform/Registry.h"
#include "output/LogNumber.h"
#include "productapi/ComCall.h"
#include "productapi/CreateInstance.h"

namespace quarn {

GeneratorApp::GeneratorApp(std::string version)
    : version_(std::move(version)), flasherSink_(*this, 1, DIID_IFlasherEvents),
      sprSink_(*this, 2, DIID_ISprGeneratorEvents) {}

GeneratorApp::~GeneratorApp() = default;

void GeneratorApp::startup(const std::string& commandLine, RunOptions options) {
    options_ = std::move(options);
    failedVariants_.clear();
    console_.setHandle(GetStdHandle(STD_OUTPUT_HANDLE));

    constexpr DWORD everyContext =
        CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
    if (FAILED(createInstance(L"Torvane.Trevik.ProductApiLoader", everyContext,
                              IID_IProductApiLoader, reinterpret_cast<void**>(loader_.put()))))
        throw ErrorCode(kLoaderNotCreated);

    ComPtr<IUnknown> root;
    if (options_.productApiPath.empty()) {
        productApiPath_ = productApiFolderFromRegistry() + "pa_root.dll";
        root = get(loader_, &IProductApiLoader::Load);
    } else {
        productApiPath_ = options_.productApiPath;
        root = get(loader_, &IProductApiLoader::LoadFrom, productApiPath_);
    }
    if (!root)
        throw ComError(E_POINTER);
    product_ = queryInterface<IProduct>(root);

    logClaim_ = claimLogNumber(options_.logFolder(), options_.currentDirectory);
    logNumber_ = logClaim_.number;
    log_.setPath(quarn::logFilePath(options_.logFolder(), logNumber_));
    log_.onFirstFailure([this](const std::string& path) {
        console_.showUnloggedError("\nERROR: A line could not be written to the log file " + path +
                                   ": the log is incomplete.");
    });
    progressPhase_ = 0;

    printRunSummary();
    writeLogLine("Trevik Product Verification File Generator for ZT2.0 - version " + version_);
    writeLogLine(commandLine);
    for (const std::string& warning : options_.commandLineWarnings)
        writeLogLine(warning);
}

void GeneratorApp::unload() {
    try {
        // Every object of the Product API is released before it is unloaded:
        // the connection and its sharing are kept for the stop's clean-up.
        sharing_.reset();
        connection_.reset();
        product_.reset();
        call(loader_, &IProductApiLoader::Unload);
        loader_.reset();
    } catch (const ComError&) {
        writeLogLine("Product API unload failed.");
    }
}

} // namespace quarn
