/*
 * Checks how log lines are stamped, how a stamp is read back, and how the number of the next log
 * follows from the logs already there. Formatting and reading use the same layout, so the last
 * test feeds stamped lines to the reader and compares the results through the formatter.
 */
#include "core/LogNaming.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

// Month, day and time fields are filled to two digits and milliseconds to three, so 7 becomes
// "007". An empty text still leaves the separator and its final space.
TEST(LogLine, StampsWithZeroPaddedFields) {
    EXPECT_EQ(formatLogLine({2007, 9, 28, 9, 5, 3, 7}, "Connection opened."),
              "2007-09-28 / 09:05:03.007 : Connection opened.");
    EXPECT_EQ(formatLogLine({2026, 12, 31, 23, 59, 59, 999}, ""), "2026-12-31 / 23:59:59.999 : ");
}

TEST(LogNumber, FollowsTheNewestLog) {
    // The newest time decides, not the highest number: quarn_06 with time 9 beats quarn_07 with
    // time 2, so 07 is next and gets reused. After 99 comes 00, and a number that cannot be read
    // counts as 0, which gives 01.
    struct Case {
        std::vector<FoundFile> logs;
        std::string next;
    } cases[] = {
        {{}, "00"},
        {{{"C:\\l\\quarn_05.log", 5}, {"C:\\l\\quarn_06.log", 9}, {"C:\\l\\quarn_07.log", 2}},
         "07"},
        {{{"C:\\l\\quarn_98.log", 1}, {"C:\\l\\quarn_99.log", 3}}, "00"},
        {{{"C:\\l\\quarn_5.log", 3}}, "06"},
        {{{"C:\\l\\quarn_ab.log", 3}}, "01"},
        // The first of equally new logs wins; a time of 0 is never taken.
        {{{"C:\\l\\quarn_10.log", 4}, {"C:\\l\\quarn_20.log", 4}}, "11"},
        {{{"C:\\l\\quarn_10.log", 0}}, "01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nextLogNumber(c.logs), c.next);
}

TEST(LogLine, TimeStampReadBack) {
    struct Case {
        const char* line;
        std::optional<LocalTime> time;
    } cases[] = {
        {"2007-09-28 / 09:05:03.007 : Connection opened.", LocalTime{2007, 9, 28, 9, 5, 3, 7}},
        {"2026-12-31 / 23:59:59.999 : ", LocalTime{2026, 12, 31, 23, 59, 59, 999}},
        {"2026-12-31 / 23:59:59.999 :", std::nullopt}, // cut short
        {"2026-12-31 23:59:59.999 : text", std::nullopt},
        {"2026-1a-31 / 23:59:59.999 : text", std::nullopt},
        {"an earlier run", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const std::optional<LocalTime> time = logLineTime(c.line);
        ASSERT_EQ(time.has_value(), c.time.has_value());
        if (!time)
            continue;
        // The formatted text holds all seven fields, so comparing it compares the whole time.
        EXPECT_EQ(formatLogLine(*time, ""), formatLogLine(*c.time, ""));
    }
}

} // namespace
} // namespace quarn
