#pragma once

// Small helpers shared by the fuzz targets.

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <streambuf>

// FUZZ_CHECK aborts the run, naming the condition and its line, when |cond| is false.
#define FUZZ_CHECK(cond)                                                           \
    do {                                                                           \
        if (!(cond)) {                                                             \
            std::fprintf(stderr, "check failed: %s (line %d)\n", #cond, __LINE__); \
            std::abort();                                                          \
        }                                                                          \
    } while (0)

namespace fuzzutil {

// NullBuffer swallows everything written to it.
class NullBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// silence_stdout sends std::cout to a NullBuffer for the rest of the process, so the library's
// log lines do not flood the fuzzer's output. The buffer is never destroyed: std::cout still
// flushes it when the process exits, after function-local statics are gone.
inline void silence_stdout() { std::cout.rdbuf(new NullBuffer); }

}  // namespace fuzzutil
