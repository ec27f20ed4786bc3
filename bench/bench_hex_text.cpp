// hexStringToChar, the decoder behind the native hexStringToByteArray, beside its floor: the hex
// codec's decode_hex on the same text into a buffer made once. Each iteration runs both back to
// back (so clock drift and frequency changes hit both alike) and reports hex_ns, floor_ns and
// their ratio.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "codec/hexcode.h"
#include "jni/hex_text.h"

namespace {

// |n| hex digits of both cases, as Java callers send them.
std::string hex_text(std::size_t n) {
    static const char kDigits[] = "0123456789abcdefABCDEF";
    std::string text(n, '0');
    std::uint32_t state = 12345;
    for (char& c : text) {
        state = state * 1103515245u + 12345u;
        c = kDigits[(state >> 16) % 22];
    }
    return text;
}

void BM_HexStringToCharVsDecodeHex(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const std::string text = hex_text(static_cast<std::size_t>(state.range(0)));
    std::vector<char> floor_out(text.size() / 2 + 1);
    Clock::duration hex{0};
    Clock::duration floor{0};
    bool same = true;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const std::unique_ptr<char[]> decoded(hexStringToChar(text));
        benchmark::DoNotOptimize(decoded.get());
        const auto t1 = Clock::now();
        std::size_t count = 0;
        const int ok = decode_hex(floor_out.data(), floor_out.size(), text.c_str(), &count);
        benchmark::DoNotOptimize(floor_out.data());
        const auto t2 = Clock::now();
        hex += t1 - t0;
        floor += t2 - t1;
        same = same && ok == 1 && count == text.size() / 2 && decoded[0] == floor_out[0] &&
               decoded[count - 1] == floor_out[count - 1];
    }
    if (!same) {
        state.SkipWithError("the two decoders disagree");
        return;
    }
    const double n = static_cast<double>(state.iterations());
    const double h = std::chrono::duration<double, std::nano>(hex).count() / n;
    const double f = std::chrono::duration<double, std::nano>(floor).count() / n;
    state.counters["hex_ns"] = h;
    state.counters["floor_ns"] = f;
    state.counters["ratio"] = h / f;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_HexStringToCharVsDecodeHex)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

}  // namespace
