/*
 * Turns the two ways of naming packages, a wildcard value and a list file, into a vector of paths.
 * For a list file, control runs from readVariantList through listFileText to parseVariantList: raw
 * bytes, then code page text, then lines. Marked Unicode goes through UTF-16 on the way, because
 * PathPlatform converts to the code page from there. Files and conversions are reached through
 * PathPlatform alone, and nothing is kept between calls.
 */
#include "core/VariantList.h"

#include "core/ErrorCode.h"
#include "core/PathText.h"

#include <optional>

namespace quarn {

std::vector<std::string> collectVariantFiles(const std::string& normalizedPattern,
                                             const PathPlatform& platform) {
    const std::string folder = folderOf(normalizedPattern);
    // Works because the folder is a prefix that keeps its last backslash: "C:\p\*.vpl" splits into
    // "C:\p\" and "*.vpl".
    const std::string pattern = normalizedPattern.substr(folder.size());
    // A value that ends in a backslash names no file, so no search is made.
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
        // Only one CR is dropped, and before the test for emptiness, so "a\r\n\r\nb" gives "a" and
        // "b".
        if (line.ends_with('\r'))
            line.pop_back();
        if (!line.empty())
            paths.push_back(line);
        // After a last line without LF, end is the text's size, so start passes it and the loop
        // ends.
        start = end + 1;
    }
    return paths;
}

namespace {

const std::string kUtf8Mark = "\xEF\xBB\xBF";
const std::string kUtf16LittleEndianMark = "\xFF\xFE";
const std::string kUtf16BigEndianMark = "\xFE\xFF";

[[noreturn]] void notText(const std::string& why) {
    throw ErrorCode(kListNotText, "The file containing VPL paths is not a text file: " + why);
}

std::u16string utf16From(const std::string& bytes, bool bigEndian) {
    // An even size is what keeps bytes[i + 1] inside the string below.
    if (bytes.size() % 2 != 0)
        notText("it is marked as UTF-16 but has an odd number of bytes.");
    std::u16string text;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        // The cast to unsigned comes first: a negative char would be sign-extended and spill ones
        // into the other byte.
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        // The bytes 41 00 give 0x0041 in little-endian order and 0x4100 in big-endian order.
        text += static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
    }
    return text;
}

// The code point of the UTF-8 sequence at `at`, which it passes; no value for
// a malformed or overlong sequence or a surrogate.
std::optional<char32_t> nextCodePoint(const std::string& bytes, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(bytes[at++]);
    if (lead < 0x80)
        return lead;
    // C0 and C1 could only begin overlong forms, and F5 and above would pass 0x10FFFF. These and
    // stray continuation bytes get length 0.
    const int length = lead >= 0xC2 && lead <= 0xDF   ? 2
                       : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                      : 0;
    if (length == 0)
        return std::nullopt;
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for length 2, 3 or 4.
    char32_t point = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if (at >= bytes.size() || (static_cast<unsigned char>(bytes[at]) & 0xC0) != 0x80)
            return std::nullopt;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        point = point << 6 | (static_cast<unsigned char>(bytes[at++]) & 0x3F);
    }
    const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    // The lead byte alone does not rule out every bad form: E0 80 80 decodes to 0, below the 0x800
    // that three bytes must reach.
    if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return std::nullopt;
    return point;
}

std::u16string utf16FromUtf8(const std::string& bytes) {
    std::u16string text;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto point = nextCodePoint(bytes, at);
        if (!point)
            notText("it is marked as UTF-8 but is not valid UTF-8.");
        if (*point < 0x10000) {
            text += static_cast<char16_t>(*point);
        } else {
            // A code point above 0xFFFF becomes a surrogate pair: 0x1F600 less 0x10000 is 0xF600,
            // which gives 0xD83D and 0xDE00.
            text += static_cast<char16_t>(0xD800 + ((*point - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((*point - 0x10000) & 0x3FF));
        }
    }
    return text;
}

} // namespace

std::string listFileText(const std::string& bytes, const PathPlatform& platform) {
    std::optional<std::u16string> unicode;
    if (bytes.starts_with(kUtf8Mark))
        unicode = utf16FromUtf8(bytes.substr(kUtf8Mark.size()));
    else if (bytes.starts_with(kUtf16LittleEndianMark))
        unicode = utf16From(bytes.substr(kUtf16LittleEndianMark.size()), false);
    else if (bytes.starts_with(kUtf16BigEndianMark))
        unicode = utf16From(bytes.substr(kUtf16BigEndianMark.size()), true);

    std::string text = bytes;
    if (unicode) {
        const auto converted = platform.fromUtf16(*unicode);
        if (!converted)
            throw ErrorCode(kNotInCodePage,
                            "The file containing VPL paths holds characters that the "
                            "system code page cannot represent.");
        text = *converted;
    }
    // Checked after any conversion, so that one test covers marked and unmarked files alike.
    if (text.find('\0') != std::string::npos)
        notText("it holds NUL characters. Save it as ANSI, UTF-8 or UTF-16 text.");
    return text;
}

std::vector<std::string> readVariantList(const std::string& listFile,
                                         const PathPlatform& platform) {
    const auto bytes = platform.readFile(listFile);
    return bytes ? parseVariantList(listFileText(*bytes, platform)) : std::vector<std::string>();
}

} // namespace quarn
