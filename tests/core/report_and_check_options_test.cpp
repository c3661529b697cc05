// The options of the run report (-pr) and the package check (-check): how
// they are read, and how the usage text and the run summary show them.

#include "core/Options.h"
#include "core/RunSummaryText.h"
#include "core/Usage.h"
#include "core_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quarn {
namespace {

RunOptions optionsOf(std::initializer_list<std::string> rest) {
    Arguments args{"C:\\tools\\quarn.exe"};
    args.insert(args.end(), rest);
    return readCommandLine(args, "C:\\work\\", test::fakePaths()).options;
}

TEST(ReportAndCheckOptions, ReportPathIsNormalisedAsAFile) {
    struct Case {
        std::initializer_list<std::string> args;
        const char* path;
    };
    const Case cases[] = {
        {{"-pr", "reports/line1.jsonl"}, "C:\\work\\reports\\line1.jsonl"},
        {{"-PR", "D:\\r\\..\\x.jsonl"}, "D:\\x.jsonl"},
        {{"-pr", "\\\\server\\share\\r.jsonl"}, "\\\\server\\share\\r.jsonl"},
        // As the last argument the option counts as absent.
        {{"-v", "a.vpl", "-pr"}, ""},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(optionsOf(c.args).runReportPath, c.path) << *c.args.begin();
}

TEST(ReportAndCheckOptions, CheckIsASwitch) {
    EXPECT_TRUE(optionsOf({"-check"}).checkPackagesOnly);
    EXPECT_TRUE(optionsOf({"-v", "a.vpl", "-CHECK"}).checkPackagesOnly);
    EXPECT_FALSE(optionsOf({"-checks"}).checkPackagesOnly);
    EXPECT_FALSE(optionsOf({}).checkPackagesOnly);
}

TEST(ReportAndCheckOptions, UsageEndsWithTheNewEntriesInTheSameLayout) {
    const auto& entries = usageEntries();
    ASSERT_EQ(entries.size(), 28u);
    // The 26 entries before stay where they were; the run report is the last.
    // A blank line sets the new entries apart from the example before them.
    EXPECT_TRUE(entries[25].starts_with("\nUsage example:"));
    EXPECT_TRUE(entries[26].starts_with("\n -check\t\t"));
    EXPECT_TRUE(entries[27].starts_with(" -pr <path>\t"));
    for (std::size_t i : {26u, 27u}) {
        const std::string entry = entries[i].substr(entries[i].starts_with("\n") ? 1 : 0);
        EXPECT_TRUE(entry.ends_with("\n")) << entry;
        // Continuation lines are indented by two tabs, as in the other
        // entries, and every line fits 80 columns with tabs of eight.
        std::size_t start = 0;
        for (std::size_t end; (end = entry.find('\n', start)) != std::string::npos;
             start = end + 1) {
            const std::string line = entry.substr(start, end - start);
            if (start > 0) {
                EXPECT_TRUE(line.starts_with("\t\t")) << line;
            }
            std::size_t column = 0;
            for (char c : line)
                column = c == '\t' ? (column / 8 + 1) * 8 : column + 1;
            EXPECT_LE(column, 80u) << line;
        }
    }
}

TEST(ReportAndCheckOptions, RunSummaryShowsTheReportAndTheCheck) {
    RunOptions o;
    o.connectionString = "BUS_NAME:USB";
    auto has = [](const std::vector<std::string>& lines, const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    auto plain = runConfigurationLines(o, "C:\\work\\quarn_00.log");
    EXPECT_FALSE(has(plain, "Package check only: no phone is used."));

    o.checkPackagesOnly = true;
    o.runReportPath = "C:\\reports\\line1.jsonl";
    auto lines = runConfigurationLines(o, "C:\\work\\quarn_00.log");
    EXPECT_TRUE(has(lines, "Package check only: no phone is used."));
    EXPECT_TRUE(has(lines, "Run report : C:\\reports\\line1.jsonl"));
    // The empty line still ends the configuration.
    EXPECT_EQ(lines.back(), "");
    EXPECT_EQ(lines.size(), plain.size() + 2);
}

} // namespace
} // namespace quarn
