#include "core/ProgressTexts.h"
#include "driver/GeneratorApp.h"
#include "productapi/TextConversion.h"

namespace quarn {

namespace {

std::string narrowText(BSTR text) {
    return text ? toNarrow(std::wstring_view(text, SysStringLen(text))) : std::string();
}

} // namespace

HRESULT GeneratorApp::onFlashingProgress(BSTR, std::int32_t percent, std::int32_t) {
    if (progressPhase_ != 1)
        return S_OK;
    // Drawn uncut, however wide the console.
    showStatus(label_ + "Flashing phone (" + std::to_string(percent) + "%)");
    return S_OK;
}

HRESULT GeneratorApp::onSettingsProgress(BSTR message, std::int32_t, std::int32_t) {
    if (progressPhase_ != 2)
        return S_OK;
    auto item = settingsProgressItem(narrowText(message));
    if (!item)
        return S_OK;
    std::string text = label_ + "Writing settings (" + *item + ")";
    if (needsClipping(text.size(), consoleWidth()))
        showStatusClipped(text, consoleWidth() - 2);
    else
        showStatus(text);
    return S_OK;
}

HRESULT GeneratorApp::onSprProgress(BSTR text, BSTR) {
    std::string status = label_ + "Generating SPR (" + narrowText(text) + ")";
    if (needsClipping(status.size(), consoleWidth()))
        showStatusClipped(status, consoleWidth() - 2);
    else
        showStatus(status);
    return S_OK;
}

} // namespace quarn
