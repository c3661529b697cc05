#pragma once

#include "core/PathPlatform.h"

#include <string>
#include <vector>

namespace quarn {

// The packages that a normalised -v value names: the files of its folder
// (the part up to the last "\") that match its pattern (the rest).
std::vector<std::string> collectVariantFiles(const std::string& normalizedPattern,
                                             const PathPlatform& platform);

// The packages listed in a -vf file: one path per line (CR LF or LF), empty
// lines skipped, every other line taken exactly as it stands, whatever its
// length. A file that cannot be read gives an empty list.
std::vector<std::string> readVariantList(const std::string& listFile, const PathPlatform& platform);

// The same, from the list's text.
std::vector<std::string> parseVariantList(const std::string& text);

} // namespace quarn
