/*
 * Gives each RPC record in rpc_records.h its JSON reader _paseFromJson and writer _paseToString by
 * pairing the record with a constant table of its fields and passing that table, the object and
 * the text to rpc::read or rpc::write. Each table is built by rpc::table from a section selector
 * and an optional field array whose order is the reading order. The section is rpc::kParams for
 * the ..._req/...Req records and rpc::kResult for the ..._ack/...Ack records. Map-valued members
 * name the two keys of each entry through an rpc::MapKeys constant. Tables sit in anonymous
 * namespaces, one per group, and the macro lines after each group define the members;
 * get_stakeutxo_ack alone gets only a writer.
 */
#include "envelop/new_tx.h"

#include <string>

#include "envelop/rpc_engine.h"
#include "envelop/rpc_records.h"

// Each table lists a record's fields in the order it reads them; the writer sorts keys itself. The
// tables are constant data that the engine (rpc_engine.cpp) interprets. Every field travels under a
// key equal to its member's name, which SDK_RPC_FIELD and SDK_RPC_MAP spell once.
#define SDK_RPC_FIELD(Record, member) rpc::field<&Record::member>(#member)
// SDK_RPC_MAP is SDK_RPC_FIELD for a member handled as entries, each entry using the two keys of
// |entry|. As with SDK_RPC_FIELD, the outer key is the member's own spelling, so renaming a member
// changes the key on the wire.
#define SDK_RPC_MAP(Record, member, entry) rpc::map_field<&Record::member>(#member, entry)

// SDK_RPC_RECORD defines a record's two members over its table, SDK_RPC_WRITTEN_ONLY the writer of
// a record without a reader. Both refuse a record missing from the list in rpc_records.h, which the
// tests and the fuzz target walk.
#define SDK_RPC_RECORD(Record, table)                                                     \
    static_assert(rpc::ReadWrite::Record == rpc::ReadWrite::Record, "see rpc_records.h"); \
    std::string Record::_paseFromJson(const std::string& json) {                          \
        return rpc::read(table, *this, json);                                             \
    }                                                                                     \
    std::string Record::_paseToString() { return rpc::write(table, *this); }

// In both macros the static_assert compares a name with itself, so it holds whenever it compiles.
// What it really checks is that rpc::ReadWrite::Record or rpc::WrittenOnly::Record exists, so a
// record missing from the matching list stops the build. A record under SDK_RPC_WRITTEN_ONLY gets
// no _paseFromJson from this file.
#define SDK_RPC_WRITTEN_ONLY(Record, table)                                                   \
    static_assert(rpc::WrittenOnly::Record == rpc::WrittenOnly::Record, "see rpc_records.h"); \
    std::string Record::_paseToString() { return rpc::write(table, *this); }

// ==== transaction records ====

