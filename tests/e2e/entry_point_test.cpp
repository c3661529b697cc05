// The entry point as a user meets it: banner, usage text, validation errors
// and their exit codes.

#include "QuarnRun.h"

#include "core/Usage.h"

#include <gtest/gtest.h>

namespace quarn::e2e {
namespace {

std::string crlf(std::string text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

const std::string kBanner =
    crlf("\nTrevik Product Verification File Generator for ZT2.0 [version 1.0.0.8]\n"
         "-------------------------------------------------------------------\n\n");

TEST(EntryPoint, WithoutArgumentsShowsBannerAndUsage) {
    RunResult result = runQuarn({});
    EXPECT_EQ(result.exitCode, 1u);
    std::string expected = kBanner;
    for (const std::string& entry : usageEntries())
        expected += crlf(entry + "\n");
    EXPECT_EQ(result.output, expected);
    EXPECT_NE(result.output.find("Example:  -cs 10300,rw,1\r\n"), std::string::npos);
}

TEST(EntryPoint, ValidationErrors) {
    TempDir dir;
    writeFile(dir.file("a.vpl"), "x");
    writeFile(dir.file("list.txt"), dir.file("a.vpl") + "\r\n");
    std::string tooLong = "C:\\" + std::string(300, 'x');
    struct Case {
        std::vector<std::string> arguments;
        unsigned long code;
        std::string message;
    } cases[] = {
        {{"stray"}, 3, "ERROR: No path containing VPL files was given in arguments."},
        {{"-v", dir.file("none.vpl")}, 6, "ERROR: No VPL files found in given path."},
        {{"-v", dir.path()}, 6, "ERROR: No VPL files found in given path."},
        {{"-v", dir.file("missing\\*.vpl")}, 10, "ERROR: The given VPL path was not found."},
        {{"-vf", dir.file("nolist.txt")},
         11,
         "ERROR: The given file containing VPL paths was not found."},
        {{"-v", dir.file("*.vpl"), "-pa", dir.file("pa_root.dll")},
         7,
         "ERROR: The given Trevik Product API path was not found."},
        {{"-vf", dir.file("list.txt"), "-pl", dir.file("nologs")},
         8,
         "ERROR: The given logfile path was not found."},
        {{"-v", dir.file("a.vpl"), "-po", dir.file("noout")},
         9,
         "ERROR: The given output path was not found."},
        {{"-v", dir.file("a.vpl"), "-po", tooLong},
         37,
         "ERROR: A given path or the working directory is longer than 260 characters."},
        // -vf is ignored, not even tested, when -v is given.
        {{"-v", dir.file("none.vpl"), "-vf", dir.file("nolist.txt")},
         6,
         "ERROR: No VPL files found in given path."},
    };
    for (const auto& c : cases) {
        RunResult result = runQuarn({c.arguments});
        EXPECT_EQ(result.exitCode, c.code) << c.message;
        EXPECT_EQ(result.output, kBanner + crlf("\n" + c.message + "\n")) << c.message;
    }
}

} // namespace
} // namespace quarn::e2e
