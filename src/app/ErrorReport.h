#pragma once

#include "core/ErrorCode.h"
#include "productapi/ComError.h"

#include <windows.h>

#include <exception>

namespace quarn {

// Prints the failure that ended the run in red (then back to the normal
// colour) and returns the process exit code; any exception other than a
// ComError or an ErrorCode gets a clear report and E_UNEXPECTED.
int reportFailure(HANDLE console, const std::exception_ptr& failure);
int reportError(HANDLE console, const ErrorCode& error);
int reportError(HANDLE console, const ComError& error);

} // namespace quarn
