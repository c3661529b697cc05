/*
 * Maps a sub-type text to its numeric code by a linear search through a fixed table.
 */
#include "core/FileSubType.h"

#include <array>
#include <utility>

namespace quarn {

std::int32_t classifyFileSubType(std::string_view subType) {
    // Comparing string_views compares lengths too, so "Mcu " with a trailing blank gives
    // kFileTypeOther.
    static constexpr std::array<std::pair<std::string_view, std::int32_t>, 4> kinds{{
        {"Mcu", kFileTypeMcu},
        {"MemoryCardContent", kFileTypeMemoryCardContent},
        {"Ppm", kFileTypePpm},
        {"Content", kFileTypeContent},
    }};
    for (const auto& [text, code] : kinds)
        if (subType == text)
            return code;
    return kFileTypeOther;
}

} // namespace quarn
