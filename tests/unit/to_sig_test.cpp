// toSig: signing the transaction carried in a txAck reply. Every signature the library writes is
// verified here with OpenSSL's EVP interface directly, over the SHA-256 hex text of the protobuf
// encoding that it must cover.

#include <cstdint>
#include <iostream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "codec/ownership.h"
#include "envelop/new_tx.h"
#include "proto/transaction.pb.h"
#include "sig/sigTx.h"
#include "test_util.h"
#include "unit/tx_verify.h"

namespace {

using nlohmann::json;
using testutil::CaptureStdout;
using testutil::strip_log_paths;
using txtest::evp_verify;
using txtest::parse_tx;
using txtest::rfc8032_test1_key;
using txtest::sha256_hex;

std::string der_public_key(EVP_PKEY* key) {
    unsigned char* der = nullptr;
    const int len = i2d_PUBKEY(key, &der);
    std::string out(reinterpret_cast<char*>(der), len > 0 ? len : 0);
    OPENSSL_free(der);
    return out;
}

// An unsigned transaction with |inputs| inputs, owner k for input k, and one output.
std::string unsigned_tx(int inputs) {
    json tx = {
        {"version", 1}, {"time", "1700000000"}, {"identity", "id"}, {"type", "tx"}, {"txType", 2}};
    json utxo = {{"owner", json::array()}, {"vin", json::array()}};
    for (int i = 0; i < inputs; ++i) {
        utxo["owner"].push_back("owner" + std::to_string(i));
        utxo["vin"].push_back(
            {{"prevOut", {{{"hash", "h" + std::to_string(i)}, {"n", i}}}}, {"sequence", i + 1}});
    }
    utxo["vout"] = {{{"value", "100"}, {"addr", "to"}}};
    tx["utxo"] = utxo;
    return tx.dump();
}

std::string reply(const json& result) {
    return json{{"id", "1"}, {"method", "m"}, {"jsonrpc", "2.0"}, {"result", result}}.dump();
}

json six_fields(const std::string& tx_json) {
    return {{"txJson", tx_json}, {"height", "10"},       {"vrfJson", "{\"vrf\":1}"},
            {"txType", "0"},     {"time", "1700000001"}, {"gas", "7"}};
}

// check_signed verifies the multiSign entries from |first_new| on and, when |inputs| is set, every
// input signature over the input without its vinSign (an input that came unsigned).
void check_signed(const CTransaction& tx, const std::string& pub, int first_new,
                  bool inputs = true) {
    for (int i = 0; inputs && i < tx.utxo().vin_size(); ++i) {
        const CTxInput& in = tx.utxo().vin(i);
        ASSERT_TRUE(in.has_vinsign()) << i;
        EXPECT_EQ(testutil::Bytes(in.vinsign().pub()), testutil::Bytes(pub));
        CTxInput bare = in;
        bare.clear_vinsign();
        EXPECT_TRUE(evp_verify(pub, sha256_hex(bare.SerializeAsString()), in.vinsign().sign()))
            << "input " << i;
    }
    const std::string text = txtest::utxo_text(tx.utxo());
    for (int k = first_new; k < tx.utxo().multisign_size(); ++k) {
        EXPECT_EQ(testutil::Bytes(tx.utxo().multisign(k).pub()), testutil::Bytes(pub));
        EXPECT_TRUE(evp_verify(pub, text, tx.utxo().multisign(k).sign())) << "multiSign " << k;
    }
}

TEST(ToSig, SignsTheTransactionAndKeepsTheOtherMembers) {
    auto key = rfc8032_test1_key();
    ASSERT_TRUE(key);
    const std::string pub = der_public_key(key.get());
    ASSERT_EQ(testutil::Bytes(pub.substr(12)), testutil::Bytes(txtest::rfc8032_test1_public()));

    json result = six_fields(unsigned_tx(1));
    result["code"] = "0";
    result["message"] = "ok";
    std::string out;
    {
        CaptureStdout quiet;  // txSign's "addr" debug line
        out = toSig(reply(result), key.get());
    }
    const json got = json::parse(out);
    EXPECT_EQ(got["id"], "1");
    EXPECT_EQ(got["method"], "m");
    EXPECT_EQ(got["jsonrpc"], "2.0");
    const json& r = got["result"];
    EXPECT_EQ(r["code"], "");
    EXPECT_EQ(r["message"], "");
    for (const char* k : {"height", "vrfJson", "txType", "time", "gas"}) {
        EXPECT_EQ(r[k], result[k]) << k;
    }
    ASSERT_TRUE(r["txJson"].is_string());
    const CTransaction tx = parse_tx(r["txJson"].get<std::string>());
    ASSERT_EQ(tx.utxo().vin_size(), 1);
    ASSERT_EQ(tx.utxo().multisign_size(), 1);
    check_signed(tx, pub, 0);
    // Fields the signer does not touch come through.
    EXPECT_EQ(tx.version(), 1u);
    EXPECT_EQ(tx.time(), 1700000000u);
    EXPECT_EQ(tx.identity(), "id");
    EXPECT_EQ(tx.txtype(), 2u);
    EXPECT_EQ(tx.utxo().vout(0).addr(), "to");

    // Ed25519 is deterministic: the whole reply is pinned.
    EXPECT_EQ(out, testutil::read_data_file("rpc/to_sig/one_input.out"));
}

TEST(ToSig, TenInputs) {
    auto key = rfc8032_test1_key();
    const std::string pub = der_public_key(key.get());
    CaptureStdout quiet;
    const json got = json::parse(toSig(reply(six_fields(unsigned_tx(10))), key.get()));
    const CTransaction tx = parse_tx(got["result"]["txJson"].get<std::string>());
    ASSERT_EQ(tx.utxo().vin_size(), 10);
    EXPECT_EQ(tx.utxo().multisign_size(), 10);  // ten distinct owners
    check_signed(tx, pub, 0);
}

TEST(ToSig, ResultGivenAsStringIsWrittenBackAsObject) {
    auto key = rfc8032_test1_key();
    CaptureStdout quiet;
    const std::string as_object = toSig(reply(six_fields(unsigned_tx(1))), key.get());
    const std::string as_string = toSig(reply(six_fields(unsigned_tx(1)).dump()), key.get());
    EXPECT_EQ(as_string, as_object);
    EXPECT_TRUE(json::parse(as_string)["result"].is_object());
}

TEST(ToSig, ReplyWithoutResult) {
    auto key = rfc8032_test1_key();
    CaptureStdout cap;
    EXPECT_EQ(
        toSig(R"({"id":"1","method":"m","jsonrpc":"2.0","code":"5"})", key.get()),
        R"({"id":"1","jsonrpc":"2.0","method":"m","result":{"code":"","gas":"","height":"","message":"","time":"","txJson":"{\"utxo\":{}}","txType":"","vrfJson":""}})");
    EXPECT_EQ(cap.text(), "");
}

