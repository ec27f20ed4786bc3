// Fuzzes the envelope's readers of outside bytes: OpenEnvelope (key string, signature, ciphertext,
// sender key), Decrypt (key text and ciphertext), GetPubKeyByBytes (DER), and SplitString.
// The first input byte picks the path; the rest is cut into length-prefixed pieces.
// Asserted: nothing crashes, return codes stay in the sets Envelop.h lists, a sealed message opens
// to itself, and Decrypt never yields more bytes than the ciphertext holds.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include "codec/ownership.h"
#include "envelop/Envelop.h"
#include "fuzz_util.h"

namespace {

class Pieces {
  public:
    Pieces(const uint8_t* data, size_t size) : m_p(data), m_left(size) {}

    uint8_t byte() {
        if (m_left == 0) {
            return 0;
        }
        --m_left;
        return *m_p++;
    }

    // A piece of up to 65535 bytes, its length given by the next two bytes (little endian).
    std::string piece() {
        size_t len = byte();
        len |= static_cast<size_t>(byte()) << 8;
        if (len > m_left) {
            len = m_left;
        }
        std::string out(reinterpret_cast<const char*>(m_p), len);
        m_p += len;
        m_left -= len;
        return out;
    }

    std::string rest() {
        std::string out(reinterpret_cast<const char*>(m_p), m_left);
        m_p += m_left;
        m_left = 0;
        return out;
    }

  private:
    const uint8_t* m_p;
    size_t m_left;
};

struct Parties {
    envelop recipient;
    envelop sender;
    std::string recipient_pub = recipient.getPubstr();
    std::string sender_pub = sender.getPubstr();
};

Parties& parties() {
    static Parties p;
    return p;
}

bool open_code(int rc) { return rc >= -4 && rc <= 0; }

void check_decrypt(envelop& env, const std::string& cipher, const std::string& key_text) {
    std::string plain = "sentinel";
    if (env.Decrypt(cipher, plain, key_text)) {
        // PKCS#7 removes between 1 and 16 bytes from whole blocks.
        FUZZ_CHECK(!cipher.empty() && cipher.size() % 16 == 0);
        FUZZ_CHECK(plain.size() < cipher.size() && plain.size() + 16 >= cipher.size());
    } else {
        FUZZ_CHECK(plain == "sentinel" || plain.size() == cipher.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Parties& p = parties();
    Pieces in(data, size);
    switch (in.byte() % 5) {
        case 0: {  // an envelope made of arbitrary bytes
            const std::string enc_key = in.piece();
            const std::string sig = in.piece();
            const std::string cipher = in.piece();
            const std::string sender = in.rest();
            std::string plain;
            FUZZ_CHECK(open_code(p.recipient.OpenEnvelope(enc_key, sig, cipher, sender, plain)));
            break;
        }
        case 1: {  // an arbitrary key text that does reach the AES layer, wrapped for the recipient
            const std::string key_text = in.piece();
            const std::string cipher = in.piece();
            const std::string sig = in.piece();
            const std::string sender = in.rest();
            check_decrypt(p.recipient, cipher, key_text);
            EVP_PKEY* pub = nullptr;
            FUZZ_CHECK(GetPubKeyByBytes(p.recipient_pub, pub));
            ossl::Ptr<EVP_PKEY> owned(pub);
            std::string enc_key;
            const int rc = p.recipient.EncryptByRSA(key_text, pub, enc_key);
            FUZZ_CHECK(rc == 0 || rc == -1);
            FUZZ_CHECK(rc != 0 || enc_key.size() == 256);
            FUZZ_CHECK((rc == 0) == (key_text.size() <= 245));
            if (rc == 0) {
                std::string plain;
                const int open_rc = p.recipient.OpenEnvelope(enc_key, sig, cipher, sender, plain);
                FUZZ_CHECK(open_rc <= -2 && open_rc >= -4);
            }
            break;
        }
        case 2: {  // DER bytes as a public key, then used for verifying and sealing
            const std::string der = in.piece();
            const std::string msg = in.piece();
            const std::string sig = in.rest();
            EVP_PKEY* key = nullptr;
            if (GetPubKeyByBytes(der, key)) {
                ossl::Ptr<EVP_PKEY> owned(key);
                FUZZ_CHECK(key != nullptr);
                (void)VerifyMessage(msg, key, sig);
                std::string out;
                const int rc = p.sender.EncryptByRSA(msg.substr(0, 64), key, out);
                FUZZ_CHECK(rc <= 0 && rc >= -4);
            } else {
                FUZZ_CHECK(key == nullptr);
            }
            std::string cipher, enc_key, sig_out;
            const int rc = p.sender.EncapsulatEnvelope(msg, der, cipher, enc_key, sig_out);
            FUZZ_CHECK(rc == 0 || rc == -3);
            FUZZ_CHECK(sig_out.size() == 256);
            break;
        }
        case 3: {  // a sealed message always opens to itself
            const std::string msg = in.rest();
            std::string cipher, enc_key, sig;
            FUZZ_CHECK(p.sender.EncapsulatEnvelope(msg, p.recipient_pub, cipher, enc_key, sig) ==
                       0);
            FUZZ_CHECK(cipher.size() == (msg.size() / 16 + 1) * 16);
            std::string plain;
            FUZZ_CHECK(p.recipient.OpenEnvelope(enc_key, sig, cipher, p.sender_pub, plain) == 0);
            FUZZ_CHECK(plain == msg);
            break;
        }
        default: {  // SplitString: pieces are non-empty and never hold the delimiter
            const std::string delim = in.piece();
            const std::string text = in.rest();
            std::vector<std::string> parts;
            SplitString(text, delim, parts);
            size_t total = 0;
            for (const std::string& part : parts) {
                FUZZ_CHECK(!part.empty());
                FUZZ_CHECK(delim.empty() || part.find(delim) == std::string::npos);
                total += part.size();
            }
            FUZZ_CHECK(total <= text.size());
            break;
        }
    }
    return 0;
}
