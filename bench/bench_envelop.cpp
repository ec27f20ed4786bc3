// Digital envelope: sealing and opening cost (one RSA-2048 signature + one RSA encryption to seal,
// one RSA decryption + one verification to open), and the key pair made by each object.

#include <string>

#include <benchmark/benchmark.h>

#include "envelop/Envelop.h"

namespace {

struct Parties {
    envelop sender;
    envelop recipient;
    std::string sender_pub = sender.getPubstr();
    std::string recipient_pub = recipient.getPubstr();
};

Parties& parties() {
    static Parties p;
    return p;
}

void BM_EnvelopeSeal(benchmark::State& state) {
    Parties& p = parties();
    const std::string msg(static_cast<size_t>(state.range(0)), 'm');
    for (auto _ : state) {
        std::string cipher, enc_key, sig;
        benchmark::DoNotOptimize(p.sender.EncapsulatEnvelope(msg, p.recipient_pub, cipher, enc_key, sig));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EnvelopeSeal)->Arg(64)->Arg(64 << 10);

void BM_EnvelopeOpen(benchmark::State& state) {
    Parties& p = parties();
    const std::string msg(static_cast<size_t>(state.range(0)), 'm');
    std::string cipher, enc_key, sig;
    if (p.sender.EncapsulatEnvelope(msg, p.recipient_pub, cipher, enc_key, sig) != 0) {
        state.SkipWithError("sealing failed");
        return;
    }
    for (auto _ : state) {
        std::string plain;
        benchmark::DoNotOptimize(p.recipient.OpenEnvelope(enc_key, sig, cipher, p.sender_pub, plain));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_EnvelopeOpen)->Arg(64)->Arg(64 << 10);

void BM_EnvelopeKeyPair(benchmark::State& state) {
    for (auto _ : state) {
        envelop e;
        benchmark::DoNotOptimize(&e);
    }
}
BENCHMARK(BM_EnvelopeKeyPair)->Unit(benchmark::kMillisecond);

}  // namespace
