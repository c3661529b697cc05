#pragma once

#include "productapi/Events.h"
#include "steps/ProgressEventSink.h"

#include <ProductApi.h>

namespace quarn {

struct VariantContext;
struct ProgressView;

// The flashing and settings step: the package's files flashed (with the
// retries that -r allows) and its settings written, with their progress shown.
class FlashingAndSettingsStep {
  public:
    explicit FlashingAndSettingsStep(ProgressView& progress)
        : sink_(progress, 1, DIID_IFlasherEvents) {}
    FlashingAndSettingsStep(const FlashingAndSettingsStep&) = delete;
    FlashingAndSettingsStep& operator=(const FlashingAndSettingsStep&) = delete;

    // Leaves the flasher marked in use while it runs, for a stop at once.
    void run(VariantContext& context);
    ProgressEventSink& sink() { return sink_; }

  private:
    void runSteps(VariantContext& context);

    ProgressEventSink sink_;
    DWORD cookie_ = kNotConnected;
};

} // namespace quarn
