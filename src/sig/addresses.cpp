// Account addresses of a key: the EIP-55 "0x" address and the Base58Check address, both over the
// DER public key.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iostream>
#include <string>

#include <openssl/evp.h>

#include "codec/base58.h"
#include "codec/hexcode.h"
#include "codec/keccak256.h"
#include "codec/ownership.h"
#include "sig/sig.h"
#include "sig/sigTx.h"

namespace {

// ASCII-only, so the result never depends on the process locale.
char addr_ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The caller-buffer rule of the import writers: at most len - 1 characters and a NUL, only when
// the buffer is there and its capacity covers len.
void write_address(const char* addr, char* out, size_t len, size_t cap) {
    if (out == nullptr || len < 1 || cap < len) {
        return;
    }
    const size_t n = std::min(std::strlen(addr), len - 1);
    std::memcpy(out, addr, n);
    out[n] = '\0';
}

}  // namespace

std::string ToChecksumAddress(const std::string& addr) {
    const bool prefixed = addr.size() >= 2 && addr[0] == '0' && addr[1] == 'x';
    std::string text = prefixed ? addr.substr(2) : addr;
    std::transform(text.begin(), text.end(), text.begin(), addr_ascii_lower);
    // EIP-55 hashes the ASCII characters of the lowercase address, not the bytes they spell.
    std::string hash = Keccak256(text);
    std::transform(hash.begin(), hash.end(), hash.begin(), addr_ascii_lower);
    // One hash digit per character: a text longer than the 64 digits keeps its tail lowercase
    // rather than reading past the hash.
    const size_t checked = std::min(text.size(), hash.size());
    for (size_t i = 0; i < checked; ++i) {
        if (hash[i] >= '8' && text[i] >= 'a' && text[i] <= 'f') {
            text[i] = static_cast<char>(text[i] - 'a' + 'A');
        }
    }
    return "0x" + text;
}

std::string GenerateAddr(const std::string& pub) {
    const std::string hash = Keccak256(pub);
    // The address is the last 20 bytes of the hash: its last 40 hex digits.
    return ToChecksumAddress(hash.substr(hash.size() - 40));
}

std::string getAddr(const void* key) { return GenerateAddr(getPubStr(key)); }

void getAddr_c(const void* key, char** out, int* len) {
    if (out == nullptr || len == nullptr) {
        return;
    }
    const std::string addr = getAddr(key);
    sdk::hand_out_text(addr.data(), addr.size(), out, len);
}

void importAddrByPrivateKey(const char* priHex, size_t len, char* out, size_t cap) {
    if (priHex == nullptr) {
        return;
    }
    ossl::Ptr<EVP_PKEY> key(ImportFromHexStr(priHex));
    if (!key) {
        return;
    }
    write_address(getAddr(key.get()).c_str(), out, len, cap);
}

void importBase58ByPrivateKey(const char* priHex, size_t len, char* out, size_t cap) {
    if (priHex == nullptr) {
        return;
    }
    std::string raw = Hex2Str(priHex);
    ossl::Ptr<EVP_PKEY> key;
    {
        sdk::WipeOnExit wipe(raw);
        key.reset(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr,
                                               reinterpret_cast<const unsigned char*>(raw.data()),
                                               raw.size()));
    }
    if (!key) {
        return;
    }
    const std::string der = getPubStr(key.get());
    char encoded[2048] = {0};
    size_t size = sizeof(encoded);
    if (!GetBase58Addr(encoded, &size, kBase58Ver_Normal, der.data(), der.size())) {
        return;
    }
    write_address(encoded, out, len, cap);
}

int isPrivateKeySame(const char* priHex, size_t len, const char* base58Addr) {
    char base58[2048] = {0};
    importBase58ByPrivateKey(priHex, len, base58, sizeof(base58));
    if (base58Addr == nullptr || std::strcmp(base58, base58Addr) != 0) {
        std::cout << "Base58 error" << std::endl;
        return -1;
    }
    char addr[2048] = {0};
    importAddrByPrivateKey(priHex, len, addr, sizeof(addr));
    if (addr[0] != '\0') {
        return 0;
    }
    std::cout << "New Addr error";
    return -2;
}
