#pragma once

// The one list of the JSON-RPC records of new_tx.h (internal, not installed).
//
// SDK_RPC_RECORDS(RW, W) expands RW(record) for every record that reads and writes itself and
// W(record) for the one record that is only ever written (get_stakeutxo_ack, which has no reader),
// in declaration order. The unit tests and the fuzz target walk this list, and new_tx.cpp refuses
// to define a record that is missing from it (rpc::ReadWrite, rpc::WrittenOnly). A new record is
// declared in new_tx.h, given its table in new_tx.cpp and listed here; the tests then ask for its
// data file (tests/data/rpc/<record>.json, which describes its fields) and its member list.

#define SDK_RPC_RECORDS(RW, W)      \
    RW(deploy_contract_req)         \
    RW(call_contract_req)           \
    RW(tx_req)                      \
    RW(confirm_transaction_req)     \
    RW(confirm_transaction_ack)     \
    RW(get_tx_info_req)             \
    RW(get_tx_info_ack)             \
    RW(rpcAck)                      \
    RW(txAck)                       \
    RW(contractAck)                 \
    RW(getStakeReq)                 \
    RW(getUnStakeReq)               \
    RW(getInvestReq)                \
    RW(getDisinvestreq)             \
    RW(getBonusReq)                 \
    RW(get_stakeutxo_req)           \
    W(get_stakeutxo_ack)            \
    RW(get_disinvestutxo_req)       \
    RW(get_disinvestutxo_ack)       \
    RW(getAllbonusInfoReq)          \
    RW(getAllbonusInfoAck)          \
    RW(get_all_stake_node_list_req) \
    RW(get_all_stake_node_list_ack) \
    RW(getblocknumberReq)           \
    RW(getblocknumberAck)           \
    RW(getweb3clientversionReq)     \
    RW(getweb3clientversionAck)     \
    RW(balanceReq)                  \
    RW(balanceAck)                  \
    RW(getblocktransactioncountReq) \
    RW(getblocktransactioncountAck) \
    RW(getaccountsReq)              \
    RW(getaccountsAck)              \
    RW(getchainidReq)               \
    RW(getchainidAck)               \
    RW(getpeerlistReq)              \
    RW(getpeerlistAck)              \
    RW(apiipReq)                    \
    RW(apiipAck)                    \
    RW(apipubReq)                   \
    RW(apipubAck)                   \
    RW(getTransactionInfoReq)       \
    RW(getTransactionInfoAck)       \
    RW(getBlockInfoByHashReq)       \
    RW(getBlockInfoByHashAck)       \
    RW(getBlockInfoByHeightReq)     \
    RW(getBlockInfoByHeightAck)

namespace rpc {

// One enumerator per listed record, by kind; naming a record that is not listed as such fails to
// compile.
#define SDK_RPC_NAME(record) record,
#define SDK_RPC_NONE(record)
enum class ReadWrite { SDK_RPC_RECORDS(SDK_RPC_NAME, SDK_RPC_NONE) };
enum class WrittenOnly { SDK_RPC_RECORDS(SDK_RPC_NONE, SDK_RPC_NAME) };
#undef SDK_RPC_NAME
#undef SDK_RPC_NONE

}  // namespace rpc
