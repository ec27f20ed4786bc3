// Node messages (zq_protomsg.proto): schema registration, wire encodings, decoding rules, UTF-8
// checks and the JSON rendering. Expected bytes are worked out by hand from the protobuf wire
// format (protobuf.dev, "Encoding"): tag = number << 3 | wire type, base-128 varints, int32
// negatives sign-extended to ten bytes.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>
#include <google/protobuf/stubs/logging.h>
#include <google/protobuf/unknown_field_set.h>
#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>

#include "proto/sign.pb.h"
#include "proto/transaction.pb.h"
#include "proto/zq_protomsg.pb.h"
#include "test_util.h"
#include "unit/proto_json.h"

using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;
using google::protobuf::Message;
using google::protobuf::MessageFactory;
using prototest::to_json;
using testutil::Bytes;
using testutil::from_hex;

namespace {

// Unit tests for the node message schema. They check that the descriptors of three proto files are
// registered with the expected message counts and order. They check that each message encodes to
// hand-worked bytes and renders to fixed JSON, and how parsing treats zero values, unknown
// records, repeated records, invalid UTF-8 and malformed input. kNodeMessages lists the nine
// zq_protomsg.proto messages in declared order and drives every loop that must cover them all.
// new_message builds an empty instance by name, and LogCapture reroutes runtime log output into a
// string while it lives.
const char* const kNodeMessages[] = {
    "SignNodeMsg",
    "TxMsgInfo",
    "TxMsgReq",
    "Vrf",
    "TxMsgAck",
    "BuildBlockBroadcastMsg",
    "BuildBlockBroadcastMsgAck",
    "ContractTxMsgReq",
    "ContractPackagerMsg",
};

// new_message returns an empty generated message of the class registered under |name|.
std::unique_ptr<Message> new_message(const std::string& name) {
    // A name the generated pool does not hold yields nullptr here.
    const Descriptor* d = DescriptorPool::generated_pool()->FindMessageTypeByName(name);
    if (d == nullptr) {
        // ADD_FAILURE is non-fatal, so execution continues and the caller must check for nullptr
        // itself, as the tests below do with ASSERT_NE.
        ADD_FAILURE() << "not registered: " << name;
        return nullptr;
    }
    // New on the factory's prototype returns a fresh heap object of the same generated class,
    // owned by the unique_ptr; the prototype itself stays with the factory.
    return std::unique_ptr<Message>(MessageFactory::generated_factory()->GetPrototype(d)->New());
}

// LogCapture collects what the protobuf runtime logs while it lives.
std::string* g_protobuf_log = nullptr;

// Matches the LogHandler signature; level, file and line are dropped, and each logged message
// becomes one line of the capture text.
void capture_protobuf_log(google::protobuf::LogLevel /*level*/, const char* /*file*/, int /*line*/,
                          const std::string& message) {
    // When no capture string is set, the message is dropped rather than written through a null
    // pointer.
    if (g_protobuf_log != nullptr) {
        *g_protobuf_log += message + "\n";
    }
}

// Scope guard: construction installs capture_protobuf_log and points the global at its own string;
// destruction puts the previous handler back and clears the global, so text() only holds what was
// logged during its lifetime.
class LogCapture {
  public:
    // SetLogHandler returns the handler it replaces, and that handler is kept so the destructor
    // can reinstall it.
    LogCapture() : m_old(google::protobuf::SetLogHandler(&capture_protobuf_log)) {
        g_protobuf_log = &m_text;
    }
    ~LogCapture() {
        google::protobuf::SetLogHandler(m_old);
        g_protobuf_log = nullptr;
    }
    // Copying is deleted because a copy's destructor would restore the old handler and clear the
    // global a second time.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    const std::string& text() const { return m_text; }

  private:
    // Accumulated log lines, one per runtime message.
    std::string m_text;
    // Handler in place before construction, restored on destruction.
    google::protobuf::LogHandler* m_old;
};

}  // namespace

// Fifteen is one message from sign.proto, five from transaction.proto and nine from
// zq_protomsg.proto.
TEST(NodeMsgSchema, AllThreeFilesAndFifteenMessagesAreRegistered) {
    const struct {
        const char* file;
        std::vector<const char*> messages;
    } files[] = {
        {"sign.proto", {"CSign"}},
        {"transaction.proto",
         {"CTxPrevOutput", "CTxInput", "CTxOutput", "CTxUtxo", "CTransaction"}},
        {"zq_protomsg.proto",
         std::vector<const char*>(std::begin(kNodeMessages), std::end(kNodeMessages))},
    };
    const DescriptorPool* pool = DescriptorPool::generated_pool();
    int total = 0;
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        const FileDescriptor* fd = pool->FindFileByName(f.file);
        ASSERT_NE(fd, nullptr);
        // Equal counts plus the per-index check below mean the listed names are exactly the file's
        // messages, in declared order.
        ASSERT_EQ(fd->message_type_count(), static_cast<int>(f.messages.size()));
        for (size_t i = 0; i < f.messages.size(); ++i) {
            const Descriptor* d = pool->FindMessageTypeByName(f.messages[i]);
            ASSERT_NE(d, nullptr) << f.messages[i];
            EXPECT_EQ(d, fd->message_type(static_cast<int>(i)));  // declared in this order
            // An untouched prototype must serialize to zero bytes.
            const Message* proto = MessageFactory::generated_factory()->GetPrototype(d);
            ASSERT_NE(proto, nullptr);
            EXPECT_EQ(proto->GetDescriptor(), d);
            EXPECT_EQ(proto->ByteSizeLong(), 0u);
            ++total;
        }
    }
    EXPECT_EQ(total, 15);
    // The generated classes' default instances are the factory's prototypes.
    EXPECT_EQ(MessageFactory::generated_factory()->GetPrototype(Vrf::descriptor()),
              &Vrf::default_instance());
    EXPECT_EQ(MessageFactory::generated_factory()->GetPrototype(CSign::descriptor()),
              &CSign::default_instance());
}

