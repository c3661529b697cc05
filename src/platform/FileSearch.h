#pragma once

#include "core/FileOrder.h"

#include <string>
#include <vector>

namespace quarn {

// The files (not folders) directly in `folder` whose names match the wildcard
// `pattern`, sorted by path without regard to the case of ASCII letters.
// A missing folder or no match gives an empty list. The search sees the
// names as they are stored: a name that the code page cannot carry exactly
// is left out (never replaced by a look-alike that may name another file)
// and, when `notInCodePage` is given, its path is added there with "?" for
// each character that the code page lacks.
std::vector<FoundFile> fileSearch(const std::string& folder, const std::string& pattern,
                                  std::vector<std::string>* notInCodePage = nullptr);

} // namespace quarn
