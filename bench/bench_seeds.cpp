// BIP-39 phrases and seeds: writing and checking a phrase (one SHA-256 plus the word lookups), and
// the seed functions that the Java side calls (phrase import, key derivation).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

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