// Each case builds a message in a lambda and compares its serialized bytes with hex worked out
// from the wire format; SCOPED_TRACE labels any mismatch with the case name.
TEST(NodeMsgWire, EncodesByteForByte) {
    const struct {
        const char* what;
        std::function<std::string()> encode;
        const char* want_hex;
    } cases[] = {
        {"SignNodeMsg id ab",
         [] {
             SignNodeMsg m;
             m.set_id("ab");
             return m.SerializeAsString();
         },
         "0a026162"},
        {"TxMsgAck code -1 takes ten bytes",
         [] {
             TxMsgAck m;
             // Tag 0x10 is field 2, varint; int32 -1 is sign-extended to 64 bits, giving nine 0xff
             // bytes and a final 0x01.
             m.set_code(-1);
             return m.SerializeAsString();
         },
         "10ffffffffffffffffff01"},
        {"BuildBlockBroadcastMsg negative flag and type",
         [] {
             BuildBlockBroadcastMsg m;
             // Tag 0x28 is field 5 and 0x30 is field 6; both negatives take ten bytes. The low 31
             // bits of INT32_MIN are zero, so four 0x80 groups come before 0xf8.
             m.set_flag(-2);
             m.set_type(INT32_MIN);
             return m.SerializeAsString();
         },
         "28feffffffffffffffff01"
         "3080808080f8ffffffff01"},
        {"TxMsgReq with vrfInfo present but empty",
         [] {
             TxMsgReq m;
             // mutable_vrfinfo makes the sub-message present, so field 3 is written as tag 0x1a
             // with length 0 even though it holds nothing.
             m.mutable_vrfinfo();
             return m.SerializeAsString();
         },
         "1a00"},
        {"TxMsgReq with vrfInfo absent",
         [] {
             TxMsgReq m;
             m.vrfinfo();  // reading does not make it present
             return m.SerializeAsString();
         },
         ""},
        {"TxMsgInfo with one empty contractStorageList entry",
         [] {
             TxMsgInfo m;
             // A repeated entry is written even when empty: tag 0x22 (field 4) and length 0.
             m.add_contractstoragelist("");
             return m.SerializeAsString();
         },
         "2200"},
        {"TxMsgInfo numbers",
         [] {
             TxMsgInfo m;
             // A uint32 of all ones takes five varint bytes under tag 08 (field 1), while
             // UINT64_MAX takes ten under tag 0x18 (field 3).
             m.set_type(0xffffffffu);
             m.set_height(UINT64_MAX);
             return m.SerializeAsString();
         },
         "08ffffffff0f"
         "18ffffffffffffffffff01"},
        {"Vrf with an empty Vrfsign",
         [] {
             Vrf m;
             m.mutable_vrfsign();
             return m.SerializeAsString();
         },
         "1200"},
        {"Vrf with data and a signature",
         [] {
             Vrf m;
             m.set_data("d");
             // The nested CSign's own bytes, 0a03010203, are five long, so inside Vrf they are
             // framed by tag 0x12 and length 05.
             m.mutable_vrfsign()->set_sign("\x01\x02\x03");
             return m.SerializeAsString();
         },
         "0a0164"
         "1205"
         "0a03010203"},
        {"TxMsgReq fields in number order whatever the order they were set in",
         [] {
             // Fields are set out of number order on purpose. The expected bytes run field 1
             // version, 2 txMsgInfo, 4 txvrfInfo, 5 signNodeMsg, 6 prevBlkHashs; field 3 is
             // absent.
             TxMsgReq m;
             m.add_prevblkhashs("h");
             m.add_signnodemsg()->set_id("a");
             m.mutable_txvrfinfo();
             // txMsgInfo holds only height 5, its field 3, so its body is 1805 and the outer
             // record is 12 02 1805.
             m.mutable_txmsginfo()->set_height(5);
             m.set_version("1");
             return m.SerializeAsString();
         },
         "0a0131"
         "12021805"
         "2200"
         "2a030a0161"
         "320168"},
        {"ContractPackagerMsg with empty sign, two requests and vrfInfo",
         [] {
             // The output runs sign (field 2, 1200), then both txMsgReq records (field 3), then
             // vrfInfo (field 4, 2200), whatever the call order. The first request is empty but
             // still written as 1a00.
             ContractPackagerMsg m;
             m.mutable_vrfinfo();
             m.add_txmsgreq();
             m.add_txmsgreq()->set_version("v");
             m.mutable_sign();
             return m.SerializeAsString();
         },
         "1200"
         "1a00"
         "1a030a0176"
         "2200"},
        {"ContractTxMsgReq",
         [] {
             ContractTxMsgReq m;
             m.set_version("1");
             m.mutable_txmsgreq();
             m.add_contractdependentaddress("a");
             // The empty second address is still written, as 1a00.
             m.add_contractdependentaddress("");
             return m.SerializeAsString();
         },
         "0a0131"
         "1200"
         "1a0161"
         "1a00"},
        {"BuildBlockBroadcastMsgAck success is text",
         [] {
             BuildBlockBroadcastMsgAck m;
             // success is a string field, so true is written as four text bytes under tag 0x1a
             // rather than as a varint.
             m.set_success("true");
             m.set_blockhash("h");
             return m.SerializeAsString();
         },
         "1a0474727565"
         "220168"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Bytes(c.encode()), Bytes(from_hex(c.want_hex)));
    }
}

