/*
 * Checks what a failure becomes for the operator: codes without a message give an empty text, and
 * a COM failure exits with its own HRESULT.
 */
#include "app/ErrorReport.h"
#include "core/ErrorCode.h"
#include "productapi/ComError.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(ErrorReport, CodesWithoutMessagePrintNothing) {
    for (int code : {0, 1, 16, 19, 31, 36, 99})
        EXPECT_EQ(errorCodeMessage(code), "") << code;
    EXPECT_EQ(errorCodeMessage(32), "\nERROR: Transition to online state failed.");
}

TEST(ErrorReport, ComFailureWithoutDescriptionIsTheFatalStartupError) {
    EXPECT_EQ(comFailureReport(ComError(E_FAIL)),
              "\nERROR: Fatal startup error.\n       Verify that you have installed both Trevik "
              "Product and Communication APIs.\n");
}

TEST(ErrorReport, ExitCodeIsTheCodeOrTheComStatus) {
    HANDLE none = INVALID_HANDLE_VALUE;
    EXPECT_EQ(reportError(none, ErrorCode(kNoCertificateScheme)), 16);
    // An HRESULT with its top bit set is negative as a signed number, so the cast is needed to
    // compare it with 0x80004003u.
    EXPECT_EQ(static_cast<unsigned>(reportError(none, ComError(E_POINTER))), 0x80004003u);
}

} // namespace
} // namespace quarn
