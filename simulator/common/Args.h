#pragma once

// Arguments of an operation as they appear in its journal line: texts in double
// quotes (verbatim, UTF-8), numbers in decimal, flags as true/false.

#include "common/Text.h"

#include <oaidl.h>

#include <string>

namespace sim {

inline std::string argText(const wchar_t* text) {
    return "\"" + utf8(text) + "\"";
}
inline std::string argText(long value) {
    return std::to_string(value);
}
inline std::string argText(int value) {
    return std::to_string(value);
}
inline std::string argText(unsigned char value) {
    return std::to_string(value);
}
inline std::string argText(const std::string& verbatim) {
    return verbatim;
}
inline std::string flagText(VARIANT_BOOL value) {
    return value ? "true" : "false";
}

template <class... A>
std::string args(const A&... values) {
    std::string out;
    ((out += (out.empty() ? "" : ", ") + argText(values)), ...);
    return out;
}

} // namespace sim