// Every field of every message set at once, so each field's number and wire type shows in the
// bytes and its JSON name in the text; reading either form back gives the same bytes. The values
// tell the types apart: 4294967295 is five bytes and a JSON number only as a uint32, UINT64_MAX
// prints as 18446744073709551615 only as a uint64, an int32 prints as a JSON number (an int64
// as a string), bytes print as Base64 and text as itself, and two entries make a list.
TEST(NodeMsgWire, EveryFieldSetEncodesAndRendersByteForByte) {
    const struct {
        const char* what;
        std::function<std::unique_ptr<Message>()> build;
        const char* want_hex;
        const char* want_json;
    } cases[] = {
        {"SignNodeMsg",
         [] {
             auto m = std::make_unique<SignNodeMsg>();
             m->set_id("i");
             m->set_sign("\x01");
             m->set_pub("\x02");
             return std::unique_ptr<Message>(std::move(m));
         },
         "0a0169"
         "120101"
         "1a0102",
         R"({"id":"i","sign":"AQ==","pub":"Ag=="})"},
        {"TxMsgInfo",
         [] {
             auto m = std::make_unique<TxMsgInfo>();
             m->set_type(4294967295u);
             m->set_tx("\x01");
             m->set_height(UINT64_MAX);
             m->add_contractstoragelist("a");
             m->add_contractstoragelist("b");
             return std::unique_ptr<Message>(std::move(m));
         },
         "08ffffffff0f"
         "120101"
         "18ffffffffffffffffff01"
         "220161"
         "220162",
         R"({"type":4294967295,"tx":"AQ==","height":"18446744073709551615",)"
         R"("contractStorageList":["a","b"]})"},
        {"TxMsgReq",
         [] {
             auto m = std::make_unique<TxMsgReq>();
             m->set_version("v");
             m->mutable_txmsginfo()->set_type(1);
             m->mutable_vrfinfo()->set_data("a");
             // vrfInfo and txvrfInfo are both Vrf but sit at fields 3 and 4 (tags 1a and 22) and
             // render under different names.
             m->mutable_txvrfinfo()->set_data("b");
             m->add_signnodemsg()->set_id("n");
             // The second signNodeMsg is empty yet counted: it encodes as 2a00 and renders as {}
             // in the list.
             m->add_signnodemsg();
             m->add_prevblkhashs("h");
             m->add_prevblkhashs("k");
             return std::unique_ptr<Message>(std::move(m));
         },
         "0a0176"
         "12020801"
         "1a030a0161"
         "22030a0162"
         "2a030a016e"
         "2a00"
         "320168"
         "32016b",
         R"({"version":"v","txMsgInfo":{"type":1},"vrfInfo":{"data":"a"},)"
         R"("txvrfInfo":{"data":"b"},"signNodeMsg":[{"id":"n"},{}],"prevBlkHashs":["h","k"]})"},
        {"Vrf",
         [] {
             auto m = std::make_unique<Vrf>();
             m->set_data("d");
             // Only pub, field 2 of CSign, is set, so the inner body is 120102 and its outer frame
             // is 1203.
             m->mutable_vrfsign()->set_pub("\x02");
             return std::unique_ptr<Message>(std::move(m));
         },
         "0a0164"
         "1203120102",
         R"({"data":"d","Vrfsign":{"pub":"Ag=="}})"},
        {"TxMsgAck",
         [] {
             auto m = std::make_unique<TxMsgAck>();
             m->set_version("v");
             // INT32_MIN takes ten bytes on the wire but renders as a plain JSON number because
             // the field is int32.
             m->set_code(INT32_MIN);
             m->set_message("m");
             m->set_tx("\x01");
             return std::unique_ptr<Message>(std::move(m));
         },
         "0a0176"
         "1080808080f8ffffffff01"
         "1a016d"
         "220101",
         R"({"version":"v","code":-2147483648,"message":"m","tx":"AQ=="})"},
        {"BuildBlockBroadcastMsg",
         [] {
             auto m = std::make_unique<BuildBlockBroadcastMsg>();
             m->set_version("v");
             m->set_id("i");
             m->set_blockraw("\x01");
             // An empty but present vrfInfo becomes 2200 on the wire and {} in the JSON.
             m->mutable_vrfinfo();
             m->set_flag(-1);
             // INT32_MAX is positive, so there is no sign extension: five bytes, ffffffff07.
             m->set_type(INT32_MAX);
             m->add_castaddrs("a");
             m->add_castaddrs("b");
             return std::unique_ptr<Message>(std::move(m));
         },
         "0a0176"
         "120169"
         "1a0101"
         "2200"
         "28ffffffffffffffffff01"
         "30ffffffff07"
         "3a0161"
         "3a0162",
         R"({"version":"v","id":"i","blockRaw":"AQ==","vrfInfo":{},"flag":-1,)"
         R"("type":2147483647,"castAddrs":["a","b"]})"},
        {"BuildBlockBroadcastMsgAck",
         [] {
             auto m = std::make_unique<BuildBlockBroadcastMsgAck>();
             m->set_version("v");
             m->set_id("i");
             m->set_success("s");
             m->set_blockhash("h");
             return std::unique_ptr<Message>(std::move(m));
         },
         "0a0176"
         "120169"
         "1a0173"
         "220168",
         R"({"version":"v","id":"i","success":"s","blockhash":"h"})"},
        {"ContractTxMsgReq",
         [] {
             auto m = std::make_unique<ContractTxMsgReq>();
             m->set_version("v");
             m->mutable_txmsgreq()->set_version("1");
             m->add_contractdependentaddress("a");
             m->add_contractdependentaddress("b");
             return std::unique_ptr<Message>(std::move(m));
         },
         "0a0176"
         "12030a0131"
         "1a0161"
         "1a0162",
         R"({"version":"v","txMsgReq":{"version":"1"},"contractDependentAddress":["a","b"]})"},
        {"ContractPackagerMsg",
         [] {
             auto m = std::make_unique<ContractPackagerMsg>();
             m->set_version("v");
             m->mutable_sign()->set_sign("\x01");
             // The empty first request still appears, as 1a00 and as {} in the JSON list.
             m->add_txmsgreq();
             m->add_txmsgreq()->set_version("1");
             m->mutable_vrfinfo()->set_data("d");
             return std::unique_ptr<Message>(std::move(m));
         },
         "0a0176"
         "12030a0101"
         "1a00"
         "1a030a0131"
         "22030a0164",
         R"({"version":"v","sign":{"sign":"AQ=="},"txMsgReq":[{},{"version":"1"}],)"
         R"("vrfInfo":{"data":"d"}})"},
    };
    // Collects the message types the cases covered. It is compared at the end with kNodeMessages,
    // so a message left out of the table fails the test.
    std::set<std::string> seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<Message> m = c.build();
        seen.insert(m->GetDescriptor()->name());
        EXPECT_EQ(Bytes(m->SerializeAsString()), Bytes(from_hex(c.want_hex)));
        EXPECT_EQ(to_json(*m), c.want_json);

        // New gives an empty instance of the same concrete type, used to check both decoders
        // against the expected bytes.
        std::unique_ptr<Message> back(m->New());
        EXPECT_TRUE(back->ParseFromString(from_hex(c.want_hex)));
        EXPECT_EQ(Bytes(back->SerializeAsString()), Bytes(from_hex(c.want_hex)));
        // Cleared so the JSON read starts from an empty message, not from the binary parse just
        // done.
        back->Clear();
        // The returned status must be ok, and the message read from JSON must reserialize to the
        // same bytes as the binary form.
        EXPECT_TRUE(google::protobuf::util::JsonStringToMessage(c.want_json, back.get()).ok());
        EXPECT_EQ(Bytes(back->SerializeAsString()), Bytes(from_hex(c.want_hex)));
    }
    EXPECT_EQ(seen, std::set<std::string>(std::begin(kNodeMessages), std::end(kNodeMessages)));
}

