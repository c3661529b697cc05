#include "core/VariantPlan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarn {
namespace {

using enum StepFailurePolicy;

struct Expected {
    const char* name;
    StepFailurePolicy onFailure;
};

// The steps every package goes through, in the order the run takes them and
// the run report lists them; the SIM lock step only with -siml. A package
// that does not load (or gives no folder for its files), or whose steps on
// the phone fail, fails; a phone whose
// mode cannot be read or that does not come online again ends the run.
TEST(VariantPlan, StepsInOrderWithWhatTheirFailuresDo) {
    const std::vector<Expected> withoutSimLock = {
        {"load_package", failsVariant},
        {"read_mode", endsRun},
        {"flashing_and_settings", failsVariant},
        {"spr", failsVariant},
        {"power_cycle_or_mode_restore", comFailureFailsVariant},
        {"online_wait", endsRun},
    };
    std::vector<Expected> withSimLock = withoutSimLock;
    withSimLock.insert(withSimLock.begin() + 2, {"sim_lock", failsVariant});

    struct Case {
        bool writeSimLock;
        const std::vector<Expected>* expected;
    };
    for (const Case& c : {Case{false, &withoutSimLock}, Case{true, &withSimLock}}) {
        RunOptions options;
        options.writeSimLock = c.writeSimLock;
        const std::vector<PlannedStep> plan = variantPlan(options);
        ASSERT_EQ(plan.size(), c.expected->size()) << "-siml " << c.writeSimLock;
        for (std::size_t i = 0; i < plan.size(); ++i) {
            EXPECT_EQ(std::string(plan[i].name), (*c.expected)[i].name) << i;
            EXPECT_EQ(plan[i].onFailure, (*c.expected)[i].onFailure) << plan[i].name;
        }
    }
}

} // namespace
} // namespace quarn
