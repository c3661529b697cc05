// Placeholder until this step is written: every operation fails with E_NOTIMPL.
#include "driver/GeneratorApp.h"
#include "productapi/ComError.h"

namespace quarn {
std::string GeneratorApp::sprFileName() { throw ComError(E_NOTIMPL); }
void GeneratorApp::runSprStep(const std::string&) { throw ComError(E_NOTIMPL); }
} // namespace quarn
