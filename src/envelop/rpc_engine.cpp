#include "envelop/rpc_engine.h"

#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include "codec/Sutil.h"

namespace rpc {
namespace detail {

namespace {

// Deeply nested input must never be copied: nlohmann's copy (and its dump) recurse per level, so a
// body of ~100,000 levels would overflow the stack. Parsing and destruction are iterative; the
// values read here are moved or referenced, never copied.

enum class Look { kFound, kPassed, kMissing };

// key_rule looks |key| up in |o|. Found: |*value| points at the value. Passed over: the key is
// marked in |o| (false while |o| lacks "isFindUtxo", then "" while it lacks "txInfo"), which only
// later look-ups on the same object see. Missing: |o| holds both markers, so the key is required.
// Marking a key in an |o| that is neither an object nor null throws nlohmann's type_error 305.
Look key_rule(json& o, const char* key, const json** value) {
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

// read_u64 takes an unsigned member from any JSON number. Integers go through nlohmann's own
// conversion (negative ones modulo 2^64), which also refuses every non-number with "type must be
// number, but is ...". A number written with a fraction or exponent follows the same rule once
// truncated toward zero (u64_from_double); false when it has no such value.
bool read_u64(const json& v, std::uint64_t& out) {
    if (v.is_number_float()) {
        return u64_from_double(v.get<double>(), out);
    }
    out = v.get<std::uint64_t>();
    return true;
}

}  // namespace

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

bool Reader::begin(const std::string& text, const char* body_key, std::string& id,
                   std::string& method, std::string& jsonrpc) {
    m_doc = json::parse(text);
    if (!read_header(m_doc, "id", id) || !read_header(m_doc, "method", method) ||
        !read_header(m_doc, "jsonrpc", jsonrpc)) {
        return false;
    }

    // The header reads made the document an object (or threw), so find() is safe here.
    auto it = m_doc.find(body_key);
    if (it == m_doc.end()) {
        // An absent body takes the key rule on the still-null working body, which leaves
        // {body_key: false} behind for the field look-ups.
        const json* unused = nullptr;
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

bool Reader::read_header(json& doc, const char* key, std::string& member) {
    return read_text_in(doc, key, member);
}

template <typename Take>
bool Reader::by_key_rule(json& o, const char* key, Take&& take) {
    const json* v = nullptr;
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

bool Reader::read_text_in(json& o, const char* key, std::string& member) {
    return by_key_rule(o, key, [&](const json& v) {
        member = v.get<std::string>();
        return true;
    });
}

bool Reader::not_found(const char* key) {
    ERRORLOG("not found key:%s", key);
    m_status = Sutil::Format("not found key:%s", key);
    return false;
}

bool Reader::read_text(const char* key, std::string& member) {
    return read_text_in(m_body, key, member);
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
    return by_key_rule(m_body, key, [&](const json& v) {
        // Converted aside first, so a bad element leaves the old list whole.
        member = v.get<std::vector<std::string>>();
        return true;
    });
}

// A map field is read from a list of entry objects, not by the key rule. Every item of the value
// (array elements, object member values in key order, a scalar as itself, nothing for null) sets
// one entry; a missing entry member is logged and read as "". The map is only ever added to.
template <typename V>
static bool read_entries(const json& body, const char* key, const MapKeys& keys,
                         std::map<std::string, V>& member, bool (*read_value)(const json&, V&)) {
    auto it = body.is_object() ? body.find(key) : body.end();
    if (!body.is_object() || it == body.end()) {
        ERRORLOG("not found key %s", key);
        return true;
    }
    for (const json& item : *it) {
        std::string entry_key;
        V entry_value{};
        auto k = item.is_object() ? item.find(keys.key) : item.end();
        if (item.is_object() && k != item.end()) {
            entry_key = k->get<std::string>();
        } else {
            ERRORLOG("not found key %s", keys.key);
        }
        auto v = item.is_object() ? item.find(keys.value) : item.end();
        if (item.is_object() && v != item.end()) {
            if (!read_value(*v, entry_value)) {
                return false;
            }
        } else {
            ERRORLOG("not found key %s", keys.value);
        }
        member[entry_key] = std::move(entry_value);
    }
    return true;
}

static bool read_entry_text(const json& v, std::string& out) {
    out = v.get<std::string>();
    return true;
}

bool Reader::read_map(const char* key, const MapKeys& keys, TextMap& member) {
    return read_entries<std::string>(m_body, key, keys, member, &read_entry_text);
}

bool Reader::read_map(const char* key, const MapKeys& keys, NumberMap& member) {
    if (!read_entries<std::uint64_t>(m_body, key, keys, member, &read_u64)) {
        ERRORLOG("Number out of range for key %s", keys.value);
        m_status = Sutil::Format("number out of range for key %s", keys.value);
        return false;
    }
    return true;
}

std::string run_read(const std::string& text, const char* body_key, std::string& id,
                     std::string& method, std::string& jsonrpc,
                     const std::function<bool(Reader&)>& fields) {
    Reader r;
    try {
        if (!r.begin(text, body_key, id, method, jsonrpc) || !fields(r)) {
            return r.m_status;
        }
    } catch (const std::exception& e) {
        ERRORLOG("error:%s", e.what());
        return e.what();
    }
    return "OK";
}

void Writer::put(const char* key, const std::string& member) { m_body[key] = member; }

void Writer::put(const char* key, bool member) { m_body[key] = member; }

void Writer::put(const char* key, std::uint64_t member) { m_body[key] = member; }

void Writer::put(const char* key, const std::vector<std::string>& member) {
    // json::array() so that an empty list is written as [], not null.
    json list = json::array();
    for (const std::string& s : member) {
        list.push_back(s);
    }
    m_body[key] = std::move(list);
}

template <typename Map>
static json entries_to_json(const MapKeys& keys, const Map& member) {
    // Starts as null and turns into an array on the first push_back, so an empty map is null.
    json list;
    for (const auto& entry : member) {
        json obj;
        obj[keys.key] = entry.first;
        obj[keys.value] = entry.second;
        list.push_back(std::move(obj));
    }
    return list;
}

void Writer::put(const char* key, const MapKeys& keys, const TextMap& member) {
    m_body[key] = entries_to_json(keys, member);
}

void Writer::put(const char* key, const MapKeys& keys, const NumberMap& member) {
    m_body[key] = entries_to_json(keys, member);
}

std::string run_write(const char* body_key, const std::string& id, const std::string& method,
                      const std::string& jsonrpc, const std::string* code, const std::string* message,
                      const std::function<void(Writer&)>& fields) {
    Writer w;
    try {
        w.m_root["id"] = id;
        w.m_root["method"] = method;
        w.m_root["jsonrpc"] = jsonrpc;
        fields(w);
        if (code != nullptr && message != nullptr) {
            w.m_body["code"] = *code;
            w.m_body["message"] = *message;
        }
        w.m_root[body_key] = std::move(w.m_body);
    } catch (const std::exception& e) {
        ERRORLOG("error:%s", e.what());
        return "";
    }
    // Outside the catch: a text member that is not valid UTF-8 makes the strict handler throw
    // type_error 316, and that reaches the caller.
    return w.m_root.dump(-1, ' ', false, json::error_handler_t::strict);
}

}  // namespace detail
}  // namespace rpc
