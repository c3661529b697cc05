// Placeholder until this step is written: every operation fails with E_NOTIMPL.
#include "driver/GeneratorApp.h"
#include "productapi/ComError.h"

namespace quarn {
HRESULT ProgressEventSink::QueryInterface(REFIID, void**) { throw ComError(E_NOTIMPL); }
HRESULT ProgressEventSink::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) { throw ComError(E_NOTIMPL); }
} // namespace quarn
