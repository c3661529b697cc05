// The steps of one package. Each is one small type; the order, the names and
// what their failures do are the plan's (core/VariantPlan).

#include "steps/VariantSteps.h"

#include "productapi/ComCall.h"
#include "productapi/ProductServices.h"
#include "steps/PhoneRun.h"

namespace quarn {

namespace {

constexpr LONG kPowerDown = 0;
constexpr LONG kPowerUp = 1;

struct LoadPackage {
    static void run(VariantContext& c) {
        c.phone.loadVariantPackage(c.package);
        c.facts.generationByte = c.phone.readFirstImageByte();
    }
};

struct ReadMode {
    static void run(VariantContext& c) {
        c.productMode = productModeOf(c.phone.product());
        c.savedMode = get(c.productMode, &IProductMode::get_CurrentMode);
    }
};

struct SimLock {
    static void run(VariantContext& c) { c.phone.runSimLockStep(); }
};

struct FlashingAndSettings {
    // Leaves the flasher marked in use while it runs, for a stop at once.
    static void run(VariantContext& c) {
        c.phone.phoneChanges().flasherInUse = true;
        c.phone.runFlashingAndSettingsStep();
        c.phone.phoneChanges().flasherInUse = false;
    }
};

struct Spr {
    static void run(VariantContext& c) {
        c.phone.readSwVersion();
        c.phone.runSprStep(c.options.sprFolder() + c.phone.sprFileName());
    }
};

struct PowerCycleOrModeRestore {
    // A powered-down phone is marked so until it is powered up again.
    static void run(VariantContext& c) {
        // A package after which the run stops ends as the last one does.
        const bool runGoesOn = !c.last && !c.phone.stopAsked();
        if (c.options.powerDownBetweenVariants && runGoesOn) {
            c.phone.showStatus(c.phone.label() + "Power down.");
            c.phone.phoneChanges().poweredDown = true;
            setPower(c.phone.product(), kPowerDown);
            c.phone.pauseUnlessStopped(static_cast<unsigned long>(c.options.powerDownTimeMs));
            c.phone.showStatus(c.phone.label() + "Power up.");
            c.phone.phoneChanges().poweredDown = false;
            setPower(c.phone.product(), kPowerUp);
        } else if (c.savedMode != -1) {
            call(c.productMode, &IProductMode::SetMode, c.savedMode);
        }
    }
};

struct OnlineWait {
    static void run(VariantContext& c) { c.phone.waitForOnline(); }
};

} // namespace

void runStep(StepKind kind, VariantContext& context) {
    switch (kind) {
    case StepKind::loadPackage:
        return LoadPackage::run(context);
    case StepKind::readMode:
        return ReadMode::run(context);
    case StepKind::simLock:
        return SimLock::run(context);
    case StepKind::flashingAndSettings:
        return FlashingAndSettings::run(context);
    case StepKind::spr:
        return Spr::run(context);
    case StepKind::powerCycleOrModeRestore:
        return PowerCycleOrModeRestore::run(context);
    case StepKind::onlineWait:
        return OnlineWait::run(context);
    }
}

} // namespace quarn
