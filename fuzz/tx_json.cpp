// Feeds arbitrary text to txJsonSign with a fixed Ed25519 key.
//
// Whatever the text, the call returns (and leaves in its argument) JSON that the reader accepts
// again. Text that the reader refuses signs as the empty transaction, {"utxo":{}}. Text that it
// accepts comes back with the same owners, inputs and outputs, one more multiSign entry per
// distinct owner, and printing the re-read result gives the same text (nothing is lost between the
// two).

#include <cstdint>
#include <set>
#include <string>

#include <google/protobuf/util/json_util.h>
#include <openssl/evp.h>

#include "fuzz_fixtures.h"
#include "fuzz_util.h"
#include "proto/transaction.pb.h"
#include "sig/sigTx.h"

namespace {

// The debug lines (one per signed input) and protobuf's UTF-8 reports would drown the run.
const bool kQuiet = (fuzzutil::silence_stdout(), fuzzutil::silence_protobuf_log(), true);

bool read_json(const std::string& text, CTransaction* tx) {
    return google::protobuf::util::JsonStringToMessage(text, tx).ok();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    EVP_PKEY* key = fuzzutil::test_key();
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
