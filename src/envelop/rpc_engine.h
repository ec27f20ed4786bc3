#pragma once

// The one reader and writer behind every JSON-RPC message record (internal, not installed).
//
// A record is a plain struct; what sets it apart from the others is its table: the body key
// ("params" for a request, "result" for a reply) and its fields, each a JSON key and a pointer to
// the member that travels under it. The field kind follows from the member's type:
//   std::string                      JSON string
//   bool                             JSON boolean
//   std::uint64_t                    JSON number (written unsigned)
//   std::vector<std::string>         JSON array of strings
//   std::map<std::string, V>         JSON list of two-member objects, entry keys given by MapKeys
// The table lists fields in reading order; the written text is sorted by key anyway.
//
//   const rpc::Table<FooReq> kFooReq{rpc::kParams, {{"from", &FooReq::from}, {"to", &FooReq::to}}};
//   std::string FooReq::_paseFromJson(const std::string& s) { return rpc::read(kFooReq, *this, s);
//   } std::string FooReq::_paseToString() { return rpc::write(kFooReq, *this); }
//
// rpc::read returns "OK" or the status text of the first failure and never lets a JSON exception
// out. rpc::write returns the compact text, or "" when building the JSON values fails; a text
// member that is not valid UTF-8 makes it throw nlohmann's type_error 316 to the caller.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace rpc {

// Body tags: a request's fields travel under "params", a reply's (with code and message) under
// "result".
struct ParamsBody {};
struct ResultBody {};
inline constexpr ParamsBody kParams{};
inline constexpr ResultBody kResult{};

// Keys of the two members of each entry object of a map field ({"addr": key, "value": value}).
struct MapKeys {
    const char* key = nullptr;
    const char* value = nullptr;
};

using TextMap = std::map<std::string, std::string>;
using NumberMap = std::map<std::string, std::uint64_t>;

namespace detail {

using json = nlohmann::json;

template <typename T, typename = void>
struct IsReply : std::false_type {};
template <typename T>
struct IsReply<T, std::void_t<decltype(&T::code), decltype(&T::message)>>
    : std::bool_constant<std::is_same_v<decltype(&T::code), std::string T::*> &&
                         std::is_same_v<decltype(&T::message), std::string T::*>> {};

// Reader holds the working document and the working body of one read. Each read_* applies the key
// rule on the working body and the typed read of the member; it returns false once the read has
// ended with a status text (not-found key, unsupported number), which status() then gives. JSON
// exceptions pass through to run_read's catch-all.
class Reader {
  public:
    bool read_text(const char* key, std::string& member);
    bool read_flag(const char* key, bool& member);
    bool read_number(const char* key, std::uint64_t& member);
    bool read_texts(const char* key, std::vector<std::string>& member);
    bool read_map(const char* key, const MapKeys& keys, TextMap& member);
    bool read_map(const char* key, const MapKeys& keys, NumberMap& member);

  private:
    friend std::string run_read(const std::string&, const char*, std::string&, std::string&,
                                std::string&, const std::function<bool(Reader&)>&);
    // Header keys, then the body. False with status set when the read ends there.
    bool begin(const std::string& text, const char* body_key, std::string& id, std::string& method,
               std::string& jsonrpc);
    bool read_header(json& doc, const char* key, std::string& member);
    bool read_text_in(json& o, const char* key, std::string& member);
    // Applies the key rule to |key| in |o|: a found value goes to |take| (whose result is
    // returned), a passed-over key reads as success, a missing one ends the read with "not found
    // key:<key>".
    template <typename Take>
    bool by_key_rule(json& o, const char* key, Take&& take);
    // Logs and records "not found key:<key>"; always false.
    bool not_found(const char* key);

    json m_doc;
    json m_body;
    std::string m_status;
};

// Writer puts the fields of one write into the body value of the text's tree.
class Writer {
  public:
    void put(const char* key, const std::string& member);
    void put(const char* key, bool member);
    void put(const char* key, std::uint64_t member);
    void put(const char* key, const std::vector<std::string>& member);
    void put(const char* key, const MapKeys& keys, const TextMap& member);
    void put(const char* key, const MapKeys& keys, const NumberMap& member);

  private:
    friend std::string run_write(const char*, const std::string&, const std::string&,
                                 const std::string&, const std::string*, const std::string*,
                                 const std::function<void(Writer&)>&);
    explicit Writer(json& body) : m_body(&body) {}
    // The body object, made one on the first field.
    json::object_t& body();

