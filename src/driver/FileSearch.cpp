/*
 * Lists the files of one folder that match a wildcard, using the Windows file search, and sorts
 * them by path. The comparison folds ASCII letters only, so the order does not depend on the
 * locale.
 */
#include "driver/FileSearch.h"

#include <windows.h>

#include <algorithm>

namespace quarn {

namespace {

unsigned char asciiLower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

} // namespace

bool lessIgnoringAsciiCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return asciiLower(static_cast<unsigned char>(x)) <
               asciiLower(static_cast<unsigned char>(y));
    });
}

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
        // In this do-while, continue still runs FindNextFileA, so a skipped entry does not stall
        // the search.
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        std::string name = entry.cFileName;
        if (name == "." || name == "..")
            continue;
        // The high half is widened before the shift: halves 1 and 2 give 0x100000002.
        std::uint64_t time = (std::uint64_t(entry.ftLastWriteTime.dwHighDateTime) << 32) |
                             entry.ftLastWriteTime.dwLowDateTime;
        found.push_back({base + "\\" + name, time});
    } while (FindNextFileA(search, &entry));
    FindClose(search);

    // The system promises no order of its own, so the sort makes the result repeatable.
    std::sort(found.begin(), found.end(), [](const FoundFile& a, const FoundFile& b) {
        return lessIgnoringAsciiCase(a.path, b.path);
    });
    return found;
}

} // namespace quarn
