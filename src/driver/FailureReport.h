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

} // namespace quarn