TEST(ToSig, UnreadableTxJsonGivesEmptyUtxo) {
    auto key = rfc8032_test1_key();
    for (const char* tx_json : {"", "not json", "{\"foo\":1}", "{\"utxo\":{\"vin\":5}}"}) {
        SCOPED_TRACE(tx_json);
        CaptureStdout quiet;
        const json got = json::parse(toSig(reply(six_fields(tx_json)), key.get()));
        EXPECT_EQ(got["result"]["txJson"], "{\"utxo\":{}}");
        EXPECT_EQ(got["result"]["gas"], "7");
    }
}

// A reply the reader refuses keeps what was read before the failure; the reader's line is logged.
TEST(ToSig, RefusedReplyKeepsWhatWasRead) {
    auto key = rfc8032_test1_key();
    const std::string pub = der_public_key(key.get());
    {
        CaptureStdout cap;
        json result = six_fields(unsigned_tx(1));
        result["txJson"] = json::object();  // fails at the first field
        const json got = json::parse(toSig(reply(result), key.get()));
        EXPECT_EQ(got["id"], "1");
        EXPECT_EQ(got["result"]["txJson"], "{\"utxo\":{}}");
        EXPECT_EQ(got["result"]["gas"], "");
        EXPECT_EQ(strip_log_paths(cap.text()),
                  testutil::error_line(
                      "error:[json.exception.type_error.302] type must be string, but is object"));
    }
    {
        CaptureStdout cap;
        json result = six_fields(unsigned_tx(1));
        result["gas"] = 7;  // fails at the last field: txJson was read and is signed
        const json got = json::parse(toSig(reply(result), key.get()));
        EXPECT_EQ(got["result"]["height"], "10");
        EXPECT_EQ(got["result"]["gas"], "");
        check_signed(parse_tx(got["result"]["txJson"].get<std::string>()), pub, 0);
        EXPECT_NE(
            strip_log_paths(cap.text())
                .find("error:[json.exception.type_error.302] type must be string, but is number"),
            std::string::npos);
    }
}

