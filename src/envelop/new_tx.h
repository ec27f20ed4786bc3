#pragma once

// JSON-RPC request and reply records of the node interface.
//
// Each record is a plain struct: the header members id, method and jsonrpc (a reply also code and
// message), then its fields, all carried as they are and never interpreted. Flags and numbers of a
// new record start as false and 0; texts, lists and maps start empty.
//
// _paseFromJson(text) reads a JSON-RPC text into the record and returns "OK" or a status text:
//   "not found key:<key>"             a required key is absent (the body holds "isFindUtxo" and
//                                      "txInfo" when the key is looked up)
//   "parse fail for key <body>: <m>"  the body is a JSON string whose content does not parse
//   "unsupported type for key <body>" the body is neither an object nor a string
//   "number out of range for key <k>" a number for a 64-bit unsigned member that, truncated
//                                      toward zero, lies outside [-2^63, 2^64) (negative values
//                                      are taken modulo 2^64, as for integers)
//   otherwise the JSON library's exception message (text that is not JSON, a value of the wrong
//   type, a key set into a value that is not an object, ...).
// It never throws. Members met before a failure keep their new values; nothing is cleared first.
// A reply's code and message are never read.
//
// _paseToString() returns the record as compact JSON-RPC text with sorted keys: "id", "jsonrpc",
// "method" and the body ("params" or "result", a reply's body also holding "code" and "message").
// It returns "" when building the JSON values fails, and throws nlohmann::json::type_error (316)
// when a text member is not valid UTF-8. It does not change the record.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// ==== transaction records ====

