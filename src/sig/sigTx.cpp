#include "sig/sigTx.h"

#include <string>

#include "codec/Sutil.h"
#include "sig/ossl_ptr.h"
#include "sig/sig.h"

// ==== addresses ====

#include <algorithm>

#include "codec/keccak256.h"

namespace {

// ASCII-only, so the result never depends on the process locale.
char addr_ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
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

// ==== end addresses ====

// ==== transaction signing ====

#include <cstdlib>
#include <set>

#include <google/protobuf/repeated_ptr_field.h>
#include <google/protobuf/util/json_util.h>
#include <openssl/evp.h>

#include "codec/base58.h"
#include "proto/transaction.pb.h"

// Helpers of this section live in their own namespace, apart from the other sections of this file.
namespace tx_signing {
namespace {

bool is_ed25519(const void* key) {
    return key != nullptr && EVP_PKEY_get_id(static_cast<const EVP_PKEY*>(key)) == EVP_PKEY_ED25519;
}

// Signs the signing text |text| with sig_. On success |out| holds the signature; on failure it is
// empty, which is what a failed signature leaves in the CSign.
bool sign_text(void* key, const std::string& text, std::string& out) {
    unsigned char* buf = nullptr;
    int len = 0;
    if (!sig_(key, text.data(), static_cast<int>(text.size()), &buf, &len)) {
        out.clear();
        return false;
    }
    out.assign(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
    std::free(buf);
    return true;
}

// What the key signs for a message: the lowercase hex SHA-256 of its protobuf encoding.
std::string signing_text(const google::protobuf::MessageLite& msg) {
    return getsha256hash(msg.SerializeAsString());
}

// The multi-signatures cover the utxo block as it would be encoded with an empty multiSign list.
// Rather than deep-copying the block (once per owner), the list is moved aside for the encoding
// and put back afterwards, also if encoding throws; the encoded bytes are the same.
std::string utxo_signing_text(CTxUtxo& utxo) {
    struct ListAside {
        google::protobuf::RepeatedPtrField<CSign>* list;
        google::protobuf::RepeatedPtrField<CSign> held;
        explicit ListAside(google::protobuf::RepeatedPtrField<CSign>* l) : list(l) {
            held.Swap(list);
        }
        ~ListAside() { held.Swap(list); }
    } aside(utxo.mutable_multisign());
    return signing_text(utxo);
}

// Values that are the same for every record of one call, computed once: the key's DER public key
// (getPubStr) and its "0x" address for the debug line.
class Signer {
  public:
    explicit Signer(void* key) : m_key(key) {}

    const std::string& public_key() {
        if (!m_have_pub) {
            m_pub = getPubStr(m_key);
            m_have_pub = true;
        }
        return m_pub;
    }
    const std::string& address() {
        if (!m_have_addr) {
            m_addr = GenerateAddr(public_key());
            m_have_addr = true;
        }
        return m_addr;
    }

  private:
    void* m_key;
    bool m_have_pub = false;
    std::string m_pub;
    bool m_have_addr = false;
    std::string m_addr;
};

}  // namespace
}  // namespace tx_signing

std::string txSign(CTransaction& tx, void* key) {
    CTxUtxo* utxo = tx.mutable_utxo();
    google::protobuf::RepeatedPtrField<CTxInput>* vin = utxo->mutable_vin();
    tx_signing::Signer signer(key);
    std::set<std::string> owners;

    int i = 0;
    for (const std::string& owner : utxo->owner()) {
        owners.insert(owner);
        // An owner listed past the last input has nothing to sign; it still joins the owner set,
        // so it gets its multiSign entry.
        if (i >= vin->size()) {
            continue;
        }
        CTxInput* input = vin->Mutable(i++);
        if (!input->contractaddr().empty()) {
            continue;
        }
        std::string signature;
        const bool ok = tx_signing::sign_text(key, tx_signing::signing_text(*input), signature);
        const std::string& pub = signer.public_key();
        DEBUGLOG("addr %s", signer.address());
        if (!ok) {
            DEBUGLOG("sign fail ");
        }
        CSign* vin_sign = input->mutable_vinsign();
        vin_sign->set_sign(signature);
        vin_sign->set_pub(pub);
    }

    if (owners.empty()) {
        return "0";
    }
    // Every entry signs the same text, since no entry is part of what is signed. Ed25519 signatures
    // are deterministic, so one signature serves every entry; other key types may sign with fresh
    // randomness and get one signature per entry.
    const std::string text = tx_signing::utxo_signing_text(*utxo);
    const bool reuse = tx_signing::is_ed25519(key);
    utxo->mutable_multisign()->Reserve(utxo->multisign_size() + static_cast<int>(owners.size()));
    std::string signature;
    bool ok = false;
    for (size_t k = 0; k < owners.size(); ++k) {
        if (k == 0 || !reuse) {
            ok = tx_signing::sign_text(key, text, signature);
        }
        const std::string& pub = signer.public_key();
        if (!ok) {
            DEBUGLOG("sign fail ");
        }
        CSign* entry = utxo->add_multisign();
        entry->set_sign(signature);
        entry->set_pub(pub);
    }
    return "0";
}

std::string txJsonSign(std::string& json, void* key) {
    CTransaction tx;
    // A refused text signs as the empty transaction; the reader is not trusted to leave nothing
    // behind when it fails half-way.
    if (!google::protobuf::util::JsonStringToMessage(json, &tx).ok()) {
        tx.Clear();
    }
    txSign(tx, key);
    std::string out;
    (void)google::protobuf::util::MessageToJsonString(tx, &out);
    json = out;
    return json;
}

// ==== end transaction signing ====

// ==== txAck signing ====

#include "envelop/new_tx.h"

std::string toSig(const std::string& ackText, void* key) {
    txAck ack;
    // Whatever the reader refused, the members it did fill travel on; its log line says why.
    ack._paseFromJson(ackText);
    txJsonSign(ack.txJson, key);
    return ack._paseToString();
}

// ==== end txAck signing ====

// ==== hex helpers ====

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <stdexcept>

std::string hexToBinary(const std::string& hex) {
    std::string out;
    out.reserve(hex.size() / 2 + 1);
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        try {
            const int value = std::stoi(hex.substr(i, 2), nullptr, 16);
            out.push_back(static_cast<char>(value & 0xFF));
        } catch (const std::invalid_argument&) {
            std::cout << "hextoBinary error";
            return std::string();
        }
    }
    return out;
}

int hexCharToDecimal(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    throw std::invalid_argument("Invalid hex character");
}

unsigned char* parseHexString(const char* hex, size_t* count) {
    if (hex == nullptr) {
        return nullptr;
    }
    const std::size_t len = std::strlen(hex);
    const std::size_t n = (len + 1) / 2;
    auto* out = static_cast<unsigned char*>(std::malloc(n == 0 ? 1 : n));
    if (out == nullptr) {
        return nullptr;
    }
    for (std::size_t i = 0; i < len; i += 2) {
        // For an odd last character its partner is the terminating NUL.
        const char pair[3] = {hex[i], hex[i + 1], '\0'};
        out[i / 2] = static_cast<unsigned char>(std::strtol(pair, nullptr, 16) & 0xFF);
    }
    if (count != nullptr) {
        *count = n;
    }
    return out;
}

char* uint8_to_hex_str_with_delim(const unsigned char* bytes, size_t count) {
    if (bytes == nullptr && count != 0) {
        return nullptr;
    }
    char* out = static_cast<char*>(std::malloc(2 * count + 1));
    if (out == nullptr) {
        return nullptr;
    }
    static const char kDigits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < count; ++i) {
        out[2 * i] = kDigits[bytes[i] >> 4];
        out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
    }
    out[2 * count] = '\0';
    return out;
}

// ==== end hex helpers ====
