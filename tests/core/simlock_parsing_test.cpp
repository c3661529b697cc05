#include "core/SimLockChecksum.h"
#include "core/SimLockHex.h"
#include "core/SimLockParsing.h"
#include "core/SimLockRecordCheck.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace quarn {
namespace {

constexpr const char* marker = "SIM_PROG_DATA_OUT";

TEST(SimLockChecksumTest, MatchesKnownValues) {
    struct Case {
        std::string text;
        std::uint16_t expected;
    };
    // Reference values from an independent implementation of the algorithm.
    const Case cases[] = {
        {"abc", 0x1EE4},
        {"0", 0x0030},
        {"\xE9", 0xFFE9}, // a byte of 0x80 or more inverts the upper half
        {"\x80\xFF", 0x610F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(simLockChecksumOfText(c.text), c.expected);
    }
}

TEST(SimLockChecksumTest, CoversTheFieldsInOrderThenKaloPlus) {
    struct Case {
        SimLockFields fields;
        std::int32_t kaloPlus;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {{}, 0, 0x0030},                           // every field empty, no KALOPLUS: the text "0"
        {{"a", "b", "c", "", "", ""}, 0, 0x17CF},  // "abc0"
        {{"", "", "", "", "a", "bc"}, -5, 0xB0E3}, // "abc-5"
        {{"D1", "IMEI", "ESN", "MEID", "PC", "00112233"}, -1, 0xDD79},
    };
    for (const Case& c : cases)
        EXPECT_EQ(simLockChecksum(c.fields, c.kaloPlus), c.expected);
}

TEST(SimLockParsingTest, FindKeyValue) {
    struct Case {
        const char* what;
        std::string text;
        std::string key;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"simple", "SIM_PROG_DATA_OUT\nIMEI=123\n", "IMEI", "123"},
        {"key before the marker", "IMEI=123\nSIM_PROG_DATA_OUT\n", "IMEI", std::nullopt},
        {"no marker", "IMEI=123\n", "IMEI", std::nullopt},
        {"key not at a line start, a later line is", "SIM_PROG_DATA_OUT\nXIMEI=1\nIMEI=2\n", "IMEI",
         "2"},
        {"key on the marker line", "SIM_PROG_DATA_OUT IMEI=1\n", "IMEI", std::nullopt},
        {"first line after the marker wins", "SIM_PROG_DATA_OUT\nIMEI=1\nIMEI=2\n", "IMEI", "1"},
        {"first marker counts", "SIM_PROG_DATA_OUT\nIMEI=1\nSIM_PROG_DATA_OUT\nIMEI=2\n", "IMEI",
         "1"},
        {"CR and spaces belong to the value", "SIM_PROG_DATA_OUT\r\nIMEI= 12 \r\n", "IMEI",
         " 12 \r"},
        {"value up to the end of the text", "SIM_PROG_DATA_OUT\nIMEI=99", "IMEI", "99"},
        {"empty value is found", "SIM_PROG_DATA_OUT\nIMEI=\nESN=1\n", "IMEI", ""},
        {"a longer key is another key", "SIM_PROG_DATA_OUT\nIMEI2=5\n", "IMEI", std::nullopt},
        {"key without =", "SIM_PROG_DATA_OUT\nIMEI 5\n", "IMEI", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(findKeyValue(c.text, marker, c.key), c.expected);
    }
}

TEST(SimLockParsingTest, ProgramDataPartsEndAtTheFirstMissingOrEmptyOne) {
    struct Case {
        const char* what;
        std::string lines;
        std::string expected;
    };
    const Case cases[] = {
        {"parts in order", "PROG_DATA_1=AA\nPROG_DATA_2=BB\nPROG_DATA_3=CC\n", "AABBCC"},
        {"parts written out of order", "PROG_DATA_2=BB\nPROG_DATA_1=AA\n", "AABB"},
        {"1 and 3 without 2", "PROG_DATA_1=AA\nPROG_DATA_3=CC\n", "AA"},
        {"empty part 2", "PROG_DATA_1=AA\nPROG_DATA_2=\nPROG_DATA_3=CC\n", "AA"},
        {"no part 1", "PROG_DATA_2=BB\n", ""},
        {"leading zero is another key", "PROG_DATA_1=AA\nPROG_DATA_02=BB\n", "AA"},
        {"ten parts",
         "PROG_DATA_1=1\nPROG_DATA_2=2\nPROG_DATA_3=3\nPROG_DATA_4=4\nPROG_DATA_5=5\n"
         "PROG_DATA_6=6\nPROG_DATA_7=7\nPROG_DATA_8=8\nPROG_DATA_9=9\nPROG_DATA_10=A\n",
         "123456789A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(parseSimLockText("SIM_PROG_DATA_OUT\n" + c.lines, marker).fields.progData,
                  c.expected);
    }
}

// A file of 50,000 program data parts is read in a blink: each part is not
// searched for from the marker again (that took 17 s of CPU).
TEST(SimLockParsingTest, ManyProgramDataPartsAreReadInOnePass) {
    constexpr int parts = 50000;
    std::string text = "SIM_PROG_DATA_OUT\nIMEI=1\n";
    for (int part = parts; part >= 1; --part)
        text += "PROG_DATA_" + std::to_string(part) + "=A" + std::to_string(part % 10) + "\n";
    const auto start = std::chrono::steady_clock::now();
    const SimLockRecord record = parseSimLockText(text, marker);
    const auto seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(record.fields.progData.size(), 2u * parts);
    EXPECT_EQ(record.fields.progData.substr(0, 6), "A1A2A3");
    EXPECT_EQ(record.fields.progData.substr(2 * parts - 4), "A9A0");
    EXPECT_EQ(record.fields.imei, "1");
    EXPECT_LT(seconds, 3.0);
}

// The one KALO+ message numbers its bytes and writes its length in 16 bits:
// 10 header bytes and at most 65526 data bytes. More is refused before any
// message is built, as data that gives nothing to send is; KALO data travels
// in chunks and has no such bound.
TEST(SimLockRecordCheckTest, KaloPlusDataBeyondOneMessageIsRefused) {
    struct Case {
        std::int32_t kaloPlus;
        std::size_t hexCharacters;
        int problem;
    } cases[] = {
        {1, 2 * 65526, 0},  {1, 2 * 65526 + 1, 0}, {1, 2 * 65527, 26},
        {1, 2 * 70000, 26}, {0, 2 * 70000, 0},
    };
    for (const Case& c : cases) {
        SimLockRecord record;
        record.kaloPlus = c.kaloPlus;
        record.fields.progData = std::string(c.hexCharacters, '7');
        record.checksum = simLockChecksum(record.fields, record.kaloPlus);
        EXPECT_EQ(simLockRecordProblem(record), c.problem) << c.hexCharacters;
        EXPECT_EQ(simLockDataTooLarge(record), c.problem == 26) << c.hexCharacters;
    }
}

TEST(SimLockParsingTest, FillsEveryFieldFromTheSectionOnly) {
    const std::string text = "DONGLE=early\n"
                             "SIM_PROG_DATA_OUT\n"
                             "DONGLE=D1\nIMEI=350000000000001\nESN=E\nMEID=M\nPRODUCTCODE=P\n"
                             "PROG_DATA_1=00\nKALOPLUS=1\nCHECKSUM=-1\n";
    const SimLockRecord r = parseSimLockText(text, marker);
    EXPECT_EQ(r.fields.dongle, "D1");
    EXPECT_EQ(r.fields.imei, "350000000000001");
    EXPECT_EQ(r.fields.esn, "E");
    EXPECT_EQ(r.fields.meid, "M");
    EXPECT_EQ(r.fields.productCode, "P");
    EXPECT_EQ(r.fields.progData, "00");
    EXPECT_EQ(r.kaloPlus, 1);
    EXPECT_EQ(r.checksum, -1);

    const SimLockRecord empty =
        parseSimLockText("IMEI=1\nKALOPLUS=1\n" + std::string(marker), marker);
    EXPECT_EQ(empty.fields.imei, "");
    EXPECT_EQ(empty.kaloPlus, 0);
    EXPECT_EQ(empty.checksum, 0);
}

TEST(SimLockParsingTest, NumbersAreCutToSixteenBitsAndSignExtended) {
    struct Case {
        std::string text;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"48", 48},   {"65535", -1},   {"-1", -1},        {"32767", 32767},  {"32768", -32768},
        {"65536", 0}, {"70000", 4464}, {" \t+12abc", 12}, {"123\r", 123},    {"abc", 0},
        {"", 0},      {"-", 0},        {"- 5", 0},        {"4294967297", 1}, {"-65537", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(decimalToSigned16(c.text), c.expected);
    }
}

TEST(SimLockHexTest, ConvertsPairsWithoutValidation) {
    struct Case {
        std::string text;
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        {"", {}},        {"0aFf", {0x0A, 0xFF}}, {"abCD", {0xAB, 0xCD}},
        {"abc", {0xAB}},                 // a character left over is dropped
        {"G1", {0x01}},                  // 'G' is 16, modulo 16
        {"g1", {0x01}},  {" 9", {0x09}}, // ' ' - '0' is -16, modulo 16
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hexToBytes(c.text), c.expected);
    }
}

} // namespace
} // namespace quarn
