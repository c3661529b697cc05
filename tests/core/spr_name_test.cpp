#include "core/SprName.h"

#include <gtest/gtest.h>

#include <string>

namespace quarn {
namespace {

struct NameCase {
    const char* type;
    const char* id;
    bool withVersion;
    const char* version;
    const char* expected;
};

TEST(SprFileName, ComposesTypeIdAndOptionalVersion) {
    const NameCase cases[] = {
        {"KV-31", "AB12", false, "V 3.10", "KV31_AB12.spr"},
        {"KV-31", "AB12", true, "V 3.10", "KV31_AB12_V 3.10.spr"}, // version as read
        {"KV31", "AB12", false, "", "KV31_AB12.spr"},              // no dash: unchanged
        {"-K-V--31-", "A-B", false, "", "KV31_A-B.spr"},           // only the type loses dashes
        {"---", "AB12", false, "", "_AB12.spr"},                   // dashes only: empty type
        {"KV-31", "AB12", true, "", "KV31_AB12_.spr"},             // empty version still adds "_"
        {"", "", false, "", "_.spr"},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(sprFileNameFrom(c.type, c.id, c.withVersion, c.version), c.expected)
            << c.type << " / " << c.id << " / " << c.version;
    }
}

TEST(SprFileName, AcceptsPlainFileNames) {
    for (const char* name :
         {"KV31_AB12.spr", "KV31_AB12_V 3.10.spr", "_.spr", "a..b.spr", "CONSOLE.spr", "COM10.spr",
          "LPT_1.spr", "NULL_1.spr", "\xC4\xD6_1.spr"}) {
        EXPECT_TRUE(isSafeFileName(name)) << name;
    }
}

TEST(SprFileName, RejectsNamesThatLeaveTheFolderOrNameADevice) {
    const std::string withControl = std::string("KV31_A") + '\x01' + ".spr";
    const std::string withNul = std::string("KV31_A\0B.spr", 13);
    for (const std::string& name : {std::string(""),
                                    std::string("."),
                                    std::string(".."),
                                    std::string("KV31_..\\..\\evil.spr"),
                                    std::string("KV31_../evil.spr"),
                                    std::string("KV31_a/b.spr"),
                                    std::string("C:evil.spr"),
                                    std::string("KV31_A:stream.spr"),
                                    std::string("\\\\server\\share.spr"),
                                    withControl,
                                    withNul,
                                    std::string("a<b.spr"),
                                    std::string("a>b.spr"),
                                    std::string("a\"b.spr"),
                                    std::string("a|b.spr"),
                                    std::string("a?b.spr"),
                                    std::string("a*b.spr"),
                                    std::string("KV31_A.spr "),
                                    std::string("KV31_A.spr."),
                                    std::string("CON"),
                                    std::string("nul.spr"),
                                    std::string("Aux.x.spr"),
                                    std::string("PRN .spr"),
                                    std::string("COM1.spr"),
                                    std::string("lpt9.spr"),
                                    std::string("CONOUT$.spr"),
                                    std::string("conin$")}) {
        EXPECT_FALSE(isSafeFileName(name)) << printableText(name);
    }
}

TEST(SprFileName, UnsafeLabelTextsGiveUnsafeNames) {
    // What a phone or a package could hand over, through the composed name.
    EXPECT_FALSE(isSafeFileName(sprFileNameFrom("KV-31", "..\\..\\Windows\\x", false, "")));
    EXPECT_FALSE(isSafeFileName(sprFileNameFrom("C:", "AB12", false, "")));
    EXPECT_FALSE(isSafeFileName(sprFileNameFrom("NUL.", "AB12", false, "")));
    EXPECT_FALSE(isSafeFileName(sprFileNameFrom("KV-31", "AB12", true, "1/2")));
    EXPECT_TRUE(isSafeFileName(sprFileNameFrom("KV-31", "AB12", true, "V 3.10")));
}

TEST(SprFileName, PrintableTextMasksControlCharacters) {
    EXPECT_EQ(printableText(std::string("a\x01\nb\x7F", 5)), "a??b?");
    EXPECT_EQ(printableText("KV31_A.spr"), "KV31_A.spr");
}

} // namespace
} // namespace quarn
