#include "driver/FailedVariants.h"

#include "core_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>

namespace quarn {
namespace {

namespace fs = std::filesystem;

class FailedListFile : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("quarn_failed_list_" + std::to_string(GetCurrentProcessId()));
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    fs::path folder_;
};

TEST_F(FailedListFile, WritesOneLinePerPathWithCrLfAndReplacesAnOldFile) {
    const std::string file = path("list.txt");
    std::ofstream(file, std::ios::binary) << "old content that is longer than the new one\r\n";
    ASSERT_TRUE(replaceFile(file, "C:\\A.vpl\r\nC:\\b.vpl\r\n"));
    EXPECT_EQ(test::fileContent(file), "C:\\A.vpl\r\nC:\\b.vpl\r\n");
}

TEST_F(FailedListFile, ReportsAFileThatCannotBeCreated) {
    EXPECT_FALSE(replaceFile(path("missing-folder\\list.txt"), "C:\\A.vpl\r\n"));
    // A folder standing where the file should go.
    fs::create_directories(folder_ / "taken");
    EXPECT_FALSE(replaceFile(path("taken"), "C:\\A.vpl\r\n"));
}

} // namespace
} // namespace quarn
