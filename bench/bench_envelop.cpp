// Digital envelope: sealing and opening beside their floor, measured in the same run.
//
// Message sizes: 64 bytes and 64 KiB.
//
// BM_EnvelopeSeal, BM_EnvelopeOpen     EncapsulatEnvelope / OpenEnvelope with the peer's DER key.
// BM_EnvelopeSealFloor, ...OpenFloor   what any implementation must do, with OpenSSL's EVP calls
//                                      made directly and both parties' keys already in hand as
//                                      objects (RSA-2048, e = 65537, as the envelope's own): to
//                                      seal, SHA-256 of the message, an RSA PKCS#1 v1.5 SHA-256
//                                      signature over its 64 hex digits, 80 random bytes,
//                                      AES-128-CBC of the message and RSA encryption of the
//                                      161-character key text; to open, the reverse (RSA
//                                      decryption, AES decryption, SHA-256, verification).
// BM_EnvelopeSealVsFloor, ...OpenVsFloor  the two alternating in one loop; the counters sdk_us,
//                                      floor_us and ratio (time) are the figure that matters.
// BM_PubKeyFromDer, BM_D2iPubkey       reading the 294-byte DER key alone: GetPubKeyByBytes beside
//                                      OpenSSL's generic d2i_PUBKEY.
// BM_EnvelopeKeyPair                   the RSA-2048 key pair each object makes.
//
// Instruction counts: the */iterations:20 runs do a fixed amount of work for callgrind, e.g.
//   valgrind --tool=callgrind bench_sdk --benchmark_filter='Envelope.*/64/iterations'
//   callgrind_annotate --inclusive=yes callgrind.out.<pid> | grep _once
// and divide the inclusive cost of seal_once, open_once, floor_seal_once and floor_open_once by
// their call counts (callgrind_annotate --tree=caller shows them): 20 each for the open calls, 21
// for the seal calls, which also make the envelope that the open runs take apart.

#include <chrono>
#include <cstddef>
#include <string>

#include <benchmark/benchmark.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>
#include <openssl/x509.h>

#include "codec/ownership.h"
#include "envelop/Envelop.h"

namespace {

const unsigned char* u8(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

std::string der_of(EVP_PKEY* key) {
    unsigned char* der = nullptr;
    const int len = i2d_PUBKEY(key, &der);
    ossl::Memory<unsigned char> owned(der);
    return len > 0 ? std::string(reinterpret_cast<char*>(der), static_cast<std::size_t>(len))
                   : std::string();
}

ossl::Ptr<EVP_PKEY> public_key_of(const std::string& der) {
    const unsigned char* p = u8(der);
    return ossl::Ptr<EVP_PKEY>(d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size())));
}

struct Parties {
    envelop sender;
    envelop recipient;
    std::string sender_pub = sender.getPubstr();
    std::string recipient_pub = recipient.getPubstr();
    // The floor's own pair of parties: private keys, and public-key objects made once.
    ossl::Ptr<EVP_PKEY> floor_sender{EVP_RSA_gen(2048)};
    ossl::Ptr<EVP_PKEY> floor_recipient{EVP_RSA_gen(2048)};
    ossl::Ptr<EVP_PKEY> floor_sender_pub = public_key_of(der_of(floor_sender.get()));
    ossl::Ptr<EVP_PKEY> floor_recipient_pub = public_key_of(der_of(floor_recipient.get()));
};

Parties& parties() {
    static Parties p;
    return p;
}

struct Envelope {
    std::string cipher, enc_key, sig;
};

// ---- The envelope calls ----

__attribute__((noinline)) bool seal_once(Parties& p, const std::string& msg, Envelope& out) {
    out = Envelope();
    return p.sender.EncapsulatEnvelope(msg, p.recipient_pub, out.cipher, out.enc_key, out.sig) == 0;
}

__attribute__((noinline)) bool open_once(Parties& p, const Envelope& e, std::string& plain) {
    plain.clear();
    return p.recipient.OpenEnvelope(e.enc_key, e.sig, e.cipher, p.sender_pub, plain) == 0;
}

// ---- The floor: EVP directly, keys in hand ----

std::string sha256_hex(const std::string& msg) {
    static const char kDigits[] = "0123456789abcdef";
    unsigned char md[32];
    unsigned int len = 0;
    EVP_Digest(msg.data(), msg.size(), md, &len, EVP_sha256(), nullptr);
    std::string hex(64, '\0');
    for (std::size_t i = 0; i < 32; ++i) {
        hex[2 * i] = kDigits[md[i] >> 4];
        hex[2 * i + 1] = kDigits[md[i] & 0x0f];
    }
    return hex;
}

