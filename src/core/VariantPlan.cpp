#include "core/VariantPlan.h"

namespace quarn {

std::vector<PlannedStep> variantPlan(const RunOptions& options) {
    using enum StepKind;
    using enum StepFailurePolicy;
    std::vector<PlannedStep> plan;
    // A package that does not load, or whose files cannot be found, fails;
    // the phone is untouched.
    plan.push_back({loadPackage, "load_package", failsVariant});
    // The mode to restore after the steps: a phone that cannot tell it ends the run.
    plan.push_back({readMode, "read_mode", endsRun});
    if (options.writeSimLock)
        plan.push_back({simLock, "sim_lock", failsVariant});
    plan.push_back({flashingAndSettings, "flashing_and_settings", failsVariant});
    plan.push_back({spr, "spr", failsVariant});
    plan.push_back(
        {powerCycleOrModeRestore, "power_cycle_or_mode_restore", comFailureFailsVariant});
    // A phone that does not come back online cannot take the next package.
    plan.push_back({onlineWait, "online_wait", endsRun});
    return plan;
}

} // namespace quarn
