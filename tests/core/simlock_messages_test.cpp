#include "core/SimLockMessages.h"
#include "core_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarn {
namespace {

const std::string keyHex = "1112131415161718"
                           "2122232425262728"
                           "3132333435363738";

std::size_t lengthField(const std::vector<std::uint8_t>& bytes) {
    return std::size_t{bytes.at(4)} << 8 | bytes.at(5);
}

TEST(SimLockMessageTest, KaloPlusSetsBytesInTheFixedOrder) {
    const std::vector<std::uint8_t> data{0xAB, 0xCD};
    const MessageLayout expected{{0, 0x00},  {1, 0x00}, {2, 0x10}, {3, 0x53}, {4, 0x01},
                                 {6, 0x00},  {7, 0x01}, {8, 0x07}, {9, 0x1C}, {10, 0xAB},
                                 {11, 0xCD}, {4, 0x00}, {5, 0x04}};
    EXPECT_EQ(kaloPlusMessage(7, data), expected);
}

TEST(SimLockMessageTest, KaloSetsBytesInTheFixedOrderWithKeysOnTheLastChunk) {
    const KaloProgData keys = splitKaloProgData(keyHex + "C0C1");
    ASSERT_EQ(keys.data, (std::vector<std::uint8_t>{0xC0, 0xC1}));
    for (bool last : {false, true}) {
        SCOPED_TRACE(last ? "last chunk" : "earlier chunk");
        MessageLayout expected{{0, 0x00},
                               {1, 0x00},
                               {2, 0x10},
                               {3, 0x53},
                               {4, 0x01},
                               {6, 0x00},
                               {7, 0x01},
                               {8, 0x02},
                               {9, 0x0E},
                               {11, 0xFF},
                               {10, static_cast<std::uint8_t>(last ? 0x0F : 0x10)}};
        // Key parts in the order 2, 1, 3 at 12 to 35; zeros before the last chunk.
        std::int32_t index = 12;
        for (int first : {0x21, 0x11, 0x31})
            for (int i = 0; i < 8; ++i)
                expected.push_back({index++, static_cast<std::uint8_t>(last ? first + i : 0)});
        expected.insert(expected.end(),
                        {{36, 0x00}, {37, 0x02}, {38, 0xC0}, {39, 0xC1}, {4, 0x00}, {5, 32}});
        EXPECT_EQ(kaloMessage(2, keys.data, last, keys), expected);
    }
}

TEST(SimLockMessageTest, LengthFieldIsTotalLengthMinusEight) {
    const KaloProgData keys = splitKaloProgData(keyHex);
    for (std::size_t n : {1u, 90u, 300u}) {
        SCOPED_TRACE(n);
        const std::vector<std::uint8_t> data(n, 0x5A);
        const auto plus = test::messageBytes(kaloPlusMessage(1, data));
        EXPECT_EQ(plus.size(), 10 + n);
        EXPECT_EQ(lengthField(plus), plus.size() - 8);
        const auto kalo = test::messageBytes(kaloMessage(1, data, true, keys));
        EXPECT_EQ(kalo.size(), 38 + n);
        EXPECT_EQ(lengthField(kalo), kalo.size() - 8);
        EXPECT_EQ(std::size_t{kalo[36]} << 8 | kalo[37], n);
    }
}

TEST(SimLockMessageTest, ReplyStatusMapping) {
    struct Case {
        std::uint8_t status;
        int kaloPlus;
        int kalo;
    };
    const Case cases[] = {{0, 0, 0},      {1, 19, 19},    {2, 21, 21},    {7, 20, 20},
                          {0x13, 22, 27}, {0x14, 23, 27}, {0x15, 24, 27}, {0x16, 25, 27},
                          {3, 27, 27},    {0x12, 27, 27}, {0x17, 27, 27}, {0xFF, 27, 27}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int{c.status});
        EXPECT_EQ(kaloPlusReplyError(c.status), c.kaloPlus);
        EXPECT_EQ(kaloReplyError(c.status), c.kalo);
    }
}

} // namespace
} // namespace quarn