bool aes(bool encrypt, const unsigned char* key, const unsigned char* iv, const std::string& in,
         std::string& out) {
    ossl::Ptr<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key, iv, encrypt ? 1 : 0) != 1) {
        return false;
    }
    out.resize(in.size() + 32);
    auto* o = reinterpret_cast<unsigned char*>(&out[0]);
    int n1 = 0;
    int n2 = 0;
    if (EVP_CipherUpdate(ctx.get(), o, &n1, u8(in), static_cast<int>(in.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), o + n1, &n2) != 1) {
        return false;
    }
    out.resize(static_cast<std::size_t>(n1 + n2));
    return true;
}

__attribute__((noinline)) bool floor_seal_once(Parties& p, const std::string& msg, Envelope& out) {
    out = Envelope();
    const std::string hex = sha256_hex(msg);
    ossl::Ptr<EVP_MD_CTX> md(EVP_MD_CTX_new());
    std::size_t len = 256;
    out.sig.resize(len);
    if (EVP_DigestSignInit(md.get(), nullptr, nullptr, nullptr, p.floor_sender.get()) != 1 ||
        EVP_DigestSign(md.get(), reinterpret_cast<unsigned char*>(&out.sig[0]), &len, u8(hex),
                       hex.size()) != 1) {
        return false;
    }
    out.sig.resize(len);

    unsigned char key_iv[80];
    if (RAND_bytes(key_iv, sizeof key_iv) != 1 ||
        !aes(true, key_iv, key_iv + 64, msg, out.cipher)) {
        return false;
    }
    static const char kDigits[] = "0123456789abcdef";
    std::string key_text(161, '_');
    for (std::size_t i = 0, j = 0; i < 80; ++i, j += 2) {
        j += i == 64 ? 1 : 0;
        key_text[j] = kDigits[key_iv[i] >> 4];
        key_text[j + 1] = kDigits[key_iv[i] & 0x0f];
    }

    ossl::Ptr<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new(p.floor_recipient_pub.get(), nullptr));
    len = 256;
    out.enc_key.resize(len);
    if (EVP_PKEY_encrypt_init(ctx.get()) != 1 ||
        EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(&out.enc_key[0]), &len,
                         u8(key_text), key_text.size()) != 1) {
        return false;
    }
    out.enc_key.resize(len);
    return true;
}

int hex_value(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

__attribute__((noinline)) bool floor_open_once(Parties& p, const Envelope& e, std::string& plain) {
    plain.clear();
    ossl::Ptr<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new(p.floor_recipient.get(), nullptr));
    if (EVP_PKEY_decrypt_init(ctx.get()) != 1) {
        return false;
    }
#ifdef OSSL_ASYM_CIPHER_PARAM_IMPLICIT_REJECTION
    unsigned int implicit_rejection = 0;
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_uint(OSSL_ASYM_CIPHER_PARAM_IMPLICIT_REJECTION, &implicit_rejection),
        OSSL_PARAM_construct_end()};
    if (EVP_PKEY_CTX_set_params(ctx.get(), params) <= 0) {
        return false;
    }
#endif
    unsigned char text[256];
    std::size_t len = sizeof text;
    if (EVP_PKEY_decrypt(ctx.get(), text, &len, u8(e.enc_key), e.enc_key.size()) != 1 ||
        len != 161) {
        return false;
    }
    unsigned char key[16];
    unsigned char iv[16];
    for (std::size_t i = 0; i < 16; ++i) {
        key[i] = static_cast<unsigned char>(hex_value(static_cast<char>(text[2 * i])) * 16 +
                                            hex_value(static_cast<char>(text[2 * i + 1])));
        iv[i] = static_cast<unsigned char>(hex_value(static_cast<char>(text[129 + 2 * i])) * 16 +
                                           hex_value(static_cast<char>(text[130 + 2 * i])));
    }
    if (!aes(false, key, iv, e.cipher, plain)) {
        return false;
    }
    const std::string hex = sha256_hex(plain);
    ossl::Ptr<EVP_MD_CTX> md(EVP_MD_CTX_new());
    return EVP_DigestVerifyInit(md.get(), nullptr, nullptr, nullptr, p.floor_sender_pub.get()) ==
               1 &&
           EVP_DigestVerify(md.get(), u8(e.sig), e.sig.size(), u8(hex), hex.size()) == 1;
}

// ---- Benchmarks ----

