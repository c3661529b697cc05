#pragma once

// What the run report remembers between its records: the run's identity, the
// variant being processed, the failures so far and how the run began.

#include "core/RunReport.h"
#include "output/RunPageFile.h"
#include "output/RunReportFile.h"

#include <chrono>
#include <optional>
#include <set>
#include <string>

namespace quarn {

struct RunReportState {
    std::chrono::steady_clock::time_point runStart;
    RunIdentity run;                    // run id, station, operator
    std::optional<RunReportFile> file;  // with -pr
    std::optional<RunPageFile> page;    // with -ph
    bool csv = false;                   // a .csv path: rows instead of records
    std::optional<ReleaseInfo> release; // as the run summary read it
    VariantRecord variant;              // the variant being processed
    std::chrono::steady_clock::time_point variantStart;
    bool variantOpen = false;      // begun, its record not written yet
    bool variantCompleted = false; // the identities read for its record
    bool packageLoaded = false;    // the Product API holds the variant's package
    std::size_t variantsEnded = 0;
    std::set<std::string> failedPackages;
    bool writeFailureShown = false;
    bool pageFailureShown = false;
    bool runEndWritten = false; // a run has one run_end, however it ends
};

} // namespace quarn
