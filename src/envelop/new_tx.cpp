#include "envelop/new_tx.h"

#include <string>

#include "envelop/rpc_engine.h"
#include "envelop/rpc_records.h"

// Each table lists a record's fields in the order it reads them; the writer sorts keys itself.
// SDK_RPC_RECORD defines a record's two members over its table, SDK_RPC_WRITTEN_ONLY the writer of
// a record without a reader. Both refuse a record missing from the list in rpc_records.h, which the
// tests and the fuzz target walk.
#define SDK_RPC_RECORD(Record, table)                                                     \
    static_assert(rpc::ReadWrite::Record == rpc::ReadWrite::Record, "see rpc_records.h"); \
    std::string Record::_paseFromJson(const std::string& json) {                        \
        return rpc::read(table, *this, json);                                           \
    }                                                                                   \
    std::string Record::_paseToString() { return rpc::write(table, *this); }

#define SDK_RPC_WRITTEN_ONLY(Record, table)                                                   \
    static_assert(rpc::WrittenOnly::Record == rpc::WrittenOnly::Record, "see rpc_records.h"); \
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

// ==== staking and investment requests ====

namespace {

const rpc::Table<getStakeReq> kGetStakeReq{rpc::kParams,
                                           {{"fromAddr", &getStakeReq::fromAddr},
                                            {"stakeAmount", &getStakeReq::stakeAmount},
                                            {"PledgeType", &getStakeReq::PledgeType},
                                            {"commissionRate", &getStakeReq::commissionRate},
                                            {"isFindUtxo", &getStakeReq::isFindUtxo},
                                            {"txInfo", &getStakeReq::txInfo}}};

const rpc::Table<getUnStakeReq> kGetUnStakeReq{rpc::kParams,
                                               {{"fromAddr", &getUnStakeReq::fromAddr},
                                                {"utxoHash", &getUnStakeReq::utxoHash},
                                                {"isFindUtxo", &getUnStakeReq::isFindUtxo},
                                                {"txInfo", &getUnStakeReq::txInfo}}};

const rpc::Table<getInvestReq> kGetInvestReq{rpc::kParams,
                                             {{"fromAddr", &getInvestReq::fromAddr},
                                              {"toAddr", &getInvestReq::toAddr},
                                              {"investAmount", &getInvestReq::investAmount},
                                              {"investType", &getInvestReq::investType},
                                              {"isFindUtxo", &getInvestReq::isFindUtxo},
                                              {"txInfo", &getInvestReq::txInfo}}};

const rpc::Table<getDisinvestreq> kGetDisinvestreq{rpc::kParams,
                                                   {{"fromAddr", &getDisinvestreq::fromAddr},
                                                    {"toAddr", &getDisinvestreq::toAddr},
                                                    {"utxoHash", &getDisinvestreq::utxoHash},
                                                    {"isFindUtxo", &getDisinvestreq::isFindUtxo},
                                                    {"txInfo", &getDisinvestreq::txInfo}}};

const rpc::Table<getBonusReq> kGetBonusReq{rpc::kParams,
                                           {{"Addr", &getBonusReq::Addr},
                                            {"isFindUtxo", &getBonusReq::isFindUtxo},
                                            {"txInfo", &getBonusReq::txInfo}}};

}  // namespace

SDK_RPC_RECORD(getStakeReq, kGetStakeReq)
SDK_RPC_RECORD(getUnStakeReq, kGetUnStakeReq)
SDK_RPC_RECORD(getInvestReq, kGetInvestReq)
SDK_RPC_RECORD(getDisinvestreq, kGetDisinvestreq)
SDK_RPC_RECORD(getBonusReq, kGetBonusReq)

// ==== end staking and investment requests ====

// ==== stake, bonus and node-list queries ====

