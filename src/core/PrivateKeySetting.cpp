#include "core/PrivateKeySetting.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace quarn {

namespace {

// A PKCS #8 RSA key in Base64 takes a few kilobytes; anything far larger is
// not a key file and is not read into memory.
constexpr std::streamoff maxKeyFileSize = 64 * 1024;

PrivateKeySetting unavailable(std::string problem) {
    return {std::string(), std::move(problem)};
}

} // namespace

PrivateKeySetting readPrivateKeySetting(const char* keyFilePath) {
    if (!keyFilePath || !*keyFilePath)
        return unavailable("SIM lock data file is enciphered but no private key is configured (" +
                           std::string(simLockKeyFileVariable) + ").");
    const std::string cannotRead = "SIM lock data file is enciphered but the private key file (" +
                                   std::string(simLockKeyFileVariable) +
                                   ") could not be read: " + keyFilePath;
    std::ifstream file(keyFilePath, std::ios::binary);
    if (!file)
        return unavailable(cannotRead);
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size < 0 || size > maxKeyFileSize)
        return unavailable(cannotRead);
    std::string key;
    for (std::istreambuf_iterator<char> it(file), end; it != end; ++it) {
        const char c = *it;
        if (c != ' ' && (c < '\t' || c > '\r'))
            key += c;
    }
    if (file.bad() || key.empty())
        return unavailable(cannotRead);
    return {std::move(key), std::string()};
}

const PrivateKeySetting& simLockPrivateKey() {
    static const PrivateKeySetting setting =
        readPrivateKeySetting(std::getenv(simLockKeyFileVariable));
    return setting;
}

} // namespace quarn
