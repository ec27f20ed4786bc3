#include "envelop/rpc_engine.h"

#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "codec/Sutil.h"

namespace rpc {

namespace {

using json = nlohmann::json;

// Deeply nested input must never be copied: nlohmann's copy (and its dump) recurse per level, so a
// body of ~100,000 levels would overflow the stack. Parsing and destruction are iterative; the
// values read here are moved or referenced, never copied.

enum class Look { kFound, kPassed, kMissing };

// key_rule looks |key| up in |o|. Found: |*value| points at the value, which the caller may move
// from: every key is looked up once per object, so nothing reads a found value twice. Passed over:
// the key is marked in |o| (false while |o| lacks "isFindUtxo", then "" while it lacks "txInfo"),
// which only later look-ups on the same object see. Missing: |o| holds both markers, so the key is
// required. Marking a key in an |o| that is neither an object nor null throws nlohmann's type_error
// 305.
Look key_rule(json& o, const char* key, json** value) {
    if (o.is_object()) {
        auto it = o.find(key);
        if (it != o.end()) {
            *value = &*it;
            return Look::kFound;
        }
    }
    if (!o.contains("isFindUtxo")) {
        o[key] = false;
        return Look::kPassed;
    }
    if (!o.contains("txInfo")) {
        o[key] = "";
        return Look::kPassed;
    }
    return Look::kMissing;
}

// take_text moves a JSON string's bytes into |member|; any other value makes nlohmann throw its
// "type must be string" error.
void take_text(json& v, std::string& member) {
    if (v.is_string()) {
        member = std::move(v.get_ref<std::string&>());
    } else {
        member = v.get<std::string>();
    }
}

// read_u64 takes an unsigned member from any JSON number. Integers go through nlohmann's own
// conversion (negative ones modulo 2^64), which also refuses every non-number with "type must be
// number, but is ...". A number written with a fraction or exponent follows the same rule once
// truncated toward zero (u64_from_double); false when it has no such value.
bool read_u64(const json& v, std::uint64_t& out) {
    if (v.is_number_float()) {
        return detail::u64_from_double(v.get<double>(), out);
    }
    out = v.get<std::uint64_t>();
    return true;
}

// Reader holds the working document and the working body of one read. Each read_* applies the key
// rule on the working body and the typed read of the member; it returns false once the read has
// ended with a status text (not-found key, unsupported number), which status() then gives. JSON
// exceptions pass through to read_record's catch-all.
class Reader {
  public:
    // Header keys, then the body. False with status set when the read ends there.
    bool begin(const std::string& text, const char* body_key, const Header& header);
    bool read_field(const Field& f, void* member);
    const std::string& status() const { return m_status; }