namespace {

const rpc::Table<get_stakeutxo_req> kGetStakeutxoReq{rpc::kParams,
                                                     {{"fromAddr", &get_stakeutxo_req::fromAddr}}};

// Each stake output travels as {"utxo": key, "value": unsigned number}.
const rpc::MapKeys kStakeOutput{"utxo", "value"};

const rpc::Table<get_stakeutxo_ack> kGetStakeutxoAck{
    rpc::kResult, {{"utxos", &get_stakeutxo_ack::utxos, kStakeOutput}}};

const rpc::Table<get_disinvestutxo_req> kGetDisinvestutxoReq{
    rpc::kParams,
    {{"fromAddr", &get_disinvestutxo_req::fromAddr}, {"toAddr", &get_disinvestutxo_req::toAddr}}};

const rpc::Table<get_disinvestutxo_ack> kGetDisinvestutxoAck{
    rpc::kResult, {{"utxos", &get_disinvestutxo_ack::utxos}}};

const rpc::Table<getAllbonusInfoReq> kGetAllbonusInfoReq{rpc::kParams, {}};

const rpc::Table<getAllbonusInfoAck> kGetAllbonusInfoAck{rpc::kResult,
                                                         {{"info", &getAllbonusInfoAck::info}}};

const rpc::Table<get_all_stake_node_list_req> kGetAllStakeNodeListReq{rpc::kParams, {}};

const rpc::Table<get_all_stake_node_list_ack> kGetAllStakeNodeListAck{
    rpc::kResult, {{"list", &get_all_stake_node_list_ack::list}}};

}  // namespace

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

const rpc::Table<getblocknumberReq> kGetblocknumberReq{rpc::kParams, {}};

const rpc::Table<getblocknumberAck> kGetblocknumberAck{rpc::kResult,
                                                       {{"top", &getblocknumberAck::top}}};

const rpc::Table<getweb3clientversionReq> kGetweb3clientversionReq{rpc::kParams, {}};

const rpc::Table<getweb3clientversionAck> kGetweb3clientversionAck{
    rpc::kResult,
    {{"netVersion", &getweb3clientversionAck::netVersion},
     {"clientVersion", &getweb3clientversionAck::clientVersion}}};

const rpc::Table<balanceReq> kBalanceReq{rpc::kParams, {{"addr", &balanceReq::addr}}};

const rpc::Table<balanceAck> kBalanceAck{rpc::kResult, {{"balance", &balanceAck::balance}}};

const rpc::Table<getblocktransactioncountReq> kGetblocktransactioncountReq{
    rpc::kParams, {{"blockHash", &getblocktransactioncountReq::blockHash}}};

const rpc::Table<getblocktransactioncountAck> kGetblocktransactioncountAck{
    rpc::kResult, {{"txCount", &getblocktransactioncountAck::txCount}}};

const rpc::Table<getaccountsReq> kGetaccountsReq{rpc::kParams, {}};

const rpc::Table<getaccountsAck> kGetaccountsAck{rpc::kResult,
                                                 {{"acccountlist", &getaccountsAck::acccountlist}}};

const rpc::Table<getchainidReq> kGetchainidReq{rpc::kParams, {}};

const rpc::Table<getchainidAck> kGetchainidAck{rpc::kResult,
                                               {{"chainId", &getchainidAck::chainId}}};

}  // namespace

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

const rpc::Table<getpeerlistReq> kGetpeerlistReq{rpc::kParams, {}};

const rpc::Table<getpeerlistAck> kGetpeerlistAck{rpc::kResult,
                                                 {{"peerList", &getpeerlistAck::peerList}}};

const rpc::Table<apiipReq> kApiipReq{rpc::kParams, {}};

const rpc::Table<apiipAck> kApiipAck{rpc::kResult, {{"apiIp", &apiipAck::apiIp}}};

const rpc::Table<apipubReq> kApipubReq{rpc::kParams, {}};

const rpc::Table<apipubAck> kApipubAck{rpc::kResult, {{"apiPub", &apipubAck::apiPub}}};

const rpc::Table<getTransactionInfoReq> kGetTransactionInfoReq{
    rpc::kParams, {{"txHash", &getTransactionInfoReq::txHash}}};

const rpc::Table<getTransactionInfoAck> kGetTransactionInfoAck{
    rpc::kResult, {{"tx", &getTransactionInfoAck::tx}}};

const rpc::Table<getBlockInfoByHashReq> kGetBlockInfoByHashReq{
    rpc::kParams, {{"blockHash", &getBlockInfoByHashReq::blockHash}}};

const rpc::Table<getBlockInfoByHashAck> kGetBlockInfoByHashAck{
    rpc::kResult, {{"block", &getBlockInfoByHashAck::block}}};

const rpc::Table<getBlockInfoByHeightReq> kGetBlockInfoByHeightReq{
    rpc::kParams, {{"height", &getBlockInfoByHeightReq::height}}};

const rpc::Table<getBlockInfoByHeightAck> kGetBlockInfoByHeightAck{
    rpc::kResult, {{"blocks", &getBlockInfoByHeightAck::blocks}}};

}  // namespace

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
