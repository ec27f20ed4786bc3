// BIP-39 phrases and seeds: writing and checking a phrase (one SHA-256 plus the word lookups), and
// the seed functions that the Java side calls (phrase import, key derivation).

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include "codec/bip39.h"
#include "sig/sig.h"

namespace {

const uint8_t kEntropy[32] = {0x68, 0xa7, 0x9e, 0xac, 0xa2, 0x32, 0x48, 0x73, 0xea, 0xcc, 0x50,
                              0xcb, 0x9c, 0x6e, 0xca, 0x8c, 0xc6, 0x8e, 0xa5, 0xd9, 0x36, 0xf9,
                              0x87, 0x87, 0xc6, 0x0c, 0x7e, 0xbc, 0x74, 0xe6, 0xce, 0x7c};

std::string phrase_of(int len) {
    char buf[1024];
    mnemonic_from_data(kEntropy, len, buf, sizeof(buf));
    return buf;
}

void BM_MnemonicFromData(benchmark::State& state) {
    const int len = static_cast<int>(state.range(0));
    char buf[1024];
    for (auto _ : state) {
        benchmark::DoNotOptimize(mnemonic_from_data(kEntropy, len, buf, sizeof(buf)));
    }
}
BENCHMARK(BM_MnemonicFromData)->Arg(16)->Arg(32);

void BM_MnemonicCheck(benchmark::State& state) {
    const std::string phrase = phrase_of(static_cast<int>(state.range(0)));
    uint8_t entropy[32];
    int len = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mnemonic_check(phrase.c_str(), entropy, &len));
    }
}
BENCHMARK(BM_MnemonicCheck)->Arg(16)->Arg(32);

// mnemonic_check against its floor, mnemonic_from_data of the same entropy (16 bytes: 12 words,
// 32 bytes: 24 words): both hash the entropy once and handle the same words, so what the check
// costs beyond the floor is reading and looking up the words. Both run in the same loop, in
// alternate batches, and the counter "ratio" is check time over floor time. Each function is
// called equally often, so under callgrind the ratio of their inclusive instruction counts is
// the per-call instruction ratio:
//   valgrind --tool=callgrind ./bench_sdk --benchmark_filter=MnemonicCheckVsFromData/16
//   callgrind_annotate --inclusive=yes callgrind.out.<pid> | grep mnemonic_
void BM_MnemonicCheckVsFromData(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    constexpr int kBatch = 64;
    const int len = static_cast<int>(state.range(0));
    const std::string phrase = phrase_of(len);
    char buf[1024];
    uint8_t entropy[32];
    int entropy_len = 0;
    Clock::duration floor_time{};
    Clock::duration check_time{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            benchmark::DoNotOptimize(mnemonic_from_data(kEntropy, len, buf, sizeof(buf)));
        }
        const auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) {
            benchmark::DoNotOptimize(mnemonic_check(phrase.c_str(), entropy, &entropy_len));
        }
        const auto t2 = Clock::now();
        floor_time += t1 - t0;
        check_time += t2 - t1;
    }
    const double calls = static_cast<double>(state.iterations()) * kBatch;
    state.counters["floor_ns"] =
        std::chrono::duration<double, std::nano>(floor_time).count() / calls;
    state.counters["check_ns"] =
        std::chrono::duration<double, std::nano>(check_time).count() / calls;
    state.counters["ratio"] = std::chrono::duration<double>(check_time).count() /
                              std::chrono::duration<double>(floor_time).count();
}
BENCHMARK(BM_MnemonicCheckVsFromData)->Arg(16)->Arg(32);

void BM_ImportFromMnemonic(benchmark::State& state) {
    const std::string phrase = phrase_of(16);
    for (auto _ : state) {
        unsigned char* seed = ImportFromMnemonic(phrase.c_str());
        benchmark::DoNotOptimize(seed);
        std::free(seed);
    }
}
BENCHMARK(BM_ImportFromMnemonic);

void BM_GetPkeyBySeed(benchmark::State& state) {
    for (auto _ : state) {
        void* key = GetPkeyBySeed(kEntropy, 16);
        benchmark::DoNotOptimize(key);
        free_pkey(key);
    }
}
BENCHMARK(BM_GetPkeyBySeed);

}  // namespace
