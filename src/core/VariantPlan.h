#pragma once

#include "core/RunOptions.h"

#include <vector>

namespace quarn {

// The steps that every package of a run goes through, in order.
enum class StepKind {
    loadPackage,
    readMode,
    simLock,
    flashingAndSettings,
    spr,
    powerCycleOrModeRestore,
    onlineWait,
};

// What a step's failure does. A failed variant is listed and the batch goes
// on (or, under -a, the run ends with that failure); a failure that ends the
// run ends it whatever the options. A stop at once always ends the run.
enum class StepFailurePolicy {
    endsRun,                // any failure ends the run
    comFailureFailsVariant, // a Product API failure fails the variant; the program's own ends the
                            // run
    failsVariant,           // a Product API failure or the program's own fails the variant
};

struct PlannedStep {
    StepKind kind;
    const char* name; // as the run report names it
    StepFailurePolicy onFailure;
};

// The steps the options ask for, in the order they run.
std::vector<PlannedStep> variantPlan(const RunOptions& options);

} // namespace quarn
