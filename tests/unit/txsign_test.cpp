// Transaction signing. Every signature the library writes is checked here with OpenSSL's EVP API
// called directly (not with the library's own verifier), over the bytes a third party would
// rebuild:
//   input k:   the hex SHA-256 of input k's encoding as it stood before signing
//              (for an unsigned input: its encoding without vinSign);
//   multiSign: the hex SHA-256 of the utxo block's encoding with multiSign emptied.

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <set>
#include <streambuf>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/repeated_ptr_field.h>
#include <google/protobuf/unknown_field_set.h>
#include <google/protobuf/util/json_util.h>
#include <gtest/gtest.h>
#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "codec/Sutil.h"
#include "codec/base58.h"
#include "codec/ownership.h"
#include "proto/transaction.pb.h"
#include "sig/sig.h"
#include "sig/sigTx.h"
#include "test_util.h"
#include "unit/proto_json.h"
#include "unit/tx_verify.h"

using prototest::from_json;
using prototest::to_json;
using testutil::Bytes;
using testutil::CaptureStdout;
using testutil::debug_line;
using testutil::error_line;
using testutil::from_hex;
using testutil::strip_log_paths;
using txtest::evp_verify;
using txtest::parse_tx;
using txtest::rfc8032_test1_key;
using txtest::rfc8032_test1_public;
using txtest::sha256_hex;
using txtest::utxo_text;

namespace {

// RFC 8410 SubjectPublicKeyInfo prefix of an Ed25519 key.
const char kSpkiPrefixHex[] = "302a300506032b6570032100";

std::string expected_pub() { return from_hex(kSpkiPrefixHex) + rfc8032_test1_public(); }

// What input k signs: its encoding as it stood before this signing (an incoming vinSign included).
std::string input_text(const CTxInput& before) { return sha256_hex(before.SerializeAsString()); }

// Builds a transaction with the given owners and |inputs| distinct unsigned inputs.
CTransaction make_tx(const std::vector<std::string>& owners, int inputs) {
    CTransaction tx;
    tx.set_version(1);
    tx.set_time(1700000000000000ull);
    CTxUtxo* u = tx.mutable_utxo();
    for (const std::string& o : owners) {
        u->add_owner(o);
    }
    for (int i = 0; i < inputs; ++i) {
        CTxPrevOutput* p = u->add_vin()->add_prevout();
        p->set_hash(sha256_hex("prev" + std::to_string(i)));
        p->set_n(static_cast<uint32_t>(i));
    }
    CTxOutput* out = u->add_vout();
    out->set_value(1000);
    out->set_addr("1LhBcXz7kwjmUAPzJbD7xnD9KmZg5p5wUn");
    return tx;
}

std::string addr_line() { return debug_line("addr " + GenerateAddr(expected_pub())); }

// Checks the new multiSign entries (from index |first| on): each carries |pub| and verifies over
// the signed utxo. Returns their signatures.
std::vector<std::string> check_multisign(const CTxUtxo& u, int first, const std::string& pub) {
    std::vector<std::string> sigs;
    const std::string text = utxo_text(u);
    for (int k = first; k < u.multisign_size(); ++k) {
        SCOPED_TRACE("multiSign " + std::to_string(k));
        EXPECT_EQ(Bytes(u.multisign(k).pub()), Bytes(pub));
        EXPECT_TRUE(evp_verify(pub, text, u.multisign(k).sign()));
        sigs.push_back(u.multisign(k).sign());
    }
    return sigs;
}

class TxSign : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(key); }
    ossl::Ptr<EVP_PKEY> key = rfc8032_test1_key();
};

}  // namespace

// The fast public-key path gives the same 44 bytes as the DER encoder.
TEST_F(TxSign, PublicKeyMatchesDerEncoder) {
    unsigned char* der = nullptr;
    const int len = i2d_PUBKEY(key.get(), &der);
    ossl::Memory<unsigned char> owned(der);
    ASSERT_EQ(len, 44);
    EXPECT_EQ(Bytes(der, 44), Bytes(expected_pub()));
    EXPECT_EQ(Bytes(getPubStr(key.get())), Bytes(expected_pub()));
}

// The signed encoding is made by writing the new multiSign entries at the end of the utxo block,
// which is where the encoder writes them only while multiSign has the highest field number of
// CTxUtxo. The code asserts this against the fields it knows at compile time; the schema is read
// here, so that a field added later is caught too.
TEST(TxSignSchema, MultiSignIsTheLastFieldOfTheUtxoBlock) {
    const google::protobuf::Descriptor* utxo = CTxUtxo::descriptor();
    const google::protobuf::FieldDescriptor* multisign = utxo->FindFieldByName("multiSign");
    ASSERT_NE(multisign, nullptr);
    for (int i = 0; i < utxo->field_count(); ++i) {
        const google::protobuf::FieldDescriptor* field = utxo->field(i);
        if (field != multisign) {
            EXPECT_LT(field->number(), multisign->number()) << field->name();
        }
    }
}