namespace {

// Entry keys for tx_req::toAddr: each entry's key goes under "addr" and its value under "value",
// the same two-key shape that kStakeOutput below gives stake outputs.
constexpr rpc::MapKeys kRecipient{"addr", "value"};

// Read order is addr, nContractType, info, contract, data, pubstr, isFindUtxo, txInfo. Moving an
// entry changes when the reader reaches that key, but not the written order, which the writer
// sorts.
constexpr rpc::Field kDeployContractReqFields[] = {
    SDK_RPC_FIELD(deploy_contract_req, addr),
    SDK_RPC_FIELD(deploy_contract_req, nContractType),
    SDK_RPC_FIELD(deploy_contract_req, info),
    SDK_RPC_FIELD(deploy_contract_req, contract),
    SDK_RPC_FIELD(deploy_contract_req, data),
    SDK_RPC_FIELD(deploy_contract_req, pubstr),
    SDK_RPC_FIELD(deploy_contract_req, isFindUtxo),
    SDK_RPC_FIELD(deploy_contract_req, txInfo),
};
// rpc::table binds the record type to its section and field array; rpc::kParams here, as for every
// request-named record in this file.
constexpr auto kDeployContractReq =
    rpc::table<deploy_contract_req>(rpc::kParams, kDeployContractReqFields);

// contractAddress comes after isFindUtxo and txInfo: by then the body always holds both.
constexpr rpc::Field kCallContractReqFields[] = {
    SDK_RPC_FIELD(call_contract_req, addr),
    SDK_RPC_FIELD(call_contract_req, deployer),
    SDK_RPC_FIELD(call_contract_req, deployutxo),
    SDK_RPC_FIELD(call_contract_req, args),
    SDK_RPC_FIELD(call_contract_req, pubstr),
    SDK_RPC_FIELD(call_contract_req, tip),
    SDK_RPC_FIELD(call_contract_req, money),
    SDK_RPC_FIELD(call_contract_req, istochain),
    SDK_RPC_FIELD(call_contract_req, isFindUtxo),
    SDK_RPC_FIELD(call_contract_req, txInfo),
    SDK_RPC_FIELD(call_contract_req, contractAddress),
};
constexpr auto kCallContractReq =
    rpc::table<call_contract_req>(rpc::kParams, kCallContractReqFields);

// toAddr is the only map member in this record; fromAddr, isFindUtxo and txInfo are plain fields.
constexpr rpc::Field kTxReqFields[] = {
    SDK_RPC_FIELD(tx_req, fromAddr),
    SDK_RPC_MAP(tx_req, toAddr, kRecipient),
    SDK_RPC_FIELD(tx_req, isFindUtxo),
    SDK_RPC_FIELD(tx_req, txInfo),
};
constexpr auto kTxReq = rpc::table<tx_req>(rpc::kParams, kTxReqFields);

constexpr rpc::Field kConfirmTransactionReqFields[] = {
    SDK_RPC_FIELD(confirm_transaction_req, txhash),
    SDK_RPC_FIELD(confirm_transaction_req, height),
};
constexpr auto kConfirmTransactionReq =
    rpc::table<confirm_transaction_req>(rpc::kParams, kConfirmTransactionReqFields);

// An ack table: its fields are read in the order txhash, percent, sendsize, receivedsize, tx,
// under rpc::kResult.
constexpr rpc::Field kConfirmTransactionAckFields[] = {
    SDK_RPC_FIELD(confirm_transaction_ack, txhash),
    SDK_RPC_FIELD(confirm_transaction_ack, percent),
    SDK_RPC_FIELD(confirm_transaction_ack, sendsize),
    SDK_RPC_FIELD(confirm_transaction_ack, receivedsize),
    SDK_RPC_FIELD(confirm_transaction_ack, tx),
};
constexpr auto kConfirmTransactionAck =
    rpc::table<confirm_transaction_ack>(rpc::kResult, kConfirmTransactionAckFields);

constexpr rpc::Field kGetTxInfoReqFields[] = {
    SDK_RPC_FIELD(get_tx_info_req, txhash),
};
constexpr auto kGetTxInfoReq = rpc::table<get_tx_info_req>(rpc::kParams, kGetTxInfoReqFields);

// blockheight is read last, after blockhash.
constexpr rpc::Field kGetTxInfoAckFields[] = {
    SDK_RPC_FIELD(get_tx_info_ack, tx),
    SDK_RPC_FIELD(get_tx_info_ack, blockhash),
    SDK_RPC_FIELD(get_tx_info_ack, blockheight),
};
constexpr auto kGetTxInfoAck = rpc::table<get_tx_info_ack>(rpc::kResult, kGetTxInfoAckFields);

// The key here is "txHash", while confirm_transaction_req and get_tx_info_req use "txhash"; since
// keys are member spellings, these are two distinct JSON keys.
constexpr rpc::Field kRpcAckFields[] = {
    SDK_RPC_FIELD(rpcAck, txHash),
};
constexpr auto kRpcAck = rpc::table<rpcAck>(rpc::kResult, kRpcAckFields);

// With several fields on a line, reading still goes left to right, row by row: txJson, height,
// vrfJson, txType, time, gas.
constexpr rpc::Field kTxAckFields[] = {
    SDK_RPC_FIELD(txAck, txJson), SDK_RPC_FIELD(txAck, height), SDK_RPC_FIELD(txAck, vrfJson),
    SDK_RPC_FIELD(txAck, txType), SDK_RPC_FIELD(txAck, time),   SDK_RPC_FIELD(txAck, gas),
};
constexpr auto kTxAck = rpc::table<txAck>(rpc::kResult, kTxAckFields);

constexpr rpc::Field kContractAckFields[] = {
    SDK_RPC_FIELD(contractAck, contractJs),
    SDK_RPC_FIELD(contractAck, txJson),
};
constexpr auto kContractAck = rpc::table<contractAck>(rpc::kResult, kContractAckFields);

}  // namespace

