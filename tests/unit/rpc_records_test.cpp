// JSON-RPC records: the golden cases in tests/data/rpc/<record>.json, round trips of every record,
// the writer's UTF-8 failure, deeply nested input and concurrent use.

#include <pthread.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "envelop/new_tx.h"
#include "envelop/rpc_engine.h"
#include "envelop/rpc_records.h"
#include "test_util.h"

namespace {

using nlohmann::json;
using testutil::CaptureStdout;
using testutil::error_line;
using testutil::strip_log_paths;

// ---------------------------------------------------------------------------------------------
// Golden cases. Each file holds {"record": name, "cases": [...]}; a case reads "prior" (if any) and
// then "input" into one new record, and fixes the status text, the error lines written by that
// second read (frame paths stripped) and what the record then writes. The one record without a
// reader has write cases instead: "members" sets its members, "output" is what it writes.

struct CaseResult {
    std::string status;
    std::string log;
    std::string output;
};

template <typename R>
CaseResult run_case(const json& c) {
    R rec;
    if (c.contains("prior")) {
        CaptureStdout quiet;
        rec._paseFromJson(c["prior"].get<std::string>());
    }
    CaseResult r;
    {
        CaptureStdout cap;
        r.status = rec._paseFromJson(c["input"].get<std::string>());
        r.log = strip_log_paths(cap.text());
    }
    r.output = rec._paseToString();
    return r;
}

// A record without a reader has write cases: "members" sets its members, and the case fixes only
// what the writer writes (and that it logs nothing). Each such record of the list defines its own.
template <typename R>
CaseResult write_case(const json& c);

template <>
CaseResult write_case<get_stakeutxo_ack>(const json& c) {
    const json& m = c.at("members");
    get_stakeutxo_ack rec;
    rec.id = m.at("id").get<std::string>();
    rec.method = m.at("method").get<std::string>();
    rec.jsonrpc = m.at("jsonrpc").get<std::string>();
    rec.code = m.at("code").get<std::string>();
    rec.message = m.at("message").get<std::string>();
    for (const auto& kv : m.at("utxos").items()) {
        rec.utxos[kv.key()] = kv.value().get<std::uint64_t>();
    }
    CaseResult r;
    CaptureStdout cap;
    r.output = rec._paseToString();
    r.log = cap.text();
    return r;
}

using CaseRunner = std::function<CaseResult(const json&)>;

// One runner per record of the list in rpc_records.h.
const std::map<std::string, CaseRunner>& runners() {
#define SDK_RPC_RUNNER_RW(record) {#record, run_case<record>},
#define SDK_RPC_RUNNER_W(record) {#record, write_case<record>},
    static const std::map<std::string, CaseRunner> kRunners = {
        SDK_RPC_RECORDS(SDK_RPC_RUNNER_RW, SDK_RPC_RUNNER_W)};
#undef SDK_RPC_RUNNER_RW
#undef SDK_RPC_RUNNER_W
    return kRunners;
}

TEST(RpcRecords, GoldenFiles) {
    const std::filesystem::path dir = std::filesystem::path(SDK_TEST_DATA_DIR) / "rpc";
    std::set<std::string> seen;
    int cases = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".json") {
            continue;
        }
        const std::string rel = "rpc/" + entry.path().filename().string();
        const json file = json::parse(testutil::read_data_file(rel));
        const std::string record = file.at("record").get<std::string>();
        ASSERT_EQ(record, entry.path().stem().string()) << rel;
        auto it = runners().find(record);
        ASSERT_NE(it, runners().end()) << "no runner for " << rel;
        seen.insert(record);
        for (const json& c : file.at("cases")) {
            // Keys the walker does not know point at a typo in the data file.
            for (const auto& kv : c.items()) {
                static const std::set<std::string> kKnown = {"name", "prior", "input", "status", "log", "output"};
                static const std::set<std::string> kKnownWrite = {"name", "members", "output"};
                const bool write_case = c.contains("members");
                ASSERT_TRUE((write_case ? kKnownWrite : kKnown).count(kv.key())) << rel << ": unknown key " << kv.key();
            }
            SCOPED_TRACE(record + ": " + c.at("name").get<std::string>());
            const CaseResult r = it->second(c);
            if (c.contains("members")) {
                EXPECT_EQ(r.log, "");
                EXPECT_EQ(r.output, c.at("output").get<std::string>());
                ++cases;
                continue;
            }
            std::string want_log;
            for (const json& line : c.at("log")) {
                want_log += error_line(line.get<std::string>());
            }
            EXPECT_EQ(r.status, c.at("status").get<std::string>());
            EXPECT_EQ(r.log, want_log);
            EXPECT_EQ(r.output, c.at("output").get<std::string>());
            ++cases;
        }
    }
    EXPECT_EQ(runners().size(), static_cast<std::size_t>(rpc::kRecordCount));
    for (const auto& kv : runners()) {
        EXPECT_TRUE(seen.count(kv.first)) << kv.first << " has no golden file";
    }
    EXPECT_GT(cases, 100);
}

// ---------------------------------------------------------------------------------------------
// Round trips: what a writer writes, a new record of the same type reads back to "OK" with equal
// members. code and message are never read, so a reply reads them back empty. Requests without
// fields and the reply without a reader have their own checks below.

