/*
 * Turns a pair of automation flags into a target number, or no value.
 */
#include "core/CertificateTarget.h"

namespace quarn {

namespace {
bool isFlag(std::int16_t value) {
    return value == kFlagTrue || value == kFlagFalse;
}
} // namespace

std::optional<std::int32_t> certificateTargetFor(std::int16_t firstScheme,
                                                 std::int16_t secondScheme) {
    // Without this check a flag of 1 would pass for false: (1, -1) would give 0 instead of no
    // target.
    if (!isFlag(firstScheme) || !isFlag(secondScheme))
        return std::nullopt;
    const bool first = firstScheme == kFlagTrue;
    const bool second = secondScheme == kFlagTrue;
    if (first && second)
        return 2;
    if (second)
        return 0;
    if (first)
        return 1;
    return std::nullopt;
}

} // namespace quarn