// Each line defines both members for one record over its table and checks the record against
// rpc::ReadWrite. The order of these lines has no effect on the tables.
SDK_RPC_RECORD(deploy_contract_req, kDeployContractReq)
SDK_RPC_RECORD(call_contract_req, kCallContractReq)
SDK_RPC_RECORD(tx_req, kTxReq)
SDK_RPC_RECORD(confirm_transaction_req, kConfirmTransactionReq)
SDK_RPC_RECORD(confirm_transaction_ack, kConfirmTransactionAck)
SDK_RPC_RECORD(get_tx_info_req, kGetTxInfoReq)
SDK_RPC_RECORD(get_tx_info_ack, kGetTxInfoAck)
SDK_RPC_RECORD(rpcAck, kRpcAck)
SDK_RPC_RECORD(txAck, kTxAck)
SDK_RPC_RECORD(contractAck, kContractAck)

// ==== end transaction records ====

// ==== staking and investment requests ====

namespace {

// Read row by row: fromAddr, stakeAmount, PledgeType, commissionRate, isFindUtxo, txInfo. The key
// PledgeType keeps its capital P because keys are member spellings.
constexpr rpc::Field kGetStakeReqFields[] = {
    SDK_RPC_FIELD(getStakeReq, fromAddr),   SDK_RPC_FIELD(getStakeReq, stakeAmount),
    SDK_RPC_FIELD(getStakeReq, PledgeType), SDK_RPC_FIELD(getStakeReq, commissionRate),
    SDK_RPC_FIELD(getStakeReq, isFindUtxo), SDK_RPC_FIELD(getStakeReq, txInfo),
};
constexpr auto kGetStakeReq = rpc::table<getStakeReq>(rpc::kParams, kGetStakeReqFields);

constexpr rpc::Field kGetUnStakeReqFields[] = {
    SDK_RPC_FIELD(getUnStakeReq, fromAddr),
    SDK_RPC_FIELD(getUnStakeReq, utxoHash),
    SDK_RPC_FIELD(getUnStakeReq, isFindUtxo),
    SDK_RPC_FIELD(getUnStakeReq, txInfo),
};
constexpr auto kGetUnStakeReq = rpc::table<getUnStakeReq>(rpc::kParams, kGetUnStakeReqFields);

constexpr rpc::Field kGetInvestReqFields[] = {
    SDK_RPC_FIELD(getInvestReq, fromAddr),     SDK_RPC_FIELD(getInvestReq, toAddr),
    SDK_RPC_FIELD(getInvestReq, investAmount), SDK_RPC_FIELD(getInvestReq, investType),
    SDK_RPC_FIELD(getInvestReq, isFindUtxo),   SDK_RPC_FIELD(getInvestReq, txInfo),
};
constexpr auto kGetInvestReq = rpc::table<getInvestReq>(rpc::kParams, kGetInvestReqFields);

// getDisinvestreq is spelt with a lower-case "req"; the record, this table, the macro line below
// and the rpc::ReadWrite entry the static_assert names must all use that same spelling.
constexpr rpc::Field kGetDisinvestreqFields[] = {
    SDK_RPC_FIELD(getDisinvestreq, fromAddr), SDK_RPC_FIELD(getDisinvestreq, toAddr),
    SDK_RPC_FIELD(getDisinvestreq, utxoHash), SDK_RPC_FIELD(getDisinvestreq, isFindUtxo),
    SDK_RPC_FIELD(getDisinvestreq, txInfo),
};
constexpr auto kGetDisinvestreq = rpc::table<getDisinvestreq>(rpc::kParams, kGetDisinvestreqFields);

// The address key is "Addr" with a capital A, unlike the fromAddr key of the other records in this
// group.
constexpr rpc::Field kGetBonusReqFields[] = {
    SDK_RPC_FIELD(getBonusReq, Addr),
    SDK_RPC_FIELD(getBonusReq, isFindUtxo),
    SDK_RPC_FIELD(getBonusReq, txInfo),
};
constexpr auto kGetBonusReq = rpc::table<getBonusReq>(rpc::kParams, kGetBonusReqFields);

}  // namespace

