#pragma once

#include "productapi/Events.h"
#include "steps/ProgressEventSink.h"

#include <ProductApi.h>

#include <set>
#include <string>

namespace quarn {

struct VariantContext;
struct ProgressView;

// The SPR step: the phone's SPR file generated in the output folder, named
// after the phone (and with -swvpl the package's software version).
class SprStep {
  public:
    explicit SprStep(ProgressView& progress) : sink_(progress, 2, DIID_ISprGeneratorEvents) {}
    SprStep(const SprStep&) = delete;
    SprStep& operator=(const SprStep&) = delete;

    void run(VariantContext& context);
    ProgressEventSink& sink() { return sink_; }

  private:
    void generate(VariantContext& context, const std::string& sprPath);

    ProgressEventSink sink_;
    DWORD cookie_ = kNotConnected;
    // The SPR files written in this run, upper case.
    std::set<std::string> written_;
};

} // namespace quarn
