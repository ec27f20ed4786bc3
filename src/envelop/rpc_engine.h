#pragma once

// The one reader and writer behind every JSON-RPC message record (internal, not installed).
//
// A record is a plain struct; what sets it apart from the others is its table: the body key
// ("params" for a request, "result" for a reply) and its fields in reading order, each a JSON key,
// a kind and the member it travels in. The tables are constant data that the engine in
// rpc_engine.cpp interprets: a record adds its table and one small accessor per member, never a
// copy of the engine, and nothing here needs the JSON library. The kind follows from the member's
// type:
//   std::string                         kText       JSON string
//   bool                                kFlag       JSON boolean
//   std::uint64_t                       kNumber     JSON number (written unsigned)
//   std::vector<std::string>            kTexts      JSON array of strings
//   std::map<std::string, std::string>  kTextMap    JSON list of two-member objects
//   std::map<std::string, uint64_t>     kNumberMap  the same, written only (no record reads one)
// The written text is sorted by key whatever the table's order.
//
//   constexpr rpc::Field kFooReqFields[] = {rpc::field<&FooReq::from>("from"),
//                                           rpc::field<&FooReq::to>("to")};
//   constexpr auto kFooReq = rpc::table<FooReq>(rpc::kParams, kFooReqFields);
//   std::string FooReq::_paseFromJson(const std::string& s) {
//       return rpc::read(kFooReq, *this, s);
//   }
//   std::string FooReq::_paseToString() { return rpc::write(kFooReq, *this); }
//
// rpc::read returns "OK" or the status text of the first failure and never lets a JSON exception
// out. rpc::write returns the compact text, or "" when building the JSON values fails; a text
// member that is not valid UTF-8 makes it throw nlohmann's type_error 316 to the caller.

#include <cstddef>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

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

enum class Kind : std::uint8_t { kText, kFlag, kNumber, kTexts, kTextMap, kNumberMap };

// Field is one row of a record's table. |member| gives the address of the member inside a record
// of the table's type; |record| names that type (see table() below).
struct Field {
    const char* key = nullptr;
    Kind kind = Kind::kText;
    void* (*member)(void* record) = nullptr;
    MapKeys entry;
    const void* record = nullptr;
};

// Header gives the header members of one record; code and message are null for a request.
struct Header {
    std::string* id;
    std::string* method;
    std::string* jsonrpc;
    std::string* code;
    std::string* message;
};

// Table is the untyped view that the engine reads and writes by.
struct Table {
    const char* body_key;
    Header (*header)(void* record);
    const Field* fields;
    std::size_t count;
};

// read_record and write_record are rpc::read and rpc::write below, on the untyped view. |record|
// must be of the type the table was made for; write_record only reads through it.
std::string read_record(const Table& table, void* record, const std::string& text);
std::string write_record(const Table& table, const void* record);

namespace detail {

template <typename P>
struct MemberPointer;
template <typename T, typename V>
struct MemberPointer<V T::*> {
    using Record = T;
    using Value = V;
};

template <auto M>
void* member_at(void* record) {
    using R = typename MemberPointer<decltype(M)>::Record;
    return &(static_cast<R*>(record)->*M);
}

// One distinct address per record type, which ties each field to its record.
template <typename T>
struct Tag {
    static constexpr char kValue = 0;
};

template <typename T, typename = void>
struct IsReply : std::false_type {};
template <typename T>
struct IsReply<T, std::void_t<decltype(&T::code), decltype(&T::message)>>
    : std::bool_constant<std::is_same_v<decltype(&T::code), std::string T::*> &&
                         std::is_same_v<decltype(&T::message), std::string T::*>> {};

template <typename T>
Header header_of(void* record) {
    T* r = static_cast<T*>(record);
    if constexpr (IsReply<T>::value) {
        return {&r->id, &r->method, &r->jsonrpc, &r->code, &r->message};
    } else {
        return {&r->id, &r->method, &r->jsonrpc, nullptr, nullptr};
    }
}

template <typename V>
inline constexpr bool kAlwaysFalse = false;

}  // namespace detail

// field<&Record::member>(key) is the row for a text, flag, number or texts member.
template <auto M>
constexpr Field field(const char* key) {
    using V = typename detail::MemberPointer<decltype(M)>::Value;
    using R = typename detail::MemberPointer<decltype(M)>::Record;
    Field f;
    f.key = key;
    f.member = &detail::member_at<M>;
    f.record = &detail::Tag<R>::kValue;
    if constexpr (std::is_same_v<V, std::string>) {
        f.kind = Kind::kText;
    } else if constexpr (std::is_same_v<V, bool>) {
        f.kind = Kind::kFlag;
    } else if constexpr (std::is_same_v<V, std::uint64_t>) {
        f.kind = Kind::kNumber;
    } else if constexpr (std::is_same_v<V, std::vector<std::string>>) {
        f.kind = Kind::kTexts;
    } else {
        static_assert(detail::kAlwaysFalse<V>, "a map member needs map_field and its entry keys");
    }
    return f;
}

// map_field<&Record::member>(key, entry) is the row for a map member, written as a list of
// objects whose two members are named by |entry|.
template <auto M>
constexpr Field map_field(const char* key, MapKeys entry) {
    using V = typename detail::MemberPointer<decltype(M)>::Value;
    using R = typename detail::MemberPointer<decltype(M)>::Record;
    static_assert(std::is_same_v<V, TextMap> || std::is_same_v<V, NumberMap>,
                  "map_field is for TextMap and NumberMap members");
    Field f;
    f.key = key;
    f.kind = std::is_same_v<V, TextMap> ? Kind::kTextMap : Kind::kNumberMap;
    f.member = &detail::member_at<M>;
    f.entry = entry;
    f.record = &detail::Tag<R>::kValue;
    return f;
}

// RecordTable is a record's table, typed so that read and write take only its own record.
template <typename T>
struct RecordTable {
    Table table;
};

namespace detail {

constexpr bool same_key(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

// make_table refuses, when the table is a constant, a field of another record and a key given
// twice (the reader takes each found value once, by moving it out).
template <typename T, std::size_t N>
constexpr RecordTable<T> make_table(const char* body_key, const Field (&fields)[N]) {
    for (std::size_t i = 0; i < N; ++i) {
        if (fields[i].record != &Tag<T>::kValue) {
            throw std::logic_error("a field of another record");
        }
        for (std::size_t j = 0; j < i; ++j) {
            if (same_key(fields[i].key, fields[j].key)) {
                throw std::logic_error("a key given twice");
            }
        }
    }
    return {{body_key, &header_of<T>, fields, N}};
}

}  // namespace detail

// table<Record>(body, fields) is a record's table over its constant array of fields, in reading
// order; with no fields, table<Record>(body). A reply table needs the string members code and
// message, a request table must not have them.
template <typename T, std::size_t N>
constexpr RecordTable<T> table(ParamsBody, const Field (&fields)[N]) {
    static_assert(!detail::IsReply<T>::value, "a request record has no code/message");
    return detail::make_table<T>("params", fields);
}
template <typename T, std::size_t N>
constexpr RecordTable<T> table(ResultBody, const Field (&fields)[N]) {
    static_assert(detail::IsReply<T>::value, "a reply record needs code and message");
    return detail::make_table<T>("result", fields);
}
template <typename T>
constexpr RecordTable<T> table(ParamsBody) {
    static_assert(!detail::IsReply<T>::value, "a request record has no code/message");
    return {{"params", &detail::header_of<T>, nullptr, 0}};
}

// read reads |text| into |rec| by |table|: "OK", or the status text of the first failure. Members
// met before a failure keep their new values, the others their old ones.
template <typename T>
std::string read(const RecordTable<T>& table, T& rec, const std::string& text) {
    return read_record(table.table, &rec, text);
}

// write writes |rec| by |table| as compact JSON-RPC text (see the header comment for failures).
template <typename T>
std::string write(const RecordTable<T>& table, const T& rec) {
    return write_record(table.table, &rec);
}

namespace detail {

// u64_from_double gives the unsigned member value of a JSON number held as a double: truncated
// toward zero, then read as an integer is read (a value in [-2^63, 0) modulo 2^64). It returns
// false, leaving |out| alone, when the truncated value lies outside [-2^63, 2^64) or is NaN.
bool u64_from_double(double d, std::uint64_t& out);

}  // namespace detail

}  // namespace rpc
