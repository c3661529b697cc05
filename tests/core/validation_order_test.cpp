#include "core/ErrorCode.h"
#include "core/Options.h"
#include "core_test_support.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

// Command lines that fail two checks of the validation at once: the check
// that comes first in the validation order decides the code.
TEST(Validation, TheFirstFailingCheckDecides) {
    const PathPlatform paths = test::fakePaths({{"C:\\pkgs\\a.vpl", "x"}});
    struct Case {
        std::vector<std::string> arguments;
        int code;
    };
    const Case cases[] = {
        // VPL folder missing (10) and no package found (6).
        {{"-v", "C:\\none\\*.vpl"}, 10},
        // Neither -v nor -vf (3), log folder missing (8).
        {{"-pl", "C:\\nologs"}, 3},
        // List file missing (11), Product API missing (7).
        {{"-vf", "C:\\pkgs\\list.txt", "-pa", "C:\\api\\pa_root.dll"}, 11},
        // No package found (6), Product API missing (7).
        {{"-v", "C:\\pkgs\\none.vpl", "-pa", "C:\\api\\pa_root.dll"}, 6},
        // Product API missing (7), log folder missing (8).
        {{"-v", "C:\\pkgs\\*.vpl", "-pa", "C:\\api\\pa_root.dll", "-pl", "C:\\nologs"}, 7},
        // Log folder missing (8), output folder missing (9).
        {{"-v", "C:\\pkgs\\*.vpl", "-po", "C:\\noout", "-pl", "C:\\nologs"}, 8},
        {{"-v", "C:\\pkgs\\*.vpl", "-po", "C:\\noout"}, 9},
    };
    for (const Case& c : cases) {
        Arguments args{"C:\\tools\\quarn.exe"};
        args.insert(args.end(), c.arguments.begin(), c.arguments.end());
        CommandLine commandLine = readCommandLine(args, "C:\\work\\", paths);
        int code = 0;
        try {
            validate(commandLine, paths);
        } catch (const ErrorCode& e) {
            code = e.value();
        }
        std::string shown;
        for (const std::string& argument : c.arguments)
            shown += argument + " ";
        EXPECT_EQ(code, c.code) << shown;
    }
}

} // namespace
} // namespace quarn
