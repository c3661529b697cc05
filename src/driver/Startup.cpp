// Placeholder: being written by the lead.
#include "driver/GeneratorApp.h"
#include "productapi/ComError.h"

namespace quarn {
GeneratorApp::GeneratorApp(std::string version)
    : version_(std::move(version)), flasherSink_(*this, 1, DIID_IFlasherEvents),
      sprSink_(*this, 2, DIID_ISprGeneratorEvents) {}
GeneratorApp::~GeneratorApp() = default;
void GeneratorApp::startup(const std::string&, RunOptions) { throw ComError(E_NOTIMPL); }
void GeneratorApp::unload() {}
void GeneratorApp::printRunSummary() {}
} // namespace quarn
