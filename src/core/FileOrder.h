#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarn {

// One file found in a folder: its full path and last-write time.
struct FoundFile {
    std::string path;            // folder + "\" + name
    std::uint64_t lastWriteTime; // a 64-bit file time
};

// Case-insensitive for ASCII letters, otherwise byte by byte.
bool lessIgnoringAsciiCase(const std::string& a, const std::string& b);

// Orders found files by path with lessIgnoringAsciiCase.
void sortByPathIgnoringCase(std::vector<FoundFile>& files);

} // namespace quarn
