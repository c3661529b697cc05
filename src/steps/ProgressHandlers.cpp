#include "steps/ProgressView.h"

#include "core/ProgressTexts.h"
#include "productapi/TextConversion.h"

namespace quarn {

namespace {

std::string narrowText(BSTR text) {
    return text ? toNarrow(std::wstring_view(text, SysStringLen(text))) : std::string();
}

} // namespace

HRESULT ProgressView::onFlashingProgress(BSTR, std::int32_t percent, std::int32_t) {
    if (phase != 1)
        return S_OK;
    // Drawn uncut, however wide the console.
    console.showStatus(label + "Flashing phone (" + std::to_string(percent) + "%)");
    return S_OK;
}

HRESULT ProgressView::onSettingsProgress(BSTR message, std::int32_t, std::int32_t) {
    if (phase != 2)
        return S_OK;
    auto item = settingsProgressItem(narrowText(message));
    if (!item)
        return S_OK;
    std::string text = label + "Writing settings (" + *item + ")";
    if (needsClipping(text.size(), console.width()))
        console.showStatusClipped(text, console.width() - 2);
    else
        console.showStatus(text);
    return S_OK;
}

HRESULT ProgressView::onSprProgress(BSTR text, BSTR) {
    std::string status = label + "Generating SPR (" + narrowText(text) + ")";
    if (needsClipping(status.size(), console.width()))
        console.showStatusClipped(status, console.width() - 2);
    else
        console.showStatus(status);
    return S_OK;
}

} // namespace quarn
