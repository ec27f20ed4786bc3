#pragma once

// Digital envelope: a message sealed for one recipient's RSA public key and signed by the sender.
//
// An envelope is three separate byte strings, with nothing around them:
//   cipher  AES-128-CBC (PKCS#7 padding) of the message: 16 * (len / 16 + 1) bytes
//   encKey  RSA PKCS#1 v1.5 encryption of the key text under the recipient's key: 256 bytes
//   sig     RSA PKCS#1 v1.5 SHA-256 signature by the sender over getsha256hash(message), the 64
//           lowercase hex characters of the message's SHA-256: 256 bytes
// The key text is 128 hex digits of 64 random key bytes, "_", and 32 hex digits of 16 random IV
// bytes (161 characters); AES-128 uses the first 16 key bytes. Public keys travel as DER
// SubjectPublicKeyInfo (294 bytes for RSA-2048).
//
// An envelop object is never changed after construction, so one object may seal and open on several
// threads at once.

#include <string>
#include <vector>

#include <openssl/evp.h>

#include "codec/ownership.h"

class envelop {
  public:
    // envelop makes the object's RSA-2048 key pair. If generation fails the object keeps an empty
    // key object, with which signing and RSA decryption fail (EncapsulatEnvelope -1,
    // OpenEnvelope -1, getPubstr empty).
    envelop();
    // ~envelop releases the key pair.
    ~envelop();

    envelop(const envelop&) = delete;
    envelop& operator=(const envelop&) = delete;

    // getPubstr returns the DER SubjectPublicKeyInfo of the object's public key, or an empty string
    // when the key cannot be encoded.
    std::string getPubstr();

    // GetEDPubKeyByBytes reads DER SubjectPublicKeyInfo bytes (any key type) into a new key object
    // stored through |key|. It returns true on success; false, with |key| untouched, for empty or
    // unparsable bytes. The caller releases the new key with EVP_PKEY_free.
    bool GetEDPubKeyByBytes(const std::string& der, EVP_PKEY*& key);

    // Encrypt encrypts |plain| with AES-128-CBC under a fresh random key and IV. On success it
    // replaces |cipher| with the ciphertext, replaces |keyText| with the hex of (its old bytes
    // followed by the 64 key bytes), "_" and the hex of the 16 IV bytes (the 161-character key text
    // when |keyText| was empty), and returns true. It returns false when the random generator fails
    // or the cipher reports an error.
    bool Encrypt(const std::string& plain, std::string& cipher, std::string& keyText);

    // Decrypt decrypts |cipher| with the key text that Encrypt made. |keyText| must split at "_"
    // into exactly two non-empty pieces (empty pieces from doubled or outer "_" are dropped), each
    // of which must decode to at least 16 bytes; otherwise it returns false and leaves |plain| as
    // it was. On success |plain| is replaced with the plain text and it returns true. When the
    // cipher fails (wrong key, damaged ciphertext) it returns false and |plain| holds cipher.size()
    // bytes of partial output.
    bool Decrypt(const std::string& cipher, std::string& plain, const std::string& keyText);

    // EncryptByRSA encrypts |in| (at most 245 bytes for RSA-2048) with |pub| using PKCS#1 v1.5 and
    // appends the result to |out|. It returns 0 on success, and in the order they are tested:
    //   -4: no context for |pub| (also for a null key), -2: encryption cannot be initialised for
    //   the key, -3: no output buffer, -1: encryption failed.
    int EncryptByRSA(const std::string& in, EVP_PKEY*& pub, std::string& out);

    // DecryptByRSA decrypts |in| with the private |key| (PKCS#1 v1.5) and appends the result to
    // |out|. It returns 0 on success and -1 on any failure.
    int DecryptByRSA(const std::string& in, EVP_PKEY* key, std::string& out);

    // EncapsulatEnvelope seals |msg| for the DER public key |recipientPub|: it appends the
    // signature to |sig|, replaces |cipher| and appends the encrypted key text to |encKey|. It
    // returns 0 when sealed, -1 when the signature cannot be made, -2 when AES encryption fails, -3
    // when the RSA encryption for the recipient fails (also for unreadable |recipientPub|). Outputs
    // written before a failing step keep what was written (with -3, |sig| and |cipher| are filled).
    int EncapsulatEnvelope(const std::string& msg, const std::string& recipientPub,
                           std::string& cipher, std::string& encKey, std::string& sig);

    // OpenEnvelope opens an envelope sealed for this object and checks it against the sender's DER
    // public key |senderPub|. It returns 0 when opened and verified (|plain| holds the message), -1
    // when the key text cannot be RSA-decrypted with this object's key, -2 when the key text is not
    // two usable pieces or AES decryption fails, -3 when |senderPub| cannot be read, -4 when the
    // signature does not match the message and sender key. With -3 and -4 |plain| holds the
    // decrypted but unverified message.
    int OpenEnvelope(const std::string& encKey, const std::string& sig, const std::string& cipher,
                     const std::string& senderPub, std::string& plain);

  private:
    // The key pair, owned from construction to destruction. An owning pointer with an empty
    // deleter, so the object is still the size and layout of the one EVP_PKEY pointer it always
    // was.
    ossl::Ptr<EVP_PKEY> m_pkey;
};

// SignMessage makes a one-shot digest signature over all bytes of |msg| with |key| (for an RSA key:
// SHA-256 with PKCS#1 v1.5) and appends it to |sig|. It returns true on success; false for a null
// key or when signing fails.
bool SignMessage(const std::string& msg, EVP_PKEY* key, std::string& sig);

// VerifyMessage checks |sig| over all bytes of |msg| with |key|. It returns true only for a valid
// signature; false for a null key, a bad signature or any error.
bool VerifyMessage(const std::string& msg, EVP_PKEY* key, const std::string& sig);

// GetPubKeyByBytes is envelop::GetEDPubKeyByBytes as a free function.
bool GetPubKeyByBytes(const std::string& der, EVP_PKEY*& key);

// SplitString appends to |parts| the non-empty pieces of |text| between occurrences of |delim|
// (doubled delimiters and delimiters at either end give no piece). An empty |delim| splits nothing:
// a non-empty |text| is appended whole.
void SplitString(const std::string& text, const std::string& delim,
                 std::vector<std::string>& parts);

// TestFunction2 seals the text "0" for an empty recipient key and, if that succeeds, opens it with
// the same empty key as sender, writing the error line "EncapsulatEnvelope fail !" or
// "OpenEnvelope fail !" for the step that fails. Sealing for an empty key always fails, so the
// first line is what it writes.
void TestFunction2();