  private:
    bool read_text(json& o, const char* key, std::string& member);
    bool read_flag(const char* key, bool& member);
    bool read_number(const char* key, std::uint64_t& member);
    bool read_texts(const char* key, std::vector<std::string>& member);
    bool read_map(const char* key, const MapKeys& keys, TextMap& member);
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

bool Reader::begin(const std::string& text, const char* body_key, const Header& header) {
    m_doc = json::parse(text);
    if (!read_text(m_doc, "id", *header.id) || !read_text(m_doc, "method", *header.method) ||
        !read_text(m_doc, "jsonrpc", *header.jsonrpc)) {
        return false;
    }

    // The header reads made the document an object (or threw), so find() is safe here.
    auto it = m_doc.find(body_key);
    if (it == m_doc.end()) {
        // An absent body takes the key rule on the still-null working body, which leaves
        // {body_key: false} behind for the field look-ups.
        json* unused = nullptr;
        key_rule(m_body, body_key, &unused);
        return true;
    }
    if (it->is_string()) {
        try {
            m_body = json::parse(it->get_ref<const std::string&>());
        } catch (const json::parse_error& e) {
            ERRORLOG("Parse error for key %s: %s", body_key, e.what());
            m_status = Sutil::Format("parse fail for key %s: %s", body_key, e.what());
            return false;
        }
        return true;
    }
    if (it->is_object()) {
        // Nothing reads the document after this point, so the body is taken, not copied.
        m_body = std::move(*it);
        return true;
    }
    ERRORLOG("Unsupported type for key %s", body_key);
    m_status = Sutil::Format("unsupported type for key %s", body_key);
    return false;
}

bool Reader::read_field(const Field& f, void* member) {
    switch (f.kind) {
        case Kind::kText:
            return read_text(m_body, f.key, *static_cast<std::string*>(member));
        case Kind::kFlag:
            return read_flag(f.key, *static_cast<bool*>(member));
        case Kind::kNumber:
            return read_number(f.key, *static_cast<std::uint64_t*>(member));
        case Kind::kTexts:
            return read_texts(f.key, *static_cast<std::vector<std::string>*>(member));
        case Kind::kTextMap:
            return read_map(f.key, f.entry, *static_cast<TextMap*>(member));
        case Kind::kNumberMap:
            break;
    }
    // The one record with a number map has no reader.
    throw std::logic_error("a number map field is never read");
}

template <typename Take>
bool Reader::by_key_rule(json& o, const char* key, Take&& take) {
    json* v = nullptr;
    switch (key_rule(o, key, &v)) {
        case Look::kFound:
            return take(*v);
        case Look::kPassed:
            return true;
        case Look::kMissing:
            break;
    }
    return not_found(key);
}

bool Reader::not_found(const char* key) {
    ERRORLOG("not found key:%s", key);
    m_status = Sutil::Format("not found key:%s", key);
    return false;
}

bool Reader::read_text(json& o, const char* key, std::string& member) {
    return by_key_rule(o, key, [&](json& v) {
        take_text(v, member);
        return true;
    });
}

bool Reader::read_flag(const char* key, bool& member) {
    return by_key_rule(m_body, key, [&](const json& v) {
        member = v.get<bool>();
        return true;
    });
}

bool Reader::read_number(const char* key, std::uint64_t& member) {
    return by_key_rule(m_body, key, [&](const json& v) {
        std::uint64_t n = 0;
        if (!read_u64(v, n)) {
            ERRORLOG("Number out of range for key %s", key);
            m_status = Sutil::Format("number out of range for key %s", key);
            return false;
        }
        member = n;
        return true;
    });
}

bool Reader::read_texts(const char* key, std::vector<std::string>& member) {
    return by_key_rule(m_body, key, [&](json& v) {
        // Checked whole first, so a bad element leaves the old list whole; nlohmann's own
        // conversion then throws the error it gives for the first value that is not a string.
        if (!v.is_array()) {
            member = v.get<std::vector<std::string>>();
            return true;
        }
        json::array_t& items = v.get_ref<json::array_t&>();
        for (const json& item : items) {
            if (!item.is_string()) {
                member = v.get<std::vector<std::string>>();
                return true;
            }
        }
        member.resize(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            member[i] = std::move(items[i].get_ref<std::string&>());
        }
        return true;
    });
}

// A map field is read from a list of entry objects, not by the key rule. Every item of the value
// (array elements, object member values in key order, a scalar as itself, nothing for null) sets
// one entry; a missing entry member is logged and read as "". The map is only ever added to.
bool Reader::read_map(const char* key, const MapKeys& keys, TextMap& member) {
    auto it = m_body.is_object() ? m_body.find(key) : m_body.end();
    if (!m_body.is_object() || it == m_body.end()) {
        ERRORLOG("not found key %s", key);
        return true;
    }
    for (json& item : *it) {
        std::string entry_key;
        std::string entry_value;
        auto k = item.is_object() ? item.find(keys.key) : item.end();
        if (item.is_object() && k != item.end()) {
            take_text(*k, entry_key);
        } else {
            ERRORLOG("not found key %s", keys.key);
        }
        auto v = item.is_object() ? item.find(keys.value) : item.end();
        if (item.is_object() && v != item.end()) {
            take_text(*v, entry_value);
        } else {
            ERRORLOG("not found key %s", keys.value);
        }
        member.insert_or_assign(std::move(entry_key), std::move(entry_value));
    }
    return true;
}

// Writer puts the fields of one write into the body value of the text's tree. The tree is built
// once, in place: the header strings and then each field go straight into their objects, lists are
// built at their final size, and nothing is copied from one JSON value into another.
class Writer {
  public:
    explicit Writer(json& body) : m_body(&body) {}
    void put_field(const Field& f, const void* member);
    void put(const char* key, const std::string& member) { body().emplace(key, member); }

  private:
    // The body object, made one on the first field; a request without fields leaves it null.
    json::object_t& body();

