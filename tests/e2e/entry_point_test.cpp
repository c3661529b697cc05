// The entry point as a user meets it: banner, usage text, validation errors
// and their exit codes.

#include "QuarnRun.h"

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

// The 26 usage entries as the user must see them, each followed by a line
// end, kept as a file written from the documented text. Entries added after
// them do not matter here.
std::string documentedUsage() {
    std::string text;
    for (char c : readFile(testDataFolder() + "usage.txt"))
        if (c != '\r')
            text += c;
    return text;
}

TEST(EntryPoint, WithoutArgumentsShowsBannerAndUsage) {
    const std::string usage = documentedUsage();
    ASSERT_TRUE(usage.starts_with("Command line options:\n\n")) << "usage.txt was not read";
    ASSERT_TRUE(usage.ends_with("-po \"C:\\Products\\SprFiles\"\n")) << "usage.txt is cut";
    RunResult result = runQuarn({});
    EXPECT_EQ(result.exitCode, 1u);
    EXPECT_TRUE(result.output.starts_with(kBanner + crlf(usage))) << result.output;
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
