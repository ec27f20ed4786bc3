// Transaction signing from JSON, beside its floor measured in the same run.
//
// Arguments: number of inputs (1, 10, 100, 1000) and whether the owners are all distinct (1) or one
// owner repeated (0). Owner k is paired with input k, so every input is signed.
//
// BM_TxJsonSign       txJsonSign of the unsigned transaction text.
// BM_TxJsonSignFloor  what any implementation must do: (inputs + 1) one-shot Ed25519 signatures
// over
//                     64 bytes with EVP directly (one per input, one for the multiSign entries,
//                     which all sign the same text), protobuf's JSON reading of the unsigned text
//                     and its JSON printing of the signed transaction.
// The ratio of the two at the same arguments is the figure that matters (target: within 1.15).

#include <benchmark/benchmark.h>
#include <google/protobuf/util/json_util.h>
#include <openssl/evp.h>

#include <cstdio>
#include <string>

#include "proto/transaction.pb.h"
#include "codec/ownership.h"
#include "sig/sigTx.h"

namespace {

EVP_PKEY* bench_key() {
    // RFC 8032 section 7.1, TEST 1 secret key.
    static const unsigned char kSecret[32] = {0x9d, 0x61, 0xb1, 0x9d, 0xef, 0xfd, 0x5a, 0x60,
                                              0xba, 0x84, 0x4a, 0xf4, 0x92, 0xec, 0x2c, 0xc4,
                                              0x44, 0x49, 0xc5, 0x69, 0x7b, 0x32, 0x69, 0x19,
                                              0x70, 0x3b, 0xac, 0x03, 0x1c, 0xae, 0x7f, 0x60};
    static ossl::Ptr<EVP_PKEY> key(
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, kSecret, sizeof(kSecret)));
    return key.get();
}

// An unsigned transaction shaped like a wallet transfer: |inputs| inputs of one previous output
// each, two outputs, and as many owners as inputs.
std::string unsigned_tx_json(int inputs, bool distinct_owners) {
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
    google::protobuf::util::MessageToJsonString(tx, &json);
    return json;
}

void BM_TxJsonSign(benchmark::State& state) {
    const std::string unsigned_json =
        unsigned_tx_json(static_cast<int>(state.range(0)), state.range(1) != 0);
    EVP_PKEY* key = bench_key();
    for (auto _ : state) {
        std::string json = unsigned_json;
        benchmark::DoNotOptimize(txJsonSign(json, key));
    }
}

void BM_TxJsonSignFloor(benchmark::State& state) {
    const int inputs = static_cast<int>(state.range(0));
    const std::string unsigned_json = unsigned_tx_json(inputs, state.range(1) != 0);
    EVP_PKEY* key = bench_key();
    // The signed transaction, printed in the loop as the real call prints its result.
    std::string signed_json = unsigned_json;
    txJsonSign(signed_json, key);
    CTransaction signed_tx;
    google::protobuf::util::JsonStringToMessage(signed_json, &signed_tx);
    const std::string text(64, 'a');  // a signing text: 64 hex characters
    unsigned char sig[64];
    for (auto _ : state) {
        CTransaction tx;
        benchmark::DoNotOptimize(google::protobuf::util::JsonStringToMessage(unsigned_json, &tx));
        for (int i = 0; i < inputs + 1; ++i) {
            ossl::Ptr<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
            size_t len = sizeof(sig);
            EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, key);
            EVP_DigestSign(ctx.get(), sig, &len,
                           reinterpret_cast<const unsigned char*>(text.data()), text.size());
            benchmark::DoNotOptimize(sig);
        }
        std::string out;
        benchmark::DoNotOptimize(google::protobuf::util::MessageToJsonString(signed_tx, &out));
    }
}
// Each size is registered next to its floor, so the two run back to back and see the same machine.
const bool kRegistered = [] {
    for (int distinct : {0, 1}) {
        for (int inputs : {1, 10, 100, 1000}) {
            for (auto* bm :
                 {benchmark::RegisterBenchmark("BM_TxJsonSign", BM_TxJsonSign),
                  benchmark::RegisterBenchmark("BM_TxJsonSignFloor", BM_TxJsonSignFloor)}) {
                bm->Args({inputs, distinct})
                    ->ArgNames({"inputs", "distinct"})
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
    return true;
}();

}  // namespace
