// The steps of one package. Each is one small type; the order, the names and
// what their failures do are the plan's (core/VariantPlan).

#include "steps/VariantSteps.h"

#include "productapi/ApiValues.h"
#include "productapi/ComCall.h"
#include "productapi/ProductServices.h"
#include "steps/PackageFacts.h"
#include "steps/PackageReader.h"
#include "steps/Phone.h"
#include "simlock/SimLockStep.h"
#include "steps/StopPoint.h"
#include "steps/VariantScreen.h"

namespace quarn {

namespace {

struct LoadPackage {
    static void run(VariantContext& c) {
        loadVariantPackage(c.phone.product(), c.package);
        c.facts.generationByte = readFirstImageByte(c.phone.product(), c.screen);
    }
};

struct ReadMode {
    static void run(VariantContext& c) {
        c.productMode = productModeOf(c.phone.product());
        c.savedMode = get(c.productMode, &IProductMode::get_CurrentMode);
    }
};

struct PowerCycleOrModeRestore {
    static void run(VariantContext& c) {
        // A package after which the run stops ends as the last one does,
        // also when the stop is asked for while the power control is reached.
        if (c.options.powerDownBetweenVariants && !c.last && !c.stop.stopAsked()) {
            c.screen.status("Power down.");
            auto power = c.phone.powerControl();
            if (!c.stop.stopAsked()) {
                c.phone.setPower(power, kPowerDown);
                c.stop.pauseUnlessStopped(static_cast<unsigned long>(c.options.powerDownTimeMs));
                c.screen.status("Power up.");
                c.phone.setPower(c.phone.powerControl(), kPowerUp);
                return;
            }
        }
        if (c.savedMode != -1)
            call(c.productMode, &IProductMode::SetMode, c.savedMode);
    }
};

struct OnlineWait {
    static void run(VariantContext& c) { c.phone.waitForOnline(c.screen); }
};

} // namespace

void VariantSteps::run(StepKind kind, VariantContext& context) {
    switch (kind) {
    case StepKind::loadPackage:
        return LoadPackage::run(context);
    case StepKind::readMode:
        return ReadMode::run(context);
    case StepKind::simLock:
        return runSimLockStep(context);
    case StepKind::flashingAndSettings:
        return flashing_.run(context);
    case StepKind::spr:
        return spr_.run(context);
    case StepKind::powerCycleOrModeRestore:
        return PowerCycleOrModeRestore::run(context);
    case StepKind::onlineWait:
        return OnlineWait::run(context);
    }
}

} // namespace quarn
