// Placeholder until this step is written: every operation fails with E_NOTIMPL.
#include "driver/GeneratorApp.h"
#include "productapi/ComError.h"

namespace quarn {
std::int32_t GeneratorApp::writeFailedVariantsList() { throw ComError(E_NOTIMPL); }
} // namespace quarn
