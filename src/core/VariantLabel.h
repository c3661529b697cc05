#pragma once

#include <cstddef>
#include <string>

namespace quarn {

// The label of the variant at 1-based `position` of `count`: the package's
// file name cut before its last ".", then " (position/count) : ". A file name
// without "." contributes nothing.
std::string variantLabel(const std::string& vplPath, std::size_t position, std::size_t count);

} // namespace quarn
