// Our own SHA-256 against OpenSSL's one-shot SHA256 (which uses the CPU's SHA extensions or
// assembly where available), and the Base58Check encoder on a 25-byte address (version, 20-byte
// hash, checksum), the shape every account address takes.

#include <benchmark/benchmark.h>
#include <openssl/sha.h>

#include <cstdint>
#include <string>

#include "codec/base58.h"
#include "codec/sha2.h"

namespace {

std::string message(size_t n) {
    std::string m(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        m[i] = static_cast<char>((i * 131) & 0xFF);
    }
    return m;
}

void BM_Sha256Raw(benchmark::State& state) {
    const std::string m = message(static_cast<size_t>(state.range(0)));
    uint8_t digest[32];
    for (auto _ : state) {
        sha256_Raw(reinterpret_cast<const uint8_t*>(m.data()), m.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Sha256Raw)->Arg(64)->Arg(1 << 20);

void BM_OpenSslSha256(benchmark::State& state) {
    const std::string m = message(static_cast<size_t>(state.range(0)));
    unsigned char digest[SHA256_DIGEST_LENGTH];
    for (auto _ : state) {
        SHA256(reinterpret_cast<const unsigned char*>(m.data()), m.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_OpenSslSha256)->Arg(64)->Arg(1 << 20);

void BM_B58CheckEnc(benchmark::State& state) {
    const std::string hash160 = message(20);
    char out[64];
    for (auto _ : state) {
        size_t size = sizeof(out);
        const bool ok = b58check_enc(out, &size, 0, hash160.data(), hash160.size());
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_B58CheckEnc);

}  // namespace