template <bool (*Seal)(Parties&, const std::string&, Envelope&)>
void BM_Seal(benchmark::State& state) {
    Parties& p = parties();
    const std::string msg(static_cast<std::size_t>(state.range(0)), 'm');
    Envelope e;
    for (auto _ : state) {
        if (!Seal(p, msg, e)) {
            state.SkipWithError("sealing failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

template <bool (*Seal)(Parties&, const std::string&, Envelope&),
          bool (*Open)(Parties&, const Envelope&, std::string&)>
void BM_Open(benchmark::State& state) {
    Parties& p = parties();
    const std::string msg(static_cast<std::size_t>(state.range(0)), 'm');
    Envelope e;
    std::string plain;
    if (!Seal(p, msg, e)) {
        state.SkipWithError("sealing failed");
        return;
    }
    for (auto _ : state) {
        if (!Open(p, e, plain)) {
            state.SkipWithError("opening failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void report(benchmark::State& state, std::chrono::steady_clock::duration sdk,
            std::chrono::steady_clock::duration floor) {
    const double n = static_cast<double>(state.iterations());
    const double s = std::chrono::duration<double, std::micro>(sdk).count() / n;
    const double f = std::chrono::duration<double, std::micro>(floor).count() / n;
    state.counters["sdk_us"] = s;
    state.counters["floor_us"] = f;
    state.counters["ratio"] = s / f;
}

// Alternating the two calls inside one loop lets both see the same machine, which matters on a
// shared host more than the few clock reads it adds.
void BM_EnvelopeSealVsFloor(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Parties& p = parties();
    const std::string msg(static_cast<std::size_t>(state.range(0)), 'm');
    Envelope e;
    Clock::duration sdk{0};
    Clock::duration floor{0};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const bool ok_sdk = seal_once(p, msg, e);
        const auto t1 = Clock::now();
        const bool ok_floor = floor_seal_once(p, msg, e);
        const auto t2 = Clock::now();
        if (!ok_sdk || !ok_floor) {
            state.SkipWithError("sealing failed");
            return;
        }
        sdk += t1 - t0;
        floor += t2 - t1;
    }
    report(state, sdk, floor);
}

void BM_EnvelopeOpenVsFloor(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    Parties& p = parties();
    const std::string msg(static_cast<std::size_t>(state.range(0)), 'm');
    Envelope sealed;
    Envelope floor_sealed;
    if (!seal_once(p, msg, sealed) || !floor_seal_once(p, msg, floor_sealed)) {
        state.SkipWithError("sealing failed");
        return;
    }
    std::string plain;
    Clock::duration sdk{0};
    Clock::duration floor{0};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const bool ok_sdk = open_once(p, sealed, plain);
        const auto t1 = Clock::now();
        const bool ok_floor = floor_open_once(p, floor_sealed, plain);
        const auto t2 = Clock::now();
        if (!ok_sdk || !ok_floor) {
            state.SkipWithError("opening failed");
            return;
        }
        sdk += t1 - t0;
        floor += t2 - t1;
    }
    report(state, sdk, floor);
}

void BM_PubKeyFromDer(benchmark::State& state) {
    const std::string der = parties().recipient_pub;
    for (auto _ : state) {
        EVP_PKEY* key = nullptr;
        if (!GetPubKeyByBytes(der, key)) {
            state.SkipWithError("reading failed");
            break;
        }
        ossl::Ptr<EVP_PKEY> owned(key);
    }
}

void BM_D2iPubkey(benchmark::State& state) {
    const std::string der = parties().recipient_pub;
    for (auto _ : state) {
        benchmark::DoNotOptimize(public_key_of(der));
    }
}

void BM_EnvelopeKeyPair(benchmark::State& state) {
    for (auto _ : state) {
        envelop e;
        benchmark::DoNotOptimize(&e);
    }
}

const bool kRegistered = [] {
    for (int size : {64, 64 << 10}) {
        for (auto* bm : {
                 benchmark::RegisterBenchmark("BM_EnvelopeSeal", BM_Seal<seal_once>),
                 benchmark::RegisterBenchmark("BM_EnvelopeSealFloor", BM_Seal<floor_seal_once>),
                 benchmark::RegisterBenchmark("BM_EnvelopeSealVsFloor", BM_EnvelopeSealVsFloor),
                 benchmark::RegisterBenchmark("BM_EnvelopeOpen", BM_Open<seal_once, open_once>),
                 benchmark::RegisterBenchmark("BM_EnvelopeOpenFloor",
                                              BM_Open<floor_seal_once, floor_open_once>),
                 benchmark::RegisterBenchmark("BM_EnvelopeOpenVsFloor", BM_EnvelopeOpenVsFloor),
             }) {
            bm->Arg(size)->Unit(benchmark::kMicrosecond);
        }
    }
    // Fixed work for instruction counts.
    for (auto* bm : {
             benchmark::RegisterBenchmark("BM_EnvelopeSeal", BM_Seal<seal_once>),
             benchmark::RegisterBenchmark("BM_EnvelopeSealFloor", BM_Seal<floor_seal_once>),
             benchmark::RegisterBenchmark("BM_EnvelopeOpen", BM_Open<seal_once, open_once>),
             benchmark::RegisterBenchmark("BM_EnvelopeOpenFloor",
                                          BM_Open<floor_seal_once, floor_open_once>),
         }) {
        bm->Arg(64)->Iterations(20)->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("BM_PubKeyFromDer", BM_PubKeyFromDer)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_D2iPubkey", BM_D2iPubkey)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("BM_EnvelopeKeyPair", BM_EnvelopeKeyPair)
        ->Unit(benchmark::kMillisecond);
    return true;
}();

}  // namespace