auto members(const deploy_contract_req& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.addr, r.nContractType, r.info, r.contract, r.data, r.pubstr,
                    r.isFindUtxo, r.txInfo);
}
auto members(const call_contract_req& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.addr, r.deployer, r.deployutxo, r.args, r.pubstr, r.tip, r.money,
                    r.istochain, r.contractAddress, r.isFindUtxo, r.txInfo);
}
auto members(const tx_req& r) { return std::tie(r.id, r.method, r.jsonrpc, r.fromAddr, r.toAddr, r.isFindUtxo, r.txInfo); }
auto members(const confirm_transaction_req& r) { return std::tie(r.id, r.method, r.jsonrpc, r.txhash, r.height); }
auto members(const confirm_transaction_ack& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.txhash, r.percent, r.sendsize, r.receivedsize, r.tx);
}
auto members(const get_tx_info_req& r) { return std::tie(r.id, r.method, r.jsonrpc, r.txhash); }
auto members(const get_tx_info_ack& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.tx, r.blockheight, r.blockhash);
}
auto members(const rpcAck& r) { return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.txHash); }
auto members(const txAck& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.txJson, r.height, r.vrfJson, r.txType, r.time, r.gas);
}
auto members(const contractAck& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.contractJs, r.txJson);
}
auto members(const getStakeReq& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.fromAddr, r.stakeAmount, r.PledgeType, r.commissionRate,
                    r.isFindUtxo, r.txInfo);
}
auto members(const getUnStakeReq& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.fromAddr, r.utxoHash, r.isFindUtxo, r.txInfo);
}
auto members(const getInvestReq& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.fromAddr, r.toAddr, r.investAmount, r.investType, r.isFindUtxo,
                    r.txInfo);
}
auto members(const getDisinvestreq& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.fromAddr, r.toAddr, r.utxoHash, r.isFindUtxo, r.txInfo);
}
auto members(const getBonusReq& r) { return std::tie(r.id, r.method, r.jsonrpc, r.Addr, r.isFindUtxo, r.txInfo); }
auto members(const get_stakeutxo_req& r) { return std::tie(r.id, r.method, r.jsonrpc, r.fromAddr); }
auto members(const get_disinvestutxo_req& r) { return std::tie(r.id, r.method, r.jsonrpc, r.fromAddr, r.toAddr); }
auto members(const get_disinvestutxo_ack& r) { return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.utxos); }
auto members(const getAllbonusInfoAck& r) { return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.info); }
auto members(const get_all_stake_node_list_ack& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.list);
}
auto members(const getblocknumberAck& r) { return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.top); }
auto members(const getweb3clientversionAck& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.netVersion, r.clientVersion);
}
auto members(const balanceReq& r) { return std::tie(r.id, r.method, r.jsonrpc, r.addr); }
auto members(const balanceAck& r) { return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.balance); }
auto members(const getblocktransactioncountReq& r) { return std::tie(r.id, r.method, r.jsonrpc, r.blockHash); }
auto members(const getblocktransactioncountAck& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.txCount);
}
auto members(const getaccountsAck& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.acccountlist);
}
auto members(const getchainidAck& r) { return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.chainId); }
auto members(const getpeerlistAck& r) { return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.peerList); }
auto members(const apiipAck& r) { return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.apiIp); }
auto members(const apipubAck& r) { return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.apiPub); }
auto members(const getTransactionInfoReq& r) { return std::tie(r.id, r.method, r.jsonrpc, r.txHash); }
auto members(const getTransactionInfoAck& r) { return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.tx); }
auto members(const getBlockInfoByHashReq& r) { return std::tie(r.id, r.method, r.jsonrpc, r.blockHash); }
auto members(const getBlockInfoByHashAck& r) { return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.block); }
auto members(const getBlockInfoByHeightReq& r) { return std::tie(r.id, r.method, r.jsonrpc, r.height); }
auto members(const getBlockInfoByHeightAck& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.blocks);
}

template <typename R, typename = void>
struct HasCode : std::false_type {};
template <typename R>
struct HasCode<R, std::void_t<decltype(&R::code)>> : std::true_type {};

template <typename R>
void clear_reply_members(R& r) {
    if constexpr (HasCode<R>::value) {
        r.code.clear();
        r.message.clear();
    }
}

// Texts that exercise the escaper: quotes, backslash, control bytes, DEL, non-ASCII, embedded JSON.
const std::vector<std::string> kTexts = {
    "",
    "plain",
    "quote \" backslash \\ slash /",
    "ctl \x01\x08\x09\x0a\x0c\x0d\x1f\x7f end",
    "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80",
    "{\"utxo\":{\"owner\":[\"o\"]}}",
    std::string("nul\0inside", 10),
};

template <typename R>
void fill_header(R& r, int v) {
    r.id = kTexts[(v + 1) % kTexts.size()];
    r.method = kTexts[(v + 2) % kTexts.size()];
    r.jsonrpc = kTexts[(v + 3) % kTexts.size()];
    if constexpr (HasCode<R>::value) {
        r.code = "0";
        r.message = "ok";
    }
}

std::string t(int v, int k) { return kTexts[(v * 7 + k) % kTexts.size()]; }

// 0 to 4 texts, repeats included (variant 4 repeats its first element).
std::vector<std::string> list_of(int v) {
    std::vector<std::string> out;
    for (int i = 0; i < v % 5; ++i) {
        out.push_back(t(v, i % 3));
    }
    return out;
}

