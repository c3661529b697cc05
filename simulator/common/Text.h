#pragma once

#include <windows.h>

#include <oleauto.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sim {

std::string trim(const std::string& s);
std::string utf8(std::wstring_view wide);
std::wstring wide(std::string_view utf8Text);
// A BSTR as UTF-8; null gives "".
std::string utf8(const wchar_t* bstr);
// The value of an environment variable; empty when unset.
std::wstring environment(const wchar_t* name);
// "0x%X" of a 32-bit value.
std::string hexCode(long code);
// Bytes as upper-case hexadecimal pairs separated by blanks ("00 00 10 53").
std::string hexBytes(std::span<const std::uint8_t> bytes);
// FNV-1a, 32 bits.
std::uint32_t fnv1a32(std::span<const std::uint8_t> bytes);

} // namespace sim
