#pragma once

#include "output/StatusConsole.h"

#include <oaidl.h>

#include <cstdint>
#include <string>

namespace quarn {

// What the progress events of the Product API may touch: the variant's
// status line, its label and the phase that says which events are shown
// (1 flashing, 2 settings, 0 neither).
struct ProgressView {
    explicit ProgressView(StatusConsole& console) : console(console) {}

    HRESULT onFlashingProgress(BSTR text, std::int32_t percent, std::int32_t number);
    HRESULT onSettingsProgress(BSTR message, std::int32_t first, std::int32_t second);
    HRESULT onSprProgress(BSTR text, BSTR detail);

    StatusConsole& console;
    std::string label; // "NAME (i/n) : "
    std::int32_t phase = 0;
};

} // namespace quarn
