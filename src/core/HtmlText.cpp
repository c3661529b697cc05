#include "core/HtmlText.h"

#include <cstdint>

namespace quarn {

namespace {

constexpr const char* kReplacement = "\xEF\xBF\xBD"; // U+FFFD

// The length of the UTF-8 sequence at `at` and its code point; 0 when the
// bytes there are no well-formed sequence (overlong forms, surrogates and
// values beyond U+10FFFF included).
std::size_t decode(std::string_view text, std::size_t at, std::uint32_t& code) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    std::size_t length;
    std::uint32_t least;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, least = 0x80, code = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, least = 0x800, code = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, least = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(at + i) & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// What an HTML document may not hold as text: controls other than the
// blanks, and the noncharacters.
bool allowed(std::uint32_t code) {
    if (code == '\t' || code == '\n' || code == '\r')
        return true;
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
        return false;
    if ((code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE)
        return false;
    return true;
}

} // namespace

std::string htmlText(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        std::uint32_t code = 0;
        const std::size_t length = decode(utf8, i, code);
        if (length == 0) {
            out += kReplacement;
            ++i;
            continue;
        }
        switch (code) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        case '\r':
            // A lone CR would be a line end to the parser: shown as a blank.
            out += ' ';
            break;
        default:
            if (allowed(code))
                out.append(utf8.substr(i, length));
            else
                out += kReplacement;
        }
        i += length;
    }
    return out;
}

} // namespace quarn
