#pragma once

#include <cstdint>
#include <string_view>

namespace quarn {

// Codes of the kinds of flash file, as the flasher's file list takes them.
inline constexpr std::int32_t kFileTypeOther = 0;
inline constexpr std::int32_t kFileTypeMcu = 1;
inline constexpr std::int32_t kFileTypePpm = 2;
inline constexpr std::int32_t kFileTypeContent = 3;
inline constexpr std::int32_t kFileTypeMemoryCardContent = 4;

// The code of a package's FileSubType text: an exact, case-sensitive match on
// the whole text; anything else (an absent text included) is 0.
std::int32_t classifyFileSubType(std::string_view subType);

} // namespace quarn
