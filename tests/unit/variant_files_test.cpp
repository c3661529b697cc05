#include "core/VariantList.h"
#include "output/LogNumber.h"
#include "platform/FileSearch.h"
#include "platform/Paths.h"

#include "TestFiles.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cctype>
#include <filesystem>
#include <fstream>

namespace quarn {
namespace {

namespace fs = std::filesystem;

// A fresh folder of the test's own; path() without the final "\".
class TempFolder {
  public:
    std::string path() const { return dir_.path().substr(0, dir_.path().size() - 1); }
    std::string touch(const std::string& name, std::uint64_t time = 0) const {
        std::string file = dir_.file(name);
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
    test::TempDir dir_;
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
    const LogNumberClaim claim = claimLogNumber(folder.path() + "\\", folder.path() + "\\");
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
        HANDLE h =
            CreateFileA((logs + name).c_str(), FILE_WRITE_ATTRIBUTES,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE) << name;
        FILETIME ft{static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
        SetFileTime(h, nullptr, nullptr, &ft);
        CloseHandle(h);
    };
    folder.touch("quarn_00.log", base);
    folder.touch("quarn_98.log", base + oneSecond);
    LogNumberClaim first = claimLogNumber(logs, logs);
    ASSERT_EQ(first.number, "99");
    ASSERT_TRUE(first.hold);
    // As if both had looked at the folder at once: the ring still says 99.
    setTime("quarn_99.log", base - oneSecond);
    LogNumberClaim second = claimLogNumber(logs, logs);
    EXPECT_EQ(second.number, "00");
    setTime("quarn_00.log", base - oneSecond);
    LogNumberClaim third = claimLogNumber(logs, logs);
    EXPECT_EQ(third.number, "01");
    // The run appends to its own log while it holds it.
    std::ofstream(logs + "quarn_99.log", std::ios::app) << "line";
    EXPECT_EQ(fs::file_size(logs + "quarn_99.log"), 4u);
    // Released, the number is the ring's again.
    first = LogNumberClaim{};
    setTime("quarn_99.log", base - oneSecond);
    setTime("quarn_01.log", base - oneSecond);
    EXPECT_EQ(claimLogNumber(logs, logs).number, "99");
}

// Quarns with log folders of their own but one working folder, where every
// run writes its lists: a number whose list names a running quarn holds
// there is skipped, whatever the case the folder is written in, so that no
// run's list replaces another's; another working folder is not concerned.
TEST(LogNumber, RunsSharingAWorkingFolderNeverShareListNames) {
    TempFolder logsA, logsB, logsC, logsD, work, otherWork;
    const std::string lists = work.path() + "\\";
    std::string listsInCapitals = lists;
    for (char& c : listsInCapitals)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    LogNumberClaim first = claimLogNumber(logsA.path() + "\\", lists);
    EXPECT_EQ(first.number, "00");
    LogNumberClaim second = claimLogNumber(logsB.path() + "\\", listsInCapitals);
    EXPECT_EQ(second.number, "01");
    EXPECT_EQ(claimLogNumber(logsC.path() + "\\", otherWork.path() + "\\").number, "00");
    // Released, the number is free again.
    first = LogNumberClaim{};
    EXPECT_EQ(claimLogNumber(logsD.path() + "\\", lists).number, "00");
}

} // namespace
} // namespace quarn
