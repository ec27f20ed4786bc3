// Feeds arbitrary text to the reader of every JSON-RPC record.
// Asserted: nothing crashes or throws out of a reader; a status is "OK" or a non-empty text; a
// record that read to "OK" writes a non-empty text (its members came from parsed JSON, so they are
// valid UTF-8 and the writer cannot throw), that text reads back to "OK" into a new record, and the
// new record writes the same text again. Reading the same input a second time into the same record
// must not crash either (maps are only added to, lists replaced).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <streambuf>
#include <string>

#include "envelop/new_tx.h"

namespace {

#define FUZZ_CHECK(cond)                                                           \
    do {                                                                           \
        if (!(cond)) {                                                             \
            std::fprintf(stderr, "check failed: %s (line %d)\n", #cond, __LINE__); \
            std::abort();                                                          \
        }                                                                          \
    } while (0)

// The readers log their failures to std::cout; keep that out of the fuzzer's output.
class NullBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return traits_type::not_eof(c); }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

template <typename R>
void check_record(const std::string& text) {
    R rec;
    const std::string status = rec._paseFromJson(text);
    FUZZ_CHECK(!status.empty());
    rec._paseFromJson(text);  // a second read into the same record
    R once;
    if (once._paseFromJson(text) != "OK") {
        return;
    }
    const std::string written = once._paseToString();
    FUZZ_CHECK(!written.empty());
    R back;
    FUZZ_CHECK(back._paseFromJson(written) == "OK");
    FUZZ_CHECK(back._paseToString() == written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Never destroyed: std::cout is flushed at exit, after function-local statics are gone.
    static NullBuffer* const null_buffer = new NullBuffer;
    static std::streambuf* const saved = std::cout.rdbuf(null_buffer);
    (void)saved;
    const std::string text(reinterpret_cast<const char*>(data), size);
    check_record<deploy_contract_req>(text);
    check_record<call_contract_req>(text);
    check_record<tx_req>(text);
    check_record<confirm_transaction_req>(text);
    check_record<confirm_transaction_ack>(text);
    check_record<get_tx_info_req>(text);
    check_record<get_tx_info_ack>(text);
    check_record<rpcAck>(text);
    check_record<txAck>(text);
    check_record<contractAck>(text);
    return 0;
}
