#pragma once

// The RSA private key that opens enciphered SIM lock data files: the Base64
// text of a PKCS #8 key, kept in a file named by the environment variable
// QUARN_SIMLOCK_KEY_FILE. The program holds no key of its own. The key text is
// never shown or logged; problem texts carry no key material.

#include <string>

namespace quarn {

inline constexpr const char* simLockKeyFileVariable = "QUARN_SIMLOCK_KEY_FILE";

struct PrivateKeySetting {
    std::string base64;  // the key text without white space; empty when unavailable
    std::string problem; // why there is no key (a log line), empty when there is one
    bool available() const { return problem.empty(); }
};

// Reads the key file named by keyFilePath (the variable's value; null or
// empty when the variable is not set). White space and line breaks in the file
// are dropped. The key must be the Base64 text of a PKCS #8 RSA private key of
// a size that can carry a data key; otherwise the problem says which of these
// is wrong (not set, no such file, unreadable, not a usable key, key size),
// without the variable's value or anything of the file's content.
PrivateKeySetting readPrivateKeySetting(const char* keyFilePath);

// The key of this process: read from QUARN_SIMLOCK_KEY_FILE at the first
// call, then kept for the whole run.
const PrivateKeySetting& simLockPrivateKey();

} // namespace quarn
