#pragma once

#include "core/PathPlatform.h"

#include <optional>
#include <string>

namespace quarn {

// The working directory with a final "\"; no value when longer than 260 characters.
std::optional<std::string> currentDirectory();

// True when the working directory's name fits the system's code page, so that
// relative paths resolve to what the user meant.
bool workingDirectoryInCodePage();

// True when a file or directory exists at `path`.
bool pathExists(const std::string& path);

// True when a folder exists at `path`.
bool isFolder(const std::string& path);

// The file system as the option rules see it: the platform's path
// canonicalisation, existence test, wildcard search and file reading.
const PathPlatform& systemPaths();

} // namespace quarn
