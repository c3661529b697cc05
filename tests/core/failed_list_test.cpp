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

} // namespace
} // namespace quarn
