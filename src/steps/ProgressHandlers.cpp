// Placeholder until this step is written: every operation fails with E_NOTIMPL.
#include "driver/GeneratorApp.h"
#include "productapi/ComError.h"

namespace quarn {
HRESULT GeneratorApp::onFlashingProgress(BSTR, std::int32_t, std::int32_t) { throw ComError(E_NOTIMPL); }
HRESULT GeneratorApp::onSettingsProgress(BSTR, std::int32_t, std::int32_t) { throw ComError(E_NOTIMPL); }
HRESULT GeneratorApp::onSprProgress(BSTR, BSTR) { throw ComError(E_NOTIMPL); }
} // namespace quarn