// Owners "b", "a" and two inputs: both inputs signed by position, two identical entries appended,
// one "addr" line per signed input.
TEST_F(TxSign, TwoOwnersTwoInputs) {
    CTransaction tx = make_tx({"b", "a"}, 2);
    const CTransaction before(tx);
    std::string result;
    CaptureStdout cap;
    result = txSign(tx, key.get());
    EXPECT_EQ(result, "0");
    EXPECT_EQ(strip_log_paths(cap.text()), addr_line() + addr_line());

    const CTxUtxo& u = tx.utxo();
    ASSERT_EQ(u.vin_size(), 2);
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        const CSign& s = u.vin(k).vinsign();
        EXPECT_EQ(s.sign().size(), 64u);
        EXPECT_EQ(Bytes(s.pub()), Bytes(expected_pub()));
        EXPECT_TRUE(evp_verify(s.pub(), input_text(before.utxo().vin(k)), s.sign()));
        // The same text is accepted by the library's own verifier too.
        std::string sig = s.sign();
        EXPECT_TRUE(verf(key.get(), input_text(before.utxo().vin(k)), sig));
    }
    ASSERT_EQ(u.multisign_size(), 2);
    const auto sigs = check_multisign(u, 0, expected_pub());
    EXPECT_EQ(Bytes(sigs[0]), Bytes(sigs[1]));
    // Nothing else changed.
    CTransaction rest(tx);
    for (CTxInput& in : *rest.mutable_utxo()->mutable_vin()) {
        in.clear_vinsign();
    }
    rest.mutable_utxo()->clear_multisign();
    EXPECT_EQ(Bytes(rest.SerializeAsString()), Bytes(before.SerializeAsString()));
}

// Owner k pairs with input k, repeated owners included; one entry per distinct owner; one "addr"
// line per signed input. Each case: owners, number of inputs, which inputs get signed, new entries.
TEST_F(TxSign, OwnerPairingTable) {
    struct Case {
        std::vector<std::string> owners;
        int inputs;
        std::vector<bool> signed_inputs;
        int entries;
    };
    const Case cases[] = {
        {{"x", "x"}, 2, {true, true}, 1},
        {{"b", "a", "c"}, 3, {true, true, true}, 3},
        {{"a"}, 3, {true, false, false}, 1},        // inputs beyond the owners stay unsigned
        {{}, 2, {false, false}, 0},                 // no owners: nothing at all
        {{"c", "a", "b"}, 1, {true}, 3},            // more owners than inputs
        {{"a", "b"}, 0, {}, 2},                     // owners but no inputs
        {{"", "", "a"}, 3, {true, true, true}, 2},  // the empty owner is an owner too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.owners) + " inputs " + std::to_string(c.inputs));
        CTransaction tx = make_tx(c.owners, c.inputs);
        const CTransaction before(tx);
        std::string expected_log;
        {
            CaptureStdout cap;
            EXPECT_EQ(txSign(tx, key.get()), "0");
            for (bool s : c.signed_inputs) {
                if (s) {
                    expected_log += addr_line();
                }
            }
            EXPECT_EQ(strip_log_paths(cap.text()), expected_log);
        }
        const CTxUtxo& u = tx.utxo();
        ASSERT_EQ(u.vin_size(), c.inputs);
        for (int k = 0; k < c.inputs; ++k) {
            SCOPED_TRACE("input " + std::to_string(k));
            const CTxInput& in = u.vin(k);
            ASSERT_EQ(in.has_vinsign(), c.signed_inputs[k]);
            if (in.has_vinsign()) {
                EXPECT_TRUE(evp_verify(expected_pub(), input_text(before.utxo().vin(k)),
                                       in.vinsign().sign()));
            } else {
                EXPECT_EQ(Bytes(in.SerializeAsString()),
                          Bytes(before.utxo().vin(k).SerializeAsString()));
            }
        }
        ASSERT_EQ(u.multisign_size(), c.entries);
        const auto sigs = check_multisign(u, 0, expected_pub());
        EXPECT_EQ(std::set<std::string>(sigs.begin(), sigs.end()).size(), c.entries ? 1u : 0u);
    }
}

