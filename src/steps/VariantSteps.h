#pragma once

#include "core/RunOptions.h"
#include "core/VariantPlan.h"
#include "productapi/ComPtr.h"

#include <ProductApi.h>

#include <string>

namespace quarn {

class PhoneRun;
struct PackageFacts;
struct VariantRecord;

// What one package's steps work on: the run's options, the phone, what the
// package told of itself, the package's report record, and what one step
// leaves for a later one.
struct VariantContext {
    const RunOptions& options;
    PhoneRun& phone;
    PackageFacts& facts;
    VariantRecord& record;
    const std::string& package;
    bool last; // the batch's last package: the mode is restored, not power cycled
    // Read before the steps, restored after them.
    ComPtr<IProductMode> productMode;
    LONG savedMode = -1; // none read
};

// Runs one planned step of the package.
void runStep(StepKind kind, VariantContext& context);

} // namespace quarn
