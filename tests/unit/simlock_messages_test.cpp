/*
 * Builds SIM lock data texts, writes them through SimLockDataFile to a fake channel, and checks
 * the resulting error code and the bytes of each message sent. A text passes through parseFields
 * first and writeToPhone second; the write validates it, cuts it into messages and judges the
 * phone's replies. KALO texts carry 24 key bytes before their data and may need several messages,
 * while KALO+ texts go out whole. The channel sits on the test's stack and keeps its own reference
 * to each request, so it must outlive the write and drop those references before live messages are
 * counted.
 */
#include "core/ErrorCode.h"
#include "core/SimLockChecksum.h"
#include "core/SimLockMessages.h"
#include "core_test_support.h"
#include "productapi/ComError.h"
#include "simlock/SimLockDataFile.h"
#include "simlock_fake_channel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace quarn {
namespace {

using test::FakeChannel;

constexpr const char* phoneImei = "356938035643809";
const std::string keyHex = "1112131415161718"
                           "2122232425262728"
                           "3132333435363738";

// Gives count bytes as hex whose values are their own positions, so a data byte tells its offset.
// Values wrap after 255: byte 90 is "5A", byte 256 is "00" again.
std::string hexBytes(std::size_t count) {
    std::string hex;
    for (std::size_t i = 0; i < count; ++i) {
        const char digits[] = "0123456789ABCDEF";
        hex += digits[(i >> 4) & 15];
        hex += digits[i & 15];
    }
    return hex;
}

// A SIM lock data text with a matching checksum unless one is given.
std::string simLockText(const std::string& imei, const std::string& progData, int kaloPlus,
                        std::optional<int> checksum = std::nullopt) {
    // The checksum is computed from these values, not from the text, so the literals here and in
    // the text below must stay equal. The two empty fields have no line in the text.
    SimLockFields f{"DONGLE-1", imei, "", "", "PC", progData};
    const int sum = checksum.value_or(simLockChecksum(f, kaloPlus));
    return "SIM_PROG_DATA_OUT\nDONGLE=DONGLE-1\nIMEI=" + imei +
           "\nPRODUCTCODE=PC\nPROG_DATA_1=" + progData + "\nKALOPLUS=" + std::to_string(kaloPlus) +
           "\nCHECKSUM=" + std::to_string(sum) + "\n";
}

// Writes text to the fake phone; gives the ErrorCode value, 0 on success.
int writeText(const std::string& text, FakeChannel& channel, const std::string& imei = phoneImei) {
    // Each call makes a new object, so its sequence numbers start at 1 again.
    SimLockDataFile file(text);
    file.parseFields(simLockSectionMarker);
    try {
        file.writeToPhone(ComPtr<IMessageChannel>::share(&channel), imei);
        return 0;
    } catch (const ErrorCode& e) {
        // Only ErrorCode becomes a number; a different exception passes on to the test.
        return e.value();
    }
}

TEST(SimLockWriteTest, ValidationOrderIsImeiThenChecksumThenProgramData) {
    struct Case {
        const char* what;
        std::string text;
        int expected;
    };
    // Each text breaks the check it names and sometimes later ones too, so the code shows which
    // check came first. The first case has a wrong IMEI, checksum and program data, yet gives 29.
    // Code 26 covers program data of unusable length: half a byte, 24 key bytes with no data after
    // them, or only 5 bytes.
    const Case cases[] = {
        {"everything wrong", simLockText("1", "", 0, 1), 29},
        {"IMEI with a trailing space", simLockText(std::string(phoneImei) + " ", "AA", 1), 29},
        {"IMEI ending in CR", simLockText(std::string(phoneImei) + "\r", "AA", 1), 29},
        {"checksum and program data wrong", simLockText(phoneImei, "", 0, 1), 31},
        {"program data missing", simLockText(phoneImei, "", 0), 30},
        {"empty text", "", 29},
        {"KALO+ with one hex character", simLockText(phoneImei, "A", 1), 26},
        {"KALO with exactly the key parts", simLockText(phoneImei, keyHex, 0), 26},
        {"KALO shorter than the key parts", simLockText(phoneImei, "0123456789", 0), 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeChannel channel;
        EXPECT_EQ(writeText(c.text, channel), c.expected);
        // Validation has to finish before the first Send, so that a refused text changes nothing
        // on the phone.
        EXPECT_TRUE(channel.sent.empty());
    }
}

// 65584 is 65536 + 48, so its low 16 bits are 48; -1 has the low 16 bits 0xFFFF, the same as
// 65535. A trailing CR after the number is tolerated here, unlike in the IMEI.
TEST(SimLockWriteTest, ChecksumValuesMatchOnTheirLowSixteenBits) {
    struct Case {
        std::string fields; // lines after the marker
        const char* checksum;
    };
    // All fields empty give the checksum 48; the dongle "A7UC" gives 0xFFFF
    // (reference: an independent implementation).
    const Case cases[] = {
        {"", "48"},
        {"", "65584"},
        {"", "48\r"},
        {"DONGLE=A7UC\n", "65535"},
        {"DONGLE=A7UC\n", "-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checksum);
        FakeChannel channel;
        const std::string text = "SIM_PROG_DATA_OUT\n" + c.fields + "CHECKSUM=" + c.checksum + "\n";
        // The empty IMEI matches the absent IMEI line, and the absent program data gives 30. A
        // checksum mismatch would give 31 instead.
        EXPECT_EQ(writeText(text, channel, ""), 30) << "past the checksum test";
    }
}

TEST(SimLockWriteTest, KaloChunksOfNinetyBytes) {
    struct Case {
        std::size_t dataBytes;
        std::vector<std::size_t> chunks;
    };
    // The sizes sit on both sides of the limit: 90 bytes fill one message, 91 spill one byte into
    // a second, and 181 need a third.
    const Case cases[] = {{1, {1}}, {90, {90}}, {91, {90, 1}}, {181, {90, 90, 1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataBytes);
        FakeChannel channel;
        ASSERT_EQ(writeText(simLockText(phoneImei, keyHex + hexBytes(c.dataBytes), 0), channel), 0);
        ASSERT_EQ(channel.sent.size(), c.chunks.size());
        std::size_t offset = 0;
        for (std::size_t i = 0; i < c.chunks.size(); ++i) {
            const auto bytes = test::messageBytes(channel.sent[i]);
            const bool last = i + 1 == c.chunks.size();
            EXPECT_EQ(bytes[8], i + 1) << "sequence number";
            EXPECT_EQ(bytes[10], last ? 0x0F : 0x10);
            // The chunk length is stored high byte first, so 90 is 0x00, 0x5A. It counts data
            // only, not the 38 bytes before it.
            EXPECT_EQ(std::size_t{bytes[36]} << 8 | bytes[37], c.chunks[i]);
            // Only the last chunk carries the key parts; earlier ones hold zeros there. The second
            // part of keyHex (0x21...) comes before the first (0x11...), and the third ends at
            // byte 35 with 0x38.
            EXPECT_EQ(bytes[12], last ? 0x21 : 0x00);
            EXPECT_EQ(bytes[20], last ? 0x11 : 0x00);
            EXPECT_EQ(bytes[35], last ? 0x38 : 0x00);
            // Since data bytes equal their offsets, the third chunk of 181 bytes must start with
            // 180, 0xB4.
            EXPECT_EQ(bytes[38], offset & 0xFF) << "first data byte of the chunk";
            EXPECT_EQ(bytes.size(), 38 + c.chunks[i]);
            offset += c.chunks[i];
        }
        channel.releaseRequests();
        EXPECT_EQ(channel.liveMessages, 0) << "every request and reply is released";
    }
}

TEST(SimLockWriteTest, KaloPlusSendsEverythingInOneMessage) {
    FakeChannel channel;
    ASSERT_EQ(writeText(simLockText(phoneImei, "0a1B2c", 1), channel), 0);
    ASSERT_EQ(channel.sent.size(), 1u);
    // Ten bytes precede the data and no key parts are split off. The hex digits are read in either
    // case.
    EXPECT_EQ(test::messageBytes(channel.sent[0]),
              (std::vector<std::uint8_t>{0, 0, 0x10, 0x53, 0, 5, 0, 1, 1, 0x1C, 0x0A, 0x1B, 0x2C}));
    channel.releaseRequests();
    EXPECT_EQ(channel.liveMessages, 0);
}

TEST(SimLockWriteTest, RepliesAreMappedPerKindAndOnlyTheLastChunkCounts) {
    struct Case {
        const char* what;
        int kaloPlus;
        std::size_t dataBytes;
        std::deque<std::uint8_t> replies;
        int expected;
        std::size_t messages;
    };
    // The same reply can mean different errors: 0x13 gives 22 for KALO+ but 27 for KALO. With 91
    // bytes, replies {1, 0} succeed and {0, 2} give 21, and a failing first reply does not stop
    // the second message.
    const Case cases[] = {
        {"KALO+ refused", 1, 4, {0x13}, 22, 1},
        {"KALO+ unknown answer", 1, 4, {0x42}, 27, 1},
        {"KALO refused", 0, 4, {0x13}, 27, 1},
        {"KALO answers 7", 0, 4, {7}, 20, 1},
        {"KALO earlier chunk fails, last succeeds", 0, 91, {1, 0}, 0, 2},
        {"KALO earlier chunk succeeds, last fails", 0, 91, {0, 2}, 21, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeChannel channel;
        channel.replies = c.replies;
        // KALO needs the key parts in front, or the text would be refused with 26 before a reply
        // is read.
        const std::string progData = (c.kaloPlus ? "" : keyHex) + hexBytes(c.dataBytes);
        EXPECT_EQ(writeText(simLockText(phoneImei, progData, c.kaloPlus), channel), c.expected);
        EXPECT_EQ(channel.sent.size(), c.messages);
    }
}

TEST(SimLockWriteTest, FailingSendRaisesComError) {
    FakeChannel channel;
    // The fake returns this before recording the message, and the failure must surface as a
    // ComError with the same code, not as an ErrorCode.
    channel.sendResult = E_FAIL;
    SimLockDataFile file(simLockText(phoneImei, "AA", 1));
    file.parseFields(simLockSectionMarker);
    try {
        file.writeToPhone(ComPtr<IMessageChannel>::share(&channel), phoneImei);
        FAIL() << "no ComError";
    } catch (const ComError& e) {
        EXPECT_EQ(e.code(), E_FAIL);
    }
}

// The counter belongs to the SimLockDataFile, not to a single write, so a repeated write goes on
// with 2.
TEST(SimLockWriteTest, SequenceNumbersContinueAcrossWritesOfOneObject) {
    FakeChannel channel;
    SimLockDataFile file(simLockText(phoneImei, "AA", 1));
    file.parseFields(simLockSectionMarker);
    file.writeToPhone(ComPtr<IMessageChannel>::share(&channel), phoneImei);
    file.writeToPhone(ComPtr<IMessageChannel>::share(&channel), phoneImei);
    ASSERT_EQ(channel.sent.size(), 2u);
    EXPECT_EQ(test::messageBytes(channel.sent[0])[8], 1);
    EXPECT_EQ(test::messageBytes(channel.sent[1])[8], 2);
}

} // namespace
} // namespace quarn
