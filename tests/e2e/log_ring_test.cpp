// The ring of numbered logs across its boundaries: a run takes the number
// after the newest log, always two digits, 00 after 99; the failed-variants
// list carries the same number.

#include "QuarnRun.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace quarn::e2e {
namespace {

// The system time `hoursAgo` before now.
FILETIME hoursBeforeNow(int hoursAgo) {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER time{};
    time.LowPart = now.dwLowDateTime;
    time.HighPart = now.dwHighDateTime;
    time.QuadPart -= static_cast<ULONGLONG>(hoursAgo) * 3600ull * 10000000ull;
    return {time.LowPart, time.HighPart};
}

// Gives the file a last-write time `hoursAgo` before now.
void setWrittenHoursAgo(const std::string& path, int hoursAgo) {
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    const FILETIME stamp = hoursBeforeNow(hoursAgo);
    SetFileTime(file, nullptr, nullptr, &stamp);
    CloseHandle(file);
}

// Writes a log of an earlier run with a last-write time `hoursAgo` before now.
void writeOldLog(const std::string& path, int hoursAgo) {
    writeFile(path, "an earlier run\r\n");
    setWrittenHoursAgo(path, hoursAgo);
}

// Writes a log of an earlier run that started `startedHoursAgo` and was last
// written `writtenHoursAgo` before now: its first line carries the local time
// of its start, as every log line does.
void writeOverlappingLog(const std::string& path, int startedHoursAgo, int writtenHoursAgo) {
    const FILETIME started = hoursBeforeNow(startedHoursAgo);
    FILETIME localStart;
    SYSTEMTIME t;
    FileTimeToLocalFileTime(&started, &localStart);
    FileTimeToSystemTime(&localStart, &t);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d / %02d:%02d:%02d.%03d : ", t.wYear, t.wMonth,
                  t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    writeFile(path, std::string(stamp) + "an earlier run\r\n");
    setWrittenHoursAgo(path, writtenHoursAgo);
}

std::vector<std::string> filesIn(const std::string& folder, const std::string& start) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(start))
            names.push_back(name);
    }
    return names;
}

