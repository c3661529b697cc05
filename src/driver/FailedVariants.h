#pragma once

#include <string>
#include <vector>

namespace quarn {

// "quarn_ListOfFailedVariants_" + log number + ".txt".
std::string failedVariantsFileName(const std::string& logNumber);

// Sorts the paths byte by byte (case-sensitive) and drops repeats.
void sortDistinct(std::vector<std::string>& paths);

// Replaces the file at `path` with one line per entry, each ended by CR LF.
// False when the file could not be created or written completely.
bool writeListFile(const std::string& path, const std::vector<std::string>& lines);

} // namespace quarn
