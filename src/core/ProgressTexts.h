#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

// The data item named by a settings progress message that starts with
// "Starting to backup/restore data item:": the text from one character after
// that prefix up to the first ",". Empty when the comma comes earlier or is
// missing. No value when the message does not start with the prefix.
std::optional<std::string> settingsProgressItem(std::string_view message);

// Whether a progress text must be cut to fit a console `width` columns wide:
// it may take at most width - 2 characters.
bool needsClipping(std::size_t textLength, std::int16_t width);

} // namespace quarn
