#pragma once

namespace quarn {

struct VariantContext;

// The SIM lock step (-siml) of one package.
void runSimLockStep(VariantContext& context);

} // namespace quarn
