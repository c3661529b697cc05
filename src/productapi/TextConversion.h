#pragma once

#include "productapi/Bstr.h"

#include <string>
#include <string_view>

namespace quarn {

// quarn works with narrow text in the ANSI code page; the Product API with
// UTF-16. These convert at the boundary and raise ComError when the system
// cannot (E_OUTOFMEMORY, or the system error as an HRESULT).
std::wstring toWide(std::string_view narrow);
std::string toNarrow(std::wstring_view wide);
Bstr toBstr(std::string_view narrow);
// A null BSTR (an absent text) gives the empty text.
std::string toNarrow(const Bstr& text);

} // namespace quarn