struct deploy_contract_req {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string addr;
    std::string nContractType;
    std::string info;
    std::string contract;
    std::string data;
    std::string pubstr;
    bool isFindUtxo = false;
    std::string txInfo;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

// Reads contractAddress after isFindUtxo and txInfo, so its absence always fails the read.
struct call_contract_req {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string addr;
    std::string deployer;
    std::string deployutxo;
    std::string args;
    std::string pubstr;
    std::string tip;
    std::string money;
    std::string istochain;
    std::string contractAddress;
    bool isFindUtxo = false;
    std::string txInfo;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

// toAddr maps a recipient address to its value. It travels as [{"addr":..,"value":..},...]
// (null when empty); reading only adds or replaces entries, and logs "not found key toAddr",
// "not found key addr" or "not found key value" for missing pieces without failing.
struct tx_req {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::vector<std::string> fromAddr;
    std::map<std::string, std::string> toAddr;
    bool isFindUtxo = false;
    std::string txInfo;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct confirm_transaction_req {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string txhash;
    std::string height;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct confirm_transaction_ack {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string code;
    std::string message;
    std::string txhash;
    std::string percent;
    std::string sendsize;
    std::string receivedsize;
    std::string tx;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct get_tx_info_req {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string txhash;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

// blockheight is a JSON number, read last (after tx and blockhash).
struct get_tx_info_ack {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string code;
    std::string message;
    std::string tx;
    std::uint64_t blockheight = 0;
    std::string blockhash;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct rpcAck {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string code;
    std::string message;
    std::string txHash;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

// txJson holds a CTransaction as protobuf JSON text; the record carries it as an opaque JSON
// string.
struct txAck {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string code;
    std::string message;
    std::string txJson;
    std::string height;
    std::string vrfJson;
    std::string txType;
    std::string time;
    std::string gas;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct contractAck {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string code;
    std::string message;
    std::string contractJs;
    std::string txJson;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

// ==== end transaction records ====

// ==== staking and investment requests ====
//
// Each ends with isFindUtxo and txInfo, so a field missing from a body that holds both of those
// keys fails the read with "not found key:<field>"; otherwise it is passed over. Amounts, types and
// rates are texts.

struct getStakeReq {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string fromAddr;
    std::string stakeAmount;
    std::string PledgeType;
    std::string commissionRate;
    bool isFindUtxo = false;
    std::string txInfo;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct getUnStakeReq {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string fromAddr;
    std::string utxoHash;
    bool isFindUtxo = false;
    std::string txInfo;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct getInvestReq {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string fromAddr;
    std::string toAddr;
    std::string investAmount;
    std::string investType;
    bool isFindUtxo = false;
    std::string txInfo;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct getDisinvestreq {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string fromAddr;
    std::string toAddr;
    std::string utxoHash;
    bool isFindUtxo = false;
    std::string txInfo;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct getBonusReq {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string Addr;
    bool isFindUtxo = false;
    std::string txInfo;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

// ==== end staking and investment requests ====

// ==== stake, bonus and node-list queries ====
//
// A request without fields writes "params":null, which its own reader refuses with
// "unsupported type for key params"; a text without "params", or with an object there, reads.

struct get_stakeutxo_req {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string fromAddr;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

// utxos maps a stake output to its value and is written as [{"utxo":..,"value":<number>},...] in
// key order (null when empty). This reply is only ever written: it has no reader.
struct get_stakeutxo_ack {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string code;
    std::string message;
    std::map<std::string, std::uint64_t> utxos;

    std::string _paseToString();
};

struct get_disinvestutxo_req {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string fromAddr;
    std::string toAddr;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

// utxos is a list of texts ([] when empty); a read replaces it whole.
struct get_disinvestutxo_ack {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string code;
    std::string message;
    std::vector<std::string> utxos;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct getAllbonusInfoReq {
    std::string id;
    std::string method;
    std::string jsonrpc;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct getAllbonusInfoAck {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string code;
    std::string message;
    std::string info;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct get_all_stake_node_list_req {
    std::string id;
    std::string method;
    std::string jsonrpc;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

// list is one text (a JSON string), not an array.
struct get_all_stake_node_list_ack {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string code;
    std::string message;
    std::string list;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

// ==== end stake, bonus and node-list queries ====

// ==== chain, account and balance queries ====
//
// Requests without fields write "params":null (see above). Block numbers, balances, counts and
// chain ids are texts.

struct getblocknumberReq {
    std::string id;
    std::string method;
    std::string jsonrpc;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct getblocknumberAck {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string code;
    std::string message;
    std::string top;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct getweb3clientversionReq {
    std::string id;
    std::string method;
    std::string jsonrpc;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct getweb3clientversionAck {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string code;
    std::string message;
    std::string netVersion;
    std::string clientVersion;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct balanceReq {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string addr;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct balanceAck {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string code;
    std::string message;
    std::string balance;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct getblocktransactioncountReq {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string blockHash;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct getblocktransactioncountAck {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string code;
    std::string message;
    std::string txCount;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct getaccountsReq {
    std::string id;
    std::string method;
    std::string jsonrpc;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

// The key is "acccountlist", with three c's.
struct getaccountsAck {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string code;
    std::string message;
    std::vector<std::string> acccountlist;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct getchainidReq {
    std::string id;
    std::string method;
    std::string jsonrpc;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct getchainidAck {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string code;
    std::string message;
    std::string chainId;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

// ==== end chain, account and balance queries ====

// ==== peer, API-list, transaction and block lookups ====
//
// Requests without fields write "params":null (see above). height is a text, not a number.

struct getpeerlistReq {
    std::string id;
    std::string method;
    std::string jsonrpc;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct getpeerlistAck {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string code;
    std::string message;
    std::vector<std::string> peerList;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct apiipReq {
    std::string id;
    std::string method;
    std::string jsonrpc;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct apiipAck {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string code;
    std::string message;
    std::vector<std::string> apiIp;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct apipubReq {
    std::string id;
    std::string method;
    std::string jsonrpc;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct apipubAck {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string code;
    std::string message;
    std::vector<std::string> apiPub;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct getTransactionInfoReq {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string txHash;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct getTransactionInfoAck {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string code;
    std::string message;
    std::string tx;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct getBlockInfoByHashReq {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string blockHash;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct getBlockInfoByHashAck {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string code;
    std::string message;
    std::string block;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct getBlockInfoByHeightReq {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string height;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

struct getBlockInfoByHeightAck {
    std::string id;
    std::string method;
    std::string jsonrpc;
    std::string code;
    std::string message;
    std::vector<std::string> blocks;

    std::string _paseFromJson(const std::string& json);
    std::string _paseToString();
};

// ==== end peer, API-list, transaction and block lookups ====
