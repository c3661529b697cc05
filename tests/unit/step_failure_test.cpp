// A step fails with what the operator is shown in one call: the line is
// shown in red after the variant's label, logged, and carried by the failure
// that is raised, which the run report records as the step's text.

#include "core/ErrorCode.h"
#include "driver/FailureReport.h"
#include "output/LogFile.h"
#include "output/StatusConsole.h"
#include "steps/VariantScreen.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quarn {
namespace {

TEST(StepFailure, OneCallShowsLogsAndRaisesTheLine) {
    struct Case {
        const char* what;
        std::function<void(VariantScreen&)> fail;
        std::uint32_t code;
        std::string line;
        std::string endOfRun; // what the entry point shows when it ends the run
    };
    const std::string notInCodePage =
        "The file C:\\p\\?.bin of the package holds characters that the system code page cannot "
        "represent.";
    const Case cases[] = {
        {"a code with its message",
         [](VariantScreen& s) { s.fail(kSimLockFileNotFound, "Unable to find SIM lock file."); },
         17, "Unable to find SIM lock file.", "\nERROR: Unable to locate SIM lock file."},
        {"a code without a message",
         [](VariantScreen& s) {
             s.fail(kUnsafeSprFileName,
                    "SPR file name cannot be made: the phone gives no product id.");
         },
         36, "SPR file name cannot be made: the phone gives no product id.", ""},
        {"a failure with words of its own",
         [&](VariantScreen& s) { s.fail(ErrorCode(kNotInCodePage, notInCodePage), notInCodePage); },
         38, notInCodePage, "\nERROR: " + notInCodePage},
        // A failure from below the step, told in the step's words: its code
        // and its message stay.
        {"a failure told again",
         [](VariantScreen& s) {
             try {
                 s.fail(kRdCertificateNotFound, "Unable to find R&D certificate file.");
             } catch (const ErrorCode& failure) {
                 s.fail(failure, "Failed to write R&D certificate.");
             }
         },
         14, "Failed to write R&D certificate.", "\nERROR: Unable to locate R&D certificate file."},
        // Shown now, raised by the step after what it undoes.
        {"shown, then raised",
         [](VariantScreen& s) {
             const ErrorCode failure =
                 s.shown(ErrorCode(kUnknownState), "Product state is unknown.");
             s.log("Undoing.");
             throw failure;
         },
         34, "Product state is unknown.", "\nERROR: Product is in unknown state."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const test::TempDir folder;
        LogFile log;
        log.setPath(folder.file("quarn_00.log"));
        StatusConsole console(log);
        std::vector<std::pair<std::string, WORD>> shown;
        console.setMirror(
            [&](const std::string& text, WORD colour) { shown.emplace_back(text, colour); });
        VariantScreen screen(log, console);
        screen.setLabel("A (1/2) : ");

        std::exception_ptr raised;
        try {
            c.fail(screen);
        } catch (const ErrorCode&) {
            raised = std::current_exception();
        }
        ASSERT_TRUE(raised);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back(), std::make_pair("A (1/2) : " + c.line, kErrorColour));
        const std::string logged = test::readFile(folder.file("quarn_00.log"));
        EXPECT_NE(logged.find(" : A (1/2) : " + c.line + "\r\n"), std::string::npos) << logged;

        const ReportFailure recorded = failureReport(raised, FailureScope::step);
        EXPECT_EQ(recorded.code, c.code);
        EXPECT_EQ(recorded.text, c.line);
        EXPECT_EQ(entryPointMessage(raised).message, c.endOfRun);
    }
}

} // namespace
} // namespace quarn
