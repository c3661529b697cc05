#pragma once

// Path rules of the KALO SIM lock data file: the generated ".rpl" file that
// stands next to the SIM lock file that the variant package names.

#include <string>

namespace quarn {

// The data file for the package's SIM lock file: the extension of the file
// name (from its last ".") replaced by ".rpl", or ".rpl" appended to a file
// name without one. Folder names are never touched.
std::string simLockDataFilePath(const std::string& simLockFilePath);

// True when the path ends in ".rpl", in any case.
bool hasRplExtension(const std::string& path);

} // namespace quarn
