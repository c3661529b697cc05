#include "core/Sha256.h"

#include <cryptopp/sha.h>

namespace quarn {

struct Sha256::State {
    CryptoPP::SHA256 hash;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}
Sha256::~Sha256() = default;

void Sha256::update(std::string_view bytes) {
    state_->hash.Update(reinterpret_cast<const CryptoPP::byte*>(bytes.data()), bytes.size());
}

std::string Sha256::hexDigest() {
    CryptoPP::byte digest[CryptoPP::SHA256::DIGESTSIZE];
    state_->hash.Final(digest);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (const CryptoPP::byte b : digest) {
        hex += kDigits[b >> 4];
        hex += kDigits[b & 0x0F];
    }
    return hex;
}

} // namespace quarn
