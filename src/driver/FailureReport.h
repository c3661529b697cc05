#pragma once

// What a failure records in the run report: its code and the text that the
// operator was shown for it.

#include "core/RunReport.h"

#include <exception>

namespace quarn {

enum class FailureScope {
    step, // it failed a step: the error line of the variant
    run,  // it ended the run: the entry point's message
};

// The report of the failure in `failure` (a ComError, an ErrorCode, a stop
// or any other exception), as the operator saw it in `scope`.
ReportFailure failureReport(const std::exception_ptr& failure, FailureScope scope);

// What the entry point prints for a failure that ended the run (line breaks
// and "ERROR: " included; empty for a code that has no message), and the
// process exit code.
struct FailureMessage {
    std::uint32_t exitCode = 0;
    std::string message;
};
FailureMessage entryPointMessage(const std::exception_ptr& failure);

} // namespace quarn
