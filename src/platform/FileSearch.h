#pragma once

#include "core/FileOrder.h"

#include <string>
#include <vector>

namespace quarn {

// The files (not folders) directly in `folder` whose names match the wildcard
// `pattern`, sorted by path without regard to the case of ASCII letters.
// A missing folder or no match gives an empty list.
std::vector<FoundFile> fileSearch(const std::string& folder, const std::string& pattern);

} // namespace quarn