SDK_RPC_RECORD(getStakeReq, kGetStakeReq)
SDK_RPC_RECORD(getUnStakeReq, kGetUnStakeReq)
SDK_RPC_RECORD(getInvestReq, kGetInvestReq)
SDK_RPC_RECORD(getDisinvestreq, kGetDisinvestreq)
SDK_RPC_RECORD(getBonusReq, kGetBonusReq)

// ==== end staking and investment requests ====

// ==== stake, bonus and node-list queries ====

namespace {

constexpr rpc::Field kGetStakeutxoReqFields[] = {
    SDK_RPC_FIELD(get_stakeutxo_req, fromAddr),
};
constexpr auto kGetStakeutxoReq =
    rpc::table<get_stakeutxo_req>(rpc::kParams, kGetStakeutxoReqFields);

// Each stake output travels as {"utxo": key, "value": unsigned number}.
constexpr rpc::MapKeys kStakeOutput{"utxo", "value"};

// This is the only table of a record given no reader (see SDK_RPC_WRITTEN_ONLY below), so this
// list serves the writer alone.
constexpr rpc::Field kGetStakeutxoAckFields[] = {
    SDK_RPC_MAP(get_stakeutxo_ack, utxos, kStakeOutput),
};
constexpr auto kGetStakeutxoAck =
    rpc::table<get_stakeutxo_ack>(rpc::kResult, kGetStakeutxoAckFields);

constexpr rpc::Field kGetDisinvestutxoReqFields[] = {
    SDK_RPC_FIELD(get_disinvestutxo_req, fromAddr),
    SDK_RPC_FIELD(get_disinvestutxo_req, toAddr),
};
constexpr auto kGetDisinvestutxoReq =
    rpc::table<get_disinvestutxo_req>(rpc::kParams, kGetDisinvestutxoReqFields);

// Unlike get_stakeutxo_ack, utxos here is a plain field, not a map with entry keys, and this
// record has a reader as well.
constexpr rpc::Field kGetDisinvestutxoAckFields[] = {
    SDK_RPC_FIELD(get_disinvestutxo_ack, utxos),
};
constexpr auto kGetDisinvestutxoAck =
    rpc::table<get_disinvestutxo_ack>(rpc::kResult, kGetDisinvestutxoAckFields);

// There is no field array, so the table names only its section and lists no member of the record.
// The record still gets both a reader and a writer over it.
constexpr auto kGetAllbonusInfoReq = rpc::table<getAllbonusInfoReq>(rpc::kParams);

constexpr rpc::Field kGetAllbonusInfoAckFields[] = {
    SDK_RPC_FIELD(getAllbonusInfoAck, info),
};
constexpr auto kGetAllbonusInfoAck =
    rpc::table<getAllbonusInfoAck>(rpc::kResult, kGetAllbonusInfoAckFields);

// Another field-less request table: only rpc::kParams.
constexpr auto kGetAllStakeNodeListReq = rpc::table<get_all_stake_node_list_req>(rpc::kParams);

constexpr rpc::Field kGetAllStakeNodeListAckFields[] = {
    SDK_RPC_FIELD(get_all_stake_node_list_ack, list),
};
constexpr auto kGetAllStakeNodeListAck =
    rpc::table<get_all_stake_node_list_ack>(rpc::kResult, kGetAllStakeNodeListAckFields);

}  // namespace

// The stake-output request keeps both members; its ack, on the next macro line, has the writer
// only.
SDK_RPC_RECORD(get_stakeutxo_req, kGetStakeutxoReq)
// Only ever written: the one record without a reader.
SDK_RPC_WRITTEN_ONLY(get_stakeutxo_ack, kGetStakeutxoAck)
SDK_RPC_RECORD(get_disinvestutxo_req, kGetDisinvestutxoReq)
SDK_RPC_RECORD(get_disinvestutxo_ack, kGetDisinvestutxoAck)
SDK_RPC_RECORD(getAllbonusInfoReq, kGetAllbonusInfoReq)
SDK_RPC_RECORD(getAllbonusInfoAck, kGetAllbonusInfoAck)
SDK_RPC_RECORD(get_all_stake_node_list_req, kGetAllStakeNodeListReq)
SDK_RPC_RECORD(get_all_stake_node_list_ack, kGetAllStakeNodeListAck)

// ==== end stake, bonus and node-list queries ====

// ==== chain, account and balance queries ====

