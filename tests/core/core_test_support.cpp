/*
 * Answers path questions from a map of path to content instead of a disk, so that path logic can
 * be tested on any machine. fakePaths moves the map into one shared constant copy; the lambdas
 * that look at files hold it, so the platform stays usable after the caller's map is gone. Dot
 * segments are resolved purely as text, and file searches go through the small wildcard matcher.
 */
#include "core_test_support.h"

#include "core/FileOrder.h"
#include "core/PathText.h"

#include <algorithm>
#include <memory>

namespace quarn::test {

namespace {

// "." and ".." segments resolved; ".." never climbs above the drive.
std::string resolveDots(const std::string& path) {
    // The first part is the drive: "C:\pa\..\api" collects "C:" and "pa", drops "pa" again and
    // gives "C:\api". A backslash at the end leaves an empty last part, and joining puts the
    // backslash back.
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('\\', start);
        // Without a further backslash the length is computed from npos and is huge; substr cuts it
        // to the rest of the path.
        const std::string part = path.substr(start, slash - start);
        if (part == "..") {
            if (parts.size() > 1)
                parts.pop_back();
        } else if (part != ".") {
            parts.push_back(part);
        }
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    std::string result;
    for (std::size_t i = 0; i < parts.size(); ++i)
        result += (i ? "\\" : "") + parts[i];
    return result;
}

// A wildcard match of "*" and "?" without regard to ASCII case. A mismatch
// after a "*" lets that "*" take one more character, so many "*" cost
// pattern times name steps, not an exponential number.
bool matches(const std::string& pattern, const std::string& name) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    // star and starName keep the last "*" and where its rest was last tried. For "*.vpl" and
    // "a.b.vpl" the rest fails at "a", at ".b" and at "b", each time moving starName on, until
    // ".vpl" fits at index 3.
    std::size_t p = 0, n = 0;
    std::size_t star = std::string::npos, starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            starName = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up; what is left of the pattern may only be "*", which also match nothing.
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

} // namespace

PathPlatform fakePaths(std::map<std::string, std::string> files) {
    auto shared = std::make_shared<const std::map<std::string, std::string>>(std::move(files));
    PathPlatform platform;
    platform.canonicalize = [](const std::string& path) -> std::optional<std::string> {
        return resolveDots(path);
    };
    platform.exists = [shared](const std::string& path) {
        return std::any_of(shared->begin(), shared->end(), [&](const auto& file) {
            return file.first == path || file.first.starts_with(path);
        });
    };
    platform.findFiles = [shared](const std::string& folder, const std::string& pattern) {
        std::vector<FoundFile> found;
        // Only files directly in the folder count, and the folder is compared with exact case,
        // unlike the name.
        for (const auto& [path, content] : *shared)
            if (folderOf(path) == folder && matches(pattern, fileNameOf(path)))
                found.push_back({path, 0});
        sortByPathIgnoringCase(found);
        std::vector<std::string> paths;
        for (const auto& file : found)
            paths.push_back(file.path);
        return paths;
    };
    platform.readFile = [shared](const std::string& path) -> std::optional<std::string> {
        const auto file = shared->find(path);
        if (file == shared->end())
            return std::nullopt;
        return file->second;
    };
    platform.isFolder = [shared](const std::string& path) {
        // The backslash keeps "C:\work\pk" from passing as a folder just because
        // "C:\work\pkgs\b.vpl" exists.
        const std::string folder = path.ends_with('\\') ? path : path + '\\';
        return std::any_of(shared->begin(), shared->end(),
                           [&](const auto& file) { return file.first.starts_with(folder); });
    };
    // A code page of ASCII only: anything else cannot be represented.
    platform.fromUtf16 = [](const std::u16string& text) -> std::optional<std::string> {
        std::string result;
        for (char16_t c : text) {
            if (c > 0x7F)
                return std::nullopt;
            result += static_cast<char>(c);
        }
        return result;
    };
    return platform;
}

} // namespace quarn::test
