#pragma once

#include <cstdint>
#include <optional>

namespace quarn {

// The values of an automation flag (VARIANT_BOOL).
inline constexpr std::int16_t kFlagTrue = -1;
inline constexpr std::int16_t kFlagFalse = 0;

// The certificate target of a product from its two identity flags: 2 when it
// supports both schemes, 0 for the second only, 1 for the first only. No
// target when it supports neither or a flag is neither true (-1) nor false (0).
std::optional<std::int32_t> certificateTargetFor(std::int16_t firstScheme,
                                                 std::int16_t secondScheme);

} // namespace quarn