namespace {

// Field-less like the other request tables for the block number, client version, accounts and
// chain id in this group.
constexpr auto kGetblocknumberReq = rpc::table<getblocknumberReq>(rpc::kParams);

constexpr rpc::Field kGetblocknumberAckFields[] = {
    SDK_RPC_FIELD(getblocknumberAck, top),
};
constexpr auto kGetblocknumberAck =
    rpc::table<getblocknumberAck>(rpc::kResult, kGetblocknumberAckFields);

constexpr auto kGetweb3clientversionReq = rpc::table<getweb3clientversionReq>(rpc::kParams);

// netVersion is read before clientVersion.
constexpr rpc::Field kGetweb3clientversionAckFields[] = {
    SDK_RPC_FIELD(getweb3clientversionAck, netVersion),
    SDK_RPC_FIELD(getweb3clientversionAck, clientVersion),
};
constexpr auto kGetweb3clientversionAck =
    rpc::table<getweb3clientversionAck>(rpc::kResult, kGetweb3clientversionAckFields);

constexpr rpc::Field kBalanceReqFields[] = {
    SDK_RPC_FIELD(balanceReq, addr),
};
constexpr auto kBalanceReq = rpc::table<balanceReq>(rpc::kParams, kBalanceReqFields);

constexpr rpc::Field kBalanceAckFields[] = {
    SDK_RPC_FIELD(balanceAck, balance),
};
constexpr auto kBalanceAck = rpc::table<balanceAck>(rpc::kResult, kBalanceAckFields);

constexpr rpc::Field kGetblocktransactioncountReqFields[] = {
    SDK_RPC_FIELD(getblocktransactioncountReq, blockHash),
};
constexpr auto kGetblocktransactioncountReq =
    rpc::table<getblocktransactioncountReq>(rpc::kParams, kGetblocktransactioncountReqFields);

constexpr rpc::Field kGetblocktransactioncountAckFields[] = {
    SDK_RPC_FIELD(getblocktransactioncountAck, txCount),
};
constexpr auto kGetblocktransactioncountAck =
    rpc::table<getblocktransactioncountAck>(rpc::kResult, kGetblocktransactioncountAckFields);

constexpr auto kGetaccountsReq = rpc::table<getaccountsReq>(rpc::kParams);

// The key is "acccountlist" with three c's, exactly the member's name, so JSON that spells it
// otherwise does not carry this field.
constexpr rpc::Field kGetaccountsAckFields[] = {
    SDK_RPC_FIELD(getaccountsAck, acccountlist),
};
constexpr auto kGetaccountsAck = rpc::table<getaccountsAck>(rpc::kResult, kGetaccountsAckFields);

constexpr auto kGetchainidReq = rpc::table<getchainidReq>(rpc::kParams);

constexpr rpc::Field kGetchainidAckFields[] = {
    SDK_RPC_FIELD(getchainidAck, chainId),
};
constexpr auto kGetchainidAck = rpc::table<getchainidAck>(rpc::kResult, kGetchainidAckFields);

}  // namespace

// Six request/ack pairs, each record with both a reader and a writer and each checked against
// rpc::ReadWrite.
SDK_RPC_RECORD(getblocknumberReq, kGetblocknumberReq)
SDK_RPC_RECORD(getblocknumberAck, kGetblocknumberAck)
SDK_RPC_RECORD(getweb3clientversionReq, kGetweb3clientversionReq)
SDK_RPC_RECORD(getweb3clientversionAck, kGetweb3clientversionAck)
SDK_RPC_RECORD(balanceReq, kBalanceReq)
SDK_RPC_RECORD(balanceAck, kBalanceAck)
SDK_RPC_RECORD(getblocktransactioncountReq, kGetblocktransactioncountReq)
SDK_RPC_RECORD(getblocktransactioncountAck, kGetblocktransactioncountAck)
SDK_RPC_RECORD(getaccountsReq, kGetaccountsReq)
SDK_RPC_RECORD(getaccountsAck, kGetaccountsAck)
SDK_RPC_RECORD(getchainidReq, kGetchainidReq)
SDK_RPC_RECORD(getchainidAck, kGetchainidAck)

// ==== end chain, account and balance queries ====

// ==== peer, API-list, transaction and block lookups ====

