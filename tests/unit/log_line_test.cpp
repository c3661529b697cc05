/*
 * Checks that formatLogLine pads its fields with zeros, milliseconds to three digits (7 gives
 * 007), and keeps the stamp even when the text is empty.
 */
#include "output/LogFile.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(LogLine, StampsWithZeroPaddedFields) {
    EXPECT_EQ(formatLogLine({2007, 9, 28, 9, 5, 3, 7}, "Connection opened."),
              "2007-09-28 / 09:05:03.007 : Connection opened.");
    EXPECT_EQ(formatLogLine({2026, 12, 31, 23, 59, 59, 999}, ""), "2026-12-31 / 23:59:59.999 : ");
}

TEST(LogLine, KeepsLineBreaksOfTheText) {
    EXPECT_EQ(formatLogLine({2007, 1, 2, 3, 4, 5, 6}, "a\nb"), "2007-01-02 / 03:04:05.006 : a\nb");
}

} // namespace
} // namespace quarn
