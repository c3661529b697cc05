// The SPR file name built from the phone's label texts, and its check.

#include "core/SprName.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarn;
    FuzzedDataProvider input(data, size);
    const bool withVersion = input.ConsumeBool();
    const std::string type = input.ConsumeRandomLengthString(64);
    const std::string id = input.ConsumeRandomLengthString(64);
    // Takes all that is left, so it must stay the last read.
    const std::string version = input.ConsumeRemainingBytesAsString();

    const std::string name = sprFileNameFrom(type, id, withVersion, version);
    // One-way check: a name that is refused may hold separators or a colon.
    if (isSafeFileName(name) && name.find_first_of("\\/:") != std::string::npos)
        std::abort();
    // The cast matters where char is signed: bytes from 0x80 up would compare as negative and
    // abort wrongly.
    for (char c : printableText(name))
        if (static_cast<unsigned char>(c) < 0x20)
            std::abort();
    return 0;
}