// An input with contractAddr keeps its vinSign (present or absent) as it was; its owner still gets
// an entry. An input that arrives with a vinSign is signed over its encoding with that vinSign.
// Entries that came with the transaction stay in front, untouched, and are not covered.
TEST_F(TxSign, ContractInputsAndIncomingSignatures) {
    CTransaction tx = make_tx({"o1", "o2", "o3", "o4"}, 4);
    CTxUtxo* u = tx.mutable_utxo();
    u->mutable_vin(0)->set_contractaddr("0x5aAeb6053F3E94C9b9A09f33669435E7Ef1BeAed");
    u->mutable_vin(0)->mutable_vinsign()->set_sign("kept");
    u->mutable_vin(1)->set_contractaddr("c");  // no vinSign: stays absent
    u->mutable_vin(2)->mutable_vinsign()->set_sign("stale");
    u->mutable_vin(2)->mutable_vinsign()->set_pub("old");
    u->add_multisign()->set_sign("earlier-1");
    u->add_multisign()->set_pub("earlier-2");
    const CTransaction before(tx);

    {
        CaptureStdout cap;
        txSign(tx, key.get());
        EXPECT_EQ(strip_log_paths(cap.text()), addr_line() + addr_line());
    }
    const CTxUtxo& s = tx.utxo();
    EXPECT_EQ(Bytes(s.vin(0).SerializeAsString()), Bytes(before.utxo().vin(0).SerializeAsString()));
    EXPECT_FALSE(s.vin(1).has_vinsign());
    for (int k : {2, 3}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Bytes(s.vin(k).vinsign().pub()), Bytes(expected_pub()));
        EXPECT_TRUE(evp_verify(expected_pub(), input_text(before.utxo().vin(k)),
                               s.vin(k).vinsign().sign()));
    }
    // Input 2 signed over the encoding with its stale vinSign, not without it.
    CTxInput without(before.utxo().vin(2));
    without.clear_vinsign();
    EXPECT_FALSE(evp_verify(expected_pub(), input_text(without), s.vin(2).vinsign().sign()));

    ASSERT_EQ(s.multisign_size(), 2 + 4);
    EXPECT_EQ(Bytes(s.multisign(0).SerializeAsString()),
              Bytes(before.utxo().multisign(0).SerializeAsString()));
    EXPECT_EQ(Bytes(s.multisign(1).SerializeAsString()),
              Bytes(before.utxo().multisign(1).SerializeAsString()));
    const auto sigs = check_multisign(s, 2, expected_pub());
    EXPECT_EQ(std::set<std::string>(sigs.begin(), sigs.end()).size(), 1u);
}

// Unknown fields of the utxo block (only binary input can carry them) are part of what the
// multi-signatures cover, and are kept.
TEST_F(TxSign, UnknownFieldsAreCovered) {
    CTransaction tx = make_tx({"a"}, 1);
    CTxUtxo u;
    ASSERT_TRUE(u.ParseFromString(tx.utxo().SerializeAsString() + from_hex("2a03787878")));
    *tx.mutable_utxo() = u;
    {
        CaptureStdout cap;
        txSign(tx, key.get());
    }
    ASSERT_EQ(tx.utxo().multisign_size(), 1);
    const std::string enc = tx.utxo().SerializeAsString();
    EXPECT_EQ(Bytes(enc.substr(enc.size() - 5)), Bytes(from_hex("2a03787878")));
    check_multisign(tx.utxo(), 0, expected_pub());
}

// With the null handle every signature fails: empty sign and pub, each failure reported, and the
// "addr" line carries the address of empty bytes.
TEST_F(TxSign, NullKey) {
    CTransaction tx = make_tx({"a", "b"}, 1);
    CaptureStdout cap;
    EXPECT_EQ(txSign(tx, nullptr), "0");
    const std::string fail = error_line("pkey is nullptr!");
    EXPECT_EQ(strip_log_paths(cap.text()),
              fail + debug_line("addr " + GenerateAddr("")) + debug_line("sign fail ") +  // input 0
                  fail + debug_line("sign fail ") + fail + debug_line("sign fail "));  // 2 entries
    const CTxUtxo& u = tx.utxo();
    ASSERT_TRUE(u.vin(0).has_vinsign());
    EXPECT_EQ(u.vin(0).vinsign().SerializeAsString(), "");
    ASSERT_EQ(u.multisign_size(), 2);
    for (const CSign& s : u.multisign()) {
        EXPECT_EQ(s.SerializeAsString(), "");
    }
}

// A key type whose signatures are randomised (ECDSA) gets one fresh signature per entry; each
// verifies, and they differ.
TEST_F(TxSign, RandomisedKeyTypeSignsEachEntry) {
    ossl::Ptr<EVP_PKEY> ec(EVP_EC_gen("P-256"));
    ASSERT_TRUE(ec);
    const std::string pub = getPubStr(ec.get());
    ASSERT_GT(pub.size(), 44u);
    CTransaction tx = make_tx({"c", "b", "a"}, 2);
    const CTransaction before(tx);
    {
        CaptureStdout cap;
        txSign(tx, ec.get());
        const std::string line = debug_line("addr " + GenerateAddr(pub));
        EXPECT_EQ(strip_log_paths(cap.text()), line + line);
    }
    const CTxUtxo& u = tx.utxo();
    for (int k = 0; k < 2; ++k) {
        EXPECT_TRUE(evp_verify(pub, input_text(before.utxo().vin(k)), u.vin(k).vinsign().sign()));
    }
    ASSERT_EQ(u.multisign_size(), 3);
    const auto sigs = check_multisign(u, 0, pub);
    EXPECT_EQ(std::set<std::string>(sigs.begin(), sigs.end()).size(), 3u);
}

// ---- txJsonSign ----

// Golden files: tests/data/tx/<name>.json is the unsigned text, <name>.signed.json what signing it
// with the RFC 8032 TEST 1 key gives. Ed25519 is deterministic, so the text is fixed; every
// signature in it is verified independently as well.
TEST_F(TxSign, GoldenJson) {
    for (const std::string name : {"basic", "contract"}) {
        SCOPED_TRACE(name);
        const std::string input = testutil::read_data_file("tx/" + name + ".json");
        std::string expected = testutil::read_data_file("tx/" + name + ".signed.json");
        while (!expected.empty() && expected.back() == '\n') {
            expected.pop_back();
        }
        std::string json = input;
        std::string result;
        {
            CaptureStdout cap;
            result = txJsonSign(json, key.get());
        }
        EXPECT_EQ(result, expected);
        EXPECT_EQ(json, expected);

        // Independent check of the golden text.
        const CTransaction before = parse_tx(input);
        const CTransaction after = parse_tx(expected);
        const int owners = before.utxo().owner_size();
        for (int k = 0; k < after.utxo().vin_size(); ++k) {
            SCOPED_TRACE(k);
            const CTxInput& in = after.utxo().vin(k);
            if (k < owners && before.utxo().vin(k).contractaddr().empty()) {
                EXPECT_TRUE(evp_verify(expected_pub(), input_text(before.utxo().vin(k)),
                                       in.vinsign().sign()));
                EXPECT_EQ(Bytes(in.vinsign().pub()), Bytes(expected_pub()));
            } else {
                EXPECT_EQ(Bytes(in.SerializeAsString()),
                          Bytes(before.utxo().vin(k).SerializeAsString()));
            }
        }
        const std::set<std::string> distinct(before.utxo().owner().begin(),
                                             before.utxo().owner().end());
        const int first = before.utxo().multisign_size();
        ASSERT_EQ(after.utxo().multisign_size(), first + static_cast<int>(distinct.size()));
        check_multisign(after.utxo(), first, expected_pub());

        // Signing the same text again gives the same text.
        std::string again = input;
        CaptureStdout cap;
        EXPECT_EQ(txJsonSign(again, key.get()), expected);
    }
}

// Text that is not the JSON of a CTransaction is signed as the empty transaction: {"utxo":{}}, also
// in the argument. A transaction without owners comes back as the writer prints it.
TEST_F(TxSign, JsonEdgeCases) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"", R"({"utxo":{}})"},
        {"not json", R"({"utxo":{}})"},
        {R"({"utxo":{"owner":["a"],"vin":[{}]},"foo":1})", R"({"utxo":{}})"},  // unknown member
        {R"({"utxo":{"vin":[{"prevOut":[{"hash":"ab","foo":1}]}]}})", R"({"utxo":{}})"},
        {R"({"version":-1,"utxo":{"owner":["a"]}})", R"({"utxo":{}})"},  // out of range
        {"{}", R"({"utxo":{}})"},
        {R"({"version":1})", R"({"version":1,"utxo":{}})"},
        {R"( { "utxo" : { "vin" : [ { "sequence" : "7" } ] }, "time" : 5 } )",
         R"({"time":"5","utxo":{"vin":[{"sequence":7}]}})"},
        {R"({"utxo":{"vout":[{"value":100},{"value":"-1"}]},"verifySign":null})",
         R"({"utxo":{"vout":[{"value":"100"},{"value":"-1"}]}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        std::string json = c.in;
        CaptureStdout cap;
        EXPECT_EQ(txJsonSign(json, key.get()), c.out);
        EXPECT_EQ(json, c.out);
        EXPECT_EQ(cap.text(), "");
    }
}

// ---- concurrency ----

// What sign_on_threads gives: each text signed once on this thread, and |rounds| times on a thread
// of its own.
struct ThreadedResults {
    std::vector<std::string> expected;
    std::vector<std::vector<std::string>> got;
};

// sign_on_threads signs every text of |inputs| with |key|, first on this thread and then, all
// at once, |rounds| times on one thread per text. The log lines go to a buffer that keeps
// nothing, so the threads share no written state (a capture buffer would be a shared string).
ThreadedResults sign_on_threads(const std::vector<std::string>& inputs, void* key, int rounds) {
    struct NullBuffer : std::streambuf {
        int overflow(int c) override { return traits_type::not_eof(c); }
        std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    } null_buffer;
    std::streambuf* const real = std::cout.rdbuf(&null_buffer);
    ThreadedResults r;
    for (const std::string& in : inputs) {
        std::string json = in;
        r.expected.push_back(txJsonSign(json, key));
    }
    r.got.resize(inputs.size());
    std::vector<std::thread> threads;
    for (size_t t = 0; t < inputs.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int k = 0; k < rounds; ++k) {
                std::string json = inputs[t];
                r.got[t].push_back(txJsonSign(json, key));
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    std::cout.rdbuf(real);
    return r;
}

// Eight threads sign different transactions with one shared key handle; each result equals the
// single-threaded one. Run under ThreadSanitizer by the test script.
TEST(TxSignConcurrency, SharedKeyManyThreads) {
    ossl::Ptr<EVP_PKEY> key = rfc8032_test1_key();
    ASSERT_TRUE(key);
    constexpr int kThreads = 8;
    constexpr int kRounds = 4;
    std::vector<std::string> inputs;
    for (int t = 0; t < kThreads; ++t) {
        std::vector<std::string> owners;
        for (int k = 0; k <= t % 3; ++k) {
            owners.push_back("owner-" + std::to_string(t) + "-" + std::to_string(k));
        }
        inputs.push_back(to_json(make_tx(owners, 1 + t % 3)));
    }
    const ThreadedResults r = sign_on_threads(inputs, key.get(), kRounds);
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        ASSERT_EQ(r.got[t].size(), static_cast<size_t>(kRounds));
        for (const std::string& g : r.got[t]) {
            EXPECT_EQ(g, r.expected[t]);
        }
    }
}

// Texts of a few MB, signed on several threads at once. Their printed text outgrows the heap and
// is held in a mapping that grows; the threads map and unmap such memory in turn, often at the
// same addresses. Under ThreadSanitizer, a mapping moved without its knowledge would leave the old
// place's history behind, and a later mapping there would be reported as racing with the first
// thread's writes.
TEST(TxSignConcurrency, LargeTextsManyThreads) {
    ossl::Ptr<EVP_PKEY> key = rfc8032_test1_key();
    ASSERT_TRUE(key);
    constexpr int kThreads = 4;
    constexpr int kRounds = 3;
    // Many owners and few inputs: a text of a few MB that costs a few signatures.
    std::vector<std::string> inputs;
    for (int t = 0; t < kThreads; ++t) {
        std::vector<std::string> owners;
        for (int k = 0; k < 12000 + 3000 * t; ++k) {
            owners.push_back("1Owner-" + std::to_string(t) + "-" + std::to_string(k));
        }
        inputs.push_back(to_json(make_tx(owners, 1 + t)));
    }
    const ThreadedResults r = sign_on_threads(inputs, key.get(), kRounds);
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        // Past the size from which the printed text is mapped (1 MiB), and past its first growth.
        EXPECT_GT(r.expected[t].size(), size_t{2} << 20);
        const CTransaction signed_tx = parse_tx(r.expected[t]);
        EXPECT_EQ(signed_tx.utxo().multisign_size(), 12000 + 3000 * t);
        ASSERT_EQ(r.got[t].size(), static_cast<size_t>(kRounds));
        for (const std::string& g : r.got[t]) {
            EXPECT_EQ(g, r.expected[t]);
        }
    }
}

// ---- The previous implementation, kept as the reference for differential tests ----
//
// txSign and txJsonSign as they stood before the signing context was reused, the message moved to
// an arena and the multiSign entries written straight into the encoding. The reference builds the
// signed transaction the plain way, step by step with the message classes: JsonStringToMessage
// reads the text into a heap CTransaction (a refused text signs as the empty transaction); for
// owner k, input k (if there is one and it has no contractAddr) is signed by sig_ over the
// getsha256hash text of its encoding, an "addr" debug line is written, and its vinSign gets the
// signature and getPubStr's key; each distinct owner then gets a CSign appended by add_multisign,
// holding sig_'s signature of the getsha256hash text of a copy of the utxo block with multiSign
// cleared (one signature serves every entry for an Ed25519 key, other keys sign once per entry)
// and getPubStr's key; every input or entry whose signature failed writes "sign fail "; and
// MessageToJsonString prints the message into the argument, which is returned. The current
// functions must give the same bytes, the same argument and the same log lines.
namespace previous {

bool is_ed25519(const void* key) {
    return key != nullptr && EVP_PKEY_get_id(static_cast<const EVP_PKEY*>(key)) == EVP_PKEY_ED25519;
}

bool sign_text(void* key, const std::string& text, std::string& out) {
    unsigned char* buf = nullptr;
    int len = 0;
    if (!sig_(key, text.data(), static_cast<int>(text.size()), &buf, &len)) {
        out.clear();
        return false;
    }
    out.assign(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
    std::free(buf);
    return true;
}

std::string signing_text(const google::protobuf::MessageLite& msg) {
    return getsha256hash(msg.SerializeAsString());
}

std::string utxo_signing_text(const CTxUtxo& utxo) {
    CTxUtxo copy(utxo);
    copy.clear_multisign();
    return signing_text(copy);
}

std::string txSign(CTransaction& tx, void* key) {
    CTxUtxo* utxo = tx.mutable_utxo();
    google::protobuf::RepeatedPtrField<CTxInput>* vin = utxo->mutable_vin();
    std::set<std::string> owners;
    int i = 0;
    for (const std::string& owner : utxo->owner()) {
        owners.insert(owner);
        if (i >= vin->size()) {
            continue;
        }
        CTxInput* input = vin->Mutable(i++);
        if (!input->contractaddr().empty()) {
            continue;
        }
        std::string signature;
        const bool ok = sign_text(key, signing_text(*input), signature);
        const std::string pub = getPubStr(key);
        DEBUGLOG("addr %s", GenerateAddr(pub));
        if (!ok) {
            DEBUGLOG("sign fail ");
        }
        CSign* vin_sign = input->mutable_vinsign();
        vin_sign->set_sign(signature);
        vin_sign->set_pub(pub);
    }
    if (owners.empty()) {
        return "0";
    }
    const std::string text = utxo_signing_text(*utxo);
    const bool reuse = is_ed25519(key);
    std::string signature;
    bool ok = false;
    for (size_t k = 0; k < owners.size(); ++k) {
        if (k == 0 || !reuse) {
            ok = sign_text(key, text, signature);
        }
        const std::string pub = getPubStr(key);
        if (!ok) {
            DEBUGLOG("sign fail ");
        }
        CSign* entry = utxo->add_multisign();
        entry->set_sign(signature);
        entry->set_pub(pub);
    }
    return "0";
}

std::string txJsonSign(std::string& json, void* key) {
    CTransaction tx;
    if (!google::protobuf::util::JsonStringToMessage(json, &tx).ok()) {
        tx.Clear();
    }
    previous::txSign(tx, key);
    std::string out;
    (void)google::protobuf::util::MessageToJsonString(tx, &out);
    json = out;
    return json;
}

}  // namespace previous

namespace {

// What one signing gives: the returned text, the argument afterwards and the log lines (paths
// stripped, since the reference logs from this file).
struct Outcome {
    std::string result;
    std::string argument;
    std::string log;
};

template <typename Sign>
Outcome run_json(Sign sign, const std::string& text, void* key) {
    Outcome o;
    o.argument = text;
    CaptureStdout cap;
    o.result = sign(o.argument, key);
    o.log = strip_log_paths(cap.text());
    return o;
}

void expect_same_as_previous(const std::string& text, void* key) {
    const Outcome want = run_json(previous::txJsonSign, text, key);
    const Outcome got = run_json(txJsonSign, text, key);
    EXPECT_EQ(got.result, want.result);
    EXPECT_EQ(got.argument, want.argument);
    EXPECT_EQ(got.log, want.log);
}

// Random transactions over the whole message: owners drawn from a small pool (so that they
// repeat, the empty owner among them) and sometimes outnumbering the inputs, inputs with and
// without contractAddr and incoming vinSign, incoming multiSign entries, and every other field
// set at random.
class RandomTx {
  public:
    explicit RandomTx(uint32_t seed) : m_rng(seed) {}

    CTransaction next(int max_items) {
        CTransaction tx;
        maybe(2, [&] { tx.set_version(word()); });
        maybe(2, [&] { tx.set_time((uint64_t{word()} << 32) | word()); });
        maybe(4, [&] { tx.set_n(word()); });
        maybe(2, [&] { tx.set_identity(text(40)); });
        maybe(4, [&] { tx.set_hash(text(64)); });
        maybe(2, [&] { tx.set_type(text(4)); });
        maybe(3, [&] { tx.set_consensus(word() % 100); });
        maybe(3, [&] { tx.set_txtype(word() % 8); });
        maybe(4, [&] { tx.set_data(text(30)); });
        maybe(3, [&] { tx.set_info(text(20)); });
        repeat(count(3), [&] { fill(tx.add_verifysign()); });
        maybe(4, [&] { tx.set_reserve0(text(10)); });
        maybe(4, [&] { tx.set_reserve1(text(10)); });
        if (coin(8)) {
            return tx;  // no utxo block at all
        }
        CTxUtxo* u = tx.mutable_utxo();
        const int inputs = count(max_items + 1);
        const int owners = coin(4) ? count(max_items + 3) : inputs;
        repeat(owners, [&] { u->add_owner(owner()); });
        repeat(inputs, [&] {
            CTxInput* in = u->add_vin();
            repeat(count(4), [&] {
                CTxPrevOutput* prev = in->add_prevout();
                prev->set_hash(text(64));
                maybe(2, [&] { prev->set_n(word() % 10); });
            });
            maybe(4, [&] { fill(in->mutable_vinsign()); });
            maybe(3, [&] { in->set_sequence(word()); });
            maybe(4, [&] { in->set_contractaddr(coin(2) ? "0x" + text(40) : text(3)); });
        });
        repeat(count(4), [&] {
            CTxOutput* out = u->add_vout();
            out->set_value(static_cast<int64_t>((uint64_t{word()} << 32) | word()));
            maybe(2, [&] { out->set_addr(text(34)); });
        });
        repeat(coin(3) ? count(3) : 0, [&] { fill(u->add_multisign()); });
        return tx;
    }