// No scalar field has explicit presence: set to its zero value (0 or the empty text), it is not
// written at all.
TEST(NodeMsgWire, ScalarsAtTheirZeroValueAreNotWritten) {
    using google::protobuf::Reflection;
    // Zero is set through reflection on every singular non-message field of every node message, so
    // no per-field case is needed.
    for (const char* name : kNodeMessages) {
        SCOPED_TRACE(name);
        std::unique_ptr<Message> m = new_message(name);
        ASSERT_NE(m, nullptr);
        const Reflection* r = m->GetReflection();
        const Descriptor* d = m->GetDescriptor();
        int scalars = 0;
        for (int i = 0; i < d->field_count(); ++i) {
            const FieldDescriptor* f = d->field(i);
            // Repeated and message fields are skipped here; a present sub-message is written even
            // when empty, so it does not belong to this rule.
            if (f->is_repeated() || f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
                continue;
            }
            ++scalars;
            // Bytes fields share CPPTYPE_STRING with text fields. Any C++ type not listed fails
            // the test, so a new scalar type must be added here.
            switch (f->cpp_type()) {
                case FieldDescriptor::CPPTYPE_STRING:
                    r->SetString(m.get(), f, "");
                    break;
                case FieldDescriptor::CPPTYPE_INT32:
                    r->SetInt32(m.get(), f, 0);
                    break;
                case FieldDescriptor::CPPTYPE_UINT32:
                    r->SetUInt32(m.get(), f, 0);
                    break;
                case FieldDescriptor::CPPTYPE_UINT64:
                    r->SetUInt64(m.get(), f, 0);
                    break;
                default:
                    ADD_FAILURE() << "unexpected scalar type of " << f->full_name();
            }
        }
        // Guards against a message with no scalars passing vacuously.
        EXPECT_GT(scalars, 0);
        // Explicitly setting each scalar to zero still leaves nothing on the wire or in the JSON.
        EXPECT_EQ(m->SerializeAsString(), "");
        EXPECT_EQ(to_json(*m), "{}");
    }
}

