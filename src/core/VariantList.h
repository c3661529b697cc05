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
// length. A file that cannot be read gives an empty list. The file is read
// as listFileText says.
std::vector<std::string> readVariantList(const std::string& listFile, const PathPlatform& platform);

// The text of a -vf file in the system's code page. A UTF-8 or UTF-16 (either
// byte order) byte-order mark says how the rest is to be read; a file without
// one is taken byte for byte. Raises ErrorCode kNotInCodePage when a character
// cannot be represented in the code page, and kListNotText when the file is
// no text (NUL characters, malformed UTF-8 or UTF-16): a NUL byte is never
// passed on.
std::string listFileText(const std::string& bytes, const PathPlatform& platform);

// The entries of a list's text (see readVariantList).
std::vector<std::string> parseVariantList(const std::string& text);

} // namespace quarn