    bool coin(int one_in) { return m_rng() % static_cast<uint32_t>(one_in) == 0; }
    int count(int below) { return static_cast<int>(m_rng() % static_cast<uint32_t>(below)); }

  private:
    template <typename F>
    void maybe(int one_in, F f) {
        if (coin(one_in)) {
            f();
        }
    }
    template <typename F>
    void repeat(int n, F f) {
        for (int k = 0; k < n; ++k) {
            f();
        }
    }
    uint32_t word() { return m_rng(); }
    std::string text(size_t max) {
        static const char kChars[] = "0123456789abcdefABCDEF xyz";
        std::string s(m_rng() % (max + 1), '\0');
        for (char& c : s) {
            c = kChars[m_rng() % (sizeof(kChars) - 1)];
        }
        return s;
    }
    std::string bytes(size_t max) {
        std::string s(m_rng() % (max + 1), '\0');
        for (char& c : s) {
            c = static_cast<char>(m_rng());
        }
        return s;
    }
    std::string owner() {
        static const char* const kPool[] = {
            "", "a", "b", "ab", "1HjrxHbBuuyNQDwKMh4JtqfuGiDCLodEwC", "\xc3\xb6wner", "a\x7f"};
        return coin(5) ? text(12) : kPool[m_rng() % 7];
    }
    void fill(CSign* s) {
        maybe(2, [&] { s->set_sign(bytes(70)); });
        maybe(2, [&] { s->set_pub(bytes(50)); });
    }

    std::mt19937 m_rng;
};

// Texts the reader refuses, or accepts in an unusual form, made from a valid one.
std::string disturb(const std::string& json, RandomTx& rng) {
    switch (rng.count(5)) {
        case 0:
            return json.substr(0,
                               static_cast<size_t>(rng.count(static_cast<int>(json.size()) + 1)));
        case 1:
            return json.size() > 1 ? json.substr(0, json.size() - 1) + R"(,"foo":1})" : json;
        case 2:
            return " \n" + json + " \t";
        case 3:
            return R"({"utxo":{"owner":["a","a"],"vin":[{"prevOut":[{"hash":"\u00e9"}]}]},)"
                   R"("time":"12","version":1.0})";
        default:
            return "[" + json + "]";
    }
}

}  // namespace

// Random transactions, printed by protobuf and sometimes disturbed, sign to the same text, argument
// and log lines as the previous implementation, for the Ed25519 key and the null handle.
TEST_F(TxSign, JsonSameAsPreviousOnRandomTransactions) {
    RandomTx rng(20240611);
    for (int round = 0; round < 400; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const CTransaction tx = rng.next(round % 50 == 0 ? 60 : 6);
        std::string text = to_json(tx);
        if (rng.coin(6)) {
            text = disturb(text, rng);
        }
        SCOPED_TRACE(text.substr(0, 300));
        expect_same_as_previous(text, rng.coin(10) ? nullptr : key.get());
        if (HasFailure()) {
            break;
        }
    }
}

// The same for txSign on messages, unknown fields included (only a binary encoding brings them).
TEST_F(TxSign, SameAsPreviousOnRandomMessages) {
    RandomTx rng(7);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        CTransaction tx = rng.next(6);
        if (rng.coin(3)) {
            tx.GetReflection()->MutableUnknownFields(&tx)->AddLengthDelimited(20, "tail");
        }
        if (tx.has_utxo() && rng.coin(3)) {
            CTxUtxo* u = tx.mutable_utxo();
            u->GetReflection()->MutableUnknownFields(u)->AddVarint(9, 300);
        }
        void* k = rng.coin(10) ? nullptr : key.get();
        CTransaction want_tx(tx);
        std::string want_log;
        {
            CaptureStdout cap;
            EXPECT_EQ(previous::txSign(want_tx, k), "0");
            want_log = strip_log_paths(cap.text());
        }
        CaptureStdout cap;
        EXPECT_EQ(txSign(tx, k), "0");
        EXPECT_EQ(strip_log_paths(cap.text()), want_log);
        EXPECT_EQ(Bytes(tx.SerializeAsString()), Bytes(want_tx.SerializeAsString()));
        if (HasFailure()) {
            break;
        }
    }
}

