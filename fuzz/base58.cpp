// Arbitrary text through the Base58 decoder and the Base58Check address checker, and arbitrary
// bytes through both encoders and the Base58Check encoder. Every valid text is canonical, so
// decoding and re-encoding must give it back; both encoders must agree; capacities picked by the
// input must be honoured to the byte (buffers are exact heap allocations, so AddressSanitizer sees
// any overrun).

#include "codec/base58.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "codec/util2.h"
#include "fuzz_util.h"

namespace {

// Decodes into an exact buffer of |cap| bytes; returns the bytes, or sets |ok| false.
std::string decode(const std::string& text, size_t cap, bool* ok) {
    std::unique_ptr<uint8_t[]> buf(new uint8_t[cap == 0 ? 1 : cap]);
    size_t count = cap;
    const int rc = base58_decode(reinterpret_cast<const uint8_t*>(text.data()), text.size(),
                                 cap == 0 ? nullptr : buf.get(), &count);
    FUZZ_CHECK(rc == 0 || rc == -1);
    *ok = rc == 0;
    if (rc != 0) {
        FUZZ_CHECK(count == 0);
        return std::string();
    }
    FUZZ_CHECK(count <= cap);
    return std::string(reinterpret_cast<char*>(buf.get()), count);
}

// Encodes with both encoders into exact buffers and checks that they agree; returns the text.
std::string encode_both(const std::string& bytes, size_t small_cap) {
    size_t size = 0;
    FUZZ_CHECK(!b58enc(nullptr, &size, bytes.data(), bytes.size()));  // capacity 0: size query only
    FUZZ_CHECK(size >= 1);
    std::unique_ptr<char[]> text(new char[size]);
    size_t got = size;
    FUZZ_CHECK(b58enc(text.get(), &got, bytes.data(), bytes.size()));
    FUZZ_CHECK(got == size && text[size - 1] == '\0' && std::strlen(text.get()) == size - 1);
    const std::string b58(text.get(), size - 1);

    // base58_encode with the exact capacity, and with one the input picks.
    std::unique_ptr<uint8_t[]> out(new uint8_t[b58.size() + 1]);
    size_t count = b58.size();
    const int rc = base58_encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                 out.get(), &count);
    FUZZ_CHECK(rc == 0 && count == b58.size() && std::memcmp(out.get(), b58.data(), count) == 0);

    const size_t cap = small_cap % (b58.size() + 1);
    std::unique_ptr<uint8_t[]> small(new uint8_t[cap == 0 ? 1 : cap]);
    count = cap;
    const int rc_small = base58_encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                       cap == 0 ? nullptr : small.get(), &count);
    if (bytes.empty() || cap >= b58.size()) {
        FUZZ_CHECK(rc_small == 0 && count == b58.size());
    } else {
        FUZZ_CHECK(rc_small == -1 && count == 0);
    }

    // b58enc with a too-small capacity writes nothing and reports the size needed.
    if (size > 1) {
        std::unique_ptr<char[]> short_buf(new char[size - 1]);
        got = size - 1;
        FUZZ_CHECK(!b58enc(short_buf.get(), &got, bytes.data(), bytes.size()) && got == size);
    }
    return b58;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);

    // The input as Base58 text.
    bool ok = false;
    const std::string bytes = decode(input, input.size(), &ok);  // never more bytes than characters
    if (ok) {
        FUZZ_CHECK(encode_both(bytes, size) == input);
    }
    if (size > 0) {
        bool ok_small = false;
        const std::string part = decode(input, data[0] % (size + 1), &ok_small);
        FUZZ_CHECK(!ok_small || (ok && part == bytes));
    }
    const bool v0 = CheckBase58Addr(input, kBase58Ver_Normal);
    const bool v5 = CheckBase58Addr(input, kBase58Ver_MultiSign);
    const bool any = CheckBase58Addr(input, kBase58Ver_All);
    FUZZ_CHECK(!v0 || !v5);
    FUZZ_CHECK(any == (v0 || v5));
    if (any) {
        FUZZ_CHECK(ok && bytes.size() > 4);
        uint32_t check = 0;
        bu_Hash4(&check, bytes.data(), bytes.size() - 4);
        FUZZ_CHECK(std::memcmp(&check, bytes.data() + bytes.size() - 4, 4) == 0);
    }

    // The input as bytes: both encoders, then back.
    const std::string text = encode_both(input, size > 0 ? data[size - 1] : 0);
    bool back_ok = false;
    FUZZ_CHECK(decode(text, input.size() + 1, &back_ok) == input && back_ok);

    // Base58Check: the first byte is the version, the rest the payload.
    if (size >= 1) {
        const std::string payload = input.substr(1);
        size_t needed = 0;
        FUZZ_CHECK(!b58check_enc(nullptr, &needed, data[0], payload.data(), payload.size()));
        std::unique_ptr<char[]> check_text(new char[needed]);
        size_t got = needed;
        FUZZ_CHECK(b58check_enc(check_text.get(), &got, data[0], payload.data(), payload.size()) &&
                   got == needed);
        const std::string addr(check_text.get(), needed - 1);
        bool dec_ok = false;
        const std::string raw = decode(addr, addr.size(), &dec_ok);
        FUZZ_CHECK(dec_ok && raw.size() == payload.size() + 5);
        FUZZ_CHECK(static_cast<uint8_t>(raw[0]) == data[0] &&
                   raw.compare(1, payload.size(), payload) == 0);
        if ((addr.size() == 33 || addr.size() == 34) && (addr[0] == '1' || addr[0] == '3')) {
            FUZZ_CHECK(CheckBase58Addr(addr, kBase58Ver_All));
        }
    }
    return 0;
}
