/*
 * Works out which packages of a batch are left to run and builds the file names and text of the
 * lists that record them. The functions share no state.
 */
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
    // Each path where it first did not succeed: the order of the work left.
    std::set<std::string> listed;
    std::vector<std::string> list;
    for (std::size_t i = 0; i < packages.size(); ++i) {
        // An index beyond the flags counts as not done: three packages with the flags {true} leave
        // the last two.
        const bool done = i < succeeded.size() && succeeded[i];
        // The flag is tested first, so a path that succeeded at one place and failed at a later
        // one is still listed.
        if (!done && listed.insert(packages[i]).second)
            list.push_back(packages[i]);
    }
    return list;
}

void sortDistinct(std::vector<std::string>& paths) {
    // std::string compares its characters as unsigned bytes.
    std::sort(paths.begin(), paths.end());
    // std::unique drops only neighbouring repeats, so the sort must come first.
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
}

std::string failedListText(const std::vector<std::string>& paths) {
    std::string content;
    for (const auto& path : paths)
        content += path + "\r\n";
    return content;
}

} // namespace quarn
