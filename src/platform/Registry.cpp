/*
 * Looks up a folder in the local machine's registry and returns it with a final separator. The key
 * is held by a small owner that closes it on return and on a throw, and each failed step of the
 * lookup raises the same ErrorCode.
 */
#include "platform/Registry.h"

#include "core/ErrorCode.h"

#include <windows.h>

#include <utility>

namespace quarn {

namespace {

// An open registry key, closed on every path.
class RegistryKey {
  public:
    RegistryKey() = default;
    ~RegistryKey() {
        if (key_)
            RegCloseKey(key_);
    }
    // The source is left null so that the key is closed only once.
    RegistryKey(RegistryKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
    RegistryKey& operator=(RegistryKey&&) = delete;
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Opens `path` under HKEY_LOCAL_MACHINE for reading its values; an empty
    // key when it cannot be opened.
    static RegistryKey openLocalMachine(const char* path) {
        RegistryKey opened;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_QUERY_VALUE, &opened.key_) !=
            ERROR_SUCCESS)
            opened.key_ = nullptr;
        return opened;
    }

    explicit operator bool() const { return key_ != nullptr; }
    HKEY get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

} // namespace

std::string productApiFolderFromRegistry() {
    const RegistryKey key =
        RegistryKey::openLocalMachine("Software\\Torvane\\Trevik\\Product API A");
    if (!key)
        throw ErrorCode(kProductApiNotRegistered);
    char buffer[260] = {};
    // One byte less than the buffer, so that the last zero stays as a terminator. A longer value
    // makes the query fail.
    DWORD size = sizeof buffer - 1;
    DWORD type = 0;
    const LONG status = RegQueryValueExA(key.get(), "InstPath", nullptr, &type,
                                         reinterpret_cast<BYTE*>(buffer), &size);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        throw ErrorCode(kProductApiNotRegistered);
    // A registry string may be stored with or without its NUL, and size counts one that is there:
    // "C:\Api" stored with it has size 7, which strnlen cuts to 6.
    std::string folder(buffer, strnlen(buffer, size));
    if (folder.empty())
        throw ErrorCode(kProductApiNotRegistered);
    if (!folder.ends_with('\\'))
        folder += '\\';
    return folder;
}

} // namespace quarn
