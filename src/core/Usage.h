#pragma once

#include <string>
#include <vector>

namespace quarn {

inline constexpr const char* kVersion = "1.0.0.8";

// The banner's two lines, each to be followed by an end of line.
std::vector<std::string> bannerLines();
// The usage entries, each to be followed by an end of line.
const std::vector<std::string>& usageEntries();

} // namespace quarn
