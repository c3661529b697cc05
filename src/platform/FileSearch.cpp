/*
 * Lists the files of one folder that match a pattern, searching with UTF-16 names and converting
 * each to the code page. Names that convert exactly become entries with path and write time; the
 * others go to the caller's list, if there is one. The result is sorted at the end, since the
 * system promises no order.
 */
#include "platform/FileSearch.h"

#include "platform/CodePage.h"

#include <windows.h>

namespace quarn {

std::vector<FoundFile> fileSearch(const std::string& folder, const std::string& pattern,
                                  std::vector<std::string>* notInCodePage) {
    std::string base = folder;
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    while (!base.empty() && (base.back() == '\\' || base.back() == '/'))
        base.pop_back();

    std::vector<FoundFile> found;
    // The wide search: the ANSI one hands out best-fit look-alikes ("Omega"
    // for a name beginning with an omega), which may name another file.
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(wideFromAnsi(base + "\\" + pattern).c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return found;
    do {
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const std::wstring wideName = entry.cFileName;
        if (wideName == L"." || wideName == L"..")
            continue;
        const auto name = ansiFromWide(wideName);
        if (!name) {
            if (notInCodePage)
                notInCodePage->push_back(base + "\\" + shownInCodePage(wideName));
            continue;
        }
        std::uint64_t time = (std::uint64_t(entry.ftLastWriteTime.dwHighDateTime) << 32) |
                             entry.ftLastWriteTime.dwLowDateTime;
        found.push_back({base + "\\" + *name, time});
    } while (FindNextFileW(search, &entry));
    FindClose(search);

    sortByPathIgnoringCase(found);
    return found;
}

} // namespace quarn
