#include "envelop/new_tx.h"

#include <string>

#include "envelop/rpc_engine.h"

// Each table lists a record's fields in the order it reads them; the writer sorts keys itself.
// SDK_RPC_RECORD defines a record's two members over its table.
#define SDK_RPC_RECORD(Record, table)                                    \
    std::string Record::_paseFromJson(const std::string& json) {         \
        return rpc::read(table, *this, json);                            \
    }                                                                    \
    std::string Record::_paseToString() { return rpc::write(table, *this); }

// ==== transaction records ====

namespace {

const rpc::MapKeys kRecipient{"addr", "value"};

const rpc::Table<deploy_contract_req> kDeployContractReq{
    rpc::kParams,
    {{"addr", &deploy_contract_req::addr},
     {"nContractType", &deploy_contract_req::nContractType},
     {"info", &deploy_contract_req::info},
     {"contract", &deploy_contract_req::contract},
     {"data", &deploy_contract_req::data},
     {"pubstr", &deploy_contract_req::pubstr},
     {"isFindUtxo", &deploy_contract_req::isFindUtxo},
     {"txInfo", &deploy_contract_req::txInfo}}};

// contractAddress comes after isFindUtxo and txInfo: by then the body always holds both.
const rpc::Table<call_contract_req> kCallContractReq{
    rpc::kParams,
    {{"addr", &call_contract_req::addr},
     {"deployer", &call_contract_req::deployer},
     {"deployutxo", &call_contract_req::deployutxo},
     {"args", &call_contract_req::args},
     {"pubstr", &call_contract_req::pubstr},
     {"tip", &call_contract_req::tip},
     {"money", &call_contract_req::money},
     {"istochain", &call_contract_req::istochain},
     {"isFindUtxo", &call_contract_req::isFindUtxo},
     {"txInfo", &call_contract_req::txInfo},
     {"contractAddress", &call_contract_req::contractAddress}}};

const rpc::Table<tx_req> kTxReq{rpc::kParams,
                                {{"fromAddr", &tx_req::fromAddr},
                                 {"toAddr", &tx_req::toAddr, kRecipient},
                                 {"isFindUtxo", &tx_req::isFindUtxo},
                                 {"txInfo", &tx_req::txInfo}}};

const rpc::Table<confirm_transaction_req> kConfirmTransactionReq{
    rpc::kParams,
    {{"txhash", &confirm_transaction_req::txhash}, {"height", &confirm_transaction_req::height}}};

const rpc::Table<confirm_transaction_ack> kConfirmTransactionAck{
    rpc::kResult,
    {{"txhash", &confirm_transaction_ack::txhash},
     {"percent", &confirm_transaction_ack::percent},
     {"sendsize", &confirm_transaction_ack::sendsize},
     {"receivedsize", &confirm_transaction_ack::receivedsize},
     {"tx", &confirm_transaction_ack::tx}}};

const rpc::Table<get_tx_info_req> kGetTxInfoReq{rpc::kParams,
                                                {{"txhash", &get_tx_info_req::txhash}}};

// blockheight is read last, after blockhash.
const rpc::Table<get_tx_info_ack> kGetTxInfoAck{rpc::kResult,
                                                {{"tx", &get_tx_info_ack::tx},
                                                 {"blockhash", &get_tx_info_ack::blockhash},
                                                 {"blockheight", &get_tx_info_ack::blockheight}}};

const rpc::Table<rpcAck> kRpcAck{rpc::kResult, {{"txHash", &rpcAck::txHash}}};

const rpc::Table<txAck> kTxAck{rpc::kResult,
                               {{"txJson", &txAck::txJson},
                                {"height", &txAck::height},
                                {"vrfJson", &txAck::vrfJson},
                                {"txType", &txAck::txType},
                                {"time", &txAck::time},
                                {"gas", &txAck::gas}}};

const rpc::Table<contractAck> kContractAck{
    rpc::kResult, {{"contractJs", &contractAck::contractJs}, {"txJson", &contractAck::txJson}}};

}  // namespace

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
