#include "codec/keccak256.h"

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/keccak.h>

std::string Keccak256(const std::string& data) {
    std::string digest;
    CryptoPP::Keccak_Final<32> hash;
    // The filters own what they are handed: the source deletes the hash filter, which deletes the
    // encoder, which deletes the sink. The message is not passed on and the digest is not
    // truncated; group size 0 keeps separators out of the hex text.
    CryptoPP::StringSource source(
        data, true,
        new CryptoPP::HashFilter(
            hash, new CryptoPP::HexEncoder(new CryptoPP::StringSink(digest), true, 0), false, -1));
    return digest;
}
