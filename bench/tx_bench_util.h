#pragma once

// What the transaction-signing benchmark and its measuring driver share: the key, the shape of the
// unsigned transactions, and the floor that txJsonSign is compared with.
//
// The floor is the work any implementation of txJsonSign has to do for the same text:
//   - one bare Ed25519 signature (EVP_DigestSignInit + EVP_DigestSign on a fresh context) per
//     signature the transaction needs: one per signed input and one for the multiSign entries,
//     which all sign the same text;
//   - protobuf's JSON reading of the unsigned text and its JSON printing of the signed
//     transaction;
//   - one flushed debug line per signed input (the library writes one and flushes it).

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include <google/protobuf/util/json_util.h>
#include <openssl/evp.h>

#include "codec/Sutil.h"
#include "codec/ownership.h"
#include "proto/transaction.pb.h"
#include "sig/sig.h"
#include "sig/sigTx.h"

namespace txbench {

// bench_key returns the RFC 8032 section 7.1 TEST 1 key, made once and kept for the process.
inline EVP_PKEY* bench_key() {
    static const unsigned char kSecret[32] = {0x9d, 0x61, 0xb1, 0x9d, 0xef, 0xfd, 0x5a, 0x60,
                                              0xba, 0x84, 0x4a, 0xf4, 0x92, 0xec, 0x2c, 0xc4,
                                              0x44, 0x49, 0xc5, 0x69, 0x7b, 0x32, 0x69, 0x19,
                                              0x70, 0x3b, 0xac, 0x03, 0x1c, 0xae, 0x7f, 0x60};
    static ossl::Ptr<EVP_PKEY> key(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, kSecret, sizeof(kSecret)));
    return key.get();
}

// unsigned_tx_json returns an unsigned transaction shaped like a wallet transfer: |inputs| inputs
// of one previous output each, two outputs, and as many owners as inputs (all distinct, or one
// owner repeated). Owner k is paired with input k, so every input is signed.
inline std::string unsigned_tx_json(int inputs, bool distinct_owners) {
    CTransaction tx;
    tx.set_version(1);
    tx.set_time(1700000000123456ull);
    tx.set_identity("1HjrxHbBuuyNQDwKMh4JtqfuGiDCLodEwC");
    tx.set_type("tx");
    tx.set_consensus(7);
    tx.set_txtype(1);
    CTxUtxo* u = tx.mutable_utxo();
    char buf[80];
    for (int i = 0; i < inputs; ++i) {
        if (distinct_owners) {
            std::snprintf(buf, sizeof(buf), "1Owner%028d", i);
            u->add_owner(buf);
        } else {
            u->add_owner("1HjrxHbBuuyNQDwKMh4JtqfuGiDCLodEwC");
        }
        CTxPrevOutput* p = u->add_vin()->add_prevout();
        std::snprintf(buf, sizeof(buf), "%064x", 0x5f8cdc41u + static_cast<unsigned>(i));
        p->set_hash(buf);
        p->set_n(static_cast<uint32_t>(i % 4));
    }
    CTxOutput* to = u->add_vout();
    to->set_value(250000);
    to->set_addr("1LhBcXz7kwjmUAPzJbD7xnD9KmZg5p5wUn");
    CTxOutput* change = u->add_vout();
    change->set_value(1000);
    change->set_addr("1HjrxHbBuuyNQDwKMh4JtqfuGiDCLodEwC");
    tx.set_info("transfer");
    std::string json;
    (void)google::protobuf::util::MessageToJsonString(tx, &json);
    return json;
}

// DevNullStdout sends std::cout to /dev/null for its lifetime, so that the library's debug lines
// and their flushes are written as they are in a process whose standard output is redirected there.
class DevNullStdout {
  public:
    DevNullStdout() : m_saved(std::cout.rdbuf()) {
        m_null.open("/dev/null", std::ios::out);
        std::cout.flush();
        std::cout.rdbuf(&m_null);
    }
    ~DevNullStdout() {
        std::cout.flush();
        std::cout.rdbuf(m_saved);
    }
    DevNullStdout(const DevNullStdout&) = delete;
    DevNullStdout& operator=(const DevNullStdout&) = delete;

  private:
    std::filebuf m_null;
    std::streambuf* m_saved;
};

// Floor does the floor's work for one unsigned transaction text; run() is one call's worth.
class Floor {
  public:
    Floor(const std::string& unsigned_json, EVP_PKEY* key)
        : m_unsigned(unsigned_json), m_key(key), m_address(GenerateAddr(getPubStr(key))) {
        // The signed transaction, printed by run() as the real call prints its result.
        std::string signed_json = unsigned_json;
        {
            DevNullStdout quiet;
            txJsonSign(signed_json, key);
        }
        (void)google::protobuf::util::JsonStringToMessage(signed_json, &m_signed);
        CTransaction tx;
        (void)google::protobuf::util::JsonStringToMessage(unsigned_json, &tx);
        m_inputs = tx.utxo().vin_size();
    }

    // run returns the printed text, so that nothing of the work can be left out.
    std::string run() {
        CTransaction tx;
        (void)google::protobuf::util::JsonStringToMessage(m_unsigned, &tx);
        const std::string text(64, 'a');  // a signing text: 64 hex characters
        unsigned char sig[64];
        for (int i = 0; i < m_inputs + 1; ++i) {
            ossl::Ptr<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
            size_t len = sizeof(sig);
            EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, m_key);
            EVP_DigestSign(ctx.get(), sig, &len,
                           reinterpret_cast<const unsigned char*>(text.data()), text.size());
            if (i < m_inputs) {
                DEBUGLOG("addr %s", m_address);
            }
        }
        std::string out;
        (void)google::protobuf::util::MessageToJsonString(m_signed, &out);
        return out;
    }

  private:
    std::string m_unsigned;
    EVP_PKEY* m_key;
    std::string m_address;
    CTransaction m_signed;
    int m_inputs = 0;
};

}  // namespace txbench
