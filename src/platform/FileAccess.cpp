#include "platform/FileAccess.h"

#include "platform/CodePage.h"
#include "platform/FileHandle.h"

#include <windows.h>

#include <atomic>

namespace quarn {

namespace {

bool isFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Creates a file that did not exist, closes and deletes it.
bool canCreate(const std::string& path) {
    // Shared: a quarn beside this one may probe or append to the same file.
    FileHandle file(CreateFileA(path.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.isOpen())
        return false;
    file.close();
    DeleteFileA(path.c_str());
    return true;
}

} // namespace

bool canAppendTo(const std::string& path) {
    if (isFolder(GetFileAttributesA(path.c_str())))
        return false;
    // The file itself when it is there, shared as every quarn that appends to it.
    HANDLE existing = CreateFileA(path.c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD error = GetLastError();
    if (FileHandle(existing).isOpen())
        return true;
    if (error != ERROR_FILE_NOT_FOUND)
        return false;
    // No file yet: whether one can be made beside it. The probe has a name of
    // its own: a probe at the path itself is the report to a quarn beside
    // this one, which appends its records to it just before the probe goes.
    return isWritableFolder(path.substr(0, path.find_last_of('\\') + 1));
}

bool canReplaceFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (isFolder(attributes))
        return false;
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        // Opened for writing without changing it, shared as a reader would.
        FileHandle existing(CreateFileA(path.c_str(), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!existing.isOpen())
            return false;
    }
    return isWritableFolder(path.substr(0, path.find_last_of('\\') + 1));
}

bool isReadableFile(const std::string& path) {
    return isReadableFile(wideFromAnsi(path));
}

bool isReadableFile(const std::wstring& path) {
    if (isFolder(GetFileAttributesW(path.c_str())))
        return false;
    return FileHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr))
        .isOpen();
}

bool isWritableFolder(const std::string& folder) {
    // A name no file of quarn's uses, unique to this process and this probe.
    static std::atomic<unsigned> probes{0};
    return canCreate(folder + "quarn_write_check_" + std::to_string(GetCurrentProcessId()) + "_" +
                     std::to_string(probes++) + ".tmp");
}

std::uint8_t firstByteOfFile(const std::wstring& path) {
    FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.isOpen())
        return 0;
    std::uint8_t byte = 0;
    DWORD read = 0;
    if (!ReadFile(file.get(), &byte, 1, &read, nullptr) || read != 1)
        return 0;
    return byte;
}

std::string fileStart(const std::string& path, std::size_t count) {
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    std::string bytes(count, '\0');
    DWORD read = 0;
    if (!file.isOpen() ||
        !ReadFile(file.get(), bytes.data(), static_cast<DWORD>(count), &read, nullptr))
        return {};
    bytes.resize(read);
    return bytes;
}

} // namespace quarn