TEST(NodeMsgWire, EmptyMessagesEncodeAsNothingAndDecodeFromNothing) {
    for (const char* name : kNodeMessages) {
        SCOPED_TRACE(name);
        std::unique_ptr<Message> m = new_message(name);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->SerializeAsString(), "");
        EXPECT_EQ(to_json(*m), "{}");
        // Parsing an empty string succeeds and leaves the message empty.
        ASSERT_TRUE(m->ParseFromString(""));
        EXPECT_EQ(m->ByteSizeLong(), 0u);
    }
}

TEST(NodeMsgWire, UnknownRecordsAreKeptAndWrittenBackAfterTheKnownFields) {
    SignNodeMsg m;
    // 48 is field 9, varint, value 5, which SignNodeMsg does not declare, so it goes to the
    // unknown set; 0a0161 then sets id to a.
    ASSERT_TRUE(m.ParseFromString(from_hex("48050a0161")));
    EXPECT_EQ(m.id(), "a");
    const auto& unknown = m.GetReflection()->GetUnknownFields(m);
    ASSERT_EQ(unknown.field_count(), 1);
    EXPECT_EQ(unknown.field(0).number(), 9);
    EXPECT_EQ(unknown.field(0).type(), google::protobuf::UnknownField::TYPE_VARINT);
    EXPECT_EQ(unknown.field(0).varint(), 5u);
    // On reserialization the known id comes first and the unknown record follows it, although the
    // unknown record came first on input.
    EXPECT_EQ(Bytes(m.SerializeAsString()), Bytes(from_hex("0a01614805")));

    // A known number with the wrong wire type is an unknown record too.
    SignNodeMsg wrong_type;
    // 08 is field 1 with wire type 0, but id is length-delimited, so the record is kept as unknown
    // and id stays empty.
    ASSERT_TRUE(wrong_type.ParseFromString(from_hex("0805")));
    EXPECT_EQ(wrong_type.id(), "");
    EXPECT_EQ(wrong_type.GetReflection()->GetUnknownFields(wrong_type).field_count(), 1);
    EXPECT_EQ(Bytes(wrong_type.SerializeAsString()), Bytes(from_hex("0805")));

    // Unknown records survive a copy and a merge, but are not rendered as JSON.
    SignNodeMsg copy(m);
    EXPECT_EQ(Bytes(copy.SerializeAsString()), Bytes(from_hex("0a01614805")));
    SignNodeMsg merged;
    merged.set_id("z");
    merged.MergeFrom(wrong_type);
    // MergeFrom appends the source's unknown record after the target's id z: 0a017a, then 0805.
    EXPECT_EQ(Bytes(merged.SerializeAsString()), Bytes(from_hex("0a017a0805")));
    // The unknown field 9 is left out of the JSON.
    EXPECT_EQ(to_json(m), "{\"id\":\"a\"}");

    // Unknown records inside a sub-message stay with the sub-message.
    Vrf vrf;
    // 1202 frames a two-byte Vrfsign whose body 3001 is field 6 varint 1, unknown to CSign; it is
    // kept inside the sub-message and written back in place.
    ASSERT_TRUE(
        vrf.ParseFromString(from_hex("1202"
                                     "3001")));
    EXPECT_TRUE(vrf.has_vrfsign());
    EXPECT_EQ(Bytes(vrf.SerializeAsString()), Bytes(from_hex("12023001")));
}

