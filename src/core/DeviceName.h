#pragma once

// Names that Windows opens as devices instead of files: a report written to
// "COM1" goes to the serial port, a list read from "CON" waits for the
// keyboard.

#include <string_view>

namespace quarn {

// True for a file name that Windows maps to a device: CON, PRN, AUX, NUL,
// COM0-9, LPT0-9, CONIN$ or CONOUT$ in any case, also with an extension or a
// stream after it and with blanks before those ("nul.txt", "NUL .spr",
// "Com1.x.y", "com1:").
bool isDeviceName(std::string_view name);

// True when a path reaches a device: one of its parts is a device name, or it
// starts with a prefix that passes it to the system's device namespace
// unchanged ("\\.\", "\\?\", "\??\", with either slash).
bool pathNamesDevice(std::string_view path);

} // namespace quarn
