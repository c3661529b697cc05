/*
 * Takes the item name out of a settings progress message, and tells whether a text fits the
 * console.
 */
#include "core/ProgressTexts.h"

namespace quarn {

std::optional<std::string> settingsProgressItem(std::string_view message) {
    constexpr std::string_view prefix = "Starting to backup/restore data item:";
    if (!message.starts_with(prefix))
        return std::nullopt;
    // The name starts one character after the prefix (normally a blank).
    const std::size_t start = prefix.size() + 1;
    const std::size_t comma = message.find(',');
    if (comma == std::string_view::npos || comma <= start || start >= message.size())
        return std::string();
    return std::string(message.substr(start, comma - start));
}

bool needsClipping(std::size_t textLength, std::int16_t width) {
    // Compared as signed numbers: a width of 1 gives the limit -1, so even an empty text needs
    // clipping.
    return static_cast<long long>(textLength) > static_cast<long long>(width) - 2;
}

} // namespace quarn
