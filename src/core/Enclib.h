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

// The ARC4 stream cipher (no keystream bytes dropped); key of 1 to 256 bytes.
std::vector<std::uint8_t> arc4Crypt(std::span<const std::uint8_t> key,
                                    std::span<const std::uint8_t> data);

} // namespace quarn
