#pragma once

// Text formatting and the two diagnostic line shapes used across the library.
//
// Sutil::Format replaces each "%s" of a format text, left to right, with the next argument.
// Nothing else is a placeholder: a '%' not followed by 's' is copied, "%%" is no escape, a "%s"
// with no argument left stays as it is, and arguments left over are dropped.
//
// ERRORLOG(fmt, ...) and DEBUGLOG(fmt, ...) write one line to std::cout:
//   colour, "Error:[" or "debug:[", __FILE__, ":", __LINE__, "]:", message, reset, std::endl
// The frame is written before the message is built; the message is written as one string.

#include <iostream>
#include <sstream>
#include <string>
#include <vector>

static inline std::string ArgToString(const char* s) { return std::string(s); }
static inline std::string ArgToString(char* s) { return std::string(s); }
static inline std::string ArgToString(const std::string& s) { return s; }

static inline void make_args_vect(std::vector<std::string>& /*out*/) {}

template <typename First, typename... Rest>
static void make_args_vect(std::vector<std::string>& out, const First& first, const Rest&... rest);

template <typename... Rest>
static void make_args_vect(std::vector<std::string>& out, std::string first, const Rest&... rest) {
    out.push_back(ArgToString(first));
    make_args_vect(out, rest...);
}

template <typename First, typename... Rest>
static void make_args_vect(std::vector<std::string>& out, const First& first, const Rest&... rest) {
    out.push_back(ArgToString(first));
    make_args_vect(out, rest...);
}

namespace Sutil {

// Kept out of line (used) so the library exports one shared definition even where calls inline.
__attribute__((used)) inline std::string BuildFormatTarget(const std::string& format,
                                                           const std::vector<std::string>& args) {
    std::ostringstream out;
    int pos = 0;
    int arg = 0;
    const int length = static_cast<int>(format.size());
    const int arg_count = static_cast<int>(args.size());
    while (pos < length) {
        if (format[pos] == '%' && pos != length - 1 && format[pos + 1] == 's' && arg < arg_count) {
            out << args[arg];
            ++arg;
            pos += 2;
        } else {
            out << format[pos];
            ++pos;
        }
    }
    return out.str();
}

template <std::size_t N, typename... Args>
std::string Format(const char (&format)[N], const Args&... args) {
    std::vector<std::string> arg_vect;
    make_args_vect(arg_vect, args...);
    return BuildFormatTarget(ArgToString(format), arg_vect);
}

}  // namespace Sutil

// The frame goes out before the message is built, so whatever building the message writes comes
// after the frame of its own line.
#define SDK_LOG_LINE_(colour, level, ...)                                    \
    do {                                                                     \
        std::cout << colour << level << __FILE__ << ":" << __LINE__ << "]:"; \
        std::cout << Sutil::Format(__VA_ARGS__) << "\x1b[0m" << std::endl;   \
    } while (0)

#define ERRORLOG(...) SDK_LOG_LINE_("\x1b[31m", "Error:[", __VA_ARGS__)
#define DEBUGLOG(...) SDK_LOG_LINE_("\x1b[33m", "debug:[", __VA_ARGS__)
