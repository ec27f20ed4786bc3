// JSON-RPC layer cost: reading and writing a txAck reply, and toSig on a reply carrying a 10-input
// transaction beside txJsonSign of the same transaction, so the reply handling reads as a ratio.

#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "envelop/new_tx.h"
#include "codec/ownership.h"
#include "sig/sigTx.h"

namespace {

using nlohmann::json;

std::string ten_input_tx() {
    json utxo = {{"owner", json::array()}, {"vin", json::array()}};
    for (int i = 0; i < 10; ++i) {
        utxo["owner"].push_back("1Owner" + std::to_string(i));
        utxo["vin"].push_back({{"prevOut", {{{"hash", std::string(64, 'a' + i)}, {"n", i}}}}, {"sequence", 1}});
    }
    utxo["vout"] = {{{"value", "1000"}, {"addr", "1Recipient"}}, {{"value", "5"}, {"addr", "1Change"}}};
    return json{{"version", 1}, {"time", "1700000000000"}, {"type", "tx"}, {"txType", 1}, {"utxo", utxo}}.dump();
}

std::string ten_input_reply() {
    return json{{"id", "1"},
                {"method", "tx"},
                {"jsonrpc", "2.0"},
                {"result",
                 {{"txJson", ten_input_tx()},
                  {"height", "1000"},
                  {"vrfJson", "{\"vrf\":\"x\"}"},
                  {"txType", "1"},
                  {"time", "1700000000000"},
                  {"gas", "10"},
                  {"code", "0"},
                  {"message", "ok"}}}}
        .dump();
}

ossl::Ptr<EVP_PKEY> make_key() {
    return ossl::Ptr<EVP_PKEY>(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
}

void BM_TxAckRead(benchmark::State& state) {
    const std::string text = ten_input_reply();
    for (auto _ : state) {
        txAck ack;
        benchmark::DoNotOptimize(ack._paseFromJson(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TxAckRead);

void BM_TxAckWrite(benchmark::State& state) {
    txAck ack;
    ack._paseFromJson(ten_input_reply());
    for (auto _ : state) {
        benchmark::DoNotOptimize(ack._paseToString());
    }
}
BENCHMARK(BM_TxAckWrite);

void BM_ToSig10Inputs(benchmark::State& state) {
    auto key = make_key();
    const std::string text = ten_input_reply();
    for (auto _ : state) {
        benchmark::DoNotOptimize(toSig(text, key.get()));
    }
}
BENCHMARK(BM_ToSig10Inputs);

void BM_TxJsonSign10Inputs(benchmark::State& state) {
    auto key = make_key();
    const std::string tx = ten_input_tx();
    for (auto _ : state) {
        std::string json_text = tx;
        benchmark::DoNotOptimize(txJsonSign(json_text, key.get()));
    }
}
BENCHMARK(BM_TxJsonSign10Inputs);

}  // namespace
