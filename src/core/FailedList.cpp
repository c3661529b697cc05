#include "core/FailedList.h"

#include <algorithm>
#include <set>

namespace quarn {

std::string failedVariantsFileName(const std::string& logNumber) {
    return "quarn_ListOfFailedVariants_" + logNumber + ".txt";
}

std::string resumeListFileName(const std::string& logNumber) {
    return "quarn_ListOfVariantsToResume_" + logNumber + ".txt";
}

std::vector<std::string> resumeList(const std::vector<std::string>& packages,
                                    const std::vector<bool>& succeeded) {
    std::set<std::string> left;
    for (std::size_t i = 0; i < packages.size(); ++i)
        if (i >= succeeded.size() || !succeeded[i])
            left.insert(packages[i]);
    std::vector<std::string> list;
    for (const auto& path : packages)
        if (left.erase(path) > 0)
            list.push_back(path);
    return list;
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
