// The key=value field search of SIM lock data and the decimal conversions of
// its numbers and of quarn's numeric options.

#include "core/Options.h"
#include "core/SimLockParsing.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarn;
    FuzzedDataProvider input(data, size);
    const std::string marker = input.ConsumeRandomLengthString(32);
    const std::string key = input.ConsumeRandomLengthString(32);
    const std::string text = input.ConsumeRemainingBytesAsString();

    if (const auto value = findKeyValue(text, marker, key)) {
        // A value never runs past its line, and lies inside the text.
        if (value->find('\n') != std::string::npos || value->size() > text.size())
            std::abort();
    }
    const std::int32_t small = decimalToSigned16(text);
    if (small < -32768 || small > 32767)
        std::abort();
    toNumber(text);
    return 0;
}
