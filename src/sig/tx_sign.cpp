// Transaction signing: a CTransaction directly, from its JSON text, and inside a txAck reply.
#include "sig/sigTx.h"

#include <cstdlib>
#include <set>
#include <string>

#include <google/protobuf/repeated_ptr_field.h>
#include <google/protobuf/util/json_util.h>
#include <openssl/evp.h>

#include "codec/Sutil.h"
#include "codec/base58.h"
#include "envelop/new_tx.h"
#include "proto/transaction.pb.h"
#include "sig/sig.h"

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

// The key's public forms, the same for every record of one call and computed at most once: its DER
// public key (getPubStr), stored in every CSign, and its "0x" address for the debug line.
class PublicKeyForms {
  public:
    explicit PublicKeyForms(void* key) : m_key(key) {}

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
    tx_signing::PublicKeyForms forms(key);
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
        const std::string& pub = forms.public_key();
        DEBUGLOG("addr %s", forms.address());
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
        const std::string& pub = forms.public_key();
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

std::string toSig(const std::string& ackText, void* key) {
    txAck ack;
    // Whatever the reader refused, the members it did fill travel on; its log line says why.
    ack._paseFromJson(ackText);
    txJsonSign(ack.txJson, key);
    return ack._paseToString();
}
