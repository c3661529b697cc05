#pragma once

// The small crypto module that opens enciphered SIM lock data: the payload is
// the RSA-OAEP (SHA-1) ciphertext of a data key followed by the ARC4
// ciphertext of the text under that key, both in hexadecimal.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quarn {

using enclibResult = std::int32_t;
inline constexpr enclibResult enclibSuccess = 0;
inline constexpr enclibResult enclibEmptyPayload = 1;
inline constexpr enclibResult enclibFailure = 2;

// Deciphers payload with privateKey (Base64 of a PKCS #8 RSA key) and appends
// the plain text to output. On any failure output is left as it was. Never
// throws.
enclibResult enclibDecrypt(const std::string& payload, std::string& output,
                           const std::string& privateKey);

// RSAES-OAEP with SHA-1, MGF1-SHA-1 and the empty label. No value when the
// key does not decode, the ciphertext is not exactly the modulus length, or
// the decoding check fails. Never throws.
std::optional<std::vector<std::uint8_t>>
rsaOaepSha1Decrypt(std::span<const std::uint8_t> pkcs8Der,
                   std::span<const std::uint8_t> ciphertext);

// The size in bits of the RSA key whose Base64 PKCS #8 text is given; no value
// when the text is not such a key. Never throws.
std::optional<unsigned> rsaPrivateKeyBits(const std::string& base64);

// True when a key of that many bits can carry a data key: its largest OAEP
// (SHA-1) plaintext, (bits - 1) / 8 - 41 bytes, is at least one byte.
bool isSupportedKeySize(unsigned modulusBits);

// The ARC4 stream cipher (no keystream bytes dropped); a key of at least one
// byte, of which the key schedule takes the first 256.
std::vector<std::uint8_t> arc4Crypt(std::span<const std::uint8_t> key,
                                    std::span<const std::uint8_t> data);

} // namespace quarn
