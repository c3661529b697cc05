/*
 * Builds absolute, backslash-only paths below kMaxPath and answers small questions about them.
 * Failures come back as nullopt, while an empty path stays empty.
 */
#include "app/Paths.h"

#include <windows.h>

#include <shlwapi.h>

namespace quarn {

namespace {

bool isRelative(const std::string& path) {
    // A path such as "C:x" counts as absolute because of its drive, and so does one that starts
    // with a backslash.
    bool drive = path.size() >= 2 && path[1] == ':';
    return !drive && !path.starts_with('\\');
}

} // namespace

std::optional<std::string> normalizePath(const std::string& path, bool isFile,
                                         const std::string& currentDirectory) {
    if (path.empty())
        return std::string();
    std::string result = path;
    for (char& c : result)
        if (c == '/')
            c = '\\';
    // The directory must end in a backslash, as currentDirectory() returns it: "C:\work\" and
    // "logs/a" give "C:\work\logs\a\" for a directory.
    if (isRelative(result))
        result = currentDirectory + result;
    if (!isFile && !result.ends_with('\\'))
        result += '\\';
    if (result.size() >= kMaxPath)
        return std::nullopt;
    char canonical[kMaxPath];
    if (!PathCanonicalizeA(canonical, result.c_str()))
        return std::nullopt;
    return std::string(canonical);
}

std::optional<std::string> currentDirectory() {
    char buffer[kMaxPath];
    DWORD length = GetCurrentDirectoryA(kMaxPath, buffer);
    // Zero means failure; a value of kMaxPath or more is the size needed, with the buffer not
    // filled.
    if (length == 0 || length >= kMaxPath)
        return std::nullopt;
    std::string directory(buffer, length);
    if (!directory.ends_with('\\')) {
        if (directory.size() + 1 >= kMaxPath)
            return std::nullopt;
        directory += '\\';
    }
    return directory;
}

bool pathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A path that ends in a backslash gives an empty name.
std::string fileNameOf(const std::string& path) {
    size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace quarn
