#pragma once

// Reader for tests/data/ed25519/rfc8032.txt: blank-line separated blocks of "key = value" lines
// (name, secret, public, message, signature; hex values). A key the reader does not know, a
// missing key or a bad hex value fails loudly, so a damaged vector file cannot pass silently.

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "test_util.h"

namespace testutil {

struct Ed25519Vector {
    std::string name;
    std::string secret_hex;  // as written in the RFC, for ImportFromHexStr
    std::string public_key;  // bytes
    std::string message;     // bytes
    std::string signature;   // bytes
};

inline std::vector<Ed25519Vector> read_rfc8032_vectors() {
    std::istringstream in(read_data_file("ed25519/rfc8032.txt"));
    std::vector<Ed25519Vector> out;
    Ed25519Vector cur;
    int fields = 0;
    auto flush = [&]() {
        if (fields == 0) {
            return;
        }
        if (fields != 5) {
            throw std::runtime_error("incomplete vector block: " + cur.name);
        }
        out.push_back(cur);
        cur = Ed25519Vector();
        fields = 0;
    };
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty()) {
            flush();
            continue;
        }
        if (line[0] == '#') {
            continue;
        }
        const size_t eq = line.find(" = ");
        const size_t eq_empty = line.find(" =");
        std::string key;
        std::string value;
        if (eq != std::string::npos) {
            key = line.substr(0, eq);
            value = line.substr(eq + 3);
        } else if (eq_empty != std::string::npos && eq_empty + 2 == line.size()) {
            key = line.substr(0, eq_empty);
        } else {
            throw std::runtime_error("bad vector line: " + line);
        }
        while (!value.empty() && value.back() == ' ') {
            value.pop_back();
        }
        if (key == "name") {
            cur.name = value;
        } else if (key == "secret") {
            cur.secret_hex = value;
            from_hex(value);
        } else if (key == "public") {
            cur.public_key = from_hex(value);
        } else if (key == "message") {
            cur.message = from_hex(value);
        } else if (key == "signature") {
            cur.signature = from_hex(value);
        } else {
            throw std::runtime_error("unknown vector key: " + key);
        }
        ++fields;
    }
    flush();
    return out;
}

// rfc8032_vector returns the block of the file named |name| ("TEST 1", "TEST 2", ...); the file is
// read once. Throws if no block has that name. Tests take the RFC keys, messages and signatures
// from here rather than typing them again.
inline const Ed25519Vector& rfc8032_vector(const std::string& name) {
    static const std::vector<Ed25519Vector> vectors = read_rfc8032_vectors();
    for (const Ed25519Vector& v : vectors) {
        if (v.name == name) {
            return v;
        }
    }
    throw std::runtime_error("no RFC 8032 vector named " + name);
}

}  // namespace testutil
