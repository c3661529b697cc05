#pragma once

#include "core/ErrorCode.h"
#include "productapi/ComError.h"

#include <windows.h>

#include <string>

namespace quarn {

// Print the failure that ended the run in red (then back to the normal
// colour) and return the process exit code.
int reportError(HANDLE console, const ErrorCode& error);
int reportError(HANDLE console, const ComError& error);
// Any other exception: a clear report and E_UNEXPECTED as the exit code.
int reportUnexpected(HANDLE console, const std::string& what);

} // namespace quarn
