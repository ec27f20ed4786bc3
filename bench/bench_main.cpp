// Entry point of bench_sdk. The library writes diagnostics to std::cout; the benchmarks send them
// to a null stream so the measurements time the work, not the terminal. Google Benchmark's own
// report goes to std::cout too, so it is given a console reporter on a saved copy of the real
// stream buffer.

#include <iostream>
#include <ostream>
#include <streambuf>

#include <benchmark/benchmark.h>

namespace {

class NullBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    std::streambuf* real = std::cout.rdbuf();
    std::ostream report(real);
    NullBuffer null_buffer;
    std::cout.rdbuf(&null_buffer);
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&report);
    reporter.SetErrorStream(&std::cerr);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::cout.rdbuf(real);
    benchmark::Shutdown();
    return 0;
}
