#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quarn {

// Hexadecimal text to bytes, two characters per byte (high nibble first),
// either case. Nothing is validated: a character below 'A' counts as
// (c - '0'), any other as (upper-cased c - 'A' + 10), modulo 16; a single
// character left at the end is dropped.
std::vector<std::uint8_t> hexToBytes(std::string_view text);

} // namespace quarn
