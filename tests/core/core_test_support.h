#pragma once

// Support for the tests of the pure logic, which build both into the Windows
// unit tests and natively (with the sanitizers).

#include "core/PathPlatform.h"
#include "core/SimLockMessages.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace quarn::test {

// A file of tests/data: through Wine's Z: drive, which maps the Linux root,
// or the Linux path itself in the native build.
inline std::string testDataPath(const std::string& name) {
#ifdef _WIN32
    return std::string("Z:") + QUARN_TEST_DATA + "/" + name;
#else
    return std::string(QUARN_TEST_DATA) + "/" + name;
#endif
}

// The whole content of a file, byte for byte ("" when it cannot be read).
inline std::string fileContent(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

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