TEST(NodeMsgWire, StringFieldsRefuseInvalidUtf8BytesFieldsDoNot) {
    SignNodeMsg m;
    {
        // The capture keeps the runtime's UTF-8 error out of the test output; its text is not
        // checked here.
        LogCapture log;
        // Tag 0a is the text field id, and the single byte 0xff is not valid UTF-8, so parsing
        // fails.
        EXPECT_FALSE(m.ParseFromString(from_hex("0a01ff")));
    }
    SignNodeMsg b;
    // Tags 12 and 1a are sign and pub, which are bytes fields, so 0xff is accepted unchanged.
    ASSERT_TRUE(b.ParseFromString(from_hex("1201ff")));
    EXPECT_EQ(Bytes(b.sign()), Bytes("\xff"));
    ASSERT_TRUE(b.ParseFromString(from_hex("1a01ff")));
    EXPECT_EQ(Bytes(b.pub()), Bytes("\xff"));
    // Valid multi-byte UTF-8 is fine.
    ASSERT_TRUE(m.ParseFromString(from_hex("0a02c3a9")));
    EXPECT_EQ(m.id(), "\xc3\xa9");
}

TEST(NodeMsgWire, EveryStringFieldIsCheckedUnderItsName) {
    // Keys are message.field with the declared field name, the form the runtime quotes in its log.
    const std::set<std::string> kCheckNames = {
        "SignNodeMsg.id",
        "TxMsgInfo.contractStorageList",
        "TxMsgReq.version",
        "TxMsgReq.prevBlkHashs",
        "Vrf.data",
        "TxMsgAck.version",
        "TxMsgAck.message",
        "BuildBlockBroadcastMsg.version",
        "BuildBlockBroadcastMsg.id",
        "BuildBlockBroadcastMsg.castAddrs",
        "BuildBlockBroadcastMsgAck.version",
        "BuildBlockBroadcastMsgAck.id",
        "BuildBlockBroadcastMsgAck.success",
        "BuildBlockBroadcastMsgAck.blockhash",
        "ContractTxMsgReq.version",
        "ContractTxMsgReq.contractDependentAddress",
        "ContractPackagerMsg.version",
    };
    // Checks the literal list itself, since a set silently collapses a duplicated entry.
    ASSERT_EQ(kCheckNames.size(), 17u);

    // Exactly these fields are strings; every other scalar field of the file is bytes or a number.
    std::set<std::string> found;
    const FileDescriptor* fd =
        DescriptorPool::generated_pool()->FindFileByName("zq_protomsg.proto");
    ASSERT_NE(fd, nullptr);
    for (int i = 0; i < fd->message_type_count(); ++i) {
        const Descriptor* d = fd->message_type(i);
        for (int j = 0; j < d->field_count(); ++j) {
            // TYPE_STRING excludes bytes fields, which share the C++ string type but get no UTF-8
            // check.
            if (d->field(j)->type() == FieldDescriptor::TYPE_STRING) {
                found.insert(d->name() + "." + d->field(j)->name());
            }
        }
    }
    EXPECT_EQ(found, kCheckNames);

    for (const std::string& check : kCheckNames) {
        SCOPED_TRACE(check);
        // Each key splits at its dot into the message name and the field name.
        const std::string message = check.substr(0, check.find('.'));
        const std::string field = check.substr(check.find('.') + 1);
        std::unique_ptr<Message> m = new_message(message);
        ASSERT_NE(m, nullptr);
        const FieldDescriptor* f = m->GetDescriptor()->FindFieldByName(field);
        ASSERT_NE(f, nullptr);
        // A length-delimited record holding one invalid byte: tag number << 3 | 2, then length 01,
        // then 0xff. For example, castAddrs, field 7, gives 0x3a. One tag byte suffices because
        // every field number listed is below 16.
        const std::string record =
            std::string(1, static_cast<char>(f->number() << 3 | 2)) + "\x01\xff";

        // Parsing fails and the runtime names the field.
        {
            LogCapture log;
            EXPECT_FALSE(m->ParseFromString(record));
            // The quoted full name must appear in the log, and the word parsing tells which
            // direction failed.
            EXPECT_NE(log.text().find("'" + check + "'"), std::string::npos) << log.text();
            EXPECT_NE(log.text().find("parsing"), std::string::npos) << log.text();
        }

        // Serializing reports the field too, but still writes the bytes unchanged.
        std::unique_ptr<Message> s = new_message(message);
        // Repeated fields take AddString and singular ones SetString; either way a single record
        // results.
        if (f->is_repeated()) {
            s->GetReflection()->AddString(s.get(), f, "\xff");
        } else {
            s->GetReflection()->SetString(s.get(), f, "\xff");
        }
        LogCapture log;
        // The invalid byte is still written; only a log line reports it.
        EXPECT_EQ(Bytes(s->SerializeAsString()), Bytes(record));
        EXPECT_NE(log.text().find("'" + check + "'"), std::string::npos) << log.text();
        EXPECT_NE(log.text().find("serializing"), std::string::npos) << log.text();
    }
}

