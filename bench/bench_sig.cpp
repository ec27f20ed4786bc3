// Message signatures through the library beside the same work written directly against OpenSSL's
// EVP API on the same key, so the wrapper's overhead reads as a ratio. Each *Overhead benchmark
// alternates the two calls inside one loop (so clock drift and frequency changes hit both alike)
// and reports wrapper_ns, direct_ns and their ratio.

#include <chrono>
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "sig/sig.h"

namespace {

// RFC 8032 section 7.1, TEST 1 secret key.
const char kSecretHex[] = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";

struct Fixture {
    EVP_PKEY* key = ImportFromHexStr(kSecretHex);
    std::string msg = std::string(64, '\x5a');
    std::string signature;
    Fixture() { sig(key, msg, signature); }
    ~Fixture() { free_pkey(key); }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

bool wrapper_sign(const Fixture& f) {
    unsigned char* out = nullptr;
    int len = 0;
    const bool ok = sig_(f.key, f.msg.data(), static_cast<int>(f.msg.size()), &out, &len);
    std::free(out);
    return ok;
}

// The direct form: a fresh context per call, one-shot signing into a caller buffer.
bool direct_sign(const Fixture& f) {
    unsigned char out[64];
    size_t len = sizeof(out);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok =
        ctx != nullptr && EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, f.key) == 1 &&
        EVP_DigestSign(ctx, out, &len, reinterpret_cast<const unsigned char*>(f.msg.data()),
                       f.msg.size()) == 1;
    EVP_MD_CTX_free(ctx);
    benchmark::DoNotOptimize(out);
    return ok;
}

bool wrapper_verify(const Fixture& f) {
    return verf_(f.key, f.msg.data(), static_cast<int>(f.msg.size()), f.signature.data(),
                 static_cast<int>(f.signature.size()));
}

bool direct_verify(const Fixture& f) {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok =
        ctx != nullptr && EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, f.key) == 1 &&
        EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(f.signature.data()),
                         f.signature.size(), reinterpret_cast<const unsigned char*>(f.msg.data()),
                         f.msg.size()) == 1;
    EVP_MD_CTX_free(ctx);
    return ok;
}

template <bool (*Fn)(const Fixture&)>
void BM_Plain(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        if (!Fn(f)) {
            state.SkipWithError("operation failed");
            break;
        }
    }
}

template <bool (*Wrapper)(const Fixture&), bool (*Direct)(const Fixture&)>
void BM_Overhead(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const Fixture& f = fixture();
    Clock::duration wrapper{0};
    Clock::duration direct{0};
    bool ok = true;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ok &= Wrapper(f);
        const auto t1 = Clock::now();
        ok &= Direct(f);
        const auto t2 = Clock::now();
        wrapper += t1 - t0;
        direct += t2 - t1;
    }
    if (!ok) {
        state.SkipWithError("operation failed");
        return;
    }
    const double n = static_cast<double>(state.iterations());
    const double w = std::chrono::duration<double, std::nano>(wrapper).count() / n;
    const double d = std::chrono::duration<double, std::nano>(direct).count() / n;
    state.counters["wrapper_ns"] = w;
    state.counters["direct_ns"] = d;
    state.counters["ratio"] = w / d;
}

// getPubStr builds an Ed25519 SubjectPublicKeyInfo from a fixed prefix; i2d_PUBKEY for comparison.
void BM_GetPubStr(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(getPubStr(f.key));
    }
}

void BM_I2dPubkeyDirect(benchmark::State& state) {
    const Fixture& f = fixture();
    for (auto _ : state) {
        unsigned char* der = nullptr;
        const int len = i2d_PUBKEY(f.key, &der);
        benchmark::DoNotOptimize(len);
        OPENSSL_free(der);
    }
}

}  // namespace

BENCHMARK(BM_Plain<wrapper_sign>)->Name("Sig/sig_/64B");
BENCHMARK(BM_Plain<direct_sign>)->Name("Sig/DirectEvp/64B");
BENCHMARK(BM_Plain<wrapper_verify>)->Name("Verf/verf_/64B");
BENCHMARK(BM_Plain<direct_verify>)->Name("Verf/DirectEvp/64B");
BENCHMARK(BM_Overhead<wrapper_sign, direct_sign>)->Name("SigOverhead/64B");
BENCHMARK(BM_Overhead<wrapper_verify, direct_verify>)->Name("VerfOverhead/64B");
BENCHMARK(BM_GetPubStr)->Name("PubKey/getPubStr");
BENCHMARK(BM_I2dPubkeyDirect)->Name("PubKey/i2d_PUBKEY");
