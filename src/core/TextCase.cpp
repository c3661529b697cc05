/*
 * Converts a copy byte by byte, so the length stays and bytes other than ASCII letters pass
 * unchanged.
 */
#include "core/TextCase.h"

namespace quarn {

std::string lowerCase(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = asciiLower(c);
    return result;
}

std::string upperCase(std::string_view text) {
    std::string result(text);
    for (char& c : result)
        c = asciiUpper(c);
    return result;
}

} // namespace quarn
