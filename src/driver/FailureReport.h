#pragma once

// What a failure records in the run report: its code and the text that the
// operator was shown for it.

#include "core/RunReport.h"

#include <cstdint>
#include <exception>
#include <string>
#include <utility>

namespace quarn {

// A failure that ends the run with an HRESULT for its exit code, known only
// by that code and the text that the operator was shown for it: a phone's
// failure that ends a station's run (the Product API's HRESULT, or
// E_UNEXPECTED for an unexpected failure). No exit code of quarn's.
class HresultFailure : public std::exception {
  public:
    HresultFailure(std::uint32_t code, std::string text) : code_(code), text_(std::move(text)) {}
    std::uint32_t code() const noexcept { return code_; }
    const std::string& text() const noexcept { return text_; }
    const char* what() const noexcept override { return text_.c_str(); }

  private:
    std::uint32_t code_;
    std::string text_;
};

enum class FailureScope {
    step, // it failed a step: the error line of the variant
    run,  // it ended the run: the entry point's message
};

// The report of the failure in `failure` (a ComError, an ErrorCode, a stop
// or any other exception), as the operator saw it in `scope`.
ReportFailure failureReport(const std::exception_ptr& failure, FailureScope scope);

// What the entry point shows for a failure that ended the run (in the form
// of errorLines; empty for a code that has no message), and the process exit
// code.
struct FailureMessage {
    std::uint32_t exitCode = 0;
    std::string message;
};
FailureMessage entryPointMessage(const std::exception_ptr& failure);

} // namespace quarn
