/*
 * Converts text between UTF-8 and wide characters, trims it, reads environment variables, and
 * formats or hashes bytes. The functions keep no state between calls. Those that wrap a Windows
 * text call make it twice, first without a buffer to learn the size and then to fill a string of
 * that size.
 */
#include "common/Text.h"

#include <cstdio>
#include <vector>

namespace sim {

std::string trim(const std::string& s) {
    size_t first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    size_t last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

std::string utf8(std::wstring_view w) {
    // The Windows conversion treats a length of zero as an error, so empty text returns early.
    if (w.empty())
        return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

// The length comes from the BSTR's own prefix, so the pointer must be a real BSTR and not a plain
// wide string.
std::string utf8(const wchar_t* bstr) {
    return bstr ? utf8(std::wstring_view(bstr, SysStringLen(const_cast<BSTR>(bstr))))
                : std::string();
}

std::wstring wide(std::string_view s) {
    if (s.empty())
        return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
    return out;
}

std::wstring environment(const wchar_t* name) {
    DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0)
        return {};
    // The first call counts the terminating null and the second does not: for "abc" they give 4
    // and 3, and the resize drops the extra character.
    std::wstring value(n, L'\0');
    n = GetEnvironmentVariableW(name, value.data(), n);
    value.resize(n);
    return value;
}

std::string hexCode(long code) {
    char buffer[16];
    // Narrowing to 32 bits first keeps a wider long from printing its sign extension: -2147467259
    // gives "0x80004005".
    std::snprintf(buffer, sizeof buffer, "0x%lX",
                  static_cast<unsigned long>(static_cast<uint32_t>(code)));
    return buffer;
}

std::string hexBytes(std::span<const std::uint8_t> bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : bytes) {
        if (!out.empty())
            out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::uint32_t fnv1a32(std::span<const std::uint8_t> bytes) {
    std::uint32_t h = 2166136261u;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 16777619u;
    }
    return h;
}

} // namespace sim
