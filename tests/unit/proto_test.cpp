// The signature and transaction messages: schema registration, the binary encoding and the proto3
// JSON text that signatures and callers depend on, byte for byte.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <gtest/gtest.h>

#include "proto/sign.pb.h"
#include "proto/transaction.pb.h"
#include "test_util.h"
#include "unit/proto_json.h"

using google::protobuf::DescriptorPool;
using google::protobuf::FileDescriptor;
using google::protobuf::FileDescriptorProto;
using google::protobuf::Message;
using prototest::from_json;
using prototest::to_json;
using testutil::Bytes;
using testutil::from_hex;

namespace {

CTxPrevOutput prev_out(const std::string& hash, uint32_t n) {
    CTxPrevOutput p;
    p.set_hash(hash);
    p.set_n(n);
    return p;
}

// The input "one prevOut ab/1" used by several cases below.
CTxInput input_ab1() {
    CTxInput in;
    *in.add_prevout() = prev_out("ab", 1);
    return in;
}

CTxOutput output(int64_t value, const std::string& addr) {
    CTxOutput o;
    o.set_value(value);
    o.set_addr(addr);
    return o;
}

}  // namespace

// ---- registration ----

// The schemas are in the generated pool from load time on, under their bare file names, and the
// serialized file descriptors have the sizes that pin the schema text (names, numbers, types,
// labels, order, no options).
TEST(ProtoSchema, RegisteredWithExpectedDescriptorSizes) {
    struct Case {
        const char* file;
        size_t size;
        std::vector<std::string> deps;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"sign.proto", 56, {}, {"CSign"}},
        {"transaction.proto",
         592,
         {"sign.proto"},
         {"CTxPrevOutput", "CTxInput", "CTxOutput", "CTxUtxo", "CTransaction"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const FileDescriptor* fd = DescriptorPool::generated_pool()->FindFileByName(c.file);
        ASSERT_NE(fd, nullptr);
        FileDescriptorProto proto;
        fd->CopyTo(&proto);
        EXPECT_EQ(proto.SerializeAsString().size(), c.size);
        EXPECT_EQ(fd->syntax(), FileDescriptor::SYNTAX_PROTO3);
        EXPECT_EQ(fd->package(), "");
        ASSERT_EQ(fd->dependency_count(), static_cast<int>(c.deps.size()));
        for (size_t i = 0; i < c.deps.size(); ++i) {
            EXPECT_EQ(fd->dependency(static_cast<int>(i))->name(), c.deps[i]);
        }
        ASSERT_EQ(fd->message_type_count(), static_cast<int>(c.messages.size()));
        for (size_t i = 0; i < c.messages.size(); ++i) {
            EXPECT_EQ(fd->message_type(static_cast<int>(i))->full_name(), c.messages[i]);
        }
    }
    // The generated classes hand out the pool's descriptors.
    EXPECT_EQ(CTransaction::descriptor()->file(),
              DescriptorPool::generated_pool()->FindFileByName("transaction.proto"));
}

// ---- encoding and JSON of built messages ----

// Each case: a message built in code, its exact encoding and its compact JSON text.
TEST(ProtoEncoding, EdgeCases) {
    struct Case {
        const char* what;
        std::unique_ptr<Message> msg;
        std::string hex;
        std::string json;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, const Message& m, const std::string& hex,
                   const std::string& json) {
        std::unique_ptr<Message> copy(m.New());
        copy->CopyFrom(m);
        cases.push_back({what, std::move(copy), hex, json});
    };

    add("empty input", CTxInput(), "", "{}");
    add("empty utxo", CTxUtxo(), "", "{}");
    add("empty transaction", CTransaction(), "", "{}");
    add("prevOut ab/1", prev_out("ab", 1),
        "0a02616210"
        "01",
        R"({"hash":"ab","n":1})");
    add("prevOut ab/0 leaves n out", prev_out("ab", 0), "0a026162", R"({"hash":"ab"})");
    add("input with one prevOut", input_ab1(), "0a060a0261621001",
        R"({"prevOut":[{"hash":"ab","n":1}]})");
    {
        CTxInput in = input_ab1();
        in.mutable_vinsign();
        add("present empty vinSign", in, "0a060a02616210011200",
            R"({"prevOut":[{"hash":"ab","n":1}],"vinSign":{}})");
    }
    {
        CTxInput in = input_ab1();
        in.set_sequence(1);
        in.set_contractaddr("c");
        add("sequence and contractAddr", in,
            "0a060a026162100118012201"
            "63",
            R"({"prevOut":[{"hash":"ab","n":1}],"sequence":1,"contractAddr":"c"})");
    }
    add("output 100/xy", output(100, "xy"),
        "0864120278"
        "79",
        R"({"value":"100","addr":"xy"})");
    add("negative value takes ten bytes", output(-1, ""), "08ffffffffffffffffff01",
        R"({"value":"-1"})");
    {
        CTxUtxo u;
        u.add_owner("1abc");
        *u.add_vin() = input_ab1();
        *u.add_vout() = output(100, "xy");
        add("utxo owner/input/output", u,
            "0a04316162631208"
            "0a060a0261621001"
            "1a06086412027879",
            R"({"owner":["1abc"],"vin":[{"prevOut":[{"hash":"ab","n":1}]}],)"
            R"("vout":[{"value":"100","addr":"xy"}]})");
    }
    {
        CTxUtxo u;
        u.add_owner("");
        add("owner list with one empty string", u, "0a00", R"({"owner":[""]})");
    }
    {
        CSign s;
        s.set_sign(std::string("\x01\x02\x03", 3));
        add("sign bytes as Base64", s, "0a03010203", R"({"sign":"AQID"})");
    }
    {
        CTransaction tx;
        tx.mutable_utxo();
        add("mutable_utxo makes utxo present", tx, "3200", R"({"utxo":{}})");
    }
    {
        CTransaction tx;
        tx.set_version(1);
        tx.set_time(1700000000000ull);
        tx.set_txtype(2);
        add("uint64 time prints as a string", tx,
            "0801"
            "10"
            "80d095ffbc31"
            "4802",
            R"({"version":1,"time":"1700000000000","txType":2})");
    }

    // Every field of every message set at once, so each field's number and wire type shows in the
    // bytes and its JSON name in the text. The values tell the types apart: 4294967295 is five
    // bytes and a JSON number only as a uint32 (ten bytes as an int32, a JSON string as a 64-bit
    // type); UINT64_MAX prints as 18446744073709551615 only as a uint64; bytes print as Base64
    // and text as itself; two entries make a list.
    {
        CSign s;
        s.set_sign(std::string("\x01\x02\x03", 3));
        s.set_pub("\xff");
        add("CSign, every field", s,
            "0a03010203"
            "1201ff",
            R"({"sign":"AQID","pub":"/w=="})");
    }
    add("CTxPrevOutput, every field", prev_out("ab", 4294967295u),
        "0a026162"
        "10ffffffff0f",
        R"({"hash":"ab","n":4294967295})");
    {
        CTxInput in = input_ab1();
        *in.add_prevout() = prev_out("cd", 2);
        in.mutable_vinsign()->set_sign("\x01");
        in.set_sequence(4294967295u);
        in.set_contractaddr("c");
        add("CTxInput, every field", in,
            "0a060a0261621001"
            "0a060a0263641002"
            "12030a0101"
            "18ffffffff0f"
            "220163",
            R"({"prevOut":[{"hash":"ab","n":1},{"hash":"cd","n":2}],"vinSign":{"sign":"AQ=="},)"
            R"("sequence":4294967295,"contractAddr":"c"})");
    }
    {
        CTxUtxo u;
        u.add_owner("a");
        u.add_owner("b");
        *u.add_vin() = input_ab1();
        *u.add_vout() = output(100, "xy");
        u.add_multisign()->set_sign("\x01");
        u.add_multisign()->set_pub("\x02");
        add("CTxUtxo, every field", u,
            "0a0161"
            "0a0162"
            "12080a060a0261621001"
            "1a06086412027879"
            "22030a0101"
            "2203120102",
            R"({"owner":["a","b"],"vin":[{"prevOut":[{"hash":"ab","n":1}]}],)"
            R"("vout":[{"value":"100","addr":"xy"}],"multiSign":[{"sign":"AQ=="},{"pub":"Ag=="}]})");
    }
    {
        CTransaction tx;
        tx.set_version(4294967295u);
        tx.set_time(UINT64_MAX);
        tx.set_n(4294967295u);
        tx.set_identity("i");
        tx.set_hash("h");
        tx.mutable_utxo()->add_owner("o");
        tx.set_type("t");
        tx.set_consensus(4294967295u);
        tx.set_txtype(4294967295u);
        tx.set_data("d");
        tx.set_info("f");
        tx.add_verifysign()->set_sign("\x01");
        tx.add_verifysign();
        tx.set_reserve0("r0");
        tx.set_reserve1("r1");
        add("CTransaction, every field", tx,
            "08ffffffff0f"
            "10ffffffffffffffffff01"
            "18ffffffff0f"
            "220169"
            "2a0168"
            "32030a016f"
            "3a0174"
            "40ffffffff0f"
            "48ffffffff0f"
            "520164"
            "5a0166"
            "62030a0101"
            "6200"
            "6a027230"
            "72027231",
            R"({"version":4294967295,"time":"18446744073709551615","n":4294967295,)"
            R"("identity":"i","hash":"h","utxo":{"owner":["o"]},"type":"t",)"
            R"("consensus":4294967295,"txType":4294967295,"data":"d","info":"f",)"
            R"("verifySign":[{"sign":"AQ=="},{}],"reserve0":"r0","reserve1":"r1"})");
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Bytes(c.msg->SerializeAsString()), Bytes(from_hex(c.hex)));
        EXPECT_EQ(to_json(*c.msg), c.json);
        // Reading either form back gives the same message.
        std::unique_ptr<Message> back(c.msg->New());
        EXPECT_TRUE(back->ParseFromString(from_hex(c.hex)));
        EXPECT_EQ(Bytes(back->SerializeAsString()), Bytes(from_hex(c.hex)));
        back->Clear();
        EXPECT_TRUE(from_json(c.json, back.get()));
        EXPECT_EQ(Bytes(back->SerializeAsString()), Bytes(from_hex(c.hex)));
    }
}

