#pragma once

#include <string>
#include <vector>

namespace quarn {

// "quarn_ListOfFailedVariants_" + log number + ".txt".
std::string failedVariantsFileName(const std::string& logNumber);

// Sorts the paths byte by byte (case-sensitive) and drops repeats.
void sortDistinct(std::vector<std::string>& paths);

// The list file's content: every path followed by CR LF, the -vf format.
std::string failedListText(const std::vector<std::string>& paths);

} // namespace quarn
