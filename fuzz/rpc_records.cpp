// Feeds arbitrary text to the reader of one JSON-RPC record of the list in rpc_records.h (or, for
// the one reply without a reader, to its writer). The first input byte picks the record, by its
// index in the list modulo the list's length, and the rest of the input is the text. One record per
// input, not the whole list, lets libFuzzer try each mutation on one record, at thousands of inputs
// a second rather than tens.
// The committed seeds are named <record>-<text> and start with the record's index itself, so a
// record appended to the list leaves them where they were (one inserted earlier shifts the indices
// of the records after it, and their seeds must be renumbered).
// Asserted: nothing crashes or throws out of a reader; a status is "OK" or a non-empty text; a
// record that read to "OK" writes a non-empty text (its members came from parsed JSON, so they are
// valid UTF-8 and the writer cannot throw), that text reads back to "OK" into a new record (for a
// request without fields, to the refusal of its "params":null), and the new record writes the same
// text again. Reading the same input a second time into the same record must not crash either
// (maps are only added to, lists replaced).

#include "envelop/rpc_records.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "envelop/new_tx.h"
#include "fuzz_util.h"

namespace {

// The readers log their failures to std::cout; keep that out of the fuzzer's output.
const bool kQuiet = (fuzzutil::silence_stdout(), true);

// Reads |text| into |rec|. If that gives "OK", returns what |rec| then writes, which must not be
// empty; otherwise nothing.
template <typename R>
std::optional<std::string> write_after_read(R& rec, const std::string& text) {
    if (rec._paseFromJson(text) != "OK") {
        return std::nullopt;
    }
    std::string written = rec._paseToString();
    FUZZ_CHECK(!written.empty());
    return written;
}

// check_record reads |text| into new records of type R (twice into the same one). When it reads to
// "OK", the record's text reads back into a new record and is written again unchanged; a request
// without fields writes "params":null, which its own reader refuses after the header, so that text
// reads back to "unsupported type for key params" with the same header members.
template <typename R>
void check_record(const std::string& text) {
    R rec;
    const std::string status = rec._paseFromJson(text);
    FUZZ_CHECK(!status.empty());
    rec._paseFromJson(text);  // a second read into the same record
    R once;
    const std::optional<std::string> written = write_after_read(once, text);
    if (!written) {
        return;
    }
    R back;
    const std::string back_status = back._paseFromJson(*written);
    const nlohmann::json doc = nlohmann::json::parse(*written);
    if (doc.contains("params") && doc["params"].is_null()) {
        FUZZ_CHECK(back_status == "unsupported type for key params");
        FUZZ_CHECK(back.id == once.id && back.method == once.method &&
                   back.jsonrpc == once.jsonrpc);
    } else {
        FUZZ_CHECK(back_status == "OK");
    }
    FUZZ_CHECK(back._paseToString() == *written);
}

// A record without a reader feeds the input to its writer; each such record of the list has one.
template <typename R>
void check_writer(const std::string& text);

// get_stakeutxo_ack has no reader; its writer gets the input's lines as output keys (raw bytes, so
// possibly not UTF-8) with values taken from the input. It either writes a text that parses back to
// the same entries, or throws the JSON library's type error for bytes that are not UTF-8.
template <>
void check_writer<get_stakeutxo_ack>(const std::string& text) {
    get_stakeutxo_ack ack;
    std::uint64_t value = 0;
    std::size_t start = 0;
    while (start <= text.size() && ack.utxos.size() < 16) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        value = value * 1099511628211ull + (end - start) + 1;
        ack.utxos[text.substr(start, end - start)] = value;
        start = end + 1;
    }
    ack.code = text.substr(0, 8);
    std::string written;
    try {
        written = ack._paseToString();
    } catch (const nlohmann::json::type_error& e) {
        FUZZ_CHECK(e.id == 316);
        return;
    }
    const nlohmann::json doc = nlohmann::json::parse(written);
    const nlohmann::json& list = doc.at("result").at("utxos");
    FUZZ_CHECK(list.size() == ack.utxos.size());
    auto it = ack.utxos.begin();
    for (const nlohmann::json& entry : list) {
        FUZZ_CHECK(entry.at("utxo").get<std::string>() == it->first);
        FUZZ_CHECK(entry.at("value").get<std::uint64_t>() == it->second);
        ++it;
    }
}

// One check per record of the list, in list order.
using Check = void (*)(const std::string&);
#define SDK_RPC_CHECK_RW(record) &check_record<record>,
#define SDK_RPC_CHECK_W(record) &check_writer<record>,
const Check kChecks[] = {SDK_RPC_RECORDS(SDK_RPC_CHECK_RW, SDK_RPC_CHECK_W)};
#undef SDK_RPC_CHECK_RW
#undef SDK_RPC_CHECK_W
constexpr std::size_t kRecords = sizeof(kChecks) / sizeof(kChecks[0]);
static_assert(kRecords <= 256, "one input byte must be able to pick every record");

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    kChecks[data[0] % kRecords](text);
    return 0;
}