// Each record's fields filled for variant v (requests without fields have none).
void fill(deploy_contract_req& r, int v) {
    r.addr = t(v, 1), r.nContractType = t(v, 2), r.info = t(v, 3);
    r.contract = t(v, 4), r.data = t(v, 5), r.pubstr = t(v, 6);
    r.isFindUtxo = v % 2 == 0, r.txInfo = t(v, 7);
}
void fill(call_contract_req& r, int v) {
    r.addr = t(v, 1), r.deployer = t(v, 2), r.deployutxo = t(v, 3);
    r.args = t(v, 4), r.pubstr = t(v, 5), r.tip = t(v, 6), r.money = t(v, 7);
    r.istochain = t(v, 8), r.contractAddress = t(v, 9);
    r.isFindUtxo = v % 2 == 1, r.txInfo = t(v, 10);
}
void fill(tx_req& r, int v) {
    for (int i = 0; i < v % 4; ++i) {
    r.fromAddr.push_back(t(v, i));
    r.toAddr[t(v, i + 3)] = t(v, i + 5);
    }
    r.isFindUtxo = v % 2 == 0, r.txInfo = t(v, 2);
}
void fill(confirm_transaction_req& r, int v) {
    r.txhash = t(v, 1), r.height = t(v, 2);
}
void fill(confirm_transaction_ack& r, int v) {
    r.txhash = t(v, 1), r.percent = t(v, 2), r.sendsize = t(v, 3);
    r.receivedsize = t(v, 4), r.tx = t(v, 5);
}
void fill(get_tx_info_req& r, int v) {
    r.txhash = t(v, 1);
}
void fill(get_tx_info_ack& r, int v) {
    const std::uint64_t heights[] = {0, 1, 12, 1ull << 53, (1ull << 63) + 1,
    std::numeric_limits<std::uint64_t>::max()};
    r.tx = t(v, 1), r.blockhash = t(v, 2), r.blockheight = heights[v % 6];
}
void fill(rpcAck& r, int v) {
    r.txHash = t(v, 1);
}
void fill(txAck& r, int v) {
    r.txJson = t(v, 1), r.height = t(v, 2), r.vrfJson = t(v, 3);
    r.txType = t(v, 4), r.time = t(v, 5), r.gas = t(v, 6);
}
void fill(contractAck& r, int v) {
    r.contractJs = t(v, 1), r.txJson = t(v, 2);
}
void fill(getStakeReq& r, int v) {
    r.fromAddr = t(v, 1), r.stakeAmount = t(v, 2), r.PledgeType = t(v, 3);
    r.commissionRate = t(v, 4), r.isFindUtxo = v % 2 == 0, r.txInfo = t(v, 5);
}
void fill(getUnStakeReq& r, int v) {
    r.fromAddr = t(v, 1), r.utxoHash = t(v, 2);
    r.isFindUtxo = v % 2 == 1, r.txInfo = t(v, 3);
}
void fill(getInvestReq& r, int v) {
    r.fromAddr = t(v, 1), r.toAddr = t(v, 2), r.investAmount = t(v, 3);
    r.investType = t(v, 4), r.isFindUtxo = v % 2 == 0, r.txInfo = t(v, 5);
}
void fill(getDisinvestreq& r, int v) {
    r.fromAddr = t(v, 1), r.toAddr = t(v, 2), r.utxoHash = t(v, 3);
    r.isFindUtxo = v % 2 == 1, r.txInfo = t(v, 4);
}
void fill(getBonusReq& r, int v) {
    r.Addr = t(v, 1), r.isFindUtxo = v % 2 == 0, r.txInfo = t(v, 2);
}
void fill(get_stakeutxo_req& r, int v) {
    r.fromAddr = t(v, 1);
}
void fill(get_disinvestutxo_req& r, int v) {
    r.fromAddr = t(v, 1), r.toAddr = t(v, 2);
}
void fill(get_disinvestutxo_ack& r, int v) {
    r.utxos = list_of(v);
}
void fill(getAllbonusInfoAck& r, int v) {
    r.info = t(v, 1);
}
void fill(get_all_stake_node_list_ack& r, int v) {
    r.list = t(v, 1);
}
void fill(getblocknumberAck& r, int v) {
    r.top = t(v, 1);
}
void fill(getweb3clientversionAck& r, int v) {
    r.netVersion = t(v, 1), r.clientVersion = t(v, 2);
}
void fill(balanceReq& r, int v) {
    r.addr = t(v, 1);
}
void fill(balanceAck& r, int v) {
    r.balance = t(v, 1);
}
void fill(getblocktransactioncountReq& r, int v) {
    r.blockHash = t(v, 1);
}
void fill(getblocktransactioncountAck& r, int v) {
    r.txCount = t(v, 1);
}
void fill(getaccountsAck& r, int v) {
    r.acccountlist = list_of(v);
}
void fill(getchainidAck& r, int v) {
    r.chainId = t(v, 1);
}
void fill(getpeerlistAck& r, int v) {
    r.peerList = list_of(v);
}
void fill(apiipAck& r, int v) {
    r.apiIp = list_of(v);
}
void fill(apipubAck& r, int v) {
    r.apiPub = list_of(v);
}
void fill(getTransactionInfoReq& r, int v) {
    r.txHash = t(v, 1);
}
void fill(getTransactionInfoAck& r, int v) {
    r.tx = t(v, 1);
}
void fill(getBlockInfoByHashReq& r, int v) {
    r.blockHash = t(v, 1);
}
void fill(getBlockInfoByHashAck& r, int v) {
    r.block = t(v, 1);
}
void fill(getBlockInfoByHeightReq& r, int v) {
    r.height = t(v, 1);
}
void fill(getBlockInfoByHeightAck& r, int v) {
    r.blocks = list_of(v);
}