namespace {

// The peer-list, API-IP and API-pub requests all have empty tables that give only rpc::kParams.
constexpr auto kGetpeerlistReq = rpc::table<getpeerlistReq>(rpc::kParams);

constexpr rpc::Field kGetpeerlistAckFields[] = {
    SDK_RPC_FIELD(getpeerlistAck, peerList),
};
constexpr auto kGetpeerlistAck = rpc::table<getpeerlistAck>(rpc::kResult, kGetpeerlistAckFields);

constexpr auto kApiipReq = rpc::table<apiipReq>(rpc::kParams);

constexpr rpc::Field kApiipAckFields[] = {
    SDK_RPC_FIELD(apiipAck, apiIp),
};
constexpr auto kApiipAck = rpc::table<apiipAck>(rpc::kResult, kApiipAckFields);

constexpr auto kApipubReq = rpc::table<apipubReq>(rpc::kParams);

constexpr rpc::Field kApipubAckFields[] = {
    SDK_RPC_FIELD(apipubAck, apiPub),
};
constexpr auto kApipubAck = rpc::table<apipubAck>(rpc::kResult, kApipubAckFields);

constexpr rpc::Field kGetTransactionInfoReqFields[] = {
    SDK_RPC_FIELD(getTransactionInfoReq, txHash),
};
constexpr auto kGetTransactionInfoReq =
    rpc::table<getTransactionInfoReq>(rpc::kParams, kGetTransactionInfoReqFields);

constexpr rpc::Field kGetTransactionInfoAckFields[] = {
    SDK_RPC_FIELD(getTransactionInfoAck, tx),
};
constexpr auto kGetTransactionInfoAck =
    rpc::table<getTransactionInfoAck>(rpc::kResult, kGetTransactionInfoAckFields);

constexpr rpc::Field kGetBlockInfoByHashReqFields[] = {
    SDK_RPC_FIELD(getBlockInfoByHashReq, blockHash),
};
constexpr auto kGetBlockInfoByHashReq =
    rpc::table<getBlockInfoByHashReq>(rpc::kParams, kGetBlockInfoByHashReqFields);

constexpr rpc::Field kGetBlockInfoByHashAckFields[] = {
    SDK_RPC_FIELD(getBlockInfoByHashAck, block),
};
constexpr auto kGetBlockInfoByHashAck =
    rpc::table<getBlockInfoByHashAck>(rpc::kResult, kGetBlockInfoByHashAckFields);

// height is the only request field here; the lookup by hash takes blockHash instead.
constexpr rpc::Field kGetBlockInfoByHeightReqFields[] = {
    SDK_RPC_FIELD(getBlockInfoByHeightReq, height),
};
constexpr auto kGetBlockInfoByHeightReq =
    rpc::table<getBlockInfoByHeightReq>(rpc::kParams, kGetBlockInfoByHeightReqFields);

// The ack member is blocks, plural, while the by-hash ack uses block, so the two acks carry
// different keys.
constexpr rpc::Field kGetBlockInfoByHeightAckFields[] = {
    SDK_RPC_FIELD(getBlockInfoByHeightAck, blocks),
};
constexpr auto kGetBlockInfoByHeightAck =
    rpc::table<getBlockInfoByHeightAck>(rpc::kResult, kGetBlockInfoByHeightAckFields);

}  // namespace

// The last group: six pairs, every record with both a reader and a writer, each checked against
// rpc::ReadWrite.
SDK_RPC_RECORD(getpeerlistReq, kGetpeerlistReq)
SDK_RPC_RECORD(getpeerlistAck, kGetpeerlistAck)
SDK_RPC_RECORD(apiipReq, kApiipReq)
SDK_RPC_RECORD(apiipAck, kApiipAck)
SDK_RPC_RECORD(apipubReq, kApipubReq)
SDK_RPC_RECORD(apipubAck, kApipubAck)
SDK_RPC_RECORD(getTransactionInfoReq, kGetTransactionInfoReq)
SDK_RPC_RECORD(getTransactionInfoAck, kGetTransactionInfoAck)
SDK_RPC_RECORD(getBlockInfoByHashReq, kGetBlockInfoByHashReq)
SDK_RPC_RECORD(getBlockInfoByHashAck, kGetBlockInfoByHashAck)
SDK_RPC_RECORD(getBlockInfoByHeightReq, kGetBlockInfoByHeightReq)
SDK_RPC_RECORD(getBlockInfoByHeightAck, kGetBlockInfoByHeightAck)

// ==== end peer, API-list, transaction and block lookups ====
