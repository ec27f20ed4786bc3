// A small driver for the figures of txJsonSign that Google Benchmark cannot give on this machine:
// instruction counts (run under callgrind), page faults per call, and peak memory growth in a
// fresh process. bench/txsign_figures.sh runs it; its modes are
//
//   txsign_driver instr <sign|floor> <inputs> <distinct> <iterations>
//       one untimed warm-up call, then <iterations> calls inside txbench_measured_sign or
//       txbench_measured_floor, the two functions callgrind is told to count
//       (--collect-atstart=no --toggle-collect=txbench_measured_*);
//   txsign_driver faults <inputs> <distinct> <iterations>
//       minor page faults per call of txJsonSign and of the floor, after a warm-up call;
//   txsign_driver memory <inputs>
//       writes an unsigned transaction of <inputs> inputs and as many distinct owners to a
//       scratch file and starts a fresh copy of itself ("memory-child <file>") that reads it,
//       signs it once and reports the growth of its peak resident size (VmHWM) during the call,
//       beside the sizes of the input and output texts, and what stays resident once both texts
//       are freed.
//
// Standard output carries the library's debug lines; send it to /dev/null. Figures go to stderr.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tx_bench_util.h"

namespace {

// A size of /proc/self/status, in kB: "VmHWM:" the peak resident size of this process image (not
// getrusage's ru_maxrss: that one keeps the peak from before exec, which here is the parent's,
// holding the text it generated), "VmRSS:" the resident size now.
long status_kb(const char* field) {
    const size_t len = std::strlen(field);
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, len, field) == 0) {
            return std::atol(line.c_str() + len);
        }
    }
    return -1;
}

long peak_rss_kb() { return status_kb("VmHWM:"); }
long rss_kb() { return status_kb("VmRSS:"); }

long minor_faults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_minflt;
}

}  // namespace

// Kept out of line and unmangled, so that callgrind can be told to count exactly these.
extern "C" __attribute__((noinline)) size_t txbench_measured_sign(std::vector<std::string>* jsons,
                                                                  EVP_PKEY* key) {
    size_t total = 0;
    for (std::string& json : *jsons) {
        total += txJsonSign(json, key).size();
        // The caller's text goes as the floor's printed text goes, so that neither keeps memory.
        std::string().swap(json);
    }
    return total;
}

extern "C" __attribute__((noinline)) size_t txbench_measured_floor(txbench::Floor* floor,
                                                                   int iterations) {
    size_t total = 0;
    for (int i = 0; i < iterations; ++i) {
        total += floor->run().size();
    }
    return total;
}

namespace {

int run_instr(const char* mode, int inputs, bool distinct, int iterations) {
    const std::string text = txbench::unsigned_tx_json(inputs, distinct);
    EVP_PKEY* key = txbench::bench_key();
    size_t total = 0;
    if (std::strcmp(mode, "sign") == 0) {
        std::string warm = text;
        total += txJsonSign(warm, key).size();
        std::vector<std::string> jsons(static_cast<size_t>(iterations), text);
        total += txbench_measured_sign(&jsons, key);
    } else if (std::strcmp(mode, "floor") == 0) {
        txbench::Floor floor(text, key);
        total += floor.run().size();
        total += txbench_measured_floor(&floor, iterations);
    } else {
        std::fprintf(stderr, "unknown mode %s\n", mode);
        return 2;
    }
    std::fprintf(stderr, "%s inputs=%d distinct=%d iterations=%d bytes=%zu\n", mode, inputs,
                 distinct ? 1 : 0, iterations, total);
    return 0;
}

int run_faults(int inputs, bool distinct, int iterations) {
    const std::string text = txbench::unsigned_tx_json(inputs, distinct);
    EVP_PKEY* key = txbench::bench_key();
    txbench::Floor floor(text, key);
    std::vector<std::string> jsons(static_cast<size_t>(iterations) + 1, text);
    txbench_measured_sign(&jsons, key);
    jsons.assign(static_cast<size_t>(iterations), text);
    long before = minor_faults();
    txbench_measured_sign(&jsons, key);
    const double sign = double(minor_faults() - before) / iterations;
    floor.run();
    before = minor_faults();
    for (int i = 0; i < iterations; ++i) {
        floor.run();
    }
    const double floor_faults = double(minor_faults() - before) / iterations;
    std::fprintf(stderr, "faults inputs=%d distinct=%d per call: txJsonSign %.1f floor %.1f\n",
                 inputs, distinct ? 1 : 0, sign, floor_faults);
    return 0;
}

int run_memory_child(const char* path) {
    // Set up protobuf's JSON machinery first, so the growth is the call's alone.
    std::string small = txbench::unsigned_tx_json(1, true);
    txJsonSign(small, txbench::bench_key());

    const long resident_before = rss_kb();
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string json(static_cast<size_t>(in.tellg()), '\0');
    in.seekg(0);
    in.read(&json[0], static_cast<std::streamsize>(json.size()));
    in.close();
    const size_t input_size = json.size();
    const long before = peak_rss_kb();
    std::string result = txJsonSign(json, txbench::bench_key());
    const long after = peak_rss_kb();
    const bool same = json == result;
    const size_t output_size = result.size();
    // What stays resident once the caller has let go of both texts.
    std::string().swap(json);
    std::string().swap(result);
    const long resident_after = rss_kb();
    const double mb = 1e6;
    const double floor = double(input_size + output_size) / mb;
    const double growth = double(after - before) * 1024 / mb;
    std::fprintf(stderr,
                 "memory input %.1f MB output %.1f MB (floor %.1f MB) peak growth %.1f MB "
                 "ratio %.2f; left resident after the call %.1f MB\n",
                 input_size / mb, output_size / mb, floor, growth, growth / floor,
                 double(resident_after - resident_before) * 1024 / mb);
    return same ? 0 : 1;
}

int run_memory(int inputs) {
    // The scratch file goes where the caller points TMPDIR, else beside the working directory.
    const char* dir = std::getenv("TMPDIR");
    std::string templ = std::string(dir != nullptr ? dir : ".") + "/txsign_memory_XXXXXX";
    std::vector<char> name(templ.begin(), templ.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        std::perror("mkstemp");
        return 2;
    }
    {
        const std::string text = txbench::unsigned_tx_json(inputs, true);
        if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
            std::perror("write");
            return 2;
        }
        close(fd);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // A fresh image of this program, so the child's peak starts from nothing of the parent's.
        execl("/proc/self/exe", "txsign_driver", "memory-child", name.data(),
              static_cast<char*>(nullptr));
        std::perror("execl");
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    unlink(name.data());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::strcmp(argv[1], "instr") == 0) {
        return run_instr(argv[2], std::atoi(argv[3]), std::atoi(argv[4]) != 0, std::atoi(argv[5]));
    }
    if (argc == 5 && std::strcmp(argv[1], "faults") == 0) {
        return run_faults(std::atoi(argv[2]), std::atoi(argv[3]) != 0, std::atoi(argv[4]));
    }
    if (argc == 3 && std::strcmp(argv[1], "memory") == 0) {
        return run_memory(std::atoi(argv[2]));
    }
    if (argc == 3 && std::strcmp(argv[1], "memory-child") == 0) {
        return run_memory_child(argv[2]);
    }
    std::fprintf(stderr,
                 "usage: %s instr <sign|floor> <inputs> <distinct> <iterations>\n"
                 "       %s faults <inputs> <distinct> <iterations>\n"
                 "       %s memory <inputs>\n",
                 argv[0], argv[0], argv[0]);
    return 2;
}
