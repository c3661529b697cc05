// Placeholder until this step is written: every operation fails with E_NOTIMPL.
#include "driver/GeneratorApp.h"
#include "productapi/ComError.h"

namespace quarn {
void GeneratorApp::runFlashingAndSettingsStep() { throw ComError(E_NOTIMPL); }
void GeneratorApp::flash(const ComPtr<IFlasher>&, const ComPtr<IUnknown>&, EventConnection&) { throw ComError(E_NOTIMPL); }
void GeneratorApp::rebuildFlashFileList(const ComPtr<IFlashFileList>&) { throw ComError(E_NOTIMPL); }
} // namespace quarn
