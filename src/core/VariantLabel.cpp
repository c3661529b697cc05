/*
 * Builds the label in front of a package's status from its file name, position and count.
 */
#include "core/VariantLabel.h"

#include "core/PathText.h"

namespace quarn {

std::string variantLabel(const std::string& vplPath, std::size_t position, std::size_t count) {
    const std::string fileName = fileNameOf(vplPath);
    const std::size_t dot = fileName.find_last_of('.');
    // "a.b.vpl" gives "a.b"; without a dot the name stays empty.
    const std::string name = dot == std::string::npos ? std::string() : fileName.substr(0, dot);
    return name + " (" + std::to_string(position) + "/" + std::to_string(count) + ") : ";
}

} // namespace quarn
