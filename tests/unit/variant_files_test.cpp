#include "core/VariantList.h"
#include "output/LogNumber.h"
#include "platform/FileSearch.h"
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>

namespace quarn {
namespace {

namespace fs = std::filesystem;

class TempFolder {
  public:
    TempFolder() {
        static int n = 0;
        path_ = fs::temp_directory_path() /
                ("quarn-unit-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++n));
        fs::create_directories(path_);
    }
    ~TempFolder() { fs::remove_all(path_); }
    std::string path() const { return path_.string(); }
    std::string touch(const std::string& name, std::uint64_t time = 0) const {
        std::string file = (path_ / name).string();
        std::ofstream(file) << "x";
        if (time) {
            HANDLE h = CreateFileA(file.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                   0, nullptr);
            FILETIME ft{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
            SetFileTime(h, nullptr, nullptr, &ft);
            CloseHandle(h);
        }
        return file;
    }

  private:
    fs::path path_;
};

TEST(FileSearch, MatchesFilesOfOneFolderSortedWithoutCase) {
    TempFolder folder;
    // Names whose order changes when case counts: "_" lies between the upper-
    // and the lower-case letters.
    for (const char* name : {"b.vpl", "Zed.vpl", "a1.vpl", "c.VPL", "_x.vpl", "A.vpl", "d.txt"})
        folder.touch(name);
    fs::create_directories(folder.path() + "\\sub.vpl");
    fs::create_directories(folder.path() + "\\sub");
    folder.touch("sub\\x.vpl");

    std::vector<std::string> names;
    for (const auto& found : fileSearch(folder.path() + "\\ ", "*.vpl"))
        names.push_back(fs::path(found.path).filename().string());
    EXPECT_EQ(names,
              (std::vector<std::string>{"_x.vpl", "A.vpl", "a1.vpl", "b.vpl", "c.VPL", "Zed.vpl"}));
    EXPECT_TRUE(fileSearch(folder.path() + "\\missing", "*.vpl").empty());
}

TEST(VariantFiles, CollectsFromAPattern) {
    TempFolder folder;
    std::string one = folder.touch("one.vpl");
    EXPECT_EQ(collectVariantFiles(one, systemPaths()), std::vector<std::string>{one});
    EXPECT_TRUE(collectVariantFiles(folder.path() + "\\none.vpl", systemPaths()).empty());
    EXPECT_TRUE(collectVariantFiles(folder.path() + "\\", systemPaths()).empty());
}

TEST(LogNumber, DeletesTheLogItWillReuse) {
    TempFolder folder;
    // File times of 2022, a second apart.
    const std::uint64_t base = 133000000000000000ull, second = 10000000ull;
    folder.touch("quarn_00.log", base + 1 * second);
    folder.touch("quarn_01.log", base + 3 * second);
    std::string reused = folder.touch("quarn_02.log", base + 2 * second);
    const LogNumberClaim claim = claimLogNumber(folder.path() + "\\");
    EXPECT_EQ(claim.number, "02");
    // The old log is gone: the run starts that file empty.
    EXPECT_FALSE(fs::exists(reused) && fs::file_size(reused) > 0);
}

// Quarns side by side in one folder: a number whose log a running quarn holds
// is skipped, so two claims never share a log, and it is free again once
// released.
TEST(LogNumber, SkipsNumbersHeldByOtherRuns) {
    TempFolder folder;
    const std::string logs = folder.path() + "\\";
    const std::uint64_t base = 133000000000000000ull, oneSecond = 10000000ull;
    // Back-dates a log (it may be held: others may still write to it).
    auto setTime = [&](const std::string& name, std::uint64_t time) {
        HANDLE h = CreateFileA((logs + name).c_str(), FILE_WRITE_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                               nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
        FILETIME ft{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
        SetFileTime(h, nullptr, nullptr, &ft);
        CloseHandle(h);
    };
    folder.touch("quarn_00.log", base);
    folder.touch("quarn_98.log", base + oneSecond);
    LogNumberClaim first = claimLogNumber(logs);
    ASSERT_EQ(first.number, "99");
    ASSERT_TRUE(first.hold);
    // As if both had looked at the folder at once: the ring still says 99.
    setTime("quarn_99.log", base - oneSecond);
    LogNumberClaim second = claimLogNumber(logs);
    EXPECT_EQ(second.number, "00");
    setTime("quarn_00.log", base - oneSecond);
    LogNumberClaim third = claimLogNumber(logs);
    EXPECT_EQ(third.number, "01");
    // The run appends to its own log while it holds it.
    std::ofstream(logs + "quarn_99.log", std::ios::app) << "line";
    EXPECT_EQ(fs::file_size(logs + "quarn_99.log"), 4u);
    // Released, the number is the ring's again.
    first.hold.reset();
    setTime("quarn_99.log", base - oneSecond);
    setTime("quarn_01.log", base - oneSecond);
    EXPECT_EQ(claimLogNumber(logs).number, "99");
}

} // namespace
} // namespace quarn