// A request without fields has only its header members.
auto members(const getAllbonusInfoReq& r) { return std::tie(r.id, r.method, r.jsonrpc); }
auto members(const get_all_stake_node_list_req& r) { return std::tie(r.id, r.method, r.jsonrpc); }
auto members(const getblocknumberReq& r) { return std::tie(r.id, r.method, r.jsonrpc); }
auto members(const getweb3clientversionReq& r) { return std::tie(r.id, r.method, r.jsonrpc); }
auto members(const getaccountsReq& r) { return std::tie(r.id, r.method, r.jsonrpc); }
auto members(const getchainidReq& r) { return std::tie(r.id, r.method, r.jsonrpc); }
auto members(const getpeerlistReq& r) { return std::tie(r.id, r.method, r.jsonrpc); }
auto members(const apiipReq& r) { return std::tie(r.id, r.method, r.jsonrpc); }
auto members(const apipubReq& r) { return std::tie(r.id, r.method, r.jsonrpc); }

template <typename R>
constexpr bool kWithoutFields = std::tuple_size_v<decltype(members(std::declval<const R&>()))> == 3;

// check_round_trip fills a record (variant v), writes it and reads the text into a new record.
// With fields: the read gives "OK" and equal members, and the new record writes the same text.
// Without fields: "params" is written as null, which the reader refuses once the header members
// are read: the header comes back equal and the text is written again unchanged.
template <typename R>
void check_round_trip(int v) {
    R a;
    fill_header(a, v);
    if constexpr (!kWithoutFields<R>) {
        fill(a, v);
    }
    const std::string text = a._paseToString();
    R b;
    CaptureStdout cap;  // tx_req logs nothing either: every entry carries both keys
    if constexpr (kWithoutFields<R>) {
        ASSERT_EQ(b._paseFromJson(text), "unsupported type for key params") << text;
        EXPECT_EQ(strip_log_paths(cap.text()), error_line("Unsupported type for key params"));
        EXPECT_TRUE(std::tie(b.id, b.method, b.jsonrpc) == std::tie(a.id, a.method, a.jsonrpc))
            << text;
        EXPECT_EQ(b._paseToString(), text);
    } else {
        ASSERT_EQ(b._paseFromJson(text), "OK") << text;
        EXPECT_EQ(cap.text(), "") << text;
        R want = a;
        clear_reply_members(want);
        EXPECT_TRUE(members(b) == members(want)) << text;
        EXPECT_EQ(b._paseToString(), want._paseToString());
    }
}

// get_stakeutxo_ack has no reader: its text is read back here with nlohmann directly, and must give
// the header, code, message and every map entry in key order, each value an exact unsigned number.
template <>
void check_round_trip<get_stakeutxo_ack>(int v) {
    const std::uint64_t values[] = {0, 1, 7, 1ull << 53, (1ull << 53) + 1,
                                    std::numeric_limits<std::uint64_t>::max()};
    get_stakeutxo_ack a;
    fill_header(a, v);
    for (int i = 0; i < v % 5; ++i) {
        a.utxos[t(v, i)] = values[(v + i) % 6];
    }
    const std::string text = a._paseToString();
    const json doc = json::parse(text);
    ASSERT_EQ(doc.size(), 4u) << text;
    EXPECT_EQ(doc.at("id"), a.id);
    EXPECT_EQ(doc.at("method"), a.method);
    EXPECT_EQ(doc.at("jsonrpc"), a.jsonrpc);
    const json& result = doc.at("result");
    ASSERT_EQ(result.size(), 3u) << text;
    EXPECT_EQ(result.at("code"), a.code);
    EXPECT_EQ(result.at("message"), a.message);
    const json& list = result.at("utxos");
    if (a.utxos.empty()) {
        EXPECT_TRUE(list.is_null()) << text;
        return;
    }
    ASSERT_TRUE(list.is_array()) << text;
    ASSERT_EQ(list.size(), a.utxos.size()) << text;
    auto it = a.utxos.begin();
    for (const json& entry : list) {
        ASSERT_EQ(entry.size(), 2u) << text;
        EXPECT_EQ(entry.at("utxo").get<std::string>(), it->first);
        EXPECT_TRUE(entry.at("value").is_number_unsigned()) << text;
        EXPECT_EQ(entry.at("value").get<std::uint64_t>(), it->second);
        ++it;
    }
}

TEST(RpcRecords, RoundTripEveryRecord) {
    using Check = void (*)(int);
#define SDK_RPC_ROUND_TRIP(record) {#record, &check_round_trip<record>},
    const std::vector<std::pair<const char*, Check>> table = {
        SDK_RPC_RECORDS(SDK_RPC_ROUND_TRIP, SDK_RPC_ROUND_TRIP)};
#undef SDK_RPC_ROUND_TRIP
    for (const auto& [record, check] : table) {
        for (int v = 0; v < 12; ++v) {
            SCOPED_TRACE(std::string(record) + " variant " + std::to_string(v));
            check(v);
        }
    }
}

