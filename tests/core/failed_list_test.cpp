#include "core/FailedList.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(FailedList, SortsByteWiseAndDropsRepeats) {
    struct Case {
        std::vector<std::string> failed;
        std::vector<std::string> written;
    };
    const Case cases[] = {
        {{"C:\\b.vpl", "C:\\A.vpl", "C:\\a.vpl"}, {"C:\\A.vpl", "C:\\a.vpl", "C:\\b.vpl"}},
        {{"C:\\x.vpl", "C:\\x.vpl"}, {"C:\\x.vpl"}},
        {{"b", "a", "b", "a", "c"}, {"a", "b", "c"}},
        // Bytes above 0x7F sort after ASCII, as unsigned values.
        {{"C:\\\xE4.vpl", "C:\\z.vpl"}, {"C:\\z.vpl", "C:\\\xE4.vpl"}},
    };
    for (auto c : cases) {
        sortDistinct(c.failed);
        EXPECT_EQ(c.failed, c.written);
    }
}

TEST(FailedList, NamedAfterTheLogNumber) {
    EXPECT_EQ(failedVariantsFileName("07"), "quarn_ListOfFailedVariants_07.txt");
}

TEST(FailedList, OneCrLfLinePerPath) {
    EXPECT_EQ(failedListText({"C:\\A.vpl", "C:\\b.vpl"}), "C:\\A.vpl\r\nC:\\b.vpl\r\n");
    EXPECT_EQ(failedListText({}), "");
}

// What a run that did not finish leaves to do: every package that did not
// succeed (failed, or never reached), in batch order, each path once.
TEST(ResumeList, HoldsWhatDidNotSucceedInBatchOrder) {
    struct Case {
        std::vector<std::string> packages;
        std::vector<bool> succeeded;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {{"a", "b", "c"}, {true, true, true}, {}},
        // Stopped after the second: the rest in order, not sorted.
        {{"z", "y", "x", "w"}, {true, true, false, false}, {"x", "w"}},
        // A failure between successes, and the unreached after it.
        {{"a", "b", "c", "d"}, {true, false, true, false}, {"b", "d"}},
        // A path listed twice is listed once, where it first did not succeed.
        {{"a", "b", "a", "c"}, {true, false, false, false}, {"b", "a", "c"}},
        {{"b", "a", "b"}, {false, false, false}, {"b", "a"}},
        // Flags missing at the end count as not reached.
        {{"a", "b"}, {true}, {"b"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resumeList(c.packages, c.succeeded), c.left);
}

TEST(ResumeList, NamedAfterTheLogNumber) {
    EXPECT_EQ(resumeListFileName("07"), "quarn_ListOfVariantsToResume_07.txt");
}

} // namespace
} // namespace quarn
