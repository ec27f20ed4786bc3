// Transaction signing from JSON, beside its floor measured in the same run.
//
// Arguments: number of inputs (1, 10, 100, 1000) and whether the owners are all distinct (1) or one
// owner repeated (0). Owner k is paired with input k, so every input is signed.
//
// BM_TxJsonSign       txJsonSign of the unsigned transaction text (the caller's copy of the text
//                     is made outside the timed part, as the call consumes it).
// BM_TxJsonSignFloor  the floor of tx_bench_util.h: one bare Ed25519 signature per signature the
//                     transaction needs, protobuf's JSON reading and printing of the same texts and
//                     one flushed debug line per signed input.
// Both write their debug lines to /dev/null. The ratio of the two at the same arguments is the
// figure that matters. Wall time on a shared machine is noisy; bench/txsign_figures.sh counts
// instructions of the same two calls under callgrind, and peak memory in a fresh process.

#include <string>

#include <benchmark/benchmark.h>

#include "sig/sigTx.h"
#include "tx_bench_util.h"

namespace {

void BM_TxJsonSign(benchmark::State& state) {
    const std::string unsigned_json =
        txbench::unsigned_tx_json(static_cast<int>(state.range(0)), state.range(1) != 0);
    EVP_PKEY* key = txbench::bench_key();
    txbench::DevNullStdout quiet;
    for (auto _ : state) {
        state.PauseTiming();
        std::string json = unsigned_json;
        state.ResumeTiming();
        benchmark::DoNotOptimize(txJsonSign(json, key));
    }
}

void BM_TxJsonSignFloor(benchmark::State& state) {
    const std::string unsigned_json =
        txbench::unsigned_tx_json(static_cast<int>(state.range(0)), state.range(1) != 0);
    txbench::Floor floor(unsigned_json, txbench::bench_key());
    txbench::DevNullStdout quiet;
    for (auto _ : state) {
        benchmark::DoNotOptimize(floor.run());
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