    json* m_body;
};

json::object_t& Writer::body() {
    if (m_body->is_null()) {
        *m_body = json(json::value_t::object);
    }
    return m_body->get_ref<json::object_t&>();
}

// texts_to_json writes a list as an array from the start, so that an empty list is [], not null.
json texts_to_json(const std::vector<std::string>& member) {
    json list(json::value_t::array);
    json::array_t& items = list.get_ref<json::array_t&>();
    items.reserve(member.size());
    for (const std::string& s : member) {
        items.emplace_back(s);
    }
    return list;
}

// entries_to_json writes a map as a list of two-member objects in key order; an empty map is null,
// as a list that only turns into an array on its first entry would be.
template <typename Map>
json entries_to_json(const MapKeys& keys, const Map& member) {
    json list;
    if (member.empty()) {
        return list;
    }
    list = json(json::value_t::array);
    json::array_t& items = list.get_ref<json::array_t&>();
    items.reserve(member.size());
    for (const auto& entry : member) {
        json& obj = items.emplace_back(json::value_t::object);
        json::object_t& pair = obj.get_ref<json::object_t&>();
        pair.emplace(keys.key, entry.first);
        pair.emplace(keys.value, entry.second);
    }
    return list;
}

void Writer::put_field(const Field& f, const void* member) {
    switch (f.kind) {
        case Kind::kText:
            body().emplace(f.key, *static_cast<const std::string*>(member));
            return;
        case Kind::kFlag:
            body().emplace(f.key, *static_cast<const bool*>(member));
            return;
        case Kind::kNumber:
            body().emplace(f.key, *static_cast<const std::uint64_t*>(member));
            return;
        case Kind::kTexts:
            body().emplace(f.key,
                           texts_to_json(*static_cast<const std::vector<std::string>*>(member)));
            return;
        case Kind::kTextMap:
            body().emplace(f.key, entries_to_json(f.entry, *static_cast<const TextMap*>(member)));
            return;
        case Kind::kNumberMap:
            body().emplace(f.key, entries_to_json(f.entry, *static_cast<const NumberMap*>(member)));
            return;
    }
}

}  // namespace

namespace detail {

bool u64_from_double(double d, std::uint64_t& out) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    constexpr double kTwoTo64 = 18446744073709551616.0;
    const double t = std::trunc(d);
    // Both tests fail for NaN; infinities fall outside both ranges.
    if (t >= 0.0 && t < kTwoTo64) {
        out = static_cast<std::uint64_t>(t);
        return true;
    }
    if (t >= -kTwoTo63 && t < 0.0) {
        // An int64 value, taken modulo 2^64 as nlohmann takes a negative integer.
        out = static_cast<std::uint64_t>(static_cast<std::int64_t>(t));
        return true;
    }
    return false;
}

}  // namespace detail

std::string read_record(const Table& table, void* record, const std::string& text) {
    Reader r;
    try {
        if (!r.begin(text, table.body_key, table.header(record))) {
            return r.status();
        }
        for (std::size_t i = 0; i < table.count; ++i) {
            const Field& f = table.fields[i];
            if (!r.read_field(f, f.member(record))) {
                return r.status();
            }
        }
    } catch (const std::exception& e) {
        ERRORLOG("error:%s", e.what());
        return e.what();
    }
    return "OK";
}

std::string write_record(const Table& table, const void* record) {
    // The accessors take a mutable record; the writer only reads what they point at.
    void* rec = const_cast<void*>(record);
    const Header h = table.header(rec);
    json root(json::value_t::object);
    try {
        json::object_t& top = root.get_ref<json::object_t&>();
        top.emplace("id", *h.id);
        top.emplace("method", *h.method);
        top.emplace("jsonrpc", *h.jsonrpc);
        // The body stays null unless a field (or a reply's code and message) is put into it.
        Writer w(top[table.body_key]);
        for (std::size_t i = 0; i < table.count; ++i) {
            const Field& f = table.fields[i];
            w.put_field(f, f.member(rec));
        }
        if (h.code != nullptr && h.message != nullptr) {
            w.put("code", *h.code);
            w.put("message", *h.message);
        }
    } catch (const std::exception& e) {
        ERRORLOG("error:%s", e.what());
        return "";
    }
    // Outside the catch: a text member that is not valid UTF-8 makes the strict handler throw
    // type_error 316, and that reaches the caller.
    return root.dump(-1, ' ', false, json::error_handler_t::strict);
}

}  // namespace rpc