TEST(LogRing, NextNumberAcrossTheBoundaries) {
    struct Case {
        std::vector<std::string> earlier; // oldest first; the last is the newest
        std::string next;
    };
    const Case cases[] = {
        {{"00", "07", "08"}, "09"}, {{"07", "08", "09"}, "10"}, {{"10", "97", "98"}, "99"},
        {{"00", "98", "99"}, "00"}, {{"99", "00"}, "01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("newest quarn_" + c.earlier.back() + ".log");
        TempDir dir;
        copyFolder(samplesFolder(), dir.path());
        int hoursAgo = static_cast<int>(c.earlier.size()) + 1;
        for (const auto& number : c.earlier)
            writeOldLog(dir.file("quarn_" + number + ".log"), hoursAgo--);

        // The package fails to load, so that the run writes its list too.
        RunSetup setup;
        setup.arguments = {"-v", dir.file("QM7_Sample.vpl"), "-pl", dir.path(), "-sv"};
        setup.workingDirectory = dir.path();
        setup.environment =
            simulatorEnvironment(dir, "fail.IVariantPackageLoader.Load = 0x80004005 Bad\n");
        RunResult result = runQuarn(setup);
        ASSERT_EQ(result.exitCode, 0u) << result.output;

        // The run's log: the next number, started afresh (the old file of
        // that number is gone); no log under any other name.
        const std::string log = readFile(dir.file("quarn_" + c.next + ".log"));
        EXPECT_TRUE(contains(log, "Successful : 0    Failed : 1")) << log;
        EXPECT_FALSE(contains(log, "an earlier run")) << log;
        std::vector<std::string> expectedLogs = c.earlier;
        if (std::find(expectedLogs.begin(), expectedLogs.end(), c.next) == expectedLogs.end())
            expectedLogs.push_back(c.next);
        std::vector<std::string> logs = filesIn(dir.path(), "quarn_");
        std::erase_if(logs, [](const std::string& n) { return !n.ends_with(".log"); });
        EXPECT_EQ(logs.size(), expectedLogs.size());
        for (const auto& number : expectedLogs)
            EXPECT_TRUE(fileExists(dir.file("quarn_" + number + ".log"))) << number;

        const std::string list = "quarn_ListOfFailedVariants_" + c.next + ".txt";
        EXPECT_EQ(filesIn(dir.path(), "quarn_ListOfFailedVariants_"),
                  std::vector<std::string>{list});
        EXPECT_TRUE(
            contains(result.output, "A file containing paths to failed variants (" + list + ")"))
            << result.output;
    }
}

// Two quarns that ran side by side ended in the other order than they
// started: the later one to start (05) ended first. The next run follows the
// one that started last and takes 06; taking the number after the log written
// last (05) would empty the log of a run that has just ended.
TEST(LogRing, RunsThatOverlappedKeepTheirLogs) {
    TempDir dir;
    copyFolder(samplesFolder(), dir.path());
    writeOverlappingLog(dir.file("quarn_04.log"), 4, 1);
    writeOverlappingLog(dir.file("quarn_05.log"), 3, 2);
    RunSetup setup;
    setup.arguments = {"-v", dir.file("QM7_Sample.vpl"), "-pl", dir.path(), "-sv"};
    setup.workingDirectory = dir.path();
    setup.environment = simulatorEnvironment(dir, "");
    const RunResult result = runQuarn(setup);
    ASSERT_EQ(result.exitCode, 0u) << result.output;
    EXPECT_TRUE(contains(readFile(dir.file("quarn_06.log")), "Successful : 1")) << result.output;
    for (const char* kept : {"quarn_04.log", "quarn_05.log"})
        EXPECT_TRUE(contains(readFile(dir.file(kept)), "an earlier run")) << kept;
}

bool journalHas(const TempDir& dir, const std::string& start) {
    return countLinesStarting(lines(readFile(dir.file("journal.txt"))), start) != 0;
}

// Running quarns hold every number but `free` of the ring (as a running
// quarn holds its log: open, and not to be deleted): a run that needs more
// numbers than are free is refused before it starts, and writes into no
// held log. A run that needs no more than are free runs.
TEST(LogRing, ARunWithoutAFreeNumberForEachLogIsRefused) {
    struct Case {
        const char* name;
        int free;
        std::string phones; // a station's list; empty for a single run
        unsigned long code;
    };
    const Case cases[] = {
        {"a single run, no number free", 0, "", 54},
        {"a station of two phones, two numbers free", 2,
         "USB DEVICE_INDEX:1\r\nUSB DEVICE_INDEX:2\r\n", 54},
        {"a station of two phones, three numbers free", 3,
         "USB DEVICE_INDEX:1\r\nUSB DEVICE_INDEX:2\r\n", 0},
        {"a single run, one number free", 1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        copyFolder(samplesFolder(), dir.path());
        std::vector<HANDLE> held;
        for (int n = c.free; n < 100; ++n) {
            const std::string path =
                dir.file("quarn_" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".log");
            writeFile(path, "a running quarn's log\r\n");
            held.push_back(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_NE(held.back(), INVALID_HANDLE_VALUE) << path;
        }
        RunSetup setup;
        setup.arguments = {"-v", dir.file("QM7_Sample.vpl"), "-pl", dir.path(), "-sf", "-ss",
                           "-sv"};
        if (!c.phones.empty()) {
            writeFile(dir.file("phones.txt"), c.phones);
            setup.arguments.insert(setup.arguments.end(), {"-cf", dir.file("phones.txt")});
        }
        setup.workingDirectory = dir.path();
        setup.environment = simulatorEnvironment(dir, "");
        setup.timeLimitMs = 120000;
        const RunResult result = runQuarn(setup);
        for (HANDLE handle : held)
            CloseHandle(handle);
        EXPECT_EQ(result.exitCode, c.code) << result.output;
        if (c.code) {
            EXPECT_TRUE(contains(result.output,
                                 "ERROR: No number of the log ring (00 to 99) is free: running "
                                 "quarns hold every one, in the log folder " +
                                     dir.path()))
                << result.output;
            // Refused before a phone was touched.
            EXPECT_FALSE(journalHas(dir, "IConnection.Open("));
        } else {
            EXPECT_TRUE(contains(result.output, "Successful : 1")) << result.output;
        }
        for (int n = c.free; n < 100; ++n)
            EXPECT_EQ(readFile(dir.file("quarn_" + std::string(n < 10 ? "0" : "") +
                                        std::to_string(n) + ".log")),
                      "a running quarn's log\r\n")
                << n;
    }
}

} // namespace
} // namespace quarn::e2e
