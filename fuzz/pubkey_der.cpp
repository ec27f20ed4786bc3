// Fuzzes GetPubKeyByBytes against OpenSSL's d2i_PUBKEY: for every input both must give the same
// verdict and, when they accept, keys with the same DER encoding, type and size. GetPubKeyByBytes
// reads the usual RSA form itself, so the first input byte chooses between the raw bytes (odd)
// and an RSA SubjectPublicKeyInfo wrapped around fuzzed n and e (even: two bytes of n's length,
// n, then e), which keeps the inputs on the path that does not go through d2i_PUBKEY.

#include <cstddef>
#include <cstdint>
#include <string>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include "codec/ownership.h"
#include "envelop/Envelop.h"
#include "fuzz_util.h"

namespace {

std::string der(unsigned char tag, const std::string& body) {
    std::string out(1, static_cast<char>(tag));
    const size_t len = body.size();
    if (len >= 0x100) {
        out.push_back(static_cast<char>(0x82));
        out.push_back(static_cast<char>(len >> 8));
    } else if (len >= 0x80) {
        out.push_back(static_cast<char>(0x81));
    }
    out.push_back(static_cast<char>(len & 0xff));
    return out + body;
}

// An RSA SubjectPublicKeyInfo around the INTEGER contents |n| and |e|, as given.
std::string rsa_spki(const std::string& n, const std::string& e) {
    static const std::string kAlgorithm(
        "\x30\x0d\x06\x09\x2a\x86\x48\x86\xf7\x0d\x01\x01\x01\x05\x00", 15);
    const std::string key = der(0x30, der(0x02, n) + der(0x02, e));
    return der(0x30, kAlgorithm + der(0x03, std::string(1, '\0') + key));
}

std::string der_of(EVP_PKEY* key) {
    unsigned char* out = nullptr;
    const int len = i2d_PUBKEY(key, &out);
    ossl::Memory<unsigned char> owned(out);
    return len > 0 ? std::string(reinterpret_cast<char*>(out), static_cast<size_t>(len))
                   : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string input = rest;
    if ((data[0] & 1) == 0 && rest.size() >= 2) {
        const std::string body = rest.substr(2);
        const size_t n_len = (static_cast<size_t>(static_cast<unsigned char>(rest[0])) |
                              static_cast<size_t>(static_cast<unsigned char>(rest[1])) << 8) %
                             (body.size() + 1);
        input = rsa_spki(body.substr(0, n_len), body.substr(n_len));
    }

    const unsigned char* p = reinterpret_cast<const unsigned char*>(input.data());
    const ossl::Ptr<EVP_PKEY> want(d2i_PUBKEY(nullptr, &p, static_cast<long>(input.size())));
    static EVP_PKEY* const kSentinel = EVP_PKEY_new();
    EVP_PKEY* got = kSentinel;
    const bool ok = GetPubKeyByBytes(input, got);
    FUZZ_CHECK(ok == (want != nullptr));
    if (!ok) {
        FUZZ_CHECK(got == kSentinel);
        return 0;
    }
    const ossl::Ptr<EVP_PKEY> owned(got);
    FUZZ_CHECK(got != nullptr && got != kSentinel);
    FUZZ_CHECK(der_of(got) == der_of(want.get()));
    FUZZ_CHECK(EVP_PKEY_eq(got, want.get()) == 1);
    FUZZ_CHECK(EVP_PKEY_get_id(got) == EVP_PKEY_get_id(want.get()));
    FUZZ_CHECK(EVP_PKEY_get_bits(got) == EVP_PKEY_get_bits(want.get()));
    FUZZ_CHECK(EVP_PKEY_get_size(got) == EVP_PKEY_get_size(want.get()));
    return 0;
}
