#pragma once

#include <cstdint>
#include <string>

namespace quarn {

// What the loaded variant package tells of itself, read by its steps for the
// steps that follow; fresh for every package.
struct PackageFacts {
    std::uint8_t generationByte = 0; // first byte of the main image: kQm7ImageByte, kKaloImageByte
    std::string swVersion;           // the packing list's software version, with -swvpl
};

} // namespace quarn
