#pragma once

// Fixtures shared by the fuzz targets that sign or parse protobuf text.

#include <string>

#include <google/protobuf/stubs/logging.h>
#include <openssl/evp.h>

namespace fuzzutil {

// test_key returns one Ed25519 key for the whole run: RFC 8032 section 7.1, TEST 1 secret key.
inline EVP_PKEY* test_key() {
    static const unsigned char kSecret[32] = {0x9d, 0x61, 0xb1, 0x9d, 0xef, 0xfd, 0x5a, 0x60,
                                              0xba, 0x84, 0x4a, 0xf4, 0x92, 0xec, 0x2c, 0xc4,
                                              0x44, 0x49, 0xc5, 0x69, 0x7b, 0x32, 0x69, 0x19,
                                              0x70, 0x3b, 0xac, 0x03, 0x1c, 0xae, 0x7f, 0x60};
    static EVP_PKEY* key =
        EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, kSecret, sizeof(kSecret));
    return key;
}

// silence_protobuf_log drops the runtime's log lines (it reports invalid UTF-8 in string fields on
// every such input), which would drown the fuzzer's output.
inline void silence_protobuf_log() {
    google::protobuf::SetLogHandler(
        [](google::protobuf::LogLevel, const char*, int, const std::string&) {});
}

}  // namespace fuzzutil
