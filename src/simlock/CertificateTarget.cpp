#include "simlock/CertificateTarget.h"

namespace quarn {

namespace {
bool isFlag(VARIANT_BOOL value) {
    return value == VARIANT_TRUE || value == VARIANT_FALSE;
}
} // namespace

std::optional<std::int32_t> certificateTargetFor(VARIANT_BOOL firstScheme,
                                                 VARIANT_BOOL secondScheme) {
    if (!isFlag(firstScheme) || !isFlag(secondScheme))
        return std::nullopt;
    const bool first = firstScheme == VARIANT_TRUE;
    const bool second = secondScheme == VARIANT_TRUE;
    if (first && second)
        return 2;
    if (second)
        return 0;
    if (first)
        return 1;
    return std::nullopt;
}

} // namespace quarn