// A 64-byte signature and a 44-byte key make a 112-byte CSign, which adds 114 bytes to an input.
TEST(ProtoEncoding, FullSizeSignatureRecord) {
    CSign s;
    s.set_sign(std::string(64, '\x11'));
    s.set_pub(std::string(44, '\x22'));
    const std::string enc = s.SerializeAsString();
    ASSERT_EQ(enc.size(), 112u);
    EXPECT_EQ(Bytes(enc), Bytes(from_hex("0a40") + std::string(64, '\x11') + from_hex("122c") +
                                std::string(44, '\x22')));

    CTxInput in = input_ab1();
    *in.mutable_vinsign() = s;
    const std::string in_enc = in.SerializeAsString();
    ASSERT_EQ(in_enc.size(), 8u + 114u);
    EXPECT_EQ(Bytes(in_enc.substr(8, 2)), Bytes(from_hex("1270")));
    EXPECT_EQ(Bytes(in_enc.substr(10)), Bytes(enc));
}

// ---- reading ----

TEST(ProtoJson, ReadingRules) {
    // value as a number or as a string gives the same message.
    CTxOutput a, b;
    ASSERT_TRUE(from_json(R"({"value":100,"addr":"xy"})", &a));
    ASSERT_TRUE(from_json(R"({"value":"100","addr":"xy"})", &b));
    EXPECT_EQ(Bytes(a.SerializeAsString()), Bytes(b.SerializeAsString()));
    EXPECT_EQ(Bytes(a.SerializeAsString()), Bytes(from_hex("086412027879")));

    // Field order in the input does not matter, in JSON or in binary.
    CTxPrevOutput p1, p2, p3;
    ASSERT_TRUE(from_json(R"({"n":1,"hash":"ab"})", &p1));
    ASSERT_TRUE(p2.ParseFromString(from_hex("10010a026162")));
    ASSERT_TRUE(p3.ParseFromString(from_hex("0a0261621001")));
    for (const CTxPrevOutput* p : {&p1, &p2, &p3}) {
        EXPECT_EQ(Bytes(p->SerializeAsString()), Bytes(from_hex("0a0261621001")));
        EXPECT_EQ(to_json(*p), R"({"hash":"ab","n":1})");
    }

    // null leaves a sub-message absent; an empty object makes it present.
    CTxInput absent, present;
    ASSERT_TRUE(from_json(R"({"vinSign":null})", &absent));
    EXPECT_FALSE(absent.has_vinsign());
    ASSERT_TRUE(from_json(R"({"vinSign":{}})", &present));
    EXPECT_TRUE(present.has_vinsign());
    EXPECT_EQ(Bytes(present.SerializeAsString()), Bytes(from_hex("1200")));

    // Bytes accept standard and URL-safe Base64, with or without padding.
    for (const char* text : {R"({"sign":"+/8="})", R"({"sign":"-_8="})", R"({"sign":"-_8"})"}) {
        SCOPED_TRACE(text);
        CSign s;
        ASSERT_TRUE(from_json(text, &s));
        EXPECT_EQ(Bytes(s.sign()), Bytes(from_hex("fbff")));
    }
}

