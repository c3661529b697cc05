// Placeholder until this step is written: every operation fails with E_NOTIMPL.
#include "driver/GeneratorApp.h"
#include "productapi/ComError.h"

namespace quarn {
void GeneratorApp::writeSettings(const ComPtr<IFlasher>&, EventConnection&) { throw ComError(E_NOTIMPL); }
bool GeneratorApp::checkDataItemStatus(const ComPtr<IDataItems>&) { throw ComError(E_NOTIMPL); }
} // namespace quarn
