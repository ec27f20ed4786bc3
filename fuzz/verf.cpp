// Fuzzes verf_ with arbitrary signature bytes under a fixed key. Ed25519 signatures are unique (the
// verifier recomputes R and rejects a non-canonical S), so only the one true signature of the
// message may verify. The first input byte says how much of the rest is message.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "fuzz_fixtures.h"
#include "fuzz_util.h"
#include "sig/sig.h"

namespace {

const bool kQuiet = (fuzzutil::silence_stdout(), true);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > static_cast<size_t>(std::numeric_limits<int>::max())) {
        return 0;
    }
    const size_t msg_len = data[0] % (size);  // 0 .. size-1 bytes of message after the first byte
    const size_t sig_len = size - 1 - msg_len;
    std::unique_ptr<char[]> msg(new char[msg_len == 0 ? 1 : msg_len]);
    std::unique_ptr<char[]> signature(new char[sig_len == 0 ? 1 : sig_len]);
    std::memcpy(msg.get(), data + 1, msg_len);
    std::memcpy(signature.get(), data + 1 + msg_len, sig_len);

    const bool ok = verf_(fuzzutil::test_key(), msg.get(), static_cast<int>(msg_len),
                          signature.get(), static_cast<int>(sig_len));
    if (ok) {
        std::string real;
        if (!sig(fuzzutil::test_key(), std::string(msg.get(), msg_len), real) ||
            real != std::string(signature.get(), sig_len)) {
            std::abort();
        }
    }
    return 0;
}
