// The -vf list of variant packages: its bytes read as text (plain, or UTF-8
// or UTF-16 after a byte-order mark), then split into entries.

#include "core/ErrorCode.h"
#include "core/VariantList.h"
#include "core_test_support.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quarn;
    static const PathPlatform platform = test::fakePaths();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string text;
    try {
        text = listFileText(bytes, platform);
    } catch (const ErrorCode&) {
        return 0;
    }
    for (const std::string& entry : parseVariantList(text)) {
        // Entries are whole lines: never empty, never holding a line feed,
        // never a NUL byte.
        if (entry.empty() || entry.find_first_of(std::string("\n\0", 2)) != std::string::npos)
            std::abort();
    }
    return 0;
}
