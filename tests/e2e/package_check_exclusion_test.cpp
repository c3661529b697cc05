// The package check asks only for the files that a run with the same options
// hands to the flasher: a missing file that the configuration and the options
// leave out of flashing is no problem; the same file missing where it is
// flashed is one.

#include "QuarnRun.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace quarn::e2e {
namespace {

// Replaces the first occurrence of `from` after `anchor` in a file.
void replaceAfter(const std::string& path, const std::string& anchor, const std::string& from,
                  const std::string& to) {
    std::string content = readFile(path);
    const std::size_t at = content.find(from, content.find(anchor));
    ASSERT_NE(at, std::string::npos) << from;
    writeFile(path, content.replace(at, from.size(), to));
}

RunResult checkPackages(const TempDir& dir, const std::vector<std::string>& options) {
    DeleteFileA(dir.file("quarn_00.log").c_str());
    RunSetup setup;
    setup.arguments = {"-v", dir.file("QM7_Sample.vpl"), "-check"};
    setup.arguments.insert(setup.arguments.end(), options.begin(), options.end());
    setup.workingDirectory = dir.path();
    setup.environment = simulatorEnvironment(dir, "");
    return runQuarn(setup);
}

TEST(PackageCheckExclusion, MissingFileLeftOutOfFlashingIsNoProblem) {
    const std::string kDone = "QM7_Sample (1/1) : done.";
    struct Case {
        const char* what;
        std::string missing;
        std::string notUsedForRefurbish; // a file whose Refurbish use case is taken away
        std::vector<std::string> excluding, flashing; // options that leave it out, and not
    };
    const Case cases[] = {
        {"memory card content with -smcu -smmc", "QM7_mmc.bin", "", {"-smcu", "-smmc"}, {"-smcu"}},
        {"a file not used for refurbishing, with -smcu",
         "QM7_content.bin",
         "QM7_content.bin",
         {"-smcu"},
         {}},
        {"any file with -sf", "QM7_ppm.bin", "", {"-sf"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        copyFolder(samplesFolder(), dir.path());
        DeleteFileA(dir.file(c.missing).c_str());
        if (!c.notUsedForRefurbish.empty())
            replaceAfter(dir.file("QM7_Sample_config.xml"), "<Name>" + c.notUsedForRefurbish,
                         "<UseCase>Refurbish</UseCase>", "<UseCase>Service</UseCase>");

        RunResult result = checkPackages(dir, c.excluding);
        EXPECT_EQ(result.exitCode, 0u) << result.output;
        EXPECT_TRUE(contains(readFile(dir.file("quarn_00.log")), kDone)) << result.output;
        EXPECT_TRUE(contains(result.output, "Successful : 1    Failed : 0")) << result.output;
        EXPECT_FALSE(fileExists(dir.file("quarn_ListOfFailedVariants_00.txt")));

        // Where the same file is flashed, its absence is the problem.
        result = checkPackages(dir, c.flashing);
        EXPECT_EQ(result.exitCode, 42u) << result.output;
        EXPECT_TRUE(
            contains(result.output, "Flash file " + c.missing + " is missing or cannot be read."))
            << result.output;
    }
}

} // namespace
} // namespace quarn::e2e
