// Our own SHA-256 and SHA-512, the hex SHA-256 text and Keccak-256, each timed beside its floor in
// the same benchmark: OpenSSL's one-shot digest (EVP_Digest with the digest fetched once, so only
// hashing is timed) for the SHA-2 forms, and Crypto++'s Keccak_256 driven directly for Keccak256.
// The two run in alternating batches, so a busy machine slows both alike; the benchmark's time is
// ours per call, "floor_us" the floor's per call and "ratio" ours over the floor. Also the
// Base58Check encoder on a 25-byte address (version, 20-byte hash, checksum).

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>
#include <cryptopp/keccak.h>
#include <openssl/evp.h>

#include "codec/base58.h"
#include "codec/keccak256.h"
#include "codec/sha2.h"

namespace {

std::string message(size_t n) {
    std::string m(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        m[i] = static_cast<char>((i * 131) & 0xFF);
    }
    return m;
}

const uint8_t* bytes(const std::string& m) { return reinterpret_cast<const uint8_t*>(m.data()); }

// Times |ours| and |floor| in alternating batches of about 64 KiB of input (at least one call),
// swapping which goes first each batch. Each call of |ours| counts as one iteration.
template <typename Ours, typename Floor>
void run_paired(benchmark::State& state, size_t len, Ours ours, Floor floor) {
    using Clock = std::chrono::steady_clock;
    const size_t batch = std::max<size_t>(1, 65536 / (len + 64));
    double ours_s = 0;
    double floor_s = 0;
    bool floor_first = false;
    while (state.KeepRunningBatch(static_cast<benchmark::IterationCount>(batch))) {
        double ours_batch = 0;
        for (int pass = 0; pass < 2; ++pass) {
            const bool run_floor = (pass == 0) == floor_first;
            const auto start = Clock::now();
            for (size_t i = 0; i < batch; ++i) {
                if (run_floor) {
                    floor();
                } else {
                    ours();
                }
            }
            const double s = std::chrono::duration<double>(Clock::now() - start).count();
            if (run_floor) {
                floor_s += s;
            } else {
                ours_s += s;
                ours_batch = s;
            }
        }
        floor_first = !floor_first;
        state.SetIterationTime(ours_batch);
    }
    state.counters["floor_us"] = floor_s / static_cast<double>(state.iterations()) * 1e6;
    state.counters["ratio"] = floor_s > 0 ? ours_s / floor_s : 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(len));
}

// Fetched once for the life of the process, as a library would.
const EVP_MD* sha256_md() {
    static const EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return md;
}

const EVP_MD* sha512_md() {
    static const EVP_MD* const md = EVP_MD_fetch(nullptr, "SHA512", nullptr);
    return md;
}

void openssl_digest(const EVP_MD* md, const std::string& m, unsigned char* out) {
    EVP_Digest(m.data(), m.size(), out, nullptr, md, nullptr);
}

void BM_Sha256Raw(benchmark::State& state) {
    const std::string m = message(static_cast<size_t>(state.range(0)));
    const EVP_MD* md = sha256_md();
    uint8_t ours[32];
    unsigned char theirs[EVP_MAX_MD_SIZE];
    run_paired(
        state, m.size(),
        [&] {
            sha256_Raw(bytes(m), m.size(), ours);
            benchmark::DoNotOptimize(ours);
        },
        [&] {
            openssl_digest(md, m, theirs);
            benchmark::DoNotOptimize(theirs);
        });
}
BENCHMARK(BM_Sha256Raw)->Arg(64)->Arg(1 << 10)->Arg(1 << 20)->UseManualTime();

void BM_Sha512Raw(benchmark::State& state) {
    const std::string m = message(static_cast<size_t>(state.range(0)));
    const EVP_MD* md = sha512_md();
    uint8_t ours[64];
    unsigned char theirs[EVP_MAX_MD_SIZE];
    run_paired(
        state, m.size(),
        [&] {
            sha512_Raw(bytes(m), m.size(), ours);
            benchmark::DoNotOptimize(ours);
        },
        [&] {
            openssl_digest(md, m, theirs);
            benchmark::DoNotOptimize(theirs);
        });
}
BENCHMARK(BM_Sha512Raw)->Arg(64)->Arg(1 << 10)->Arg(1 << 20)->UseManualTime();

// The incremental forms: Init, one Update of the whole message and Final, each of which wipes
// the stack its compressions used; the floor runs EVP's Init, Update and Final on a context made
// once.
template <typename Ctx, void (*Init)(Ctx*), void (*Update)(Ctx*, const uint8_t*, size_t),
          void (*Final)(uint8_t*, Ctx*), size_t kDigest>
void BM_ShaUpdate(benchmark::State& state, const EVP_MD* md) {
    const std::string m = message(static_cast<size_t>(state.range(0)));
    EVP_MD_CTX* evp = EVP_MD_CTX_new();
    uint8_t ours[kDigest];
    unsigned char theirs[EVP_MAX_MD_SIZE];
    run_paired(
        state, m.size(),
        [&] {
            Ctx ctx;
            Init(&ctx);
            Update(&ctx, bytes(m), m.size());
            Final(ours, &ctx);
            benchmark::DoNotOptimize(ours);
        },
        [&] {
            EVP_DigestInit_ex(evp, md, nullptr);
            EVP_DigestUpdate(evp, m.data(), m.size());
            EVP_DigestFinal_ex(evp, theirs, nullptr);
            benchmark::DoNotOptimize(theirs);
        });
    EVP_MD_CTX_free(evp);
}

void BM_Sha256Update(benchmark::State& state) {
    BM_ShaUpdate<_SHA256_CTX, sha256_Init, sha256_Update, sha256_Final, 32>(state, sha256_md());
}
BENCHMARK(BM_Sha256Update)->Arg(64)->Arg(1 << 10)->Arg(1 << 20)->UseManualTime();

void BM_Sha512Update(benchmark::State& state) {
    BM_ShaUpdate<_SHA512_CTX, sha512_Init, sha512_Update, sha512_Final, 64>(state, sha512_md());
}
BENCHMARK(BM_Sha512Update)->Arg(64)->Arg(1 << 10)->Arg(1 << 20)->UseManualTime();

// The signing text of a transaction: 64 lowercase hex digits of the SHA-256 of its encoding.
void BM_GetSha256Hash(benchmark::State& state) {
    const std::string m = message(static_cast<size_t>(state.range(0)));
    const EVP_MD* md = sha256_md();
    unsigned char theirs[EVP_MAX_MD_SIZE];
    run_paired(
        state, m.size(),
        [&] {
            std::string text = getsha256hash(m);
            benchmark::DoNotOptimize(text);
        },
        [&] {
            openssl_digest(md, m, theirs);
            benchmark::DoNotOptimize(theirs);
        });
}
BENCHMARK(BM_GetSha256Hash)->Arg(64)->UseManualTime();

// The hash of an EIP-55 address over the 44-byte DER public key.
void BM_Keccak256(benchmark::State& state) {
    const std::string m = message(static_cast<size_t>(state.range(0)));
    CryptoPP::byte theirs[32];
    run_paired(
        state, m.size(),
        [&] {
            std::string text = Keccak256(m);
            benchmark::DoNotOptimize(text);
        },
        [&] {
            CryptoPP::Keccak_256 hash;
            hash.Update(bytes(m), m.size());
            hash.Final(theirs);
            benchmark::DoNotOptimize(theirs);
        });
}
BENCHMARK(BM_Keccak256)->Arg(44)->UseManualTime();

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
