#pragma once

#include <string>

namespace quarn {

// Replaces the file at `path` with `content`. False when the file could not be
// created or written completely.
bool replaceFile(const std::string& path, const std::string& content);

} // namespace quarn
