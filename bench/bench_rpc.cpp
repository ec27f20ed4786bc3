// JSON-RPC layer cost, each figure beside its floor measured in the same run.
//
// BM_RpcReadWrite/<record>  one read of the text into a new record and one write of the record,
//                           beside the floor: nlohmann parsing the same text and dumping the parsed
//                           value (what any reader and writer built on the library must do).
// BM_RpcRead/<record>       the read alone, beside nlohmann's parse of the text.
// BM_RpcWrite/<record>      the write alone, beside nlohmann's dump of the parsed text.
// Each reports record_us, floor_us and ratio = record_us / floor_us (target: within 1.15). The two
// sides alternate inside every iteration, so they see the same machine at the same moment.
//
// The texts: a txAck reply carrying a 10-input transaction (what toSig reads and writes), and a
// tx_req with 10 sender addresses and 10 recipients. BM_ToSig10Inputs and BM_TxJsonSign10Inputs
// show toSig on that reply beside txJsonSign of the same transaction.

#include <chrono>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "codec/ownership.h"
#include "envelop/new_tx.h"
#include "sig/sigTx.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

std::string ten_input_tx() {
    json utxo = {{"owner", json::array()}, {"vin", json::array()}};
    for (int i = 0; i < 10; ++i) {
        utxo["owner"].push_back("1Owner" + std::to_string(i));
        utxo["vin"].push_back(
            {{"prevOut", {{{"hash", std::string(64, 'a' + i)}, {"n", i}}}}, {"sequence", 1}});
    }
    utxo["vout"] = {{{"value", "1000"}, {"addr", "1Recipient"}},
                    {{"value", "5"}, {"addr", "1Change"}}};
    return json{
        {"version", 1}, {"time", "1700000000000"}, {"type", "tx"}, {"txType", 1}, {"utxo", utxo}}
        .dump();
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

// Ten senders and ten recipients with Base58-length addresses.
std::string ten_recipient_request() {
    json from = json::array();
    json to = json::array();
    for (int i = 0; i < 10; ++i) {
        from.push_back("1Sender" + std::string(26, 'a' + i));
        to.push_back({{"addr", "1Recipient" + std::string(24, 'A' + i)},
                      {"value", std::to_string(1000 + i)}});
    }
    return json{
        {"id", "1"},
        {"method", "tx"},
        {"jsonrpc", "2.0"},
        {"params", {{"fromAddr", from}, {"toAddr", to}, {"isFindUtxo", false}, {"txInfo", "t"}}}}
        .dump();
}

const std::string& text_of(const txAck*) {
    static const std::string kText = ten_input_reply();
    return kText;
}

const std::string& text_of(const tx_req*) {
    static const std::string kText = ten_recipient_request();
    return kText;
}

void report(benchmark::State& state, Clock::duration record, Clock::duration floor, bool ok) {
    if (!ok) {
        state.SkipWithError("read failed");
        return;
    }
    const double n = static_cast<double>(state.iterations());
    const double r = std::chrono::duration<double, std::micro>(record).count() / n;
    const double f = std::chrono::duration<double, std::micro>(floor).count() / n;
    state.counters["record_us"] = r;
    state.counters["floor_us"] = f;
    state.counters["ratio"] = r / f;
}

template <typename R>
void BM_RpcReadWrite(benchmark::State& state) {
    const std::string& text = text_of(static_cast<const R*>(nullptr));
    Clock::duration record{0};
    Clock::duration floor{0};
    bool ok = true;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            R rec;
            ok &= rec._paseFromJson(text) == "OK";
            std::string out = rec._paseToString();
            benchmark::DoNotOptimize(out);
        }
        const auto t1 = Clock::now();
        {
            std::string out = json::parse(text).dump();
            benchmark::DoNotOptimize(out);
        }
        const auto t2 = Clock::now();
        record += t1 - t0;
        floor += t2 - t1;
    }
    report(state, record, floor, ok);
}

template <typename R>
void BM_RpcRead(benchmark::State& state) {
    const std::string& text = text_of(static_cast<const R*>(nullptr));
    Clock::duration record{0};
    Clock::duration floor{0};
    bool ok = true;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            R rec;
            ok &= rec._paseFromJson(text) == "OK";
            benchmark::DoNotOptimize(rec);
        }
        const auto t1 = Clock::now();
        {
            json doc = json::parse(text);
            benchmark::DoNotOptimize(doc);
        }
        const auto t2 = Clock::now();
        record += t1 - t0;
        floor += t2 - t1;
    }
    report(state, record, floor, ok);
}

template <typename R>
void BM_RpcWrite(benchmark::State& state) {
    const std::string& text = text_of(static_cast<const R*>(nullptr));
    R rec;
    const bool ok = rec._paseFromJson(text) == "OK";
    const json doc = json::parse(text);
    Clock::duration record{0};
    Clock::duration floor{0};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        {
            std::string out = rec._paseToString();
            benchmark::DoNotOptimize(out);
        }
        const auto t1 = Clock::now();
        {
            std::string out = doc.dump();
            benchmark::DoNotOptimize(out);
        }
        const auto t2 = Clock::now();
        record += t1 - t0;
        floor += t2 - t1;
    }
    report(state, record, floor, ok);
}

BENCHMARK_TEMPLATE(BM_RpcReadWrite, tx_req);
BENCHMARK_TEMPLATE(BM_RpcReadWrite, txAck);
BENCHMARK_TEMPLATE(BM_RpcRead, tx_req);
BENCHMARK_TEMPLATE(BM_RpcRead, txAck);
BENCHMARK_TEMPLATE(BM_RpcWrite, tx_req);
BENCHMARK_TEMPLATE(BM_RpcWrite, txAck);

ossl::Ptr<EVP_PKEY> make_key() {
    return ossl::Ptr<EVP_PKEY>(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
}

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
