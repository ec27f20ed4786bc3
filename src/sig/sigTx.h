#pragma once

// Transaction signing (directly, from JSON, inside a txAck reply) and the EIP-55 account address.

#include <cstddef>
#include <string>

// ---- The EIP-55 address (addresses.cpp) ----

// ToChecksumAddress returns "0x" followed by |addr| in its EIP-55 mixed-case form. A leading
// "0x" (lowercase x only) is dropped first; the rest is lowercased and each letter a-f whose digit
// in the Keccak-256 of the lowercased text is 8 or above is uppercased. Characters past the 64th
// (the hash has 64 digits) keep their lowercase form. It cannot fail: every text gives a result.
std::string ToChecksumAddress(const std::string& addr);

// GenerateAddr returns the "0x" address of the public-key bytes |pub|: ToChecksumAddress of the
// last 40 hex digits (20 bytes) of their Keccak-256. The library passes the 44-byte DER
// SubjectPublicKeyInfo, never the bare 32-byte key.
std::string GenerateAddr(const std::string& pub);

// ---- Transaction signing (tx_sign.cpp) ----

// A transaction is signed in place: owner k of its utxo block is paired with input k. Each paired
// input without a contractAddr gets a vinSign holding the key's signature over the 64 lowercase hex
// characters of the SHA-256 of the input's protobuf encoding (taken as the input stands, so an
// existing vinSign is covered and then replaced) and the key's DER public key. Then one multiSign
// entry per distinct owner (in byte-wise sorted order) is appended, signed in the same way over the
// encoding of the utxo block with its multiSign list left out. The key is not compared with the
// owners. Owners listed after the last input join the distinct owners but sign no input.
// A signature that fails leaves an empty sign field and writes the debug line "sign fail ".
// Each signed input writes the debug line "addr <the key's 0x address>".

class CTransaction;

// txSign signs |tx| in place with the key handle |key| (borrowed) and returns "0". It makes tx's
// utxo present if it was absent.
std::string txSign(CTransaction& tx, void* key);

// txJsonSign reads |json| as the proto3 JSON text of a CTransaction, signs it with txSign and
// prints it back as compact proto3 JSON. It replaces |json| with that text and returns a copy of
// it. Text that is not the JSON of a CTransaction (bad syntax, unknown members, wrong types) is
// signed as the empty transaction, which gives {"utxo":{}}.
std::string txJsonSign(std::string& json, void* key);

// ---- Signing inside a txAck reply (tx_sign.cpp) ----

// toSig reads |ackText| as a txAck reply, signs the transaction held in its txJson with txJsonSign
// and the key handle |key| (borrowed), and returns the reply written back by txAck::_paseToString
// with txJson replaced by the signed transaction's JSON. The reader's status is not consulted: a
// reply it refuses keeps what was read before the failure; a missing, empty or unreadable txJson
// comes back as {"utxo":{}}. code and message are never read, so they come back empty. It returns
// "" when building the reply's JSON fails, and lets nlohmann::json::type_error (316) through when
// a member is not valid UTF-8.
std::string toSig(const std::string& ackText, void* key);

// ---- Hex helpers (hex_helpers.cpp) ----

// Small hex converters with their own rules (separate from the hexcode codec).

// hexToBinary decodes |hex| two characters at a time, each as std::stoi in base 16 does (leading
// blanks and a sign accepted; an odd last character is converted alone), keeping each value's low
// byte. When a piece holds no digit it prints "hextoBinary error" (no newline) and returns an empty
// string.
std::string hexToBinary(const std::string& hex);

// hexCharToDecimal returns the value of the hex digit |c| (either case). It throws
// std::invalid_argument("Invalid hex character") for any other character.
int hexCharToDecimal(char c);

// parseHexString reads the NUL-terminated hex text |hex| two characters at a time, each as strtol
// in base 16 does (a piece without a digit gives 0), into a malloc'ed buffer of (length + 1) / 2
// bytes that the caller frees with free, and stores that count through |count| when it is not null.
// It returns nullptr, leaving |count| untouched, for a null text or a failed allocation.
unsigned char* parseHexString(const char* hex, size_t* count);

// uint8_to_hex_str_with_delim returns the |count| bytes at |bytes| as lowercase hex with no
// delimiter, NUL-terminated, in a malloc'ed buffer of 2 * count + 1 bytes that the caller frees
// with free. It returns nullptr when the allocation fails or |bytes| is null with a non-zero
// |count|.
char* uint8_to_hex_str_with_delim(const unsigned char* bytes, size_t count);
