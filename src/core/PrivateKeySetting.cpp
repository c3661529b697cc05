#include "core/PrivateKeySetting.h"

#include "core/Enclib.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace quarn {

namespace {

// A PKCS #8 RSA key in Base64 takes a few kilobytes; anything far larger is
// not a key file and is not read into memory.
constexpr std::streamoff maxKeyFileSize = 64 * 1024;

// The problem texts name the setting, never its value: an operator may have
// put the key text itself into the variable.
const std::string keyFile =
    "SIM lock data file is enciphered but the private key file (" +
    std::string(simLockKeyFileVariable) + ")";

PrivateKeySetting unavailable(std::string problem) {
    return {std::string(), std::move(problem)};
}

} // namespace

PrivateKeySetting readPrivateKeySetting(const char* keyFilePath) {
    if (!keyFilePath || !*keyFilePath)
        return unavailable("SIM lock data file is enciphered but no private key is configured (" +
                           std::string(simLockKeyFileVariable) + " is not set).");
    std::error_code error;
    if (!std::filesystem::is_regular_file(keyFilePath, error))
        return unavailable(keyFile + " does not exist.");
    std::ifstream file(keyFilePath, std::ios::binary);
    if (!file)
        return unavailable(keyFile + " could not be read.");
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size < 0)
        return unavailable(keyFile + " could not be read.");
    const std::string notAKey = keyFile + " does not hold a usable RSA private key (the Base64 "
                                          "text of a PKCS #8 key).";
    if (size > maxKeyFileSize)
        return unavailable(notAKey);
    std::string key;
    for (std::istreambuf_iterator<char> it(file), end; it != end; ++it) {
        const char c = *it;
        if (c != ' ' && (c < '\t' || c > '\r'))
            key += c;
    }
    if (file.bad())
        return unavailable(keyFile + " could not be read.");
    const std::optional<unsigned> bits = rsaPrivateKeyBits(key);
    if (!bits)
        return unavailable(notAKey);
    if (!isSupportedKeySize(*bits))
        return unavailable(keyFile + " holds an RSA key of " + std::to_string(*bits) +
                           " bits, too small to carry a data key.");
    return {std::move(key), std::string()};
}

const PrivateKeySetting& simLockPrivateKey() {
    static const PrivateKeySetting setting =
        readPrivateKeySetting(std::getenv(simLockKeyFileVariable));
    return setting;
}

} // namespace quarn
