// Placeholder until this step is written: every operation fails with E_NOTIMPL.
#include "driver/GeneratorApp.h"
#include "productapi/ComError.h"

namespace quarn {
void GeneratorApp::clearRdCertificationStatus(const ComPtr<IDataItems>&, const std::string&) { throw ComError(E_NOTIMPL); }
} // namespace quarn
