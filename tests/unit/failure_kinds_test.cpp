// Each kind of failure as the operator sees it: what the entry point shows
// and exits with when it ends the run, and the code and text that the run
// report records for it (the text as the operator was shown it, plain).

#include "core/ErrorCode.h"
#include "driver/FailureReport.h"
#include "productapi/ComCall.h"
#include "productapi/ComError.h"
#include "steps/Stopping.h"

#include <gtest/gtest.h>

#include <oleauto.h>

#include <stdexcept>
#include <string>

namespace quarn {
namespace {

// A COM failure with the component's description.
ComError described(HRESULT code, const wchar_t* description) {
    ComPtr<ICreateErrorInfo> create;
    CreateErrorInfo(create.put());
    create->SetDescription(const_cast<LPOLESTR>(description));
    return ComError(code, queryInterface<IErrorInfo>(create));
}

const std::string kFatalStartup = "Fatal startup error.\n       Verify that you have installed "
                                  "both Trevik Product and Communication APIs.";

TEST(FailureKinds, TheEntryPointShowsEachInTheFormOfAnErrorAndExitsWithItsCode) {
    struct Case {
        const char* what;
        std::exception_ptr failure;
        std::uint32_t exitCode;
        std::string shown;
    };
    const Case cases[] = {
        {"a code with its message", std::make_exception_ptr(ErrorCode(kNotOnline)), 32,
         "\nERROR: Transition to online state failed."},
        {"a check's own words",
         std::make_exception_ptr(ErrorCode(kNotAFile, "The value of -pr names a folder, not a "
                                                      "file: C:\\r")),
         45, "\nERROR: The value of -pr names a folder, not a file: C:\\r"},
        {"a step's code without a message",
         std::make_exception_ptr(
             ErrorCode(kUnsafeSprFileName)
                 .shownAs("SPR file name cannot be made: the phone gives no product type.")),
         36, ""},
        {"the Product API's failure", std::make_exception_ptr(described(E_FAIL, L"Mode lost")),
         0x80004005, "\nERROR: Mode lost (0x80004005)\n"},
        {"the Product API's failure without a description",
         std::make_exception_ptr(ComError(E_POINTER)), 0x80004003,
         "\nERROR: " + kFatalStartup + "\n"},
        // A station's phone that left with an HRESULT: its text as the
        // phone reported it, the HRESULT the exit code.
        {"a phone's HRESULT",
         std::make_exception_ptr(HresultFailure(0x80070015, "Port gone (0x80070015)")), 0x80070015,
         "\nERROR: Port gone (0x80070015)"},
        {"anything else", std::make_exception_ptr(std::runtime_error("bad allocation")), 0x8000FFFF,
         "\nERROR: Unexpected failure: bad allocation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FailureMessage message = entryPointMessage(c.failure);
        EXPECT_EQ(message.exitCode, c.exitCode);
        EXPECT_EQ(message.message, c.shown);
    }
}

// The report's text is the one the operator was shown, without the form: at
// the end of the run the entry point's text, or the step's line where the
// entry point shows none; for a failed step the step's line.
TEST(FailureKinds, TheReportRecordsTheShownTextPlain) {
    const std::string waitLine =
        "Error in method WaitForOnline. Please refer to Product API log file for details.";
    struct Case {
        const char* what;
        std::exception_ptr failure;
        FailureScope scope;
        std::uint32_t code;
        std::string text;
    };
    const Case cases[] = {
        {"a code with its message, ending the run",
         std::make_exception_ptr(ErrorCode(kNotOnline).shownAs(waitLine)), FailureScope::run, 32,
         "Transition to online state failed."},
        {"the same, failing its step",
         std::make_exception_ptr(ErrorCode(kNotOnline).shownAs(waitLine)), FailureScope::step, 32,
         waitLine},
        {"a code without a message, ending the run",
         std::make_exception_ptr(
             ErrorCode(kSimLockNotOk).shownAs("Failed to write SIM lock (Inner cause: NOT OK).")),
         FailureScope::run, 19, "Failed to write SIM lock (Inner cause: NOT OK)."},
        {"a check's own words",
         std::make_exception_ptr(ErrorCode(kNumberTooLarge, "The value of -r is too large: at "
                                                            "most 100 is accepted.")),
         FailureScope::run, 39, "The value of -r is too large: at most 100 is accepted."},
        {"the connection sharing failure's two lines",
         std::make_exception_ptr(ErrorCode(kSharingFailed)), FailureScope::run, 35,
         "Connection sharing failed. Please close all other applications that use \nconnection "
         "sharing and try again."},
        {"the Product API's failure, ending the run",
         std::make_exception_ptr(described(E_FAIL, L"Mode lost")), FailureScope::run, 0x80004005,
         "Mode lost (0x80004005)"},
        {"the Product API's failure without a description, ending the run",
         std::make_exception_ptr(ComError(E_FAIL)), FailureScope::run, 0x80004005, kFatalStartup},
        {"the same, failing its step", std::make_exception_ptr(ComError(E_FAIL)),
         FailureScope::step, 0x80004005, " (0x80004005)"},
        {"a stop at once", std::make_exception_ptr(RunStopped{}), FailureScope::step, 46,
         "The run was stopped by the operator."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReportFailure recorded = failureReport(c.failure, c.scope);
        EXPECT_EQ(recorded.code, c.code);
        EXPECT_EQ(recorded.text, c.text);
    }
}

} // namespace
} // namespace quarn