    json* m_body;
};

// u64_from_double gives the unsigned member value of a JSON number held as a double: truncated
// toward zero, then read as an integer is read (a value in [-2^63, 0) modulo 2^64). It returns
// false, leaving |out| alone, when the truncated value lies outside [-2^63, 2^64) or is NaN.
bool u64_from_double(double d, std::uint64_t& out);

std::string run_read(const std::string& text, const char* body_key, std::string& id,
                     std::string& method, std::string& jsonrpc,
                     const std::function<bool(Reader&)>& fields);

std::string run_write(const char* body_key, const std::string& id, const std::string& method,
                      const std::string& jsonrpc, const std::string* code,
                      const std::string* message, const std::function<void(Writer&)>& fields);

}  // namespace detail

// Field is one row of a record's table: the JSON key and the member it travels in.
template <typename T>
struct Field {
    using Member = std::variant<std::string T::*, bool T::*, std::uint64_t T::*,
                                std::vector<std::string> T::*, TextMap T::*, NumberMap T::*>;
    Field(const char* k, std::string T::*m) : key(k), member(m) {}
    Field(const char* k, bool T::*m) : key(k), member(m) {}
    Field(const char* k, std::uint64_t T::*m) : key(k), member(m) {}
    Field(const char* k, std::vector<std::string> T::*m) : key(k), member(m) {}
    Field(const char* k, TextMap T::*m, MapKeys e) : key(k), member(m), entry(e) {}
    Field(const char* k, NumberMap T::*m, MapKeys e) : key(k), member(m), entry(e) {}

    const char* key;
    Member member;
    MapKeys entry;
};

// Table is a record's body key and its fields in reading order. A reply table needs the string
// members code and message; a request table must not have them.
template <typename T>
struct Table {
    Table(ParamsBody, std::initializer_list<Field<T>> f) : body_key("params"), fields(f) {
        static_assert(!detail::IsReply<T>::value, "a request record has no code/message");
    }
    Table(ResultBody, std::initializer_list<Field<T>> f) : body_key("result"), fields(f) {
        static_assert(detail::IsReply<T>::value, "a reply record needs code and message");
    }

    const char* body_key;
    std::vector<Field<T>> fields;
};

// read reads |text| into |rec| by |table|: "OK", or the status text of the first failure. Members
// met before a failure keep their new values, the others their old ones.
template <typename T>
std::string read(const Table<T>& table, T& rec, const std::string& text) {
    return detail::run_read(
        text, table.body_key, rec.id, rec.method, rec.jsonrpc, [&](detail::Reader& r) {
            for (const Field<T>& f : table.fields) {
                const bool ok = std::visit(
                    [&](auto pm) {
                        using M = std::decay_t<decltype(rec.*pm)>;
                        if constexpr (std::is_same_v<M, TextMap> || std::is_same_v<M, NumberMap>) {
                            return r.read_map(f.key, f.entry, rec.*pm);
                        } else if constexpr (std::is_same_v<M, std::string>) {
                            return r.read_text(f.key, rec.*pm);
                        } else if constexpr (std::is_same_v<M, bool>) {
                            return r.read_flag(f.key, rec.*pm);
                        } else if constexpr (std::is_same_v<M, std::uint64_t>) {
                            return r.read_number(f.key, rec.*pm);
                        } else {
                            return r.read_texts(f.key, rec.*pm);
                        }
                    },
                    f.member);
                if (!ok) {
                    return false;
                }
            }
            return true;
        });
}

// write writes |rec| by |table| as compact JSON-RPC text (see the header comment for failures).
template <typename T>
std::string write(const Table<T>& table, const T& rec) {
    const std::string* code = nullptr;
    const std::string* message = nullptr;
    if constexpr (detail::IsReply<T>::value) {
        code = &rec.code;
        message = &rec.message;
    }
    return detail::run_write(
        table.body_key, rec.id, rec.method, rec.jsonrpc, code, message, [&](detail::Writer& w) {
            for (const Field<T>& f : table.fields) {
                std::visit(
                    [&](auto pm) {
                        using M = std::decay_t<decltype(rec.*pm)>;
                        if constexpr (std::is_same_v<M, TextMap> || std::is_same_v<M, NumberMap>) {
                            w.put(f.key, f.entry, rec.*pm);
                        } else {
                            w.put(f.key, rec.*pm);
                        }
                    },
                    f.member);
            }
        });
}

}  // namespace rpc
