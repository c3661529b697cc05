// Placeholder until this step is written: every operation fails with E_NOTIMPL.
#include "driver/GeneratorApp.h"
#include "productapi/ComError.h"

namespace quarn {
bool GeneratorApp::isRdCertified() { throw ComError(E_NOTIMPL); }
std::int32_t GeneratorApp::certificateTarget() { throw ComError(E_NOTIMPL); }
void GeneratorApp::writeRdCertificate() { throw ComError(E_NOTIMPL); }
void GeneratorApp::eraseRdCertificate() { throw ComError(E_NOTIMPL); }
} // namespace quarn
