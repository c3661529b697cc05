/*
 * Reads the Product API's folder from the machine's registry and returns it ending in a backslash,
 * so that a file name can be appended directly.
 */
#include "driver/Registry.h"

#include "core/ErrorCode.h"

#include <windows.h>

namespace quarn {

std::string productApiFolderFromRegistry() {
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Torvane\\Trevik\\Product API A", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        throw ErrorCode(kProductApiNotRegistered);
    char buffer[260] = {};
    // One byte is held back so that the zeroed buffer stays terminated; a longer value fails the
    // query and is raised as not registered.
    DWORD size = sizeof buffer - 1;
    DWORD type = 0;
    LONG status =
        RegQueryValueExA(key, "InstPath", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        throw ErrorCode(kProductApiNotRegistered);
    std::string folder(buffer, strnlen(buffer, size));
    if (folder.empty())
        throw ErrorCode(kProductApiNotRegistered);
    if (!folder.ends_with('\\'))
        folder += '\\';
    return folder;
}

} // namespace quarn
