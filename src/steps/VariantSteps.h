#pragma once

#include "core/RunOptions.h"
#include "core/VariantPlan.h"
#include "productapi/ComPtr.h"
#include "steps/FlashingAndSettingsStep.h"
#include "steps/SprStep.h"

#include <ProductApi.h>

#include <string>

namespace quarn {

class Phone;
class StopPoint;
class VariantScreen;
struct PackageFacts;
struct VariantRecord;

// What one package's steps work on: the run's options, the phone, the
// variant's screen, its report record, what the package told of itself, the
// run's stop point, and what one step leaves for a later one.
struct VariantContext {
    const RunOptions& options;
    Phone& phone;
    VariantScreen& screen;
    VariantRecord& record;
    PackageFacts& facts;
    StopPoint& stop;
    const std::string& package;
    bool last; // the batch's last package: the mode is restored, not power cycled
    // Read before the steps, restored after them.
    ComPtr<IProductMode> productMode;
    LONG savedMode = -1; // none read
};

// The steps of a run's packages, with what they keep from one package to the
// next (their progress sinks, the SPR files written).
class VariantSteps {
  public:
    explicit VariantSteps(ProgressView& progress) : flashing_(progress), spr_(progress) {}

    // Runs one planned step of the package.
    void run(StepKind kind, VariantContext& context);

    ProgressEventSink& flasherSink() { return flashing_.sink(); }
    ProgressEventSink& sprSink() { return spr_.sink(); }

  private:
    FlashingAndSettingsStep flashing_;
    SprStep spr_;
};

} // namespace quarn