// A member the schema lacks, anywhere in the tree, and every other kind of bad input is refused.
TEST(ProtoJson, RefusedInputs) {
    const char* texts[] = {
        R"({"foo":1})",
        R"({"utxo":{"foo":1}})",
        R"({"utxo":{"vin":[{"prevOut":[{"hash":"ab","foo":""}]}]}})",
        R"({"utxo":{"multiSign":[{"sign":"","foo":null}]}})",
        R"({"version":"x"})",         // wrong type
        R"({"version":4294967296})",  // out of uint32 range
        R"({"utxo":{"vout":[{"value":1.5}]}})",
        R"({"verifySign":[{"sign":"@@"}]})",  // bad Base64
        R"({"version":1)",                    // malformed
        "",
        "not json",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        CTransaction tx;
        EXPECT_FALSE(from_json(text, &tx));
    }
}

// ---- unknown fields and invalid UTF-8 ----

TEST(ProtoUnknownFields, KeptAndWrittenBackAfterKnownFields) {
    // contractAddr "c" (field 4) then an unknown field 5 varint 7; the unknown record is read
    // before the known ones to show it is still written after them.
    const std::string unknown = from_hex("2807");
    CTxInput in;
    ASSERT_TRUE(in.ParseFromString(unknown + from_hex("0a060a0261621001"
                                                      "220163")));
    EXPECT_EQ(Bytes(in.SerializeAsString()), Bytes(from_hex("0a060a0261621001"
                                                            "220163"
                                                            "2807")));
    // The copy constructor keeps it; JSON leaves it out.
    CTxInput copy(in);
    EXPECT_EQ(Bytes(copy.SerializeAsString()), Bytes(in.SerializeAsString()));
    EXPECT_EQ(to_json(in), R"({"prevOut":[{"hash":"ab","n":1}],"contractAddr":"c"})");

    // A known number with another wire type: field 3 as length-delimited is unknown; sequence stays
    // 0.
    CTxInput wrong_type;
    ASSERT_TRUE(wrong_type.ParseFromString(from_hex("1a0178")));
    EXPECT_EQ(wrong_type.sequence(), 0u);
    EXPECT_EQ(Bytes(wrong_type.SerializeAsString()), Bytes(from_hex("1a0178")));

    // A utxo copy keeps its unknown fields too, so the multi-signature text covers them.
    CTxUtxo u;
    ASSERT_TRUE(
        u.ParseFromString(from_hex("0a0161"
                                   "2a0278"
                                   "79")));
    CTxUtxo ucopy(u);
    EXPECT_EQ(Bytes(ucopy.SerializeAsString()), Bytes(from_hex("0a0161"
                                                               "2a027879")));
}

