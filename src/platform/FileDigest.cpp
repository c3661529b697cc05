/*
 * Hashes a file by reading it in blocks, and takes its size from the file system's attributes
 * without opening it. The narrow overloads convert the path and pass it to the wide ones, which do
 * the work.
 */
#include "platform/FileDigest.h"

#include "core/Sha256.h"
#include "platform/CodePage.h"
#include "platform/FileHandle.h"

#include <vector>

namespace quarn {

std::optional<std::string> fileSha256(const std::string& path) {
    return fileSha256(wideFromAnsi(path));
}

std::optional<std::string> fileSha256(const std::wstring& path) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file.isOpen())
        return std::nullopt;
    Sha256 hash;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
            return std::nullopt;
        // A successful read of zero bytes is the end of the file, so an empty file gives the hash
        // of no bytes rather than no value.
        if (read == 0)
            break;
        hash.update({buffer.data(), read});
    }
    return hash.hexDigest();
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
    return fileSize(wideFromAnsi(path));
}

std::optional<std::uint64_t> fileSize(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) ||
        (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    // The high half is widened before the shift: high 1 and low 5 give 4294967301.
    return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

} // namespace quarn
