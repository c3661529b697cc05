#include "driver/FileSearch.h"
#include "driver/VariantFiles.h"
#include "output/LogNumber.h"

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
    folder.touch("b.vpl");
    folder.touch("A.vpl");
    folder.touch("c.VPL");
    folder.touch("d.txt");
    fs::create_directories(folder.path() + "\\sub.vpl");
    fs::create_directories(folder.path() + "\\sub");
    folder.touch("sub\\x.vpl");

    std::vector<std::string> names;
    for (const auto& found : fileSearch(folder.path() + "\\ ", "*.vpl"))
        names.push_back(fs::path(found.path).filename().string());
    EXPECT_EQ(names, (std::vector<std::string>{"A.vpl", "b.vpl", "c.VPL"}));
    EXPECT_TRUE(fileSearch(folder.path() + "\\missing", "*.vpl").empty());
}

TEST(VariantFiles, CollectsFromAPattern) {
    TempFolder folder;
    std::string one = folder.touch("one.vpl");
    EXPECT_EQ(collectVariantFiles(one), std::vector<std::string>{one});
    EXPECT_TRUE(collectVariantFiles(folder.path() + "\\none.vpl").empty());
    EXPECT_TRUE(collectVariantFiles(folder.path() + "\\").empty());
}

TEST(VariantFiles, ListKeepsLinesAsTheyStand) {
    std::string longPath = "C:\\" + std::string(400, 'p') + ".vpl";
    EXPECT_EQ(parseVariantList("a.vpl\r\n\r\nb.vpl \na.vpl\n" + longPath + "\nlast.vpl"),
              (std::vector<std::string>{"a.vpl", "b.vpl ", "a.vpl", longPath, "last.vpl"}));
    EXPECT_TRUE(parseVariantList("").empty());
    EXPECT_TRUE(readVariantList("C:\\no\\such\\list.txt").empty());
}

TEST(LogNumber, FollowsTheNewestLog) {
    struct Case {
        std::vector<FoundFile> logs;
        std::string next;
    } cases[] = {
        {{}, "00"},
        {{{"C:\\l\\quarn_05.log", 5}, {"C:\\l\\quarn_06.log", 9}, {"C:\\l\\quarn_07.log", 2}},
         "07"},
        {{{"C:\\l\\quarn_98.log", 1}, {"C:\\l\\quarn_99.log", 3}}, "00"},
        {{{"C:\\l\\quarn_5.log", 3}}, "06"},
        {{{"C:\\l\\quarn_ab.log", 3}}, "01"},
        // The first of equally new logs wins; a time of 0 is never taken.
        {{{"C:\\l\\quarn_10.log", 4}, {"C:\\l\\quarn_20.log", 4}}, "11"},
        {{{"C:\\l\\quarn_10.log", 0}}, "01"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(nextLogNumber(c.logs), c.next);
}

TEST(LogNumber, DeletesTheLogItWillReuse) {
    TempFolder folder;
    // File times of 2022, a second apart.
    const std::uint64_t base = 133000000000000000ull, second = 10000000ull;
    folder.touch("quarn_00.log", base + 1 * second);
    folder.touch("quarn_01.log", base + 3 * second);
    std::string reused = folder.touch("quarn_02.log", base + 2 * second);
    EXPECT_EQ(chooseLogNumber(folder.path() + "\\"), "02");
    EXPECT_FALSE(fs::exists(reused));
}

} // namespace
} // namespace quarn
