#include "core/LogNaming.h"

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

// A status text that starts or ends with a line break (for the console) still
// makes one log line that starts with its time stamp.
TEST(LogLine, LeavesOutLineBreaksAroundTheText) {
    const LocalTime t{2007, 1, 2, 3, 4, 5, 6};
    const std::string stamp = "2007-01-02 / 03:04:05.006 : ";
    EXPECT_EQ(formatLogLine(t, "\nTrevik Product API release information : Unable to retrieve "
                               "release information"),
              stamp + "Trevik Product API release information : Unable to retrieve release "
                      "information");
    EXPECT_EQ(formatLogLine(t, "\nA (1/2) : Retry 1\n"), stamp + "A (1/2) : Retry 1");
    EXPECT_EQ(formatLogLine(t, "\r\n\r\na\nb\r\n"), stamp + "a\nb");
    EXPECT_EQ(formatLogLine(t, "\n\n"), stamp);
}

TEST(LogNumber, FollowsTheNewestLog) {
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

} // namespace
} // namespace quarn
