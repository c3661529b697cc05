#include "platform/FileSearch.h"

#include <windows.h>

namespace quarn {

std::vector<FoundFile> fileSearch(const std::string& folder, const std::string& pattern) {
    std::string base = folder;
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    while (!base.empty() && (base.back() == '\\' || base.back() == '/'))
        base.pop_back();

    std::vector<FoundFile> found;
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA((base + "\\" + pattern).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        std::string name = entry.cFileName;
        if (name == "." || name == "..")
            continue;
        std::uint64_t time = (std::uint64_t(entry.ftLastWriteTime.dwHighDateTime) << 32) |
                             entry.ftLastWriteTime.dwLowDateTime;
        found.push_back({base + "\\" + name, time});
    } while (FindNextFileA(search, &entry));
    FindClose(search);

    sortByPathIgnoringCase(found);
    return found;
}

} // namespace quarn