TEST(NodeMsgWire, LaterRecordsReplaceScalarsAppendListsAndMergeSubMessages) {
    // Two vrfInfo records: data comes from the second when it carries one, else from the first;
    // the Vrfsign of the first stays.
    const struct {
        const char* wire_hex;
        const char* want_data;
        bool want_vrfsign;
    } cases[] = {
        {"22030a0161"
         "2200",
         "a", false},
        {"22030a0161"
         "22030a0162",
         "b", false},
        {"22080a0161"
         "12030a0101"
         "22030a0162",
         "b", true},
        {"2200"
         "22030a0162",
         "b", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wire_hex);
        BuildBlockBroadcastMsg m;
        ASSERT_TRUE(m.ParseFromString(from_hex(c.wire_hex)));
        ASSERT_TRUE(m.has_vrfinfo());
        EXPECT_EQ(m.vrfinfo().data(), c.want_data);
        EXPECT_EQ(m.vrfinfo().has_vrfsign(), c.want_vrfsign);
        if (c.want_vrfsign) {
            EXPECT_EQ(Bytes(m.vrfinfo().vrfsign().sign()), Bytes(from_hex("01")));
        }
    }

    TxMsgAck ack;
    ASSERT_TRUE(
        ack.ParseFromString(from_hex("1001"
                                     "0a0131"
                                     "1002"
                                     "0a0132")));
    // For singular scalars the last record wins: code 2 and version 2 come from the later records.
    EXPECT_EQ(ack.code(), 2);
    EXPECT_EQ(ack.version(), "2");

    BuildBlockBroadcastMsg list;
    ASSERT_TRUE(
        list.ParseFromString(from_hex("3a0161"
                                      "3a00"
                                      "3a0162")));
    // Repeated records append in arrival order, keeping the empty middle one.
    ASSERT_EQ(list.castaddrs_size(), 3);
    EXPECT_EQ(list.castaddrs(0), "a");
    EXPECT_EQ(list.castaddrs(1), "");
    EXPECT_EQ(list.castaddrs(2), "b");

    // A five-byte varint for an int32 keeps the low 32 bits.
    TxMsgAck wide;
    // ffffffff0f is 2^32-1; cut to 32 bits it is -1.
    ASSERT_TRUE(wide.ParseFromString(from_hex("10ffffffff0f")));
    EXPECT_EQ(wide.code(), -1);
}

TEST(NodeMsgWire, MalformedInputFailsToParse) {
    // Each entry is invalid for TxMsgReq: a truncated tag, varint or length, an unterminated
    // group, or a varint longer than the ten-byte maximum.
    const char* cases[] = {
        "10",                        // tag without its varint
        "10ff",                      // varint cut short
        "0a0561",                    // length past the end
        "2a050a0161",                // sub-message length past the end
        "0b",                        // start-group record that never ends
        "10ffffffffffffffffffff01",  // varint of eleven bytes
        "0a",                        // length missing
    };
    for (const char* hex : cases) {
        SCOPED_TRACE(hex);
        TxMsgReq m;
        EXPECT_FALSE(m.ParseFromString(from_hex(hex)));
    }
}

TEST(NodeMsgWire, MergeCopyAndClear) {
    TxMsgReq a;
    a.set_version("1");
    a.add_prevblkhashs("x");
    a.mutable_txmsginfo()->set_type(3);
    TxMsgReq b;
    b.add_prevblkhashs("y");
    // b's vrfInfo is present but empty, and its txMsgInfo sets only height, so the merge shows
    // both presence transfer and field-by-field merging.
    b.mutable_vrfinfo();
    b.mutable_txmsginfo()->set_height(9);

    // Lists append and sub-messages merge recursively, so txMsgInfo ends with type 3 from a and
    // height 9 from b.
    a.MergeFrom(b);
    EXPECT_EQ(a.version(), "1");  // an empty source string does not overwrite
    ASSERT_EQ(a.prevblkhashs_size(), 2);
    EXPECT_EQ(a.prevblkhashs(1), "y");
    EXPECT_TRUE(a.has_vrfinfo());  // an empty present sub-message arrives present
    EXPECT_EQ(a.txmsginfo().type(), 3u);
    EXPECT_EQ(a.txmsginfo().height(), 9u);

    TxMsgReq copy(a);
    EXPECT_EQ(Bytes(copy.SerializeAsString()), Bytes(a.SerializeAsString()));
    copy.CopyFrom(copy);  // onto itself: nothing happens
    EXPECT_EQ(Bytes(copy.SerializeAsString()), Bytes(a.SerializeAsString()));

    copy.Clear();
    EXPECT_FALSE(copy.has_vrfinfo());
    EXPECT_FALSE(copy.has_txmsginfo());
    EXPECT_EQ(copy.SerializeAsString(), "");
    EXPECT_TRUE(a.has_vrfinfo());  // the copy was independent

    Vrf v;
    v.mutable_vrfsign()->set_pub("p");
    // clear_vrfsign drops the sub-message entirely, so it is absent rather than present and empty.
    v.clear_vrfsign();
    EXPECT_FALSE(v.has_vrfsign());
    ContractPackagerMsg p;
    p.mutable_sign();
    // Without the clear, the present empty sign would be written as 1200.
    p.clear_sign();
    EXPECT_EQ(p.SerializeAsString(), "");
}

