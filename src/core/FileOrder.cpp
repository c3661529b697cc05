/*
 * Orders found files by path without regard to ASCII case.
 */
#include "core/FileOrder.h"

#include <algorithm>

namespace quarn {

namespace {

unsigned char asciiLower(unsigned char c) {
    // Bytes outside A to Z, UTF-8 ones included, pass unchanged.
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

} // namespace

bool lessIgnoringAsciiCase(const std::string& a, const std::string& b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return asciiLower(static_cast<unsigned char>(x)) <
               asciiLower(static_cast<unsigned char>(y));
    });
}

void sortByPathIgnoringCase(std::vector<FoundFile>& files) {
    // The stable sort keeps paths that differ only in case in their incoming order.
    std::stable_sort(files.begin(), files.end(), [](const FoundFile& a, const FoundFile& b) {
        return lessIgnoringAsciiCase(a.path, b.path);
    });
}

} // namespace quarn
