/*
 * Formats 32-bit codes as hexadecimal text; the longest result, ten characters and the terminator,
 * fits the 16-byte buffer.
 */
#include "core/HexCode.h"

#include <cstdio>

namespace quarn {

std::string hexCode(std::int32_t code) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%X",
                  static_cast<unsigned>(static_cast<std::uint32_t>(code)));
    return buffer;
}

std::string hexCode8(std::uint32_t code) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08X", static_cast<unsigned>(code));
    return buffer;
}

} // namespace quarn
