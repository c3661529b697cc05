#include "core/HexCode.h"

#include <cstdio>

namespace quarn {

std::string hexCode(std::int32_t code) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%X",
                  static_cast<unsigned>(static_cast<std::uint32_t>(code)));
    return buffer;
}

} // namespace quarn
