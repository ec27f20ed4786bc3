#pragma once

// Independent checks shared by the transaction-signing tests. Everything here calls OpenSSL's EVP
// interface directly, never the library under test: the RFC 8032 test key, the SHA-256 hex text
// that the library signs, and the verification of the signatures it writes.

#include <string>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "codec/ownership.h"
#include "proto/transaction.pb.h"
#include "test_util.h"
#include "unit/ed25519_vectors.h"
#include "unit/proto_json.h"

namespace txtest {

// rfc8032_test1_public returns the raw 32-byte public key of RFC 8032, section 7.1, TEST 1.
inline const std::string& rfc8032_test1_public() {
    return testutil::rfc8032_vector("TEST 1").public_key;
}

// rfc8032_test1_key returns the TEST 1 key, made by OpenSSL from the raw secret.
inline ossl::Ptr<EVP_PKEY> rfc8032_test1_key() {
    const std::string sk = testutil::from_hex(testutil::rfc8032_vector("TEST 1").secret_hex);
    return ossl::Ptr<EVP_PKEY>(EVP_PKEY_new_raw_private_key(
        EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(sk.data()), sk.size()));
}

// sha256_hex returns the SHA-256 of |data| as lowercase hex, computed by EVP_Digest.
inline std::string sha256_hex(const std::string& data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EXPECT_EQ(EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr), 1);
    return testutil::to_hex(std::string(reinterpret_cast<char*>(md), len));
}

// evp_verify checks |sig| over |msg| with the DER public key |pub|. Works for any key type that
// signs with its default digest (Ed25519: none; EC: SHA-256).
inline bool evp_verify(const std::string& pub, const std::string& msg, const std::string& sig) {
    const auto* p = reinterpret_cast<const unsigned char*>(pub.data());
    ossl::Ptr<EVP_PKEY> key(d2i_PUBKEY(nullptr, &p, static_cast<long>(pub.size())));
    if (!key) {
        return false;
    }
    ossl::Ptr<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
        return false;
    }
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.data()),
                            sig.size(), reinterpret_cast<const unsigned char*>(msg.data()),
                            msg.size()) == 1;
}

// parse_tx reads a transaction from its JSON text; text the reader refuses fails the test.
inline CTransaction parse_tx(const std::string& text) {
    CTransaction tx;
    EXPECT_TRUE(prototest::from_json(text, &tx)) << text;
    return tx;
}

// utxo_text is what every multiSign entry signs: the hex SHA-256 of the encoding of the utxo
// block with multiSign emptied.
inline std::string utxo_text(const CTxUtxo& utxo) {
    CTxUtxo copy(utxo);
    copy.clear_multisign();
    return sha256_hex(copy.SerializeAsString());
}

}  // namespace txtest
