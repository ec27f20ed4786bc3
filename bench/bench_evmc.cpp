// evm_utils: hex parsing and writing throughput, and the cost of one key-to-address conversion.

#include <string>

#include <benchmark/benchmark.h>

#include "codec/evmc.h"

namespace {

void BM_EvmFromHex(benchmark::State& state) {
    std::string bytes(static_cast<size_t>(state.range(0)), '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The cast keeps the low byte of i * 131 + 7, so the bytes vary: for i = 2 the value 269
        // wraps to 13, for i = 0 it is 7.
        bytes[i] = static_cast<char>(i * 131 + 7);
    }
    // The hex text is made once, outside the timed loop, so each iteration times only from_hex.
    const std::string text = evm_utils::hex(std::basic_string_view<unsigned char>(
        reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
    for (auto _ : state) {
        benchmark::DoNotOptimize(evm_utils::from_hex(std::string_view(text)));
    }
    // Throughput counts decoded bytes, not hex characters: the 4096-byte run parses 8192 digits
    // per iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EvmFromHex)->Arg(20)->Arg(4 << 10);

void BM_EvmHex(benchmark::State& state) {
    const std::basic_string<unsigned char> bytes(static_cast<size_t>(state.range(0)), 0xa5);
    for (auto _ : state) {
        benchmark::DoNotOptimize(evm_utils::hex(bytes));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EvmHex)->Arg(20)->Arg(4 << 10);

void BM_EvmPubStrToEvmAddr(benchmark::State& state) {
    const std::string pub(44, '\x42');  // the size of a DER Ed25519 public key
    for (auto _ : state) {
        benchmark::DoNotOptimize(evm_utils::pubStrToEvmAddr(pub));
    }
}
BENCHMARK(BM_EvmPubStrToEvmAddr);

void BM_EvmStringToEvmAddr(benchmark::State& state) {
    // 40 lowercase hex digits with no prefix, fixed so every iteration converts the same text.
    const std::string text = "52908400098527886e0f7030069857d2e4169ee7";
    for (auto _ : state) {
        benchmark::DoNotOptimize(evm_utils::stringToEvmAddr(text));
    }
}
BENCHMARK(BM_EvmStringToEvmAddr);

}  // namespace
