#include "platform/FileAccess.h"

#include "platform/CodePage.h"
#include "platform/FileHandle.h"

#include <windows.h>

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
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (isFolder(attributes))
        return false;
    // Another quarn may create (or probe) the file between the two looks.
    if (attributes == INVALID_FILE_ATTRIBUTES && canCreate(path))
        return true;
    return FileHandle(CreateFileA(path.c_str(), FILE_APPEND_DATA,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr))
        .isOpen();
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
    // A name no file of quarn's uses, unique to this process.
    return canCreate(folder + "quarn_write_check_" + std::to_string(GetCurrentProcessId()) +
                     ".tmp");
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

} // namespace quarn
