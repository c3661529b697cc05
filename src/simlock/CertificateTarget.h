#pragma once

#include <wtypes.h>

#include <cstdint>
#include <optional>

namespace quarn {

// The certificate target of a product from its two identity flags: 2 when it
// supports both schemes, 0 for the second only, 1 for the first only. No
// target when it supports neither or a flag is neither VARIANT_TRUE nor
// VARIANT_FALSE.
std::optional<std::int32_t> certificateTargetFor(VARIANT_BOOL firstScheme,
                                                 VARIANT_BOOL secondScheme);

} // namespace quarn
