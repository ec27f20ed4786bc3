// Feeds arbitrary text to the reader of every JSON-RPC record (and, for the one reply without a
// reader, to its writer).
// Asserted: nothing crashes or throws out of a reader; a status is "OK" or a non-empty text; a
// record that read to "OK" writes a non-empty text (its members came from parsed JSON, so they are
// valid UTF-8 and the writer cannot throw), that text reads back to "OK" into a new record, and the
// new record writes the same text again. Reading the same input a second time into the same record
// must not crash either (maps are only added to, lists replaced).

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
    FUZZ_CHECK(back._paseFromJson(*written) == "OK");
    FUZZ_CHECK(back._paseToString() == *written);
}

// A request without fields writes "params":null, which its own reader refuses after the header.
template <typename R>
void check_request_without_fields(const std::string& text) {
    R rec;
    FUZZ_CHECK(!rec._paseFromJson(text).empty());
    R once;
    const std::optional<std::string> written = write_after_read(once, text);
    if (!written) {
        return;
    }
    R back;
    FUZZ_CHECK(back._paseFromJson(*written) == "unsupported type for key params");
    FUZZ_CHECK(back.id == once.id && back.method == once.method && back.jsonrpc == once.jsonrpc);
    FUZZ_CHECK(back._paseToString() == *written);
}

// get_stakeutxo_ack has no reader; its writer gets the input's lines as output keys (raw bytes, so
// possibly not UTF-8) with values taken from the input. It either writes a text that parses back to
// the same entries, or throws the JSON library's type error for bytes that are not UTF-8.
void check_stakeutxo_ack_writer(const std::string& text) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
    check_record<getStakeReq>(text);
    check_record<getUnStakeReq>(text);
    check_record<getInvestReq>(text);
    check_record<getDisinvestreq>(text);
    check_record<getBonusReq>(text);
    check_record<get_stakeutxo_req>(text);
    check_stakeutxo_ack_writer(text);
    check_record<get_disinvestutxo_req>(text);
    check_record<get_disinvestutxo_ack>(text);
    check_request_without_fields<getAllbonusInfoReq>(text);
    check_record<getAllbonusInfoAck>(text);
    check_request_without_fields<get_all_stake_node_list_req>(text);
    check_record<get_all_stake_node_list_ack>(text);
    check_request_without_fields<getblocknumberReq>(text);
    check_record<getblocknumberAck>(text);
    check_request_without_fields<getweb3clientversionReq>(text);
    check_record<getweb3clientversionAck>(text);
    check_record<balanceReq>(text);
    check_record<balanceAck>(text);
    check_record<getblocktransactioncountReq>(text);
    check_record<getblocktransactioncountAck>(text);
    check_request_without_fields<getaccountsReq>(text);
    check_record<getaccountsAck>(text);
    check_request_without_fields<getchainidReq>(text);
    check_record<getchainidAck>(text);
    check_request_without_fields<getpeerlistReq>(text);
    check_record<getpeerlistAck>(text);
    check_request_without_fields<apiipReq>(text);
    check_record<apiipAck>(text);
    check_request_without_fields<apipubReq>(text);
    check_record<apipubAck>(text);
    check_record<getTransactionInfoReq>(text);
    check_record<getTransactionInfoAck>(text);
    check_record<getBlockInfoByHashReq>(text);
    check_record<getBlockInfoByHashAck>(text);
    check_record<getBlockInfoByHeightReq>(text);
    check_record<getBlockInfoByHeightAck>(text);
    return 0;
}
