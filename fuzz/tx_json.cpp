// Feeds arbitrary text to txJsonSign with a fixed Ed25519 key.
//
// Whatever the text, the call returns (and leaves in its argument) JSON that the reader accepts
// again. Text that the reader refuses signs as the empty transaction, {"utxo":{}}. Text that it
// accepts comes back with the same owners, inputs and outputs, one more multiSign entry per
// distinct owner, and printing the re-read result gives the same text (nothing is lost between the
// two).

#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/util/json_util.h>
#include <openssl/evp.h>

#include <cstdint>
#include <set>
#include <string>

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
        // The debug lines (one per signed input) and protobuf's UTF-8 reports would drown the run.
        fuzzutil::silence_stdout();
        google::protobuf::SetLogHandler(quiet_protobuf_log);
        return EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, kSecret, sizeof(kSecret));
    }();
    return key;
}

bool read_json(const std::string& text, CTransaction* tx) {
    return google::protobuf::util::JsonStringToMessage(text, tx).ok();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EVP_PKEY* key = fixed_key();
    FUZZ_CHECK(key != nullptr);
    const std::string input(reinterpret_cast<const char*>(data), size);

    CTransaction before;
    const bool parsed = read_json(input, &before);

    std::string json = input;
    const std::string result = txJsonSign(json, key);
    FUZZ_CHECK(json == result);

    CTransaction after;
    FUZZ_CHECK(read_json(result, &after));
    std::string reprinted;
    FUZZ_CHECK(google::protobuf::util::MessageToJsonString(after, &reprinted).ok());
    FUZZ_CHECK(reprinted == result);

    if (!parsed) {
        FUZZ_CHECK(result == R"({"utxo":{}})");
        return 0;
    }
    const CTxUtxo& u0 = before.utxo();
    const CTxUtxo& u1 = after.utxo();
    FUZZ_CHECK(u1.owner_size() == u0.owner_size() && u1.vin_size() == u0.vin_size() &&
               u1.vout_size() == u0.vout_size());
    const std::set<std::string> owners(u0.owner().begin(), u0.owner().end());
    FUZZ_CHECK(u1.multisign_size() == u0.multisign_size() + static_cast<int>(owners.size()));
    return 0;
}