// A new record's flags and numbers start false and 0, and a record can be written without a read.
TEST(RpcRecords, NewRecordsStartEmpty) {
    get_tx_info_ack ack;
    EXPECT_EQ(ack.blockheight, 0u);
    EXPECT_EQ(ack._paseToString(),
              R"({"id":"","jsonrpc":"","method":"","result":{"blockhash":"","blockheight":0,"code":"","message":"","tx":""}})");
    deploy_contract_req d;
    call_contract_req c;
    tx_req tx;
    EXPECT_FALSE(d.isFindUtxo);
    EXPECT_FALSE(c.isFindUtxo);
    EXPECT_FALSE(tx.isFindUtxo);
    EXPECT_TRUE(tx.fromAddr.empty());
    EXPECT_TRUE(tx.toAddr.empty());
    EXPECT_FALSE(getStakeReq{}.isFindUtxo);
    EXPECT_FALSE(getUnStakeReq{}.isFindUtxo);
    EXPECT_FALSE(getInvestReq{}.isFindUtxo);
    EXPECT_FALSE(getDisinvestreq{}.isFindUtxo);
    EXPECT_FALSE(getBonusReq{}.isFindUtxo);
    EXPECT_TRUE(get_stakeutxo_ack{}.utxos.empty());
    EXPECT_TRUE(getaccountsAck{}.acccountlist.empty());
}

// Replies written with code and message set (a reader never sets them, so the golden files cannot
// show them filled). Each expected text is the literal form the record's layout gives.
TEST(RpcRecords, WriteExactReplyTexts) {
    getweb3clientversionAck web3;
    web3.id = "7", web3.method = "m", web3.jsonrpc = "j", web3.code = "0", web3.message = "OK";
    web3.netVersion = "n", web3.clientVersion = "c";
    getaccountsAck accounts;
    accounts.id = "7", accounts.method = "m", accounts.jsonrpc = "j", accounts.code = "0", accounts.message = "OK";
    accounts.acccountlist = {"a", "b"};
    getaccountsAck no_accounts = accounts;
    no_accounts.acccountlist.clear();
    getTransactionInfoAck tx;
    tx.id = "7", tx.method = "m", tx.jsonrpc = "2.0", tx.code = "0", tx.message = "OK", tx.tx = "t";
    get_stakeutxo_ack stake;
    stake.id = "1", stake.method = "m", stake.jsonrpc = "2.0", stake.code = "0", stake.message = "ok";
    stake.utxos = {{"b1", 5}, {"a2", 7}};
    get_disinvestutxo_ack disinvest;
    disinvest.id = "1", disinvest.method = "m", disinvest.jsonrpc = "2.0", disinvest.code = "0";
    disinvest.message = "ok", disinvest.utxos = {"x", "y"};
    getpeerlistAck peers;
    peers.code = "1", peers.message = "m";
    apiipAck ips;
    ips.apiIp = {"i"};
    apipubAck pubs;
    getBlockInfoByHeightAck blocks;
    blocks.blocks = {"b", "b"};
    getAllbonusInfoAck bonus;
    bonus.code = "0", bonus.info = "{\"x\":1}";

    const std::vector<std::pair<std::string, std::string>> cases = {
        {web3._paseToString(),
         R"({"id":"7","jsonrpc":"j","method":"m","result":{"clientVersion":"c","code":"0","message":"OK","netVersion":"n"}})"},
        {accounts._paseToString(),
         R"({"id":"7","jsonrpc":"j","method":"m","result":{"acccountlist":["a","b"],"code":"0","message":"OK"}})"},
        {no_accounts._paseToString(),
         R"({"id":"7","jsonrpc":"j","method":"m","result":{"acccountlist":[],"code":"0","message":"OK"}})"},
        {tx._paseToString(), R"({"id":"7","jsonrpc":"2.0","method":"m","result":{"code":"0","message":"OK","tx":"t"}})"},
        {stake._paseToString(),
         R"({"id":"1","jsonrpc":"2.0","method":"m","result":{"code":"0","message":"ok","utxos":[{"utxo":"a2","value":7},{"utxo":"b1","value":5}]}})"},
        {disinvest._paseToString(),
         R"({"id":"1","jsonrpc":"2.0","method":"m","result":{"code":"0","message":"ok","utxos":["x","y"]}})"},
        {peers._paseToString(), R"({"id":"","jsonrpc":"","method":"","result":{"code":"1","message":"m","peerList":[]}})"},
        {ips._paseToString(), R"({"id":"","jsonrpc":"","method":"","result":{"apiIp":["i"],"code":"","message":""}})"},
        {pubs._paseToString(), R"({"id":"","jsonrpc":"","method":"","result":{"apiPub":[],"code":"","message":""}})"},
        {blocks._paseToString(),
         R"({"id":"","jsonrpc":"","method":"","result":{"blocks":["b","b"],"code":"","message":""}})"},
        {bonus._paseToString(),
         R"({"id":"","jsonrpc":"","method":"","result":{"code":"0","info":"{\"x\":1}","message":""}})"},
    };
    for (const auto& [got, want] : cases) {
        EXPECT_EQ(got, want);
    }
}

