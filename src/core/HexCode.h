#pragma once

#include <cstdint>
#include <string>

namespace quarn {

// "0x%X" of a 32-bit code: upper-case hexadecimal without leading zeros; a
// negative code is written as its unsigned 32-bit value (E_FAIL: 0x80004005).
std::string hexCode(std::int32_t code);

// "0x%08X" of a 32-bit code: eight upper-case hexadecimal digits (32: 0x00000020).
std::string hexCode8(std::uint32_t code);

} // namespace quarn
