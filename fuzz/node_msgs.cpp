// Parses arbitrary bytes as each of the fifteen generated message classes (the nine node messages,
// CSign and the five transaction messages). Whatever parses must re-encode to bytes that parse
// again and encode the same way, and must survive a trip through the JSON form (which drops the
// unknown fields, so it is compared with a copy that discards them).

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/util/json_util.h>

#include "fuzz_fixtures.h"
#include "proto/sign.pb.h"
#include "proto/transaction.pb.h"
#include "proto/zq_protomsg.pb.h"

namespace {

const google::protobuf::Message* const kPrototypes[] = {
    &SignNodeMsg::default_instance(),
    &TxMsgInfo::default_instance(),
    &TxMsgReq::default_instance(),
    &Vrf::default_instance(),
    &TxMsgAck::default_instance(),
    &BuildBlockBroadcastMsg::default_instance(),
    &BuildBlockBroadcastMsgAck::default_instance(),
    &ContractTxMsgReq::default_instance(),
    &ContractPackagerMsg::default_instance(),
    &CSign::default_instance(),
    &CTxPrevOutput::default_instance(),
    &CTxInput::default_instance(),
    &CTxOutput::default_instance(),
    &CTxUtxo::default_instance(),
    &CTransaction::default_instance(),
};

void check(const google::protobuf::Message& prototype, const std::string& input) {
    std::unique_ptr<google::protobuf::Message> m(prototype.New());
    if (!m->ParseFromString(input)) {
        return;
    }
    const std::string encoded = m->SerializeAsString();
    std::unique_ptr<google::protobuf::Message> again(prototype.New());
    if (!again->ParseFromString(encoded) || again->SerializeAsString() != encoded) {
        std::abort();
    }

    std::unique_ptr<google::protobuf::Message> known(m->New());
    known->CopyFrom(*m);
    known->DiscardUnknownFields();
    std::string json;
    if (!google::protobuf::util::MessageToJsonString(*m, &json).ok()) {
        std::abort();
    }
    std::unique_ptr<google::protobuf::Message> from_json(prototype.New());
    if (!google::protobuf::util::JsonStringToMessage(json, from_json.get()).ok() ||
        from_json->SerializeAsString() != known->SerializeAsString()) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Invalid UTF-8 in a string field is reported through the runtime's log on every such input.
    static const bool quiet = (fuzzutil::silence_protobuf_log(), true);
    (void)quiet;
    const std::string input(reinterpret_cast<const char*>(data), size);
    for (const google::protobuf::Message* prototype : kPrototypes) {
        check(*prototype, input);
    }
    return 0;
}
