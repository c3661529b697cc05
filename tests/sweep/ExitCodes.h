#pragma once

// The exit codes quarn may end with, and what it prints for each: the one
// place to extend when quarn gets a new code.

#include <optional>
#include <string>

namespace quarn::sweep {

// What the console shows when quarn ends with one of its own codes.
struct ExitReport {
    enum class Kind {
        None,      // no error report
        Message,   // one report: `message`, exactly
        OneReport, // one "ERROR: " report whose text varies with the cause
        Unjudged,  // the form of the report is not documented
    };
    Kind kind = Kind::None;
    std::string message;
};

// The report of one of quarn's own exit codes, or nothing when quarn never
// ends with that code.
std::optional<ExitReport> quarnExitReport(unsigned long code);

// The code of any exception that is neither an ErrorCode nor a COM failure.
inline constexpr unsigned long kUnexpectedFailure = 0x8000FFFF;

} // namespace quarn::sweep
