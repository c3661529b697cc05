#pragma once

// Text for an HTML page, whatever it holds: markup characters become
// character references, and what HTML does not allow in a document (bytes
// that are no UTF-8, control characters, noncharacters) becomes U+FFFD, so
// that a text from a record can never be taken for markup or break the page.

#include <string>
#include <string_view>

namespace quarn {

// For element content and for attribute values in double or single quotes.
std::string htmlText(std::string_view utf8);

} // namespace quarn
