#pragma once

// What the run report remembers between its records: the variant being
// processed, the failures so far and how the run began.

#include "core/RunReport.h"

#include <chrono>
#include <optional>
#include <set>
#include <string>

namespace quarn {

struct RunReportState {
    std::chrono::steady_clock::time_point runStart;
    std::optional<ReleaseInfo> release; // as the run summary read it
    VariantRecord variant;              // the variant being processed
    bool variantOpen = false;           // begun, its record not written yet
    std::string lastErrorText;          // the last error text shown for the variant
    std::size_t variantsEnded = 0;
    std::set<std::string> failedPackages;
    bool writeFailureShown = false;
};

} // namespace quarn
