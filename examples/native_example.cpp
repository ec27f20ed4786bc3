// A native caller of libkel_sdk_jni_v0.1.0.so: makes a fresh Ed25519 key, shows its PEM and hex
// forms and its 44-byte DER public key, then signs a message and verifies the signature.
// The key is thrown away at the end; real callers keep the PEM or hex text secret.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "codec/hexcode.h"
#include "sig/sig.h"

namespace {

std::string hex_of(const void* data, size_t len) {
    return Str2Hex(std::string(static_cast<const char*>(data), len));
}

int fail(const char* step) {
    std::fprintf(stderr, "example failed: %s\n", step);
    return 1;
}

}  // namespace

int main() {
    // ExportEVP_PKEY makes a new key and hands out only its PEM text; reading it back gives a
    // handle.
    char* pem = nullptr;
    int pem_len = 0;
    if (!ExportEVP_PKEY(&pem, &pem_len)) {
        return fail("ExportEVP_PKEY");
    }
    std::printf("PEM form (%d bytes):\n%.*s", pem_len, pem_len, pem);
    EVP_PKEY* key = ImportEVP_PKEY(pem, pem_len);
    std::free(pem);
    if (key == nullptr) {
        return fail("ImportEVP_PKEY");
    }

    char* hex = nullptr;
    int hex_len = 0;
    if (!ExportToHexStr(key, &hex, &hex_len)) {
        free_pkey(key);
        return fail("ExportToHexStr");
    }
    std::printf("hex form (%d digits): %s\n", hex_len, hex);
    // The hex form is a complete copy of the key: importing it gives the same public key.
    EVP_PKEY* same = ImportFromHexStr(hex);
    std::free(hex);

    char* pub = nullptr;
    int pub_len = 0;
    getPubStr_c(key, &pub, &pub_len);
    if (pub == nullptr || pub_len != 44 || same == nullptr ||
        getPubStr(same) != std::string(pub, static_cast<size_t>(pub_len))) {
        std::free(pub);
        free_pkey(same);
        free_pkey(key);
        return fail("public key");
    }
    std::printf("public key (%d bytes, DER SubjectPublicKeyInfo): %s\n", pub_len,
                hex_of(pub, static_cast<size_t>(pub_len)).c_str());
    std::free(pub);
    free_pkey(same);

    const char msg[] = "pay 10 coins to the bearer";
    const int msg_len = static_cast<int>(std::strlen(msg));
    unsigned char* signature = nullptr;
    int sig_len = 0;
    if (!sig_(key, msg, msg_len, &signature, &sig_len)) {
        free_pkey(key);
        return fail("sig_");
    }
    std::printf("message: \"%s\"\nsignature (%d bytes): %s\n", msg, sig_len,
                hex_of(signature, static_cast<size_t>(sig_len)).c_str());
    const bool ok = verf_(key, msg, msg_len, reinterpret_cast<const char*>(signature), sig_len);
    std::printf("signature verifies: %s\n", ok ? "yes" : "no");
    std::free(signature);
    free_pkey(key);
    return ok ? 0 : fail("verf_");
}
