// Placeholder until this step is written: every operation fails with E_NOTIMPL.
#include "driver/GeneratorApp.h"
#include "productapi/ComError.h"

namespace quarn {
void GeneratorApp::loadVariantPackage(const std::string&) { throw ComError(E_NOTIMPL); }
std::uint8_t GeneratorApp::readFirstImageByte() { throw ComError(E_NOTIMPL); }
void GeneratorApp::readSwVersion() { throw ComError(E_NOTIMPL); }
FlashFileEntry GeneratorApp::readFlashFileEntry(const ComPtr<IXmlNode>&) { throw ComError(E_NOTIMPL); }
} // namespace quarn
