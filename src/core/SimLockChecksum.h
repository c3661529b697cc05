#pragma once

#include "core/SimLockParsing.h"

#include <cstdint>
#include <string_view>

namespace quarn {

// The 16-bit checksum of a SIM lock data file: a table-driven CRC with the
// polynomial 0x1021 in which each byte enters at the low end of the register
// after the table step and a byte of 0x80 or more is sign-extended, so it is
// not the common CRC-16 of the text ("abc" gives 0x1EE4).
std::uint16_t simLockChecksumOfText(std::string_view text);

// The checksum over the fields in their order, then the decimal text of
// kaloPlus ("0" when the file has no KALOPLUS).
std::uint16_t simLockChecksum(const SimLockFields& fields, std::int32_t kaloPlus);

} // namespace quarn
