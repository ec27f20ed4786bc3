// Arbitrary text through the phrase checker and the seed import, and arbitrary entropy through the
// phrase writer. Whatever is accepted must round-trip exactly: a valid phrase is the one phrase its
// entropy produces, and the seed import agrees with the checker.

#include "codec/bip39.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz_util.h"
#include "sig/sig.h"

namespace {

void check_text(const uint8_t* data, size_t size) {
    // An exact NUL-terminated heap copy, so any read past the text is caught.
    std::unique_ptr<char[]> text(new char[size + 1]);
    std::memcpy(text.get(), data, size);
    text[size] = '\0';

    uint8_t entropy[32];
    int len = 0;
    const int ok = mnemonic_check(text.get(), entropy, &len);
    std::unique_ptr<unsigned char, decltype(&std::free)> seed(ImportFromMnemonic(text.get()),
                                                              &std::free);
    FUZZ_CHECK(ok == 0 || ok == 1);
    FUZZ_CHECK((ok == 1) == (seed != nullptr));
    if (ok == 1) {
        FUZZ_CHECK(len == 16 || len == 24 || len == 32);
        char phrase[1024];
        FUZZ_CHECK(mnemonic_from_data(entropy, len, phrase, sizeof(phrase)) == len * 3 / 4);
        FUZZ_CHECK(std::strcmp(phrase, text.get()) == 0);
        FUZZ_CHECK(std::memcmp(seed.get(), entropy, 16) == 0);
    }
}

void check_entropy(const uint8_t* data, size_t size) {
    if (size < 1 + 32) {
        return;
    }
    const int len = 16 + 4 * (data[0] % 5);
    const int words = len * 3 / 4;
    // Buffer size also picked by the input, so the too-short path runs too.
    const size_t cap = 1 + data[1] % 255;
    std::unique_ptr<char[]> phrase(new char[cap]);
    const int written = mnemonic_from_data(data + 1, len, phrase.get(), cap);
    FUZZ_CHECK(written == 0 || written == words);
    if (written == 0) {
        return;
    }
    FUZZ_CHECK(std::strlen(phrase.get()) < cap);
    uint8_t entropy[32];
    int back = 0;
    const int ok = mnemonic_check(phrase.get(), entropy, &back);
    if (words == 15 || words == 21) {
        FUZZ_CHECK(ok == 0);
    } else {
        FUZZ_CHECK(ok == 1 && back == len &&
                   std::memcmp(entropy, data + 1, static_cast<size_t>(len)) == 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    check_text(data, size);
    check_entropy(data, size);
    return 0;
}