TEST(NodeMsgJson, RendersDeclaredNamesAndSixtyFourBitNumbersAsStrings) {
    Vrf vrf;
    vrf.set_data("d");
    vrf.mutable_vrfsign()->set_sign("\x01\x02\x03");
    // The JSON name Vrfsign keeps its capital; sign bytes 010203 print as Base64 AQID.
    EXPECT_EQ(to_json(vrf), "{\"data\":\"d\",\"Vrfsign\":{\"sign\":\"AQID\"}}");
    Vrf empty_sign;
    empty_sign.mutable_vrfsign();
    // A present empty sub-message renders as {}, whereas an absent one is left out.
    EXPECT_EQ(to_json(empty_sign), "{\"Vrfsign\":{}}");

    TxMsgInfo info;
    info.set_type(7);
    info.set_height(5);
    info.add_contractstoragelist("");
    // The uint32 type prints as a number and the uint64 height as the string 5; the empty list
    // entry is kept.
    EXPECT_EQ(to_json(info), "{\"type\":7,\"height\":\"5\",\"contractStorageList\":[\"\"]}");

    TxMsgAck ack;
    ack.set_code(-1);
    ack.set_tx("\xff");
    // Byte 0xff prints as Base64 /w==.
    EXPECT_EQ(to_json(ack), "{\"code\":-1,\"tx\":\"/w==\"}");

    TxMsgReq req;
    req.mutable_vrfinfo();
    req.add_signnodemsg()->set_id("n");
    EXPECT_EQ(to_json(req), "{\"vrfInfo\":{},\"signNodeMsg\":[{\"id\":\"n\"}]}");
}

TEST(NodeMsgJson, ReadsDeclaredNamesOnly) {
    using google::protobuf::util::JsonStringToMessage;
    Vrf vrf;
    ASSERT_TRUE(JsonStringToMessage("{\"Vrfsign\":{}}", &vrf).ok());
    EXPECT_TRUE(vrf.has_vrfsign());
    Vrf lower;
    // The lowercase spelling of Vrfsign is rejected, so parsing fails.
    EXPECT_FALSE(JsonStringToMessage("{\"vrfsign\":{}}", &lower).ok());
    Vrf null_sign;
    // JSON null for a message field leaves it absent.
    ASSERT_TRUE(JsonStringToMessage("{\"Vrfsign\":null}", &null_sign).ok());
    EXPECT_FALSE(null_sign.has_vrfsign());

    // A uint64 reads alike from a JSON string or a number.
    for (const char* text : {"{\"height\":\"5\"}", "{\"height\":5}"}) {
        TxMsgInfo info;
        ASSERT_TRUE(JsonStringToMessage(text, &info).ok()) << text;
        EXPECT_EQ(info.height(), 5u);
    }
    TxMsgInfo info;
    // An unknown key fails under the default parse options.
    EXPECT_FALSE(JsonStringToMessage("{\"foo\":1}", &info).ok());
    // -1 is out of range for the uint32 type field, and 2147483648 exceeds the int32 range of
    // code.
    EXPECT_FALSE(JsonStringToMessage("{\"type\":-1}", &info).ok());
    TxMsgAck ack;
    EXPECT_FALSE(JsonStringToMessage("{\"code\":2147483648}", &ack).ok());
}

TEST(NodeMsgConcurrency, FirstReflectionUseFromManyThreadsBuildsTheDescriptorsOnce) {
    // ctest runs each test in its own process, so this is the first use of the file's reflection
    // data there: the threads race to build it under the file's once-flag.
    std::vector<std::thread> threads;
    std::vector<std::string> out(8);
    std::vector<const Descriptor*> descriptors(8);
    for (size_t i = 0; i < out.size(); ++i) {
        // Each thread writes only index i of out and descriptors, and both vectors are sized
        // before any thread starts.
        threads.emplace_back([i, &out, &descriptors] {
            ContractPackagerMsg m;
            m.mutable_vrfinfo()->mutable_vrfsign()->set_sign("\x01\x02\x03");
            m.add_txmsgreq()->mutable_txmsginfo()->set_height(5);
            descriptors[i] = m.GetDescriptor();
            // txMsgReq precedes vrfInfo in the JSON because fields print in number order, 3 before
            // 4, not in the order they were set.
            google::protobuf::util::MessageToJsonString(m, &out[i]);
        });
    }
    for (auto& t : threads) {
        // Every thread is joined before any result is read.
        t.join();
    }
    for (size_t i = 0; i < out.size(); ++i) {
        // Every thread must have seen the one descriptor the generated class reports.
        EXPECT_EQ(descriptors[i], ContractPackagerMsg::descriptor());
        EXPECT_EQ(out[i],
                  "{\"txMsgReq\":[{\"txMsgInfo\":{\"height\":\"5\"}}],"
                  "\"vrfInfo\":{\"Vrfsign\":{\"sign\":\"AQID\"}}}");
    }
}
