/*
 * Splits paths at the last backslash and tells relative ones by their text alone; a forward slash
 * separates nothing here.
 */
#include "core/PathText.h"

namespace quarn {

std::string fileNameOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool isRelativePath(const std::string& path) {
    // "C:name" counts as having a drive, so it is not relative.
    const bool drive = path.size() >= 2 && path[1] == ':';
    return !drive && !path.starts_with('\\');
}

} // namespace quarn
