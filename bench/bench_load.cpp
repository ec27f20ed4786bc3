// Load time of the JNI library against its floor, libcrypto alone (the one library it cannot do
// without). Each iteration starts two fresh processes (load_probe.c), one per library; each
// dlopen()s its library as System.loadLibrary does and reports the CPU time (user + system) of that
// call. The counters are medians over the iterations: kel_ms and libcrypto_ms, and ratio, their
// quotient, measured in the same run. SDK_BENCH_LOAD_LIBRARY names another build of the JNI library
// to measure instead (an older one, say), against the same floor.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace {

// load_cpu_ns runs the probe on |library| in a new process and returns the CPU time of its dlopen.
double load_cpu_ns(const std::string& library) {
    const std::string command = "'" SDK_LOAD_PROBE "' '" + library + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        throw std::runtime_error("cannot start the load probe");
    }
    long long ns = -1;
    const int read = std::fscanf(pipe, "%lld", &ns);
    const int status = pclose(pipe);
    if (read != 1 || status != 0 || ns < 0) {
        throw std::runtime_error("load probe failed on " + library);
    }
    return static_cast<double>(ns);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_LibraryLoad(benchmark::State& state) {
    const char* other = std::getenv("SDK_BENCH_LOAD_LIBRARY");
    const std::string library = other != nullptr ? other : SDK_JNI_LIBRARY;
    std::vector<double> ours;
    std::vector<double> floor;
    for (auto _ : state) {
        floor.push_back(load_cpu_ns(SDK_LIBCRYPTO));
        ours.push_back(load_cpu_ns(library));
        state.SetIterationTime(ours.back() / 1e9);
    }
    const double ours_ms = median(ours) / 1e6;
    const double floor_ms = median(floor) / 1e6;
    state.counters["kel_ms"] = ours_ms;
    state.counters["libcrypto_ms"] = floor_ms;
    state.counters["ratio"] = ours_ms / floor_ms;
}
BENCHMARK(BM_LibraryLoad)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace
