#pragma once

// Small helpers shared by the unit tests.

#include <cstdint>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace testutil {

// Bytes wraps a byte string so that gtest failures print it as hex.
struct Bytes {
    std::string data;
    Bytes() = default;
    Bytes(const std::string& s) : data(s) {}
    Bytes(const char* s) : data(s) {}
    Bytes(const void* p, std::size_t n) : data(static_cast<const char*>(p), n) {}
    Bytes(const std::vector<unsigned char>& v) : data(v.begin(), v.end()) {}
    bool operator==(const Bytes& o) const { return data == o.data; }
    bool operator!=(const Bytes& o) const { return data != o.data; }
};

inline std::string to_hex(const std::string& s) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size() * 2);
    for (unsigned char c : s) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 0x0f]);
    }
    return out;
}

inline void PrintTo(const Bytes& b, std::ostream* os) {
    *os << "[" << b.data.size() << "] " << to_hex(b.data);
}

// from_hex decodes hex text written by hand in a test (either case, no prefix); throws on bad text
// so a typo in a vector fails loudly.
inline std::string from_hex(const std::string& hex) {
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        throw std::invalid_argument("bad hex in test vector");
    };
    if (hex.size() % 2 != 0) {
        throw std::invalid_argument("odd hex in test vector");
    }
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        out.push_back(static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1])));
    }
    return out;
}

// read_data_file returns the bytes of tests/data/<rel>; throws if the file is missing.
inline std::string read_data_file(const std::string& rel) {
    std::ifstream in(std::string(SDK_TEST_DATA_DIR) + "/" + rel, std::ios::binary);
    if (!in) {
        throw std::runtime_error("missing test data file: " + rel);
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// CaptureStdout redirects std::cout into a buffer for its lifetime; text() returns what was
// written.
class CaptureStdout {
  public:
    CaptureStdout() : m_old(std::cout.rdbuf(m_buf.rdbuf())) {}
    ~CaptureStdout() { std::cout.rdbuf(m_old); }
    CaptureStdout(const CaptureStdout&) = delete;
    CaptureStdout& operator=(const CaptureStdout&) = delete;
    std::string text() const { return m_buf.str(); }

  private:
    std::ostringstream m_buf;
    std::streambuf* m_old;
};

// strip_log_paths replaces the source path and line of each framed log line with "<where>", so
// tests can compare whole log output without depending on where the library was built:
//   "\x1b[31mError:[/any/path/sig.cpp:158]:msg\x1b[0m\n" -> "\x1b[31mError:[<where>]:msg\x1b[0m\n"
inline std::string strip_log_paths(const std::string& text) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t e = text.find("Error:[", pos);
        std::size_t d = text.find("debug:[", pos);
        std::size_t start = std::min(e, d);
        if (start == std::string::npos) {
            out.append(text, pos, std::string::npos);
            break;
        }
        start += 7;
        std::size_t close = text.find("]:", start);
        if (close == std::string::npos) {
            out.append(text, pos, std::string::npos);
            break;
        }
        out.append(text, pos, start - pos);
        out += "<where>";
        pos = close;
    }
    return out;
}

// Shorthands for the framed lines with the path replaced as strip_log_paths does.
inline std::string error_line(const std::string& msg) {
    return "\x1b[31mError:[<where>]:" + msg + "\x1b[0m\n";
}
inline std::string debug_line(const std::string& msg) {
    return "\x1b[33mdebug:[<where>]:" + msg + "\x1b[0m\n";
}

}  // namespace testutil
