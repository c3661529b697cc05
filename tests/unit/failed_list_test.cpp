#include "driver/FailedVariants.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace quarn {
namespace {

namespace fs = std::filesystem;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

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

TEST_F(FailedListFile, WritesOneLinePerPathWithCrLfAndReplacesAnOldFile) {
    const std::string file = path("list.txt");
    std::ofstream(file, std::ios::binary) << "old content that is longer than the new one\r\n";
    ASSERT_TRUE(writeListFile(file, {"C:\\A.vpl", "C:\\b.vpl"}));
    EXPECT_EQ(readAll(file), "C:\\A.vpl\r\nC:\\b.vpl\r\n");
}

TEST_F(FailedListFile, ReportsAFileThatCannotBeCreated) {
    EXPECT_FALSE(writeListFile(path("missing-folder\\list.txt"), {"C:\\A.vpl"}));
    // A folder standing where the file should go.
    fs::create_directories(folder_ / "taken");
    EXPECT_FALSE(writeListFile(path("taken"), {"C:\\A.vpl"}));
}

} // namespace
} // namespace quarn
