/*
 * Answers questions about paths through system calls, and bundles several of these functions into
 * the PathPlatform table that systemPaths hands out. Paths too long for the fixed buffers give no
 * value, while a pattern match that the code page cannot carry raises an ErrorCode.
 */
#include "platform/Paths.h"

#include "core/ErrorCode.h"
#include "core/PathText.h"
#include "platform/CodePage.h"
#include "platform/FileSearch.h"

#include <windows.h>

#include <shlwapi.h>

#include <fstream>
#include <iterator>

namespace quarn {

namespace {

std::optional<std::string> canonicalize(const std::string& path) {
    // PathCanonicalizeA is not told the size of its buffer, so the length must be checked before
    // the call.
    if (!fitsMaxPath(path))
        return std::nullopt;
    char canonical[kMaxPath];
    if (!PathCanonicalizeA(canonical, path.c_str()))
        return std::nullopt;
    return std::string(canonical);
}

// The packages of a -v pattern. A name that the code page cannot carry could
// be neither loaded under its own name nor left out without a word.
std::vector<std::string> findFiles(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> notInCodePage;
    std::vector<std::string> paths;
    for (const FoundFile& file : fileSearch(folder, pattern, &notInCodePage))
        paths.push_back(file.path);
    if (!notInCodePage.empty())
        throw ErrorCode(kNotInCodePage, "The file " + notInCodePage.front() +
                                            " that -v names holds characters that the system "
                                            "code page cannot represent.");
    return paths;
}

std::optional<std::string> readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

std::optional<std::string> currentDirectory() {
    char buffer[kMaxPath];
    DWORD length = GetCurrentDirectoryA(kMaxPath, buffer);
    // When the buffer is too small, the call returns the size it needs and no usable path, so a
    // length of kMaxPath or more is a failure just like 0.
    if (length == 0 || length >= kMaxPath)
        return std::nullopt;
    std::string directory(buffer, length);
    if (!directory.ends_with('\\')) {
        // The added separator may be the one character that no longer fits. A root such as "C:\"
        // already ends in one and skips this.
        if (!fitsMaxPath(directory + '\\'))
            return std::nullopt;
        directory += '\\';
    }
    return directory;
}

bool workingDirectoryInCodePage() {
    wchar_t buffer[kMaxPath];
    const DWORD length = GetCurrentDirectoryW(kMaxPath, buffer);
    return length > 0 && length < kMaxPath && ansiFromWide(std::wstring_view(buffer, length));
}

bool pathExists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool isFolder(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

const PathPlatform& systemPaths() {
    // The entries are matched by position, so their order must follow the members of PathPlatform.
    static const PathPlatform platform{canonicalize,  pathExists,    findFiles,
                                       readWholeFile, ansiFromUtf16, isFolder};
    return platform;
}

} // namespace quarn
