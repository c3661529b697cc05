#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarn {

struct FoundFile {
    std::string path;            // folder + "\" + name
    std::uint64_t lastWriteTime; // a 64-bit file time
};

// The files (not folders) directly in `folder` whose names match the wildcard
// `pattern`, sorted by path without regard to the case of ASCII letters.
// A missing folder or no match gives an empty list.
std::vector<FoundFile> fileSearch(const std::string& folder, const std::string& pattern);

// Case-insensitive for ASCII letters, otherwise byte by byte.
bool lessIgnoringAsciiCase(const std::string& a, const std::string& b);

} // namespace quarn
