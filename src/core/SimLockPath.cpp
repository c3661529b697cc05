#include "core/SimLockPath.h"

#include "core/TextCase.h"

#include <algorithm>

namespace quarn {

namespace {
constexpr const char* kDataFileExtension = ".rpl";
}

std::string simLockDataFilePath(const std::string& simLockFilePath) {
    // Only a "." inside the file name starts an extension; one in a folder
    // name (a package folder "RM1_v2.5") must not be cut into.
    const std::size_t nameStart = simLockFilePath.find_last_of("\\/") + 1; // 0 without a folder
    const std::size_t dot = simLockFilePath.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && dot >= nameStart;
    return simLockFilePath.substr(0, hasExtension ? dot : std::string::npos) + kDataFileExtension;
}

bool hasRplExtension(const std::string& path) {
    const std::string extension = kDataFileExtension;
    if (path.size() < extension.size())
        return false;
    return std::equal(extension.begin(), extension.end(), path.end() - extension.size(),
                      [](char wanted, char actual) { return wanted == asciiLower(actual); });
}

} // namespace quarn
