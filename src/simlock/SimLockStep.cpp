// Placeholder until this step is written: every operation fails with E_NOTIMPL.
#include "driver/GeneratorApp.h"
#include "productapi/ComError.h"

namespace quarn {
void GeneratorApp::runSimLockStep() {
    throw ComError(E_NOTIMPL);
}
std::string GeneratorApp::simLockFilePathFromVpl() {
    throw ComError(E_NOTIMPL);
}
} // namespace quarn