// The output of one call fed to a second: inputs are signed again over their encoding with the old
// vinSign, and a further multiSign entry is appended behind the first.
TEST(ToSig, SigningTwice) {
    auto key = rfc8032_test1_key();
    const std::string pub = der_public_key(key.get());
    CaptureStdout quiet;
    const std::string once = toSig(reply(six_fields(unsigned_tx(1))), key.get());
    const std::string twice = toSig(once, key.get());
    const CTransaction tx1 = parse_tx(json::parse(once)["result"]["txJson"].get<std::string>());
    const CTransaction tx2 = parse_tx(json::parse(twice)["result"]["txJson"].get<std::string>());
    ASSERT_EQ(tx2.utxo().multisign_size(), 2);
    EXPECT_EQ(tx2.utxo().multisign(0).SerializeAsString(),
              tx1.utxo().multisign(0).SerializeAsString());
    // The second input signature covers the input as it came, old vinSign included.
    EXPECT_TRUE(evp_verify(pub, sha256_hex(tx1.utxo().vin(0).SerializeAsString()),
                           tx2.utxo().vin(0).vinsign().sign()));
    EXPECT_NE(tx2.utxo().vin(0).vinsign().sign(), tx1.utxo().vin(0).vinsign().sign());
    check_signed(tx2, pub, 1, /*inputs=*/false);
}

TEST(ToSig, NullKeyLeavesEmptySignatures) {
    CaptureStdout quiet;
    const json got = json::parse(toSig(reply(six_fields(unsigned_tx(1))), nullptr));
    const CTransaction tx = parse_tx(got["result"]["txJson"].get<std::string>());
    ASSERT_EQ(tx.utxo().vin_size(), 1);
    EXPECT_TRUE(tx.utxo().vin(0).vinsign().sign().empty());
    EXPECT_TRUE(tx.utxo().vin(0).vinsign().pub().empty());
    EXPECT_EQ(tx.utxo().multisign_size(), 1);
}

TEST(ToSigConcurrency, SameKeyManyThreads) {
    auto key = rfc8032_test1_key();
    const std::string text = reply(six_fields(unsigned_tx(2)));
    std::string want;
    {
        CaptureStdout quiet;
        want = toSig(text, key.get());
    }
    // The threads' debug lines go to a buffer that keeps nothing, so no shared state is written.
    struct NullBuffer : std::streambuf {
        int overflow(int c) override { return traits_type::not_eof(c); }
        std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
    } null_buffer;
    std::streambuf* saved = std::cout.rdbuf(&null_buffer);
    std::vector<std::thread> threads;
    std::vector<int> bad(4, 0);
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&, i] {
            for (int k = 0; k < 20; ++k) {
                if (toSig(text, key.get()) != want) {
                    ++bad[i];
                }
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    std::cout.rdbuf(saved);
    for (int b : bad) {
        EXPECT_EQ(b, 0);
    }
}

}  // namespace
