/*
 * Appends bytes to a file through a handle opened and closed within the call, reporting success
 * only when every step succeeded.
 */
#include "platform/FileWrite.h"

#include "platform/FileHandle.h"

namespace quarn {

bool appendToFile(const std::string& path, std::string_view bytes, AppendDurability durability) {
    // Others may read, and follow, the file while it is written.
    FileHandle file(CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.isOpen())
        return false;
    DWORD written = 0;
    bool ok =
        WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    // The flush stands before ok in the expression so that it runs even after a failed write.
    if (durability == AppendDurability::onDisk)
        ok = FlushFileBuffers(file.get()) && ok;
    return file.close() && ok;
}

} // namespace quarn