TEST(ProtoUnknownFields, Utf8CheckedOnStringsOnly) {
    CTxPrevOutput p;
    EXPECT_FALSE(p.ParseFromString(from_hex("0a01ff")));
    CSign s;
    ASSERT_TRUE(s.ParseFromString(from_hex("0a01ff")));
    EXPECT_EQ(Bytes(s.sign()), Bytes(from_hex("ff")));
}

// ---- copies and the multiSign list ----

TEST(ProtoCopy, ClearMultisignOnCopyLeavesOriginal) {
    CTxUtxo u;
    u.add_owner("a");
    u.add_multisign()->set_sign("s1");
    u.add_multisign()->set_sign("s2");

    CTxUtxo copy(u);
    copy.clear_multisign();
    EXPECT_EQ(copy.multisign_size(), 0);
    EXPECT_EQ(u.multisign_size(), 2);
    EXPECT_EQ(copy.owner_size(), 1);

    CSign* added = u.add_multisign();
    added->set_sign("s3");
    EXPECT_EQ(u.multisign_size(), 3);
    EXPECT_EQ(u.multisign(2).sign(), "s3");
    EXPECT_EQ(copy.multisign_size(), 0);
}

TEST(ProtoCopy, CopyKeepsPresentEmptySubMessages) {
    CTransaction tx;
    tx.mutable_utxo()->add_vin()->mutable_vinsign();
    CTransaction copy(tx);
    ASSERT_TRUE(copy.has_utxo());
    EXPECT_TRUE(copy.utxo().vin(0).has_vinsign());
    EXPECT_EQ(Bytes(copy.SerializeAsString()), Bytes(from_hex("3204"
                                                              "12021200")));
    copy.Clear();
    EXPECT_FALSE(copy.has_utxo());
    EXPECT_EQ(copy.SerializeAsString(), "");
}
