#pragma once

// Support for the tests of the pure logic, which build both into the Windows
// unit tests and natively (with the sanitizers).

#include "core/PathPlatform.h"
#include "core/SimLockMessages.h"

#include "TestFiles.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace quarn::test {

// The file system of a Windows machine with only the given files: paths are
// canonical once "." and ".." segments are resolved, a folder exists when a
// file lies in it, and the code page holds only ASCII.
PathPlatform fakePaths(std::map<std::string, std::string> files = {});

// The final message bytes after applying the byte settings in order.
inline std::vector<std::uint8_t> messageBytes(const MessageLayout& m) {
    std::vector<std::uint8_t> bytes;
    for (const ByteSetting& s : m) {
        if (bytes.size() <= static_cast<std::size_t>(s.index))
            bytes.resize(s.index + 1);
        bytes[s.index] = s.value;
    }
    return bytes;
}

} // namespace quarn::test
