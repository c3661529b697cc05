/*
 * Pins how the bytes of a package list become a list of paths. listFileText turns raw bytes into
 * text by the mark they start with, or throws an ErrorCode; parseVariantList splits text into
 * lines; readVariantList is checked on files of the fake platform, so that no real list file is
 * needed.
 */
#include "core/ErrorCode.h"
#include "core/VariantList.h"
#include "core_test_support.h"

#include <gtest/gtest.h>

namespace quarn {
namespace {

TEST(VariantFiles, ListKeepsLinesAsTheyStand) {
    std::string longPath = "C:\\" + std::string(400, 'p') + ".vpl";
    // CR LF and a bare LF both end a line, the blank line gives no entry, the space after b.vpl
    // stays, the second a.vpl is kept, and the last line needs no line end. The 400-letter name is
    // longer than MAX_PATH.
    EXPECT_EQ(parseVariantList("a.vpl\r\n\r\nb.vpl \na.vpl\n" + longPath + "\nlast.vpl"),
              (std::vector<std::string>{"a.vpl", "b.vpl ", "a.vpl", longPath, "last.vpl"}));
    EXPECT_TRUE(parseVariantList("").empty());
    // A list file that the platform does not have reads as an empty list, not as an error.
    EXPECT_TRUE(readVariantList("C:\\no\\such\\list.txt", test::fakePaths()).empty());
}

TEST(VariantFiles, ListTextFollowsItsByteOrderMark) {
    // Written with an ASCII-only code page (the fake platform's).
    const PathPlatform platform = test::fakePaths();
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string bytes;
        std::string text; // the text, when the list is accepted
        int code;         // the ErrorCode, when it is refused
    };
    // The s suffix keeps the NUL bytes. The mark is a literal of its own, as a letter such as "a"
    // right after it would be read as another hex digit.
    const Case cases[] = {
        {"no mark: bytes as they are", "a.vpl\r\n\xE9.vpl\n", "a.vpl\r\n\xE9.vpl\n", 0},
        {"UTF-8 mark",
         "\xEF\xBB\xBF"
         "a.vpl\r\nb.vpl",
         "a.vpl\r\nb.vpl", 0},
        {"UTF-16 little-endian mark",
         "\xFF\xFE"
         "a\0.\0v\0p\0l\0\r\0\n\0b\0"s,
         "a.vpl\r\nb", 0},
        {"UTF-16 big-endian mark",
         "\xFE\xFF"
         "\0a\0\n\0b"s,
         "a\nb", 0},
        {"UTF-16 without a mark", "a\0.\0v\0p\0l\0"s, "", kListNotText},
        {"a NUL byte in plain text", "a.vpl\0\r\nb.vpl"s, "", kListNotText},
        {"a NUL character in UTF-16",
         "\xFF\xFE"
         "a\0\0\0"s,
         "", kListNotText},
        {"UTF-16 with an odd byte",
         "\xFF\xFE"
         "a\0b"s,
         "", kListNotText},
        {"malformed UTF-8",
         "\xEF\xBB\xBF"
         "a\xC3(.vpl",
         "", kListNotText},
        {"overlong UTF-8",
         "\xEF\xBB\xBF"
         "\xC0\xAF",
         "", kListNotText},
        {"UTF-8 beyond the code page",
         "\xEF\xBB\xBF"
         "\xD0\xBF.vpl",
         "", kNotInCodePage},
        {"UTF-16 beyond the code page",
         "\xFF\xFE"
         "\x3F\x04"s,
         "", kNotInCodePage},
        {"UTF-8 beyond the basic plane",
         "\xEF\xBB\xBF"
         "\xF0\x9F\x98\x80",
         "", kNotInCodePage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            EXPECT_EQ(listFileText(c.bytes, platform), c.text);
            // Reached only when nothing was thrown, so a list that should be refused but is
            // accepted fails here.
            EXPECT_EQ(c.code, 0);
        } catch (const ErrorCode& e) {
            EXPECT_EQ(e.value(), c.code);
            EXPECT_TRUE(e.message().starts_with("\nERROR: The file containing VPL paths "))
                << e.message();
        }
    }
}

TEST(VariantFiles, ListFileIsReadThroughItsMark) {
    // The length is given because the text holds NULs: 2 bytes of mark and 6 characters of 2 bytes
    // make 14.
    const PathPlatform platform =
        test::fakePaths({{"C:\\l.txt", std::string("\xFF\xFE"
                                                   "a\0\r\0\n\0\r\0\n\0b\0",
                                                   14)}});
    EXPECT_EQ(readVariantList("C:\\l.txt", platform), (std::vector<std::string>{"a", "b"}));
}

} // namespace
} // namespace quarn
