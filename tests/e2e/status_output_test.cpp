// The status line as it reaches a pipe: with no console there is no cursor to
// move and no colour, so what comes out is, for every status text, the blanks
// that clear the line (78 for a status, 79 for the success or error text) and
// then the text; the variant's line ends with CR LF, like every other line.

#include "QuarnRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarn::e2e {
namespace {

struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string profile;
    std::vector<std::string> statuses; // shown with 78 blanks, in this order
    std::string last;                  // the success or error text, with 79 blanks
};

TEST(StatusOutput, EachTextFollowsItsBlanksAndTheLineEndsWithCrLf) {
    const std::string label = "QM7_Sample (1/1) : ";
    const Case cases[] = {
        {"flashing",
         {"-ss", "-sv"},
         "",
         {"Flashing phone", "Flashing phone (0%)", "Flashing phone (25%)", "Flashing phone (50%)",
          "Flashing phone (75%)", "Flashing phone (100%)", "Flashing done."},
         "done."},
        {"failed settings",
         {"-sf", "-sv"},
         "setting.Bookmarks = 3 0x80004005 Write error\n",
         {"Writing settings", "Writing settings (Profiles)", "Writing settings (Bookmarks)",
          "Writing settings (ProductCustomization)"},
         "Settings failed. See logfile for details."},
    };
    for (const Case& c : cases) {
        TempDir dir;
        writeFile(dir.file("profile.txt"), c.profile);
        RunSetup setup{{"-v", samplesFolder() + "QM7_Sample.vpl"}, dir.path()};
        setup.arguments.insert(setup.arguments.end(), c.options.begin(), c.options.end());
        setup.environment["PRODUCTAPI_SIM_PROFILE"] = dir.file("profile.txt");
        RunResult result = runQuarn(setup);
        EXPECT_EQ(result.exitCode, 0u) << c.name << "\n" << result.output;

        // After the run summary's blank line, up to the batch summary.
        std::string expected = "pa_root.dll\r\n\r\n";
        for (const std::string& status : c.statuses)
            expected += std::string(78, ' ') + label + status;
        expected += std::string(79, ' ') + label + c.last + "\r\n\r\nSuccessful : ";
        EXPECT_NE(result.output.find(expected), std::string::npos)
            << c.name << "\n--- expected ---\n"
            << expected << "\n--- output ---\n"
            << result.output;
    }
}

} // namespace
} // namespace quarn::e2e
