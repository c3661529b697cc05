// quarn's exit codes: made only from the names of their table, found again
// from a number that a phone process reports, and plain texts that only the
// entry point's form (errorLines) shows as an error.

#include "core/ErrorCode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

namespace quarn {
namespace {

// A literal number is no exit code: an ErrorCode is made from a name.
static_assert(!std::is_convertible_v<int, ExitCode>);
static_assert(!std::is_constructible_v<ErrorCode, int>);
static_assert(!std::is_constructible_v<ErrorCode, int, std::string>);
static_assert(!std::is_constructible_v<ErrorCode, std::uint32_t>);
static_assert(std::is_constructible_v<ErrorCode, ExitCode>);

// The codes of the README: 0 to 54 but 28. A number that is none of them,
// the Product API's HRESULTs among them (also one whose low bits are a code,
// as a Linux shell sees it through Wine), is no exit code.
TEST(ExitCodes, EveryCodeIsFoundByItsNumberAndNoOtherNumberIs) {
    for (std::uint32_t number = 0; number <= 54; ++number) {
        const std::optional<ExitCode> code = exitCodeOf(number);
        if (number == 28) {
            EXPECT_FALSE(code);
            continue;
        }
        ASSERT_TRUE(code) << number;
        EXPECT_EQ(static_cast<std::uint32_t>(*code), number);
    }
    for (std::uint32_t number :
         {55u, 255u, 261u, 0x80004005u, 0x80070005u, 0x80000020u, 0x8000FFFFu, 0xFFFFFFFFu})
        EXPECT_FALSE(exitCodeOf(number)) << std::hex << number;
}

// Every message is plain: no line break around it, no "ERROR: " of its own;
// the form is the entry point's alone. Codes without a message show nothing.
TEST(ExitCodes, MessagesArePlainTexts) {
    for (std::uint32_t number = 0; number <= 54; ++number) {
        const std::optional<ExitCode> code = exitCodeOf(number);
        if (!code)
            continue;
        const std::string text(exitCodeMessage(*code));
        EXPECT_EQ(text.find("ERROR"), std::string::npos) << number << ": " << text;
        EXPECT_FALSE(text.starts_with('\n') || text.ends_with('\n')) << number << ": " << text;
    }
    for (ExitCode none : {kSuccess, kUsageShown, kNoCertificateScheme, kSimLockNotOk,
                          kSimLockChecksumFailed, kUnsafeSprFileName})
        EXPECT_EQ(ErrorCode(none).message(), "") << none;
    EXPECT_EQ(ErrorCode(kSharingFailed).message(),
              "\nERROR: Connection sharing failed. Please close all other applications that use "
              "\nconnection sharing and try again.");
}

// The form of a shown failure: a line break, "ERROR: " and the text with its
// own line breaks; one more line break after a Product API failure; nothing
// at all for a failure without a text.
TEST(ExitCodes, ErrorLinesAreTheFormOfAShownFailure) {
    struct Case {
        std::string text;
        bool blankLineAfter;
        std::string lines;
    };
    const Case cases[] = {
        {"General error.", false, "\nERROR: General error."},
        {"Port gone (0x80070015)", true, "\nERROR: Port gone (0x80070015)\n"},
        {"Fatal startup error.\n       Verify.", true,
         "\nERROR: Fatal startup error.\n       Verify.\n"},
        {" (0x80004003)", false, "\nERROR:  (0x80004003)"},
        {"", false, ""},
        {"", true, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorLines(c.text, c.blankLineAfter), c.lines) << c.text;
}

} // namespace
} // namespace quarn
