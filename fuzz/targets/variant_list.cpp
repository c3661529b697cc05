// The -vf list of variant packages.

#include "core/VariantList.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const std::string& entry : quarn::parseVariantList(text)) {
        // Entries are whole lines: never empty, never holding a line feed.
        if (entry.empty() || entry.find('\n') != std::string::npos)
            std::abort();
    }
    return 0;
}
