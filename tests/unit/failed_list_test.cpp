/*
 * Checks writeWholeFile against real files in a temporary folder. The content has to arrive byte
 * for byte in place of any older one, and a target that cannot be created gives false. The folder
 * is then listed, so that a leftover temporary file would show.
 */
#include "platform/WholeFile.h"

#include "core_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace quarn {
namespace {

namespace fs = std::filesystem;

class FailedListFile : public ::testing::Test {
  protected:
    std::string path(const std::string& name) const { return dir_.file(name); }

    test::TempDir dir_;
    // Initialised from dir_, so it must stay declared after it.
    const fs::path folder_{dir_.path()};
};

TEST_F(FailedListFile, WritesOneLinePerPathWithCrLfAndReplacesAnOldFile) {
    const std::string file = path("list.txt");
    // Longer than the new content, so old bytes left at the end would show. The unnamed stream
    // closes with this statement, before the file is replaced.
    std::ofstream(file, std::ios::binary) << "old content that is longer than the new one\r\n";
    ASSERT_TRUE(writeWholeFile(file, "C:\\A.vpl\r\nC:\\b.vpl\r\n"));
    EXPECT_EQ(test::readFile(file), "C:\\A.vpl\r\nC:\\b.vpl\r\n");
}

TEST_F(FailedListFile, ReportsAFileThatCannotBeCreated) {
    EXPECT_FALSE(writeWholeFile(path("missing-folder\\list.txt"), "C:\\A.vpl\r\n"));
    // A folder standing where the file should go.
    fs::create_directories(folder_ / "taken");
    EXPECT_FALSE(writeWholeFile(path("taken"), "C:\\A.vpl\r\n"));
    // Neither attempt leaves a temporary file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(FailedListFile, LeavesOnlyTheWholeFileInTheFolder) {
    const std::string file = path("list.txt");
    ASSERT_TRUE(writeWholeFile(file, "C:\\A.vpl\r\n"));
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"list.txt"});
}

} // namespace
} // namespace quarn