TEST(RpcRecords, WriteExactTexts) {
    get_tx_info_req g;
    g.id = "7", g.method = "m", g.jsonrpc = "2.0", g.txhash = "ab";
    EXPECT_EQ(g._paseToString(), R"({"id":"7","jsonrpc":"2.0","method":"m","params":{"txhash":"ab"}})");

    rpcAck r;
    r.id = "1", r.method = "m", r.jsonrpc = "2.0", r.code = "0", r.message = "ok", r.txHash = "h";
    EXPECT_EQ(r._paseToString(), R"({"id":"1","jsonrpc":"2.0","method":"m","result":{"code":"0","message":"ok","txHash":"h"}})");

    tx_req tx;
    tx.id = "1", tx.method = "m", tx.jsonrpc = "2.0", tx.fromAddr = {"a"}, tx.toAddr = {{"x", "5"}};
    tx.isFindUtxo = false, tx.txInfo = "t";
    EXPECT_EQ(tx._paseToString(),
              R"({"id":"1","jsonrpc":"2.0","method":"m","params":{"fromAddr":["a"],"isFindUtxo":false,"toAddr":[{"addr":"x","value":"5"}],"txInfo":"t"}})");
    tx.toAddr.clear();
    tx.fromAddr.clear();
    EXPECT_EQ(tx._paseToString(),
              R"({"id":"1","jsonrpc":"2.0","method":"m","params":{"fromAddr":[],"isFindUtxo":false,"toAddr":null,"txInfo":"t"}})");

    get_tx_info_ack big;
    big.blockheight = std::numeric_limits<std::uint64_t>::max();
    EXPECT_NE(big._paseToString().find(R"("blockheight":18446744073709551615,)"), std::string::npos);

    // A NUL byte inside a member is a control character like any other.
    get_tx_info_req n;
    n.txhash = std::string("a\0b", 3);
    EXPECT_EQ(n._paseToString(), R"({"id":"","jsonrpc":"","method":"","params":{"txhash":"a\u0000b"}})");
}

// ---------------------------------------------------------------------------------------------
// Field kinds that only later records use: a map of numbers written as {"utxo","value"} objects
// (a reply that is written but never read) and a request without fields. Test-local records.

struct NumberMapAck {
    std::string id, method, jsonrpc, code, message;
    std::map<std::string, std::uint64_t> utxos;
};
const rpc::Table<NumberMapAck> kNumberMapAck{rpc::kResult, {{"utxos", &NumberMapAck::utxos, {"utxo", "value"}}}};

struct NoFieldReq {
    std::string id, method, jsonrpc;
};
const rpc::Table<NoFieldReq> kNoFieldReq{rpc::kParams, {}};

TEST(RpcEngine, KindsForLaterRecords) {
    NumberMapAck ack;
    ack.id = "1", ack.method = "m", ack.jsonrpc = "2.0", ack.code = "0", ack.message = "ok";
    EXPECT_EQ(rpc::write(kNumberMapAck, ack),
              R"({"id":"1","jsonrpc":"2.0","method":"m","result":{"code":"0","message":"ok","utxos":null}})");
    ack.utxos = {{"b1", 5}, {"a2", 7}, {"Z", std::numeric_limits<std::uint64_t>::max()}};
    EXPECT_EQ(rpc::write(kNumberMapAck, ack),
              R"({"id":"1","jsonrpc":"2.0","method":"m","result":{"code":"0","message":"ok","utxos":[{"utxo":"Z","value":18446744073709551615},{"utxo":"a2","value":7},{"utxo":"b1","value":5}]}})");

    NoFieldReq req;
    req.id = "1", req.method = "m", req.jsonrpc = "2.0";
    const std::string text = rpc::write(kNoFieldReq, req);
    EXPECT_EQ(text, R"({"id":"1","jsonrpc":"2.0","method":"m","params":null})");
    NoFieldReq back;
    {
        CaptureStdout cap;
        EXPECT_EQ(rpc::read(kNoFieldReq, back, text), "unsupported type for key params");
        EXPECT_EQ(strip_log_paths(cap.text()), error_line("Unsupported type for key params"));
    }
    EXPECT_EQ(back.id, "1");
    for (const char* ok : {R"({"id":"2"})", R"({"params":{}})", R"({"params":"{}"})", R"({"params":"[1]"})"}) {
        EXPECT_EQ(rpc::read(kNoFieldReq, back, ok), "OK") << ok;
    }
}

// ---------------------------------------------------------------------------------------------
// An unsigned 64-bit member from every form of JSON number. Integers keep their value, negative
// ones modulo 2^64; a number with a fraction or exponent is truncated toward zero and then read
// the same way, as long as the truncated value lies in [-2^63, 2^64); outside that range the read
// ends with "number out of range for key <k>". The rule applies to the double that nlohmann holds:
// an integer beyond the 64-bit ranges is held as the nearest double (so 2^64 - 1 written with a
// fraction, and 2^64 itself, are 2^64 and out of range, while -2^63 - 1 is -2^63).
// Expected values worked out with Python: math.trunc(float(text)) % 2**64 for the in-range ones.

