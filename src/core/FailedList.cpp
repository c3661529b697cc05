#include "core/FailedList.h"

#include <algorithm>

namespace quarn {

std::string failedVariantsFileName(const std::string& logNumber) {
    return "quarn_ListOfFailedVariants_" + logNumber + ".txt";
}

void sortDistinct(std::vector<std::string>& paths) {
    // std::string compares its characters as unsigned bytes.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
}

std::string failedListText(const std::vector<std::string>& paths) {
    std::string content;
    for (const auto& path : paths)
        content += path + "\r\n";
    return content;
}

} // namespace quarn
