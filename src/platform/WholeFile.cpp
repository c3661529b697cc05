/*
 * Writes files through a temporary one beside the target: writeNewFile creates, fills, flushes and
 * closes it, and a rename then puts it under the final name. writeWholeFile and replaceWholeFile
 * share these steps but differ on failure, the first deleting the target too and the second
 * keeping it. putBackFile builds on writeWholeFile and then restores the time, in the 64-bit form
 * that fileWriteTime returns.
 */
#include "platform/WholeFile.h"

#include "platform/FileHandle.h"

#include <windows.h>

namespace quarn {

namespace {

// CREATE_NEW fails when the temporary name is already taken. Both callers delete that name after a
// failure, so a leftover fails one write and does not block the next.
bool writeNewFile(const std::string& path, const std::string& content) {
    FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.isOpen())
        return false;
    DWORD written = 0;
    bool ok = WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written,
                        nullptr) &&
              written == content.size();
    // A full disk may show only here, when the system writes what it kept.
    ok = ok && FlushFileBuffers(file.get());
    // close stands before ok so that it is called after a failed write as well, and its own result
    // counts. The handle shares nothing, so the callers can rename or delete the file only once it
    // is closed.
    return file.close() && ok;
}

} // namespace

bool writeWholeFile(const std::string& path, const std::string& content) {
    // The process id keeps the temporary names of quarns side by side apart.
    const std::string temporary = path + "." + std::to_string(GetCurrentProcessId()) + ".tmp";
    if (writeNewFile(temporary, content) &&
        MoveFileExA(temporary.c_str(), path.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    DeleteFileA(temporary.c_str());
    DeleteFileA(path.c_str());
    return false;
}

bool replaceWholeFile(const std::string& path, const std::string& content) {
    const std::string temporary = path + "." + std::to_string(GetCurrentProcessId()) + ".tmp";
    if (!writeNewFile(temporary, content)) {
        DeleteFileA(temporary.c_str());
        return false;
    }
    // A browser reading the page holds it open for a moment.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (MoveFileExA(temporary.c_str(), path.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        // The error is read before another system call can overwrite it. Only these three codes,
        // which an open handle can cause, lead to another attempt; five such failures cost about
        // 200 ms.
        const DWORD error = GetLastError();
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED &&
            error != ERROR_LOCK_VIOLATION)
            break;
        Sleep(40);
    }
    DeleteFileA(temporary.c_str());
    return false;
}

std::optional<std::uint64_t> fileWriteTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    // A directory under this path counts as no file.
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    // Joins the two halves of the FILETIME: high 1 and low 2 give 0x100000002.
    return (static_cast<std::uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
           data.ftLastWriteTime.dwLowDateTime;
}

std::optional<std::string> readWholeFile(const std::string& path, std::uint64_t limit) {
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size;
    // A file of exactly `limit` bytes is still accepted.
    if (!file.isOpen() || !GetFileSizeEx(file.get(), &size) ||
        static_cast<std::uint64_t>(size.QuadPart) > limit)
        return std::nullopt;
    std::string content(static_cast<std::size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    // A short read, as when the file shrank after its size was taken, counts as a failure. An
    // empty file gives an empty string, not an absent one.
    if (!ReadFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &read, nullptr) ||
        read != content.size())
        return std::nullopt;
    return content;
}

bool putBackFile(const std::string& path, const std::string& content, std::uint64_t writeTime) {
    if (!writeWholeFile(path, content))
        return false;
    // The file as it was, with its time; a time that cannot be set stays now.
    FileHandle file(CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    // The reverse of the join in fileWriteTime: the cast keeps the low 32 bits, the shift brings
    // down the high ones.
    const FILETIME time{static_cast<DWORD>(writeTime), static_cast<DWORD>(writeTime >> 32)};
    if (file.isOpen())
        SetFileTime(file.get(), nullptr, nullptr, &time);
    return true;
}

bool removeFile(const std::string& path) {
    // A file that was already gone counts as removed.
    return DeleteFileA(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

} // namespace quarn
