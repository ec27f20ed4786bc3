#include "codec/keccak256.h"

#include <cryptopp/keccak.h>

std::string Keccak256(const std::string& data) {
    static const char kDigits[] = "0123456789ABCDEF";
    // Keccak_256 is Crypto++'s Keccak_Final<32>: rate 1088 bits, Keccak padding (domain byte
    // 0x01). It is driven directly rather than through a source/filter/encoder pipeline, whose
    // set-up costs far more than hashing an address; the digest and its uppercase hex are the same.
    CryptoPP::Keccak_256 hash;
    hash.Update(reinterpret_cast<const CryptoPP::byte*>(data.data()), data.size());
    CryptoPP::byte digest[CryptoPP::Keccak_256::DIGESTSIZE];
    hash.Final(digest);
    char hex[2 * sizeof(digest)];
    for (size_t i = 0; i < sizeof(digest); ++i) {
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 0x0f];
    }
    return std::string(hex, sizeof(hex));
}
