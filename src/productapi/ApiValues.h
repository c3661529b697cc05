#pragma once

// Argument values of the Product API's calls that more than one step uses.

#include <windows.h>

namespace quarn {

// IPowerControl.SetPower
inline constexpr LONG kPowerDown = 0;
inline constexpr LONG kPowerUp = 1;
// IModeControl.EnterFlashMode: the platform of the phones quarn flashes.
inline constexpr const wchar_t* kQm7Platform = L"QM7";
// ICommands.Execute: the phone's trace on, before its flash mode.
inline constexpr const wchar_t* kTraceOnCommand = L"QM7 TRACE_ON";

} // namespace quarn
