#include "core/VariantList.h"

#include "core/PathText.h"

namespace quarn {

std::vector<std::string> collectVariantFiles(const std::string& normalizedPattern,
                                             const PathPlatform& platform) {
    const std::string folder = folderOf(normalizedPattern);
    const std::string pattern = normalizedPattern.substr(folder.size());
    if (pattern.empty())
        return {};
    return platform.findFiles(folder, pattern);
}

std::vector<std::string> parseVariantList(const std::string& text) {
    std::vector<std::string> paths;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        if (line.ends_with('\r'))
            line.pop_back();
        if (!line.empty())
            paths.push_back(line);
        start = end + 1;
    }
    return paths;
}

std::vector<std::string> readVariantList(const std::string& listFile,
                                         const PathPlatform& platform) {
    const auto text = platform.readFile(listFile);
    return text ? parseVariantList(*text) : std::vector<std::string>();
}

} // namespace quarn
