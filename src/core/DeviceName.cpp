/*
 * Recognises device names by text alone, without asking the system. A path is refused for its
 * prefix or split at both kinds of slash, and each part is then judged as a file name.
 */
#include "core/DeviceName.h"

#include "core/TextCase.h"

#include <algorithm>
#include <array>

namespace quarn {

// Windows looks at the part before the first dot or colon, without trailing
// blanks.
bool isDeviceName(std::string_view name) {
    std::string_view stem = name.substr(0, name.find_first_of(".:"));
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    const std::string upper = upperCase(stem);
    static constexpr std::array<std::string_view, 6> plain = {"CON", "PRN",    "AUX",
                                                              "NUL", "CONIN$", "CONOUT$"};
    if (std::find(plain.begin(), plain.end(), upper) != plain.end())
        return true;
    // Exactly four characters, so "COM1" matches but "COM10" does not.
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
           isDigit(upper[3]);
}

namespace {

bool isSlash(char c) {
    return c == '\\' || c == '/';
}

} // namespace

bool pathNamesDevice(std::string_view path) {
    if (path.size() >= 4 && isSlash(path[0]) && isSlash(path[3]) &&
        ((isSlash(path[1]) && (path[2] == '.' || path[2] == '?')) ||
         (path[1] == '?' && path[2] == '?')))
        return true;
    std::size_t start = 0;
    for (;;) {
        // The last part has no slash after it, so its end is the path's size. "C:\logs\com1.txt"
        // is tested as "C:", "logs" and "com1.txt", and the last one matches.
        const std::size_t end = std::min(path.find_first_of("\\/", start), path.size());
        if (isDeviceName(path.substr(start, end - start)))
            return true;
        if (end == path.size())
            return false;
        start = end + 1;
    }
}

} // namespace quarn
