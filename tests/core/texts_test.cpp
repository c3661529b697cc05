/*
 * Checks the texts an operator reads about a run: the label in front of a package's messages, the
 * summary line with its counts and failure rate, and the notice that names the list of failed
 * packages. Each is built from its arguments alone, so the tests compare whole strings, spacing
 * included.
 */
#include "core/RunSummaryText.h"
#include "core/VariantLabel.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(VariantLabel, FileNameWithoutExtensionAndPosition) {
    struct Case {
        const char* path;
        std::size_t position, count;
        const char* label;
    };
    // The name ends before the last "." of the file name. Without one, as in "plain", the name is
    // empty and the label starts with the space before the position.
    const Case cases[] = {
        {"C:\\Products\\KV31_a.vpl", 1, 3, "KV31_a (1/3) : "},
        {"C:\\Products\\name.v2.vpl", 12, 120, "name.v2 (12/120) : "},
        // The last "." of the file name, not of the folder.
        {"C:\\dir.x\\plain", 2, 2, " (2/2) : "},
        {"C:\\dir.x\\a.vpl", 1, 1, "a (1/1) : "},
        {"relative.vpl", 1, 1, "relative (1/1) : "},
        {"C:\\Products\\.vpl", 1, 1, " (1/1) : "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(variantLabel(c.path, c.position, c.count), c.label) << c.path;
}

TEST(RunSummaryLine, CountsAndRateWithTwoDecimals) {
    struct Case {
        std::size_t variants;
        std::int32_t failed;
        const char* line;
    };
    const Case cases[] = {
        {3, 1, "Successful : 2    Failed : 1    Failure rate : 33.33%"},
        {3, 0, "Successful : 3    Failed : 0    Failure rate : 0.00%"},
        {3, 2, "Successful : 1    Failed : 2    Failure rate : 66.67%"},
        {2, 2, "Successful : 0    Failed : 2    Failure rate : 100.00%"},
        {1000, 1, "Successful : 999    Failed : 1    Failure rate : 0.10%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runSummaryLine(c.variants, c.failed), c.line);
}

// A run that ended before every package was reached counts those apart:
// they are neither successful nor failed.
TEST(RunSummaryLine, CountsThePackagesNotProcessed) {
    struct Case {
        std::size_t variants;
        std::int32_t failed;
        std::size_t notProcessed;
        const char* line;
    };
    // Successful is what remains after failed and not processed: 6 - 1 - 3 = 2. The rate is taken
    // over all variants, also those not reached, so 1 of 6 gives 16.67% and not 1 of 3.
    const Case cases[] = {
        {6, 0, 4, "Successful : 2    Failed : 0    Not processed : 4    Failure rate : 0.00%"},
        {6, 1, 3, "Successful : 2    Failed : 1    Not processed : 3    Failure rate : 16.67%"},
        {3, 1, 2, "Successful : 0    Failed : 1    Not processed : 2    Failure rate : 33.33%"},
        // Nothing left: the line of a whole run.
        {3, 1, 0, "Successful : 2    Failed : 1    Failure rate : 33.33%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runSummaryLine(c.variants, c.failed, c.notProcessed), c.line);
}

TEST(RunSummaryLine, NoticeNamesTheListFile) {
    auto notice = failedListNotice("quarn_ListOfFailedVariants_07.txt");
    ASSERT_EQ(notice.size(), 3u);
    // The leading line break sets the notice apart from the output before it.
    EXPECT_EQ(notice[0], "\nA file containing paths to failed variants "
                         "(quarn_ListOfFailedVariants_07.txt)");
    EXPECT_EQ(notice[1],
              "has been generated in the current directory. This file can be used as a source");
    EXPECT_EQ(notice[2], "of VPL files for quarn.exe by using the command line option -vf.");
}

} // namespace
} // namespace quarn
