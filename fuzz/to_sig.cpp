// Feeds arbitrary text to toSig as a txAck reply, signing with a fixed Ed25519 key.
//
// The only exception allowed out is nlohmann's type_error 316 (a member that is not valid UTF-8).
// Otherwise the reply comes back written, and the written reply reads back as a txAck whose txJson
// is transaction JSON that the protobuf reader accepts, with empty code and message.

#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/util/json_util.h>
#include <openssl/evp.h>

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "envelop/new_tx.h"
#include "fuzz_util.h"
#include "proto/transaction.pb.h"
#include "sig/sigTx.h"

namespace {

void quiet_protobuf_log(google::protobuf::LogLevel, const char*, int, const std::string&) {}

EVP_PKEY* fixed_key() {
    // RFC 8032 section 7.1, TEST 1 secret key.
    static const unsigned char kSecret[32] = {0x9d, 0x61, 0xb1, 0x9d, 0xef, 0xfd, 0x5a, 0x60,
                                              0xba, 0x84, 0x4a, 0xf4, 0x92, 0xec, 0x2c, 0xc4,
                                              0x44, 0x49, 0xc5, 0x69, 0x7b, 0x32, 0x69, 0x19,
                                              0x70, 0x3b, 0xac, 0x03, 0x1c, 0xae, 0x7f, 0x60};
    static EVP_PKEY* key = [] {
        fuzzutil::silence_stdout();
        google::protobuf::SetLogHandler(quiet_protobuf_log);
        return EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, kSecret, sizeof(kSecret));
    }();
    return key;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EVP_PKEY* key = fixed_key();
    FUZZ_CHECK(key != nullptr);
    const std::string input(reinterpret_cast<const char*>(data), size);

    std::string reply;
    try {
        reply = toSig(input, key);
    } catch (const nlohmann::json::type_error& e) {
        FUZZ_CHECK(e.id == 316);
        return 0;
    }
    FUZZ_CHECK(!reply.empty());

    txAck back;
    FUZZ_CHECK(back._paseFromJson(reply) == "OK");
    FUZZ_CHECK(back.code.empty() && back.message.empty());
    CTransaction tx;
    FUZZ_CHECK(google::protobuf::util::JsonStringToMessage(back.txJson, &tx).ok());
    return 0;
}
