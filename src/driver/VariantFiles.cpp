#include "driver/VariantFiles.h"

#include "driver/FileSearch.h"

#include <fstream>
#include <iterator>

namespace quarn {

std::vector<std::string> collectVariantFiles(const std::string& normalizedPattern) {
    std::size_t slash = normalizedPattern.find_last_of('\\');
    std::string folder = slash == std::string::npos ? "" : normalizedPattern.substr(0, slash);
    std::string pattern = normalizedPattern.substr(slash == std::string::npos ? 0 : slash + 1);
    std::vector<std::string> paths;
    if (pattern.empty())
        return paths;
    for (const FoundFile& file : fileSearch(folder, pattern))
        paths.push_back(file.path);
    return paths;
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

std::vector<std::string> readVariantList(const std::string& listFile) {
    std::ifstream in(listFile, std::ios::binary);
    if (!in)
        return {};
    return parseVariantList(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

} // namespace quarn