TEST(RpcEngine, UnsignedMemberFromNumbers) {
    constexpr std::uint64_t kOld = 7;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    constexpr std::uint64_t kTwoTo63 = 1ull << 63;
    struct Case {
        const char* number;
        bool in_range;
        std::uint64_t value;
    };
    const Case cases[] = {
        // integers
        {"12", true, 12},
        {"0", true, 0},
        {"18446744073709551615", true, kMax},
        {"-1", true, kMax},
        {"-9223372036854775808", true, kTwoTo63},
        // fractions and exponents truncated toward zero
        {"12.9", true, 12},
        {"1.5", true, 1},
        {"0.99", true, 0},
        {"1e3", true, 1000},
        {"1.5E1", true, 15},
        {"1E19", true, 10000000000000000000ull},
        {"1.8446744073709550e19", true, 18446744073709549568ull},  // largest double below 2^64
        // negative ones, truncated and then taken modulo 2^64
        {"-0.0", true, 0},
        {"-0.5", true, 0},
        {"-1.0", true, kMax},
        {"-1e0", true, kMax},
        {"-1.5", true, kMax},
        {"-9223372036854775808.0", true, kTwoTo63},
        {"-9223372036854775809", true, kTwoTo63},  // held as the double -2^63
        // outside [-2^63, 2^64)
        {"1e20", false, 0},
        {"18446744073709551615.0", false, 0},  // held as the double 2^64
        {"18446744073709551616", false, 0},
        {"1.8446744073709552e19", false, 0},
        {"-9223372036854777856.0", false, 0},  // the double next below -2^63
        {"-1e19", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        get_tx_info_ack ack;
        ack.blockheight = kOld;
        CaptureStdout cap;
        const std::string status =
            ack._paseFromJson(std::string(R"({"result":{"blockheight":)") + c.number + "}}");
        if (c.in_range) {
            EXPECT_EQ(status, "OK");
            EXPECT_EQ(cap.text(), "");
            EXPECT_EQ(ack.blockheight, c.value);
        } else {
            EXPECT_EQ(status, "number out of range for key blockheight");
            EXPECT_EQ(strip_log_paths(cap.text()),
                      error_line("Number out of range for key blockheight"));
            EXPECT_EQ(ack.blockheight, kOld);
        }
    }

    // A number too large for a double never reaches the member: the parser refuses it.
    get_tx_info_ack ack;
    ack.blockheight = kOld;
    CaptureStdout cap;
    EXPECT_EQ(ack._paseFromJson(R"({"result":{"blockheight":1e999}})"),
              "[json.exception.out_of_range.406] number overflow parsing '1e999'");
    EXPECT_EQ(ack.blockheight, kOld);
}

// NaN and the infinities cannot come from JSON text; the conversion refuses them all the same.
TEST(RpcEngine, UnsignedFromDoubleRefusesNanAndInfinity) {
    for (double d : {std::numeric_limits<double>::quiet_NaN(),
                     std::numeric_limits<double>::infinity(),
                     -std::numeric_limits<double>::infinity()}) {
        std::uint64_t out = 5;
        EXPECT_FALSE(rpc::detail::u64_from_double(d, out)) << d;
        EXPECT_EQ(out, 5u);
    }
}

// ---------------------------------------------------------------------------------------------
// A text member that is not valid UTF-8: the writer throws type_error 316 to the caller, logs
// nothing and leaves the record as it was.

TEST(RpcRecords, WriterThrowsOnInvalidUtf8) {
    struct Case {
        const char* name;
        std::function<std::string()> write;
        const char* prefix;
    };
    txAck ack;
    ack.txJson = "ok";
    ack.gas = "\xff";
    confirm_transaction_ack cut;
    cut.code = "a\xc3";  // a two-byte sequence cut off at the end
    tx_req key_bad;
    key_bad.toAddr["\xfe"] = "v";
    tx_req list_bad;
    list_bad.fromAddr = {"ok", "\x80"};
    get_tx_info_req header_bad;
    header_bad.id = "\xc3\x28";
    get_stakeutxo_ack stake_key_bad;
    stake_key_bad.utxos["ok"] = 1;
    stake_key_bad.utxos["a\xff"] = 2;
    getaccountsAck accounts_bad;
    accounts_bad.acccountlist = {"\xe4\xb8"};
    getBonusReq bonus_bad;
    bonus_bad.Addr = "\xf8";
    getAllbonusInfoReq fieldless_bad;
    fieldless_bad.jsonrpc = "\xc0\xaf";  // an overlong '/'
    const std::vector<Case> cases = {
        {"txAck gas 0xFF", [&] { return ack._paseToString(); },
         "[json.exception.type_error.316] invalid UTF-8 byte at index 0: 0xFF"},
        {"truncated sequence in code", [&] { return cut._paseToString(); },
         "[json.exception.type_error.316] incomplete UTF-8 string; last byte: 0xC3"},
        {"map key", [&] { return key_bad._paseToString(); },
         "[json.exception.type_error.316] invalid UTF-8 byte at index 0: 0xFE"},
        {"list element", [&] { return list_bad._paseToString(); },
         "[json.exception.type_error.316] invalid UTF-8 byte at index 0: 0x80"},
        {"header member", [&] { return header_bad._paseToString(); },
         "[json.exception.type_error.316] invalid UTF-8 byte at index 1: 0x28"},
        {"stake output key", [&] { return stake_key_bad._paseToString(); },
         "[json.exception.type_error.316] invalid UTF-8 byte at index 1: 0xFF"},
        {"account list element cut off", [&] { return accounts_bad._paseToString(); },
         "[json.exception.type_error.316] incomplete UTF-8 string; last byte: 0xB8"},
        {"bonus address", [&] { return bonus_bad._paseToString(); },
         "[json.exception.type_error.316] invalid UTF-8 byte at index 0: 0xF8"},
        {"header of a request without fields", [&] { return fieldless_bad._paseToString(); },
         "[json.exception.type_error.316] invalid UTF-8 byte at index 0: 0xC0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureStdout cap;
        try {
            const std::string out = c.write();
            ADD_FAILURE() << "no exception, wrote " << out;
        } catch (const json::type_error& e) {
            EXPECT_EQ(e.id, 316);
            EXPECT_EQ(std::string(e.what()), c.prefix);
        }
        EXPECT_EQ(cap.text(), "");
    }
    EXPECT_EQ(ack.gas, "\xff");
    EXPECT_EQ(ack.txJson, "ok");
    // The same record with the member repaired writes normally.
    ack.gas = "1";
    EXPECT_NE(ack._paseToString(), "");
}

// ---------------------------------------------------------------------------------------------
// Deeply nested input: nlohmann's copy and dump recurse per level, so the reader must never copy a
// received value. Run on a thread with a 1 MiB stack (a JVM thread's is about that size).

std::string nested(const std::string& open, const std::string& close, int depth, const std::string& core = "") {
    std::string s;
    s.reserve(depth * (open.size() + close.size()) + core.size());
    for (int i = 0; i < depth; ++i) {
        s += open;
    }
    s += core;
    for (int i = 0; i < depth; ++i) {
        s += close;
    }
    return s;
}

void run_on_small_stack(const std::function<void()>& fn) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 1 << 20), 0);
    pthread_t th;
    auto trampoline = [](void* p) -> void* {
        (*static_cast<const std::function<void()>*>(p))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&th, &attr, trampoline, const_cast<std::function<void()>*>(&fn)), 0);
    pthread_join(th, nullptr);
    pthread_attr_destroy(&attr);
}

