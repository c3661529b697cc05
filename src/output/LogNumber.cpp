#include "output/LogNumber.h"

#include "core/ErrorCode.h"
#include "core/LogNaming.h"
#include "platform/FileAccess.h"
#include "platform/FileSearch.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>

namespace quarn {

namespace {

std::string followingNumber(const std::string& number) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d",
                  (std::atoi(number.c_str()) + 1) % static_cast<int>(kLogRingSize));
    return text;
}

// Opens the log file for the run: others may read and write it (the run
// itself appends line by line), but not delete it while it is held.
HANDLE holdLogFile(const std::string& path, DWORD creation) {
    return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       creation, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The list names of a number in a folder, held by a named object of the
// system for the run: it goes with the process however that ends, and
// leaves nothing on disk. The name stands for the folder whatever its case.
HANDLE holdListNames(const std::string& listFolder, const std::string& number) {
    std::string folder = listFolder;
    if (!folder.empty())
        CharUpperBuffA(folder.data(), static_cast<DWORD>(folder.size()));
    std::uint64_t digest = 14695981039346656037ull; // FNV-1a
    for (unsigned char c : folder)
        digest = (digest ^ c) * 1099511628211ull;
    char name[64];
    std::snprintf(name, sizeof name, "Local\\quarn.lists.%016llx.%s",
                  static_cast<unsigned long long>(digest), number.c_str());
    HANDLE held = CreateMutexA(nullptr, FALSE, name);
    if (held && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(held);
        return nullptr;
    }
    // Without the object (none can be made) the names are not held, as before.
    return held ? held : INVALID_HANDLE_VALUE;
}

// The logs of the folder, each dated by the time its run started (the stamp
// of its first line) rather than by its last write: quarns side by side end
// in any order, and the ring must go on after the one that started last, or
// a quarn starting now would take, and empty, the log of one that has just
// ended. One after another the two orders are the same. A log without a
// stamp in front keeps its last-write time.
std::vector<FoundFile> logsByStart(const std::string& logFolder) {
    std::vector<FoundFile> logs = fileSearch(logFolder, "quarn_*.log");
    for (FoundFile& log : logs) {
        const std::optional<LocalTime> started = logLineTime(fileStart(log.path, 32));
        if (!started)
            continue;
        const SYSTEMTIME local{static_cast<WORD>(started->year),
                               static_cast<WORD>(started->month),
                               0,
                               static_cast<WORD>(started->day),
                               static_cast<WORD>(started->hour),
                               static_cast<WORD>(started->minute),
                               static_cast<WORD>(started->second),
                               static_cast<WORD>(started->millisecond)};
        FILETIME localTime, utc;
        if (SystemTimeToFileTime(&local, &localTime) && LocalFileTimeToFileTime(&localTime, &utc))
            log.lastWriteTime = (std::uint64_t{utc.dwHighDateTime} << 32) | utc.dwLowDateTime;
    }
    return logs;
}

} // namespace

LogNumberClaim claimLogNumber(const std::string& logFolder, const std::string& listFolder) {
    const std::string ringNumber = nextLogNumber(logsByStart(logFolder));
    std::string number = ringNumber;
    std::size_t tried = 0;
    for (; tried < kLogRingSize; ++tried, number = followingNumber(number)) {
        HANDLE listNames = holdListNames(listFolder, number);
        if (!listNames)
            continue; // a running quarn writes its lists under this number here
        auto names = std::make_unique<FileHandle>(listNames);
        const std::string path = logFilePath(logFolder, number);
        DWORD creation = CREATE_NEW;
        if (!DeleteFileA(path.c_str())) {
            const DWORD error = GetLastError();
            if (error == ERROR_SHARING_VIOLATION)
                continue; // a running quarn holds it
            // Any other refusal keeps the old content, and the run appends to it.
            if (error != ERROR_FILE_NOT_FOUND)
                creation = OPEN_ALWAYS;
        }
        HANDLE held = holdLogFile(path, creation);
        if (held != INVALID_HANDLE_VALUE)
            return {number, std::make_unique<FileHandle>(held), std::move(names)};
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_SHARING_VIOLATION)
            break;
        // Another quarn made it between the delete and the creation.
    }
    // Every number is a running quarn's: taking one would write into its log
    // and lists.
    if (tried == kLogRingSize)
        throw ErrorCode(kNoFreeLogNumber,
                        "No number of the log ring (00 to 99) is free: running quarns "
                        "hold every one, in the log folder " +
                            logFolder + " or for their lists in " + listFolder +
                            ". A run never logs into another's log.");
    // Nothing could be held: the ring's number, as before; its lines are
    // lost the same way if the folder cannot be written.
    return {ringNumber, nullptr};
}

} // namespace quarn
