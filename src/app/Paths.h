#pragma once

#include <optional>
#include <string>

namespace quarn {

inline constexpr std::size_t kMaxPath = 260;

// Backslashes, absolute (relative paths are put behind `currentDirectory`,
// which ends in "\"), a final "\" for directories, "." and ".." resolved by the
// platform's canonicalisation. Empty for an empty path; nullopt when the
// result does not fit in 260 characters.
std::optional<std::string> normalizePath(const std::string& path, bool isFile,
                                         const std::string& currentDirectory);

// The working directory with a final "\"; nullopt when longer than 260 characters.
std::optional<std::string> currentDirectory();

// True when a file or directory exists at `path`.
bool pathExists(const std::string& path);

// The part of a path after its last "\" (the whole path without one).
std::string fileNameOf(const std::string& path);

} // namespace quarn
