#pragma once

// Reading the fields of a SIM lock data text. Plain values in, plain values
// out: no file or phone access here.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quarn {

// The text fields of a SIM lock data file, in checksum order.
struct SimLockFields {
    std::string dongle;
    std::string imei;
    std::string esn;
    std::string meid;
    std::string productCode;
    std::string progData; // all PROG_DATA_n parts, concatenated
};

// Everything parseFields takes from the text.
struct SimLockRecord {
    SimLockFields fields;
    std::int32_t kaloPlus = 0; // 16-bit value, sign-extended
    std::int32_t checksum = 0; // 16-bit value, sign-extended
};

// The value of the first line at or after the first occurrence of marker
// that starts with key + "=": everything up to the next LF (a CR before it
// belongs to the value) or the end of the text. No value when the marker or
// such a line is missing.
std::optional<std::string> findKeyValue(std::string_view text, std::string_view marker,
                                        std::string_view key);

// Decimal text as the C library reads it (leading white space, optional sign,
// digits up to the first non-digit, no digits: 0), cut to its low 16 bits and
// sign-extended: "65535" and "-1" both give -1.
std::int32_t decimalToSigned16(std::string_view text);

// Extracts the fields, KALOPLUS and CHECKSUM that follow marker.
SimLockRecord parseSimLockText(std::string_view text, std::string_view marker);

} // namespace quarn
