#include "core/SprName.h"

#include "core/TextCase.h"

#include <algorithm>
#include <array>

namespace quarn {

std::string sprFileNameFrom(std::string_view productType, std::string_view productId,
                            bool swVersionInName, std::string_view swVersion) {
    std::string name;
    std::copy_if(productType.begin(), productType.end(), std::back_inserter(name),
                 [](char c) { return c != '-'; });
    name += '_';
    name += productId;
    if (swVersionInName) {
        name += '_';
        name += swVersion;
    }
    name += ".spr";
    return name;
}

namespace {

bool isControl(char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

bool isForbiddenCharacter(char c) {
    return isControl(c) || std::string_view("\\/:<>\"|?*").find(c) != std::string_view::npos;
}

// Windows maps "NUL", "nul.txt", "NUL .spr" and "Com1.x.y" to devices: it
// looks at the part before the first dot, without trailing blanks.
bool isDeviceName(std::string_view name) {
    std::string_view stem = name.substr(0, name.find('.'));
    while (!stem.empty() && stem.back() == ' ')
        stem.remove_suffix(1);
    const std::string upper = upperCase(stem);
    static constexpr std::array<std::string_view, 6> plain = {"CON", "PRN",    "AUX",
                                                              "NUL", "CONIN$", "CONOUT$"};
    if (std::find(plain.begin(), plain.end(), upper) != plain.end())
        return true;
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
           isDigit(upper[3]);
}

} // namespace

bool isSafeFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    if (std::any_of(name.begin(), name.end(), isForbiddenCharacter))
        return false;
    if (name.back() == ' ' || name.back() == '.')
        return false;
    return !isDeviceName(name);
}

std::string printableText(std::string_view text) {
    std::string result(text);
    std::replace_if(result.begin(), result.end(), isControl, '?');
    return result;
}

} // namespace quarn
