#include "core/Enclib.h"

// ARC4 lives in the library's namespace of weak algorithms: the file format
// fixes the cipher.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/arc4.h>
#include <cryptopp/base64.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/misc.h>
#include <cryptopp/oaep.h>
#include <cryptopp/osrng.h>
#include <cryptopp/rsa.h>
#include <cryptopp/secblock.h>
#include <cryptopp/sha.h>

#include <algorithm>

namespace quarn {

namespace {

using CryptoPP::byte;

// Overwrites a string that held key material when it goes out of scope.
class WipeOnExit {
  public:
    explicit WipeOnExit(std::string& text) : text_(text) {}
    WipeOnExit(const WipeOnExit&) = delete;
    WipeOnExit& operator=(const WipeOnExit&) = delete;
    ~WipeOnExit() {
        CryptoPP::SecureWipeBuffer(reinterpret_cast<byte*>(text_.data()), text_.size());
    }

  private:
    std::string& text_;
};

CryptoPP::RSA::PrivateKey loadPkcs8Key(const byte* der, std::size_t length) {
    CryptoPP::RSA::PrivateKey key;
    CryptoPP::ArraySource source(der, length, true);
    key.BERDecode(source); // PrivateKeyInfo holding an RSA key, or throws
    return key;
}

std::string hexDecode(const std::string& text) {
    std::string bytes;
    // The decoder skips characters that are not hexadecimal digits.
    CryptoPP::StringSource(text, true, new CryptoPP::HexDecoder(new CryptoPP::StringSink(bytes)));
    return bytes;
}

// Decrypts into plaintext, which holds the decryptor's maximum plaintext
// length. Gives the message length, or no value for a ciphertext of the wrong
// length or one whose OAEP decoding check fails.
std::optional<std::size_t> oaepDecryptInto(const CryptoPP::RSAES_OAEP_SHA_Decryptor& decryptor,
                                           const byte* ciphertext, std::size_t length,
                                           CryptoPP::SecByteBlock& plaintext) {
    if (length != decryptor.FixedCiphertextLength() ||
        plaintext.size() < decryptor.FixedMaxPlaintextLength())
        return std::nullopt;
    CryptoPP::AutoSeededRandomPool rng; // blinding of the private key operation
    const CryptoPP::DecodingResult result =
        decryptor.Decrypt(rng, ciphertext, length, plaintext.data());
    if (!result.isValidCoding)
        return std::nullopt;
    return result.messageLength;
}

} // namespace

std::optional<std::vector<std::uint8_t>>
rsaOaepSha1Decrypt(std::span<const std::uint8_t> pkcs8Der,
                   std::span<const std::uint8_t> ciphertext) {
    try {
        const CryptoPP::RSAES_OAEP_SHA_Decryptor decryptor(
            loadPkcs8Key(pkcs8Der.data(), pkcs8Der.size()));
        CryptoPP::SecByteBlock plaintext(decryptor.FixedMaxPlaintextLength());
        const auto length =
            oaepDecryptInto(decryptor, ciphertext.data(), ciphertext.size(), plaintext);
        if (!length)
            return std::nullopt;
        return std::vector<std::uint8_t>(plaintext.begin(), plaintext.begin() + *length);
    } catch (...) {
        return std::nullopt;
    }
}

std::vector<std::uint8_t> arc4Crypt(std::span<const std::uint8_t> key,
                                    std::span<const std::uint8_t> data) {
    CryptoPP::Weak::ARC4 cipher(key.data(), key.size());
    std::vector<std::uint8_t> out(data.size());
    cipher.ProcessData(out.data(), data.data(), data.size());
    return out;
}

enclibResult enclibDecrypt(const std::string& payload, std::string& output,
                           const std::string& privateKey) {
    if (payload.empty())
        return enclibEmptyPayload;
    try {
        std::string der;
        const WipeOnExit wipeDer(der);
        CryptoPP::StringSource(privateKey, true,
                               new CryptoPP::Base64Decoder(new CryptoPP::StringSink(der)));
        const CryptoPP::RSAES_OAEP_SHA_Decryptor decryptor(
            loadPkcs8Key(reinterpret_cast<const byte*>(der.data()), der.size()));

        const std::size_t k = decryptor.FixedCiphertextLength(); // modulus bytes
        if (payload.size() < 2 * k)
            return enclibFailure;
        const std::string dataKeyCipher = hexDecode(payload.substr(0, 2 * k));

        // The ARC4 key is all L bytes of this buffer (L: the largest OAEP
        // plaintext for the key); SecByteBlock zeroes it on every way out.
        CryptoPP::SecByteBlock dataKey(decryptor.FixedMaxPlaintextLength());
        const auto dataKeyLength =
            oaepDecryptInto(decryptor, reinterpret_cast<const byte*>(dataKeyCipher.data()),
                            dataKeyCipher.size(), dataKey);
        // A shorter data key would leave the rest of the buffer undefined.
        if (!dataKeyLength || *dataKeyLength != dataKey.size())
            return enclibFailure;

        std::string text = hexDecode(payload.substr(2 * k));
        // ARC4's key schedule reads only the first 256 key bytes, so a longer
        // buffer (keys above 2384 bits) keys it exactly as its first 256 do;
        // the library refuses longer keys outright.
        const std::size_t arc4KeyLength =
            std::min<std::size_t>(dataKey.size(), CryptoPP::Weak::ARC4::MAX_KEYLENGTH);
        CryptoPP::Weak::ARC4 cipher(dataKey.data(), arc4KeyLength);
        cipher.ProcessString(reinterpret_cast<byte*>(text.data()), text.size());
        output += text;
        return enclibSuccess;
    } catch (...) {
        return enclibFailure;
    }
}

} // namespace quarn
