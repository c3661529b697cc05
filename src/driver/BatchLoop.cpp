// Placeholder until this step is written: every operation fails with E_NOTIMPL.
#include "driver/GeneratorApp.h"
#include "productapi/ComError.h"

namespace quarn {
void GeneratorApp::run() { throw ComError(E_NOTIMPL); }
void GeneratorApp::waitForOnline() { throw ComError(E_NOTIMPL); }
void GeneratorApp::closeConnection() { throw ComError(E_NOTIMPL); }
std::string variantLabel(const std::string&, std::size_t, std::size_t) { throw ComError(E_NOTIMPL); }
} // namespace quarn
