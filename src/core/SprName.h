#pragma once

#include <string>
#include <string_view>

namespace quarn {

// The SPR file name: the product type without any "-", "_", the product id,
// with `swVersionInName` "_" and the version, then ".spr". The texts are used
// as they come; whether the result is usable is isSafeFileName's question.
std::string sprFileNameFrom(std::string_view productType, std::string_view productId,
                            bool swVersionInName, std::string_view swVersion);

// True when `name` names a plain file inside whatever folder it is put in:
// not empty; no path separator ("\", "/"), drive or stream colon, control
// character or any of <>"|?*; not "." or ".."; not ending in a blank or a
// dot (Windows drops those, so the file would get another name); and not a
// device name (CON, PRN, AUX, NUL, COM0-9, LPT0-9, CONIN$, CONOUT$, any case),
// which Windows recognises also with an extension and with blanks before it.
bool isSafeFileName(std::string_view name);

// `text` with every control character shown as "?", for an error line.
std::string printableText(std::string_view text);

} // namespace quarn