TEST(RpcRecords, DeeplyNestedInputDoesNotExhaustTheStack) {
    const int kDepth = 100000;
    const std::string deep_array = nested("[", "]", kDepth);
    const std::string deep_object = nested("{\"a\":", "}", kDepth, "1");
    struct Result {
        std::string status;
        std::string log;
    };
    std::vector<std::pair<std::string, Result>> got;
    run_on_small_stack([&] {
        auto read = [&](auto rec, const std::string& text) {
            CaptureStdout cap;
            Result r;
            r.status = rec._paseFromJson(text);
            r.log = strip_log_paths(cap.text());
            return r;
        };
        got.push_back({"body object with a deep member",
                       read(deploy_contract_req{}, R"({"params":{"addr":"a","x":)" + deep_object + "}}")});
        got.push_back({"deep body array", read(deploy_contract_req{}, R"({"params":)" + deep_array + "}")});
        got.push_back({"body string holding a deep array",
                       read(deploy_contract_req{}, R"({"params":")" + deep_array + "\"}")});
        got.push_back({"deep field value", read(txAck{}, R"({"result":{"txJson":)" + deep_object + "}}")});
        got.push_back({"deep recipient list", read(tx_req{}, R"({"params":{"toAddr":)" + deep_array + "}}")});
        got.push_back({"deep unknown top-level key", read(get_tx_info_ack{}, R"({"z":)" + deep_array + "}")});
    });
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].second.status, "OK");
    EXPECT_EQ(got[1].second.status, "unsupported type for key params");
    EXPECT_EQ(got[2].second.status,
              "[json.exception.type_error.305] cannot use operator[] with a string argument with array");
    EXPECT_EQ(got[3].second.status, "[json.exception.type_error.302] type must be string, but is object");
    EXPECT_EQ(got[4].second.status, "OK");
    EXPECT_EQ(got[4].second.log, error_line("not found key addr") + error_line("not found key value"));
    EXPECT_EQ(got[5].second.status, "OK");
}

// ---------------------------------------------------------------------------------------------

TEST(RpcRecordsConcurrency, RecordsOnSeparateThreads) {
    const std::string text =
        R"({"id":"1","method":"m","jsonrpc":"2.0","result":{"txJson":"{}","height":"1","vrfJson":"v","txType":"0","time":"2","gas":"3"}})";
    txAck ref;
    ASSERT_EQ(ref._paseFromJson(text), "OK");
    const std::string want = ref._paseToString();
    std::vector<std::thread> threads;
    std::vector<int> bad(8, 0);
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            for (int k = 0; k < 200; ++k) {
                txAck a;
                tx_req tx;
                if (a._paseFromJson(text) != "OK" || a._paseToString() != want) {
                    ++bad[i];
                }
                if (tx._paseFromJson(R"({"params":{"fromAddr":["a"],"toAddr":[{"addr":"x","value":"1"}]}})") != "OK" ||
                    tx.toAddr.size() != 1) {
                    ++bad[i];
                }
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(bad[i], 0) << "thread " << i;
    }
}

}  // namespace