// The signed utxo block gets longer by its new multiSign entries, which are written into the
// encoding; when its length crosses 128, 16384 or 2097152 bytes the length's varint grows by a
// byte and everything after it moves. Owner texts of every length across each boundary (few
// inputs, so few signatures) must still give the previous implementation's text.
TEST_F(TxSign, JsonSameAsPreviousAcrossLengthBoundaries) {
    using google::protobuf::io::CodedOutputStream;
    // (length bytes before the entries, after them) for each transaction checked.
    std::set<std::pair<size_t, size_t>> lengths;
    auto check = [&](const CTransaction& tx) {
        const std::string text = to_json(tx);
        expect_same_as_previous(text, key.get());
        std::string json = text;
        CaptureStdout cap;
        const std::string signed_text = txJsonSign(json, key.get());
        CTransaction signed_tx;
        ASSERT_TRUE(from_json(signed_text, &signed_tx)) << signed_text.substr(0, 300);
        const size_t after = signed_tx.utxo().ByteSizeLong();
        // One new entry per distinct owner, after those the text brought; they are removed below.
        const std::set<std::string> owners(tx.utxo().owner().begin(), tx.utxo().owner().end());
        ASSERT_EQ(signed_tx.utxo().multisign_size(),
                  tx.utxo().multisign_size() + static_cast<int>(owners.size()));
        for (size_t k = 0; k < owners.size(); ++k) {
            signed_tx.mutable_utxo()->mutable_multisign()->RemoveLast();
        }
        const size_t before = signed_tx.utxo().ByteSizeLong();
        lengths.insert({CodedOutputStream::VarintSize32(static_cast<uint32_t>(before)),
                        CodedOutputStream::VarintSize32(static_cast<uint32_t>(after))});
    };
    // One owner and no input: the block grows by one entry (about 110 bytes).
    for (size_t len = 0; len <= 140; len += 2) {
        SCOPED_TRACE("small, owner length " + std::to_string(len));
        check(make_tx({std::string(len, 'o')}, 0));
        if (HasFailure()) {
            return;  // one wrong text is enough; the next ones would print theirs too
        }
    }
    // Near 16384: one input and a long owner text.
    for (size_t len = 16000; len <= 16300; len += 7) {
        SCOPED_TRACE("medium, owner length " + std::to_string(len));
        check(make_tx({std::string(len, 'o')}, 1));
        if (HasFailure()) {
            return;
        }
    }
    // Near 2097152: many owners and no inputs, so one signature serves every entry.
    for (int owners : {13000, 19000}) {
        SCOPED_TRACE("large, owners " + std::to_string(owners));
        std::vector<std::string> names;
        for (int k = 0; k < owners; ++k) {
            names.push_back("1Owner" + std::to_string(1000000 + k) + std::string(20, 'x'));
        }
        check(make_tx(names, 0));
        if (HasFailure()) {
            return;
        }
    }
    // Each boundary was crossed, and texts on either side of it were checked too.
    for (const std::pair<size_t, size_t>& crossing :
         {std::pair<size_t, size_t>{1, 2}, {2, 3}, {3, 4}, {2, 2}, {3, 3}}) {
        EXPECT_EQ(lengths.count(crossing), 1u) << crossing.first << " -> " << crossing.second;
    }
}

// Keys that cannot sign: a public-only Ed25519 key fails at each signature, an X25519 key already
// when the signing context is set up. Either way the reused context and the fallback fail alike:
// empty sign fields, the previous code's lines, and the same OpenSSL error queue left behind.
TEST_F(TxSign, KeysThatCannotSignSameAsPrevious) {
    const std::string raw = rfc8032_test1_public();
    const auto* raw_bytes = reinterpret_cast<const unsigned char*>(raw.data());
    ossl::Ptr<EVP_PKEY> pub_only(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, raw_bytes, raw.size()));
    ossl::Ptr<EVP_PKEY> x25519(EVP_PKEY_Q_keygen(nullptr, nullptr, "X25519"));
    ASSERT_TRUE(pub_only);
    ASSERT_TRUE(x25519);
    const std::string text = to_json(make_tx({"b", "a", "b"}, 3));
    auto error_queue = [] {
        std::vector<unsigned long> codes;
        for (unsigned long e = ERR_get_error(); e != 0; e = ERR_get_error()) {
            codes.push_back(e);
        }
        return codes;
    };
    for (EVP_PKEY* k : {pub_only.get(), x25519.get()}) {
        SCOPED_TRACE(EVP_PKEY_get0_type_name(k));
        ERR_clear_error();
        const Outcome want = run_json(previous::txJsonSign, text, k);
        const std::vector<unsigned long> want_errors = error_queue();
        const Outcome got = run_json(txJsonSign, text, k);
        const std::vector<unsigned long> got_errors = error_queue();
        EXPECT_EQ(got.result, want.result);
        EXPECT_EQ(got.log, want.log);
        EXPECT_FALSE(want_errors.empty());
        EXPECT_EQ(got_errors, want_errors);
        // Three signed inputs and two entries, each with its "sign fail " line.
        const std::string fail = debug_line("sign fail ");
        const std::string addr = debug_line("addr " + GenerateAddr(getPubStr(k)));
        EXPECT_EQ(got.log, addr + fail + addr + fail + addr + fail + fail + fail);
        const CTransaction out = parse_tx(got.result);
        for (const CTxInput& in : out.utxo().vin()) {
            EXPECT_EQ(in.vinsign().sign(), "");
            EXPECT_EQ(Bytes(in.vinsign().pub()), Bytes(getPubStr(k)));
        }
        ASSERT_EQ(out.utxo().multisign_size(), 2);
        for (const CSign& entry : out.utxo().multisign()) {
            EXPECT_EQ(entry.sign(), "");
        }
    }
}
