#pragma once

// Rules on path texts, without asking the file system.

#include <cstddef>
#include <string>

namespace quarn {

// The longest path, with its terminating zero, that quarn's buffers take.
inline constexpr std::size_t kMaxPath = 260;

// The part of a path after its last "\" (the whole path without one).
std::string fileNameOf(const std::string& path);

// The part of a path up to and including its last "\" (empty without one).
std::string folderOf(const std::string& path);

// True for a path without a drive letter that does not start with "\".
bool isRelativePath(const std::string& path);

// True when a path of this length fits a buffer of kMaxPath characters.
inline bool fitsMaxPath(const std::string& path) {
    return path.size() < kMaxPath;
}

} // namespace quarn
