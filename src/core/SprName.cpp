#include "core/SprName.h"

#include "core/DeviceName.h"

#include <algorithm>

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
