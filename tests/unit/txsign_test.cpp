// Transaction signing. Every signature the library writes is checked here with OpenSSL's EVP API
// called directly (not with the library's own verifier), over the bytes a third party would
// rebuild:
//   input k:   the hex SHA-256 of input k's encoding as it stood before signing
//              (for an unsigned input: its encoding without vinSign);
//   multiSign: the hex SHA-256 of the utxo block's encoding with multiSign emptied.

#include <gtest/gtest.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <iostream>
#include <memory>
#include <set>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "proto/transaction.pb.h"
#include "codec/ownership.h"
#include "sig/sig.h"
#include "sig/sigTx.h"
#include "test_util.h"
#include "unit/proto_json.h"
#include "unit/tx_verify.h"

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
    // The log lines go to a buffer that keeps nothing, so the threads share no written state (a
    // capture buffer would be a shared string).
    struct NullBuffer : std::streambuf {
        int overflow(int c) override { return traits_type::not_eof(c); }
        std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    } null_buffer;
    std::streambuf* const real = std::cout.rdbuf(&null_buffer);
    // Reference results on this thread.
    std::vector<std::string> expected;
    for (const std::string& in : inputs) {
        std::string json = in;
        expected.push_back(txJsonSign(json, key.get()));
    }
    std::vector<std::vector<std::string>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int r = 0; r < kRounds; ++r) {
                std::string json = inputs[t];
                got[t].push_back(txJsonSign(json, key.get()));
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    std::cout.rdbuf(real);
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        ASSERT_EQ(got[t].size(), static_cast<size_t>(kRounds));
        for (const std::string& g : got[t]) {
            EXPECT_EQ(g, expected[t]);
        }
    }
}
