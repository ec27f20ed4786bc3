// Feeds arbitrary text to toSig as a txAck reply, signing with a fixed Ed25519 key.
//
// The only exception allowed out is nlohmann's type_error 316 (a member that is not valid UTF-8).
// Otherwise the reply comes back written, and the written reply reads back as a txAck whose txJson
// is transaction JSON that the protobuf reader accepts, with empty code and message.

#include <cstdint>
#include <string>

#include <google/protobuf/util/json_util.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>

#include "envelop/new_tx.h"
#include "fuzz_fixtures.h"
#include "fuzz_util.h"
#include "proto/transaction.pb.h"
#include "sig/sigTx.h"

namespace {

// The debug lines (one per signed input) and protobuf's UTF-8 reports would drown the run.
const bool kQuiet = (fuzzutil::silence_stdout(), fuzzutil::silence_protobuf_log(), true);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EVP_PKEY* key = fuzzutil::test_key();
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
