#include "core/SimLockChecksum.h"

#include <array>
#include <string>

namespace quarn {

namespace {

constexpr std::array<std::uint16_t, 256> makeTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned v = i << 8;
        for (int bit = 0; bit < 8; ++bit)
            v = (v & 0x8000) ? (v << 1) ^ 0x1021 : v << 1;
        table[i] = static_cast<std::uint16_t>(v);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> table = makeTable();

} // namespace

std::uint16_t simLockChecksumOfText(std::string_view text) {
    std::uint32_t r = 0;
    for (char c : text) {
        // The byte is taken as a signed 8-bit number: 0x80 and above also
        // invert the upper half of the register.
        const auto widened = static_cast<std::uint32_t>(
            static_cast<std::int32_t>(static_cast<std::int8_t>(static_cast<unsigned char>(c))));
        r = (((r & 0xFF) << 8) ^ table[(r & 0xFFFF) >> 8]) ^ widened;
    }
    return static_cast<std::uint16_t>(r);
}

std::uint16_t simLockChecksum(const SimLockFields& fields, std::int32_t kaloPlus) {
    return simLockChecksumOfText(fields.dongle + fields.imei + fields.esn + fields.meid +
                                 fields.productCode + fields.progData + std::to_string(kaloPlus));
}

} // namespace quarn
