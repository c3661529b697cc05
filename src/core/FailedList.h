#pragma once

#include <string>
#include <vector>

namespace quarn {

// "quarn_ListOfFailedVariants_" + log number + ".txt".
std::string failedVariantsFileName(const std::string& logNumber);

// "quarn_ListOfVariantsToResume_" + log number + ".txt".
std::string resumeListFileName(const std::string& logNumber);

// The packages of the batch that did not succeed (`succeeded` holds one flag
// per package, in batch order): the failed ones and those never reached, in
// batch order, each path once. Given to -vf, it runs exactly what is left.
std::vector<std::string> resumeList(const std::vector<std::string>& packages,
                                    const std::vector<bool>& succeeded);

// Sorts the paths byte by byte (case-sensitive) and drops repeats.
void sortDistinct(std::vector<std::string>& paths);

// The list file's content: every path followed by CR LF, the -vf format.
std::string failedListText(const std::vector<std::string>& paths);

} // namespace quarn
