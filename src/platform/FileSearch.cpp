#include "platform/FileSearch.h"

#include "platform/CodePage.h"

#include <windows.h>

namespace quarn {

namespace {

// Text in the code page as UTF-16: exact, since every byte string of the code
// page has its characters.
std::wstring wideFromAnsi(const std::string& text) {
    const int length = static_cast<int>(text.size());
    const int size = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), size);
    return wide;
}

// The name with "?" for what the code page lacks (no look-alikes), to be shown.
std::string shownName(const std::wstring& name) {
    std::string shown;
    for (wchar_t c : name)
        shown += ansiFromWide(std::wstring_view(&c, 1)).value_or("?");
    return shown;
}

} // namespace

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
                notInCodePage->push_back(base + "\\" + shownName(wideName));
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
