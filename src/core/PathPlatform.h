#pragma once

// What the option rules need to ask of the file system, handed in by the
// caller: the platform's functions in quarn.exe, fakes in tests and fuzzing.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

struct PathPlatform {
    // The platform's canonical form of an absolute path ("." and ".."
    // resolved); no value when it fails or does not fit in 260 characters.
    std::function<std::optional<std::string>(const std::string& path)> canonicalize;
    // True when a file or directory exists at the path.
    std::function<bool(const std::string& path)> exists;
    // Full paths of the files in `folder` matching the wildcard `pattern`,
    // sorted by path without regard to ASCII case.
    std::function<std::vector<std::string>(const std::string& folder, const std::string& pattern)>
        findFiles;
    // The whole content of a file; no value when it cannot be read.
    std::function<std::optional<std::string>(const std::string& path)> readFile;
    // UTF-16 text in the system's code page; no value when a character cannot
    // be represented there without loss.
    std::function<std::optional<std::string>(const std::u16string& text)> fromUtf16;
    // True when a folder (not a file) exists at the path.
    std::function<bool(const std::string& path)> isFolder;
};

} // namespace quarn
