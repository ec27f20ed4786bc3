// JSON-RPC records: the engine's rules as one table of cases run over every record, each record's
// own golden cases in tests/data/rpc/<record>.json, round trips of every record, the unsigned
// number rule, the writer's UTF-8 failure, deeply nested input and concurrent use. The records
// come from the one list in rpc_records.h.

#include "envelop/rpc_records.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <pthread.h>

#include "envelop/new_tx.h"
#include "envelop/rpc_engine.h"
#include "test_util.h"

namespace {

using nlohmann::json;
using testutil::CaptureStdout;
using testutil::error_line;
using testutil::strip_log_paths;

// ---------------------------------------------------------------------------------------------
// Golden cases. Each file tests/data/rpc/<record>.json holds {"record", "body", "fields", "cases"}
// and perhaps a "note" (tests/data/rpc/README.md): the record's body key and fields (see the
// descriptions below), and the cases that are the record's own: its written form and its quirks. A
// case reads "prior" (if any) and then "input" into one new record, and fixes the status text, the
// error lines written by that second read (frame paths stripped) and what the record then writes.
// The one record without a reader has write cases instead: "members" sets its members, "output" is
// what it writes. The rules all records share are the table of RulesTableOverEveryRecord.

struct CaseResult {
    std::string status;
    std::string log;
    std::string output;
};

template <typename R>
CaseResult run_case(const json& c) {
    R rec;
    if (c.contains("prior")) {
        CaptureStdout quiet;
        rec._paseFromJson(c["prior"].get<std::string>());
    }
    CaseResult r;
    {
        CaptureStdout cap;
        r.status = rec._paseFromJson(c["input"].get<std::string>());
        r.log = strip_log_paths(cap.text());
    }
    r.output = rec._paseToString();
    return r;
}

// A record without a reader has write cases: "members" sets its members, and the case fixes only
// what the writer writes (and that it logs nothing). Each such record of the list defines its own.
template <typename R>
CaseResult write_case(const json& c);

template <>
CaseResult write_case<get_stakeutxo_ack>(const json& c) {
    const json& m = c.at("members");
    get_stakeutxo_ack rec;
    rec.id = m.at("id").get<std::string>();
    rec.method = m.at("method").get<std::string>();
    rec.jsonrpc = m.at("jsonrpc").get<std::string>();
    rec.code = m.at("code").get<std::string>();
    rec.message = m.at("message").get<std::string>();
    for (const auto& kv : m.at("utxos").items()) {
        rec.utxos[kv.key()] = kv.value().get<std::uint64_t>();
    }
    CaseResult r;
    CaptureStdout cap;
    r.output = rec._paseToString();
    r.log = cap.text();
    return r;
}

using CaseRunner = std::function<CaseResult(const json&)>;

// One runner per record of the list in rpc_records.h.
const std::map<std::string, CaseRunner>& runners() {
#define SDK_RPC_RUNNER_RW(record) {#record, run_case<record>},
#define SDK_RPC_RUNNER_W(record) {#record, write_case<record>},
    static const std::map<std::string, CaseRunner> kRunners = {
        SDK_RPC_RECORDS(SDK_RPC_RUNNER_RW, SDK_RPC_RUNNER_W)};
#undef SDK_RPC_RUNNER_RW
#undef SDK_RPC_RUNNER_W
    return kRunners;
}

// ---------------------------------------------------------------------------------------------
// Record descriptions. Each data file gives its record's body key and its fields (the members of
// the record's struct in new_tx.h past the header) in reading order, each with its kind:
//   "text" a JSON string, "flag" a boolean, "number" an unsigned 64-bit number, "texts" an array
//   of strings, "recipients" the address-to-value list of tx_req, "number map" the written-only
//   output list of get_stakeutxo_ack.

enum class Kind { kText, kFlag, kNumber, kTexts, kRecipients, kNumberMap };

struct FieldDesc {
    std::string key;
    Kind kind;
};

struct RecordDesc {
    std::string name;
    std::string body;
    std::vector<FieldDesc> fields;

    bool reply() const { return body == "result"; }
    bool reads(const std::string& key) const {
        for (const FieldDesc& f : fields) {
            if (f.key == key) {
                return true;
            }
        }
        return false;
    }
};

Kind kind_named(const std::string& name) {
    static const std::map<std::string, Kind> kKinds = {{"text", Kind::kText},
                                                       {"flag", Kind::kFlag},
                                                       {"number", Kind::kNumber},
                                                       {"texts", Kind::kTexts},
                                                       {"recipients", Kind::kRecipients},
                                                       {"number map", Kind::kNumberMap}};
    auto it = kKinds.find(name);
    if (it == kKinds.end()) {
        throw std::invalid_argument("unknown field kind in a data file: " + name);
    }
    return it->second;
}

RecordDesc describe(const json& file) {
    RecordDesc d;
    d.name = file.at("record").get<std::string>();
    d.body = file.at("body").get<std::string>();
    for (const json& f : file.at("fields")) {
        d.fields.push_back({f.at(0).get<std::string>(), kind_named(f.at(1).get<std::string>())});
    }
    return d;
}

// The data files by record name.
const std::map<std::string, json>& data_files() {
    static const std::map<std::string, json> kFiles = [] {
        std::map<std::string, json> files;
        const std::filesystem::path dir = std::filesystem::path(SDK_TEST_DATA_DIR) / "rpc";
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            if (entry.path().extension() == ".json") {
                const std::string rel = "rpc/" + entry.path().filename().string();
                files[entry.path().stem().string()] = json::parse(testutil::read_data_file(rel));
            }
        }
        return files;
    }();
    return kFiles;
}

// " name(n)" for each record with n failing cases, so that one line shows which records a fault
// reaches.
std::string failing_records(const std::map<std::string, int>& failed) {
    std::string summary;
    for (const auto& [name, n] : failed) {
        if (n > 0) {
            summary += " " + name + "(" + std::to_string(n) + ")";
        }
    }
    return summary;
}

TEST(RpcRecords, GoldenFiles) {
    std::map<std::string, int> failed;
    for (const auto& [record, file] : data_files()) {
        const std::string rel = "rpc/" + record + ".json";
        ASSERT_EQ(file.at("record").get<std::string>(), record) << rel;
        // Keys the walker does not know point at a typo in the data file.
        for (const auto& kv : file.items()) {
            static const std::set<std::string> kKnown = {"record", "note", "body", "fields",
                                                         "cases"};
            ASSERT_TRUE(kKnown.count(kv.key())) << rel << ": unknown key " << kv.key();
        }
        describe(file);  // a kind the tests do not know throws
        auto it = runners().find(record);
        ASSERT_NE(it, runners().end()) << rel << " is for a record missing from rpc_records.h";
        for (const json& c : file.at("cases")) {
            const bool write_case = c.contains("members");
            for (const auto& kv : c.items()) {
                static const std::set<std::string> kKnown = {"name",   "prior", "input",
                                                             "status", "log",   "output"};
                static const std::set<std::string> kKnownWrite = {"name", "members", "output"};
                ASSERT_TRUE((write_case ? kKnownWrite : kKnown).count(kv.key()))
                    << rel << ": unknown key " << kv.key();
            }
            SCOPED_TRACE(record + ": " + c.at("name").get<std::string>());
            const CaseResult r = it->second(c);
            CaseResult want;
            want.output = c.at("output").get<std::string>();
            if (!write_case) {
                want.status = c.at("status").get<std::string>();
                for (const json& line : c.at("log")) {
                    want.log += error_line(line.get<std::string>());
                }
            }
            EXPECT_EQ(r.status, want.status);
            EXPECT_EQ(r.log, want.log);
            EXPECT_EQ(r.output, want.output);
            failed[record] +=
                r.status == want.status && r.log == want.log && r.output == want.output ? 0 : 1;
        }
    }
    EXPECT_EQ(failing_records(failed), "");
    for (const auto& kv : runners()) {
        EXPECT_TRUE(data_files().count(kv.first)) << kv.first << " has no data file";
    }
}

// ---------------------------------------------------------------------------------------------
// The engine's rules as one table of cases, run over every record that has a reader. A case is
// built from the record's description: the texts it reads (an optional earlier read, then the
// input) and what it must give: the status text, the error lines, and which members the read set,
// which fixes the text the record then writes.
//
// The members hold one of three values: those of a new record, the "old" ones an earlier read of
// old_text() set, and the "new" ones the case's input gives (a header of "1", "m", "2.0"). Where a
// case leaves keys absent, what it must give follows the key rule: an absent key is passed over
// unless the object holds both "isFindUtxo" and "txInfo", so a field read after both is always
// required (first_after_markers), and an absent recipients list is only logged. The status texts of
// JSON failures are nlohmann json 3.7.0's exception texts (unchanged in 3.11.2).

const char* const kErrEmpty =
    "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing "
    "value - unexpected end of input; expected '[', '{', or a literal";
const char* const kErrNotJson =
    "[json.exception.parse_error.101] parse error at line 1, column 4: syntax error while parsing "
    "value - invalid literal; last read: 'nul'";
const char* const kErrTrailing =
    "[json.exception.parse_error.101] parse error at line 1, column 4: syntax error while parsing "
    "value - invalid literal; last read: '{} x'; expected end of input";
const char* const kErrSurrogate =
    "[json.exception.parse_error.101] parse error at line 1, column 14: syntax error while parsing "
    "value - invalid string: surrogate U+D800..U+DBFF must be followed by U+DC00..U+DFFF; last "
    "read: '\"\\ud800\"'";
const char* const kErrOverflow =
    "[json.exception.out_of_range.406] number overflow parsing '1e999'";
const char* const kErrOpenBrace =
    "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error while parsing "
    "object key - unexpected end of input; expected string literal";
const char* const kErrLiteralX =
    "[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing "
    "value - invalid literal; last read: 'x'";

std::string type_error(const std::string& description) {
    return "[json.exception.type_error.302] " + description;
}

std::string set_key_error(const std::string& type_name) {
    return "[json.exception.type_error.305] cannot use operator[] with a string argument with " +
           type_name;
}

json old_value(const FieldDesc& f) {
    switch (f.kind) {
        case Kind::kText:
            return "o-" + f.key;
        case Kind::kFlag:
            return false;
        case Kind::kNumber:
            return 7;
        case Kind::kTexts:
            return {"o1", "o2", "o3"};
        case Kind::kRecipients:
            return json::array({{{"addr", "o"}, {"value", "1"}}});
        case Kind::kNumberMap:
            break;
    }
    throw std::logic_error("a number map is never read");
}

json new_value(const FieldDesc& f) {
    switch (f.kind) {
        case Kind::kText:
            return "n-" + f.key;
        case Kind::kFlag:
            return true;
        case Kind::kNumber:
            return 12;
        case Kind::kTexts:
            return {"n1", "n2"};
        case Kind::kRecipients:
            return json::array({{{"addr", "n"}, {"value", "2"}}});
        case Kind::kNumberMap:
            break;
    }
    throw std::logic_error("a number map is never read");
}

// The written value of a field that an earlier read set (|old|) and this read set (|fresh|).
// Reading replaces every kind but the recipients, which a read only adds to.
json written_value(const FieldDesc& f, bool old, bool fresh) {
    if (f.kind == Kind::kRecipients) {
        json list;  // null while empty
        if (fresh) {
            list.push_back({{"addr", "n"}, {"value", "2"}});
        }
        if (old) {
            list.push_back({{"addr", "o"}, {"value", "1"}});
        }
        return list;
    }
    if (fresh) {
        return new_value(f);
    }
    if (old) {
        return old_value(f);
    }
    switch (f.kind) {
        case Kind::kText:
            return "";
        case Kind::kFlag:
            return false;
        case Kind::kNumber:
            return 0;
        default:
            return json::array();
    }
}

// Values of the wrong JSON type for a field of kind |k|, each with the description of the type
// error it ends the read with. The texts list keeps all of its old elements when one is wrong.
std::vector<std::pair<json, std::string>> wrong_values(Kind k) {
    switch (k) {
        case Kind::kText:
            return {{1, "type must be string, but is number"},
                    {json::array(), "type must be string, but is array"},
                    {nullptr, "type must be string, but is null"},
                    {json::object(), "type must be string, but is object"},
                    {true, "type must be string, but is boolean"}};
        case Kind::kFlag:
            return {{"true", "type must be boolean, but is string"},
                    {1, "type must be boolean, but is number"},
                    {nullptr, "type must be boolean, but is null"}};
        case Kind::kNumber:
            return {{"12", "type must be number, but is string"},
                    {true, "type must be number, but is boolean"},
                    {nullptr, "type must be number, but is null"},
                    {json::array({12}), "type must be number, but is array"},
                    {json::object(), "type must be number, but is object"}};
        case Kind::kTexts:
            return {{"x", "type must be array, but is string"},
                    {nullptr, "type must be array, but is null"},
                    {json::object(), "type must be array, but is object"},
                    {json::array({"n1", 1}), "type must be string, but is number"},
                    {json::array({"n1", nullptr}), "type must be string, but is null"},
                    {json::array({"n1", json::array()}), "type must be string, but is array"}};
        case Kind::kRecipients:
            return {{json::array({{{"addr", "n"}, {"value", 5}}}),
                     "type must be string, but is number"},
                    {json::array({{{"addr", nullptr}, {"value", "2"}}}),
                     "type must be string, but is null"}};
        case Kind::kNumberMap:
            break;
    }
    return {};
}

// What a read must give. |fresh| tells, per field, whether this read set it; |written| replaces
// the written value of a field whose input was not its new value.
struct Expect {
    std::string status = "OK";
    std::vector<std::string> log;
    std::array<bool, 3> header_new{{false, false, false}};  // id, method, jsonrpc
    std::vector<bool> fresh;
    std::map<std::string, json> written;
};

struct EngineCase {
    std::string name;
    std::optional<std::string> prior;  // an earlier read into the same record
    std::string input;
    Expect expect;
};

json new_header() { return {{"id", "1"}, {"method", "m"}, {"jsonrpc", "2.0"}}; }

// A body holding every field with |value(field)|, except the keys in |skip|.
json body_of(const RecordDesc& d, const std::function<json(const FieldDesc&)>& value,
             const std::set<std::string>& skip = {}) {
    json body = json::object();
    for (const FieldDesc& f : d.fields) {
        if (!skip.count(f.key)) {
            body[f.key] = value(f);
        }
    }
    return body;
}

json every_new(const RecordDesc& d, const std::set<std::string>& skip = {}) {
    return body_of(d, new_value, skip);
}

std::string text_with(const RecordDesc& d, const json& body) {
    json doc = new_header();
    doc[d.body] = body;
    return doc.dump();
}

// The earlier read: old header and every field old.
std::string old_text(const RecordDesc& d) {
    json doc = {{"id", "old-id"}, {"method", "old-m"}, {"jsonrpc", "old-j"}};
    doc[d.body] = body_of(d, old_value);
    return doc.dump();
}

Expect header_only(const RecordDesc& d, bool header_new) {
    Expect e;
    e.header_new = {{header_new, header_new, header_new}};
    e.fresh.assign(d.fields.size(), false);
    return e;
}

Expect all_fresh(const RecordDesc& d) {
    Expect e = header_only(d, true);
    e.fresh.assign(d.fields.size(), true);
    return e;
}

// Ends |e| with a failure whose status is |status| and whose error line is |line|.
void fail(Expect& e, const std::string& status, const std::string& line) {
    e.status = status;
    e.log.push_back(line);
}

void fail_caught(Expect& e, const std::string& message) { fail(e, message, "error:" + message); }

// Index of the first field read after both "isFindUtxo" and "txInfo" (the key rule has set both
// markers by then when they are absent), or the field count.
std::size_t first_after_markers(const RecordDesc& d) {
    bool flag = false;
    bool info = false;
    for (std::size_t i = 0; i < d.fields.size(); ++i) {
        if (flag && info) {
            return i;
        }
        flag |= d.fields[i].key == "isFindUtxo";
        info |= d.fields[i].key == "txInfo";
    }
    return d.fields.size();
}

// An absent recipients list is logged and passed over; it never fails the read.
std::string missing_list_line(const FieldDesc& f) { return "not found key " + f.key; }

// Every field absent from a body that holds neither marker (or only what the fields themselves
// are): each is passed over, except that one read after both markers is required.
void pass_over_all(const RecordDesc& d, Expect& e, const std::set<std::string>& given = {}) {
    const std::size_t required = first_after_markers(d);
    for (std::size_t i = 0; i < d.fields.size(); ++i) {
        const FieldDesc& f = d.fields[i];
        if (given.count(f.key)) {
            e.fresh[i] = true;
            continue;
        }
        if (f.kind == Kind::kRecipients) {
            e.log.push_back(missing_list_line(f));
            continue;
        }
        if (i >= required) {
            fail(e, "not found key:" + f.key, "not found key:" + f.key);
            return;
        }
    }
}

// A key rule on a body that is not an object: the first field that the key rule marks throws.
void fail_on_scalar_body(const RecordDesc& d, Expect& e, const std::string& type_name) {
    for (const FieldDesc& f : d.fields) {
        if (f.kind == Kind::kRecipients) {
            e.log.push_back(missing_list_line(f));
            continue;
        }
        fail_caught(e, set_key_error(type_name));
        return;
    }
}

std::string upper_first(std::string key) {
    key[0] = static_cast<char>(std::islower(static_cast<unsigned char>(key[0]))
                                   ? std::toupper(static_cast<unsigned char>(key[0]))
                                   : std::tolower(static_cast<unsigned char>(key[0])));
    return key;
}

// Document- and body-level cases.
std::vector<EngineCase> document_cases(const RecordDesc& d) {
    const std::string old = old_text(d);
    const std::string P = d.body;
    std::vector<EngineCase> out;
    auto add = [&](std::string name, std::optional<std::string> prior, std::string input,
                   Expect e) {
        out.push_back({std::move(name), std::move(prior), std::move(input), std::move(e)});
    };
    auto caught = [&](const std::string& message, bool header_new = false) {
        Expect e = header_only(d, header_new);
        fail_caught(e, message);
        return e;
    };
    auto passed = [&](bool header_new) {
        Expect e = header_only(d, header_new);
        pass_over_all(d, e);
        return e;
    };

    // The text itself.
    add("empty text", old, "", caught(kErrEmpty));
    add("not JSON", old, "nul", caught(kErrNotJson));
    add("a value followed by more than white space", old, "{} x", caught(kErrTrailing));
    add("a lone surrogate escape is a parse error", old, R"({"id":"\ud800"})",
        caught(kErrSurrogate));
    add("a number too large for a double", old, R"({"id":1e999})", caught(kErrOverflow));
    add("document [1]: a key is set in an array", old, "[1]", caught(set_key_error("array")));
    add("document is a string", old, R"("x")", caught(set_key_error("string")));
    add("document is a number", old, "5", caught(set_key_error("number")));
    add("document is a boolean", old, "true", caught(set_key_error("boolean")));
    add("{} changes no member", old, "{}", passed(false));
    add("null reads like {}", old, "null", passed(false));
    add("a new record reading {} writes empty members", std::nullopt, "{}", passed(false));
    add("white space around the value", std::nullopt,
        " \n\t" + text_with(d, every_new(d)) + " \r\n", all_fresh(d));

    // The header keys.
    {
        Expect e = passed(false);
        e.header_new = {{false, true, false}};
        add("header keys are passed over unless the document holds both markers", old,
            R"({"method":"m"})", e);
    }
    add("top level holding only isFindUtxo: header keys still passed over", old,
        R"({"isFindUtxo":true})", passed(false));
    {
        Expect e = header_only(d, false);
        fail(e, "not found key:id", "not found key:id");
        add("missing id fails when the top level holds isFindUtxo and txInfo", old,
            R"({"isFindUtxo":true,"txInfo":"","method":"m","jsonrpc":"2.0","params":{}})", e);
    }
    {
        Expect e = header_only(d, false);
        e.header_new = {{true, false, false}};
        fail(e, "not found key:method", "not found key:method");
        add("missing method fails when the top level holds both markers", old,
            R"({"id":"1","jsonrpc":"2.0","isFindUtxo":true,"txInfo":"t","params":{}})", e);
    }
    {
        Expect e = header_only(d, false);
        e.header_new = {{true, true, false}};
        fail(e, "not found key:jsonrpc", "not found key:jsonrpc");
        add("missing jsonrpc fails after id and method were read", old,
            R"({"isFindUtxo":1,"txInfo":2,"id":"1","method":"m"})", e);
    }
    add("id given as a number", old, R"({"id":1,"method":"m","jsonrpc":"2.0"})",
        caught(type_error("type must be string, but is number")));
    {
        Expect e = caught(type_error("type must be string, but is null"));
        e.header_new = {{true, false, false}};
        add("method of the wrong type after id was read", old, R"({"id":"1","method":null})", e);
    }
    {
        Expect e = caught(type_error("type must be string, but is array"));
        e.header_new = {{true, true, false}};
        add("jsonrpc given as an array", old, R"({"id":"1","method":"m","jsonrpc":[]})", e);
    }

    // The body.
    add("no body key: only the header members change", old, new_header().dump(), passed(true));
    add("empty body object", old, text_with(d, json::object()), passed(true));
    add("body string holding {}", old, text_with(d, "{}"), passed(true));
    add("body string holding null: every key passed over", old, text_with(d, "null"), passed(true));
    for (const json& v : {json(nullptr), json::array(), json(1), json(true)}) {
        Expect e = header_only(d, true);
        fail(e, "unsupported type for key " + P, "Unsupported type for key " + P);
        add("body given as " + std::string(v.type_name()), old, text_with(d, v), e);
    }
    const std::pair<const char*, const char*> unparsable[] = {
        {"{", kErrOpenBrace}, {"x", kErrLiteralX}, {"", kErrEmpty}};
    for (const auto& [inner, message] : unparsable) {
        Expect e = header_only(d, true);
        fail(e, "parse fail for key " + P + ": " + message,
             "Parse error for key " + P + ": " + message);
        add("body string that does not parse: \"" + std::string(inner) + "\"", old,
            text_with(d, inner), e);
    }
    add("body string with a number too large for a double goes to the catch-all", old,
        text_with(d, "1e999"), caught(kErrOverflow, true));
    for (const char* type_name : {"array", "number"}) {
        Expect e = header_only(d, true);
        fail_on_scalar_body(d, e, type_name);
        add(std::string("body string holding an ") + type_name + ": a key is set in it", old,
            text_with(d, std::string(type_name) == "array" ? "[1]" : "5"), e);
    }
    {
        // A reply's fields travel under "result" only, a request's under "params" only.
        json doc = new_header();
        doc[d.reply() ? "params" : "result"] = every_new(d);
        add("the other body key is not read", old, doc.dump(), passed(true));
    }

    // Every field given.
    add("every field given", std::nullopt, text_with(d, every_new(d)), all_fresh(d));
    add("every field given, over an earlier read", old, text_with(d, every_new(d)), all_fresh(d));
    add("body as a JSON string holding the object", old, text_with(d, every_new(d).dump()),
        all_fresh(d));
    {
        json doc = new_header();
        doc["x"] = json::array({1, {{"y", 2}}});
        json body = every_new(d);
        body["z"] = nullptr;
        doc[P] = body;
        add("unknown keys are ignored at both levels", std::nullopt, doc.dump(), all_fresh(d));
    }
    {
        // Each key twice, the old value first: nlohmann keeps the last one.
        std::string text = R"({"id":"0","id":"1","method":"m","jsonrpc":"2.0",")" + P + "\":{";
        for (const FieldDesc& f : d.fields) {
            text += json(f.key).dump() + ":" + old_value(f).dump() + ",";
            text += json(f.key).dump() + ":" + new_value(f).dump() + ",";
        }
        if (!d.fields.empty()) {
            text.pop_back();
        }
        text += "}}";
        add("duplicate keys: the last one wins", std::nullopt, text, all_fresh(d));
    }
    if (!d.fields.empty()) {
        Expect e = header_only(d, true);
        pass_over_all(d, e, {d.fields[0].key});
        json body = json::object();
        body[d.fields[0].key] = new_value(d.fields[0]);
        add("a second read overwrites only the keys it meets", old, text_with(d, body), e);
    }
    if (!d.reads("isFindUtxo")) {
        json body = every_new(d);
        body["isFindUtxo"] = true;
        body["txInfo"] = "t";
        add("markers beside every field are ignored", old, text_with(d, body), all_fresh(d));
        add("body holding only isFindUtxo: every field passed over", old,
            text_with(d, {{"isFindUtxo", true}}), passed(true));
        add("body holding only txInfo: every field passed over", old,
            text_with(d, {{"txInfo", "t"}}), passed(true));
    } else {
        for (const std::set<std::string>& without :
             {std::set<std::string>{"isFindUtxo"}, std::set<std::string>{"txInfo"},
              std::set<std::string>{"isFindUtxo", "txInfo"}}) {
            std::set<std::string> given;
            for (const FieldDesc& f : d.fields) {
                if (!without.count(f.key)) {
                    given.insert(f.key);
                }
            }
            Expect e = header_only(d, true);
            pass_over_all(d, e, given);
            std::string name = "body without";
            for (const std::string& k : without) {
                name += " " + k;
            }
            add(name, old, text_with(d, every_new(d, without)), e);
        }
        for (const FieldDesc& marker : d.fields) {
            if (marker.key != "isFindUtxo" && marker.key != "txInfo") {
                continue;
            }
            Expect e = header_only(d, true);
            pass_over_all(d, e, {marker.key});
            add("body holding only " + marker.key, old,
                text_with(d, {{marker.key, new_value(marker)}}), e);
        }
    }
    if (d.reply()) {
        json body = every_new(d);
        body["code"] = "7";
        body["message"] = "bad";
        add("code and message in the body are never read", old, text_with(d, body), all_fresh(d));
        add("body with only code and message", old,
            text_with(d, {{"code", "0"}, {"message", "OK"}}), passed(true));
    }
    return out;
}

// Cases for each field in turn.
std::vector<EngineCase> field_cases(const RecordDesc& d) {
    const std::string old = old_text(d);
    const bool markers = d.reads("isFindUtxo");
    const std::size_t required = first_after_markers(d);
    std::vector<EngineCase> out;
    for (std::size_t i = 0; i < d.fields.size(); ++i) {
        const FieldDesc& f = d.fields[i];
        const bool is_marker = f.key == "isFindUtxo" || f.key == "txInfo";

        for (const auto& [value, description] : wrong_values(f.kind)) {
            json body = every_new(d);
            body[f.key] = value;
            Expect e = header_only(d, true);
            for (std::size_t j = 0; j < i; ++j) {
                e.fresh[j] = true;
            }
            fail_caught(e, type_error(description));
            out.push_back({f.key + " given as " + value.dump(), old, text_with(d, body), e});
        }

        if (!is_marker) {
            // Absent, or present only under a key that differs in letter case, while the body
            // holds both markers: required (the recipients list excepted).
            auto absent_with_markers = [&](const std::string& name, json body) {
                if (!markers) {
                    body["isFindUtxo"] = true;
                    body["txInfo"] = "t";
                }
                Expect e = header_only(d, true);
                for (std::size_t j = 0; j < d.fields.size(); ++j) {
                    e.fresh[j] = j != i;
                }
                if (f.kind == Kind::kRecipients) {
                    e.log.push_back(missing_list_line(f));
                } else {
                    for (std::size_t j = i; j < d.fields.size(); ++j) {
                        e.fresh[j] = false;
                    }
                    fail(e, "not found key:" + f.key, "not found key:" + f.key);
                }
                out.push_back({name, old, text_with(d, body), e});
            };
            absent_with_markers(f.key + " absent while the body holds isFindUtxo and txInfo",
                                every_new(d, {f.key}));
            json spelled = every_new(d, {f.key});
            spelled[upper_first(f.key)] = new_value(f);
            absent_with_markers(
                "key " + f.key + " spelled " + upper_first(f.key) + ", both markers given",
                spelled);
            if (!markers) {
                Expect e = header_only(d, true);
                std::set<std::string> given;
                for (const FieldDesc& g : d.fields) {
                    if (g.key != f.key) {
                        given.insert(g.key);
                    }
                }
                pass_over_all(d, e, given);
                out.push_back(
                    {"key " + f.key + " spelled " + upper_first(f.key) + " is passed over", old,
                     text_with(d, spelled), e});
            }

            // Absent while the body lacks one marker: passed over, unless read after both.
            for (const char* marker : {"isFindUtxo", "txInfo"}) {
                json body = every_new(d, {f.key, marker});
                if (std::string(marker) == "txInfo" && !markers) {
                    body["isFindUtxo"] = true;
                }
                std::set<std::string> given;
                for (const FieldDesc& g : d.fields) {
                    if (g.key != f.key && g.key != marker) {
                        given.insert(g.key);
                    }
                }
                Expect e = header_only(d, true);
                for (std::size_t j = 0; j < d.fields.size(); ++j) {
                    const FieldDesc& g = d.fields[j];
                    if (given.count(g.key)) {
                        e.fresh[j] = true;
                    } else if (g.kind == Kind::kRecipients) {
                        e.log.push_back(missing_list_line(g));
                    } else if (j >= required) {
                        for (std::size_t k = j; k < d.fields.size(); ++k) {
                            e.fresh[k] = false;
                        }
                        fail(e, "not found key:" + g.key, "not found key:" + g.key);
                        break;
                    }
                }
                out.push_back(
                    {f.key + " absent, body without " + marker, old, text_with(d, body), e});
            }
        }

        // Values the writer must escape, or copy as UTF-8.
        const std::string odd = "q\"b\\s/\n\t\x01\x7f\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80";
        if (f.kind == Kind::kText || f.kind == Kind::kTexts) {
            const json value = f.kind == Kind::kText ? json(odd) : json::array({odd, ""});
            json body = every_new(d);
            body[f.key] = value;
            Expect e = all_fresh(d);
            e.written[f.key] = value;
            out.push_back({f.key + " with escapes and UTF-8", old, text_with(d, body), e});
        }
        if (f.kind == Kind::kTexts) {
            for (const json& list : {json::array(), json::array({"b", "a", "b"})}) {
                json body = every_new(d);
                body[f.key] = list;
                Expect e = all_fresh(d);
                e.written[f.key] = list;
                out.push_back({f.key + " " + list.dump() + " replaces the old list", old,
                               text_with(d, body), e});
            }
        }
        if (f.kind == Kind::kFlag) {
            // false read over true (the old value is false everywhere else).
            json doc = json::parse(old);
            doc[d.body][f.key] = true;
            json body = every_new(d);
            body[f.key] = false;
            Expect e = all_fresh(d);
            e.written[f.key] = false;
            out.push_back({f.key + " false is read over true", doc.dump(), text_with(d, body), e});
        }
    }
    return out;
}

// The text a record writes after a case: the header and fields as the case left them.
std::string expected_text(const RecordDesc& d, const EngineCase& c) {
    const bool old = c.prior.has_value();
    const Expect& e = c.expect;
    const char* const kKeys[] = {"id", "method", "jsonrpc"};
    const char* const kNew[] = {"1", "m", "2.0"};
    const char* const kOld[] = {"old-id", "old-m", "old-j"};
    json root = json::object();
    for (int k = 0; k < 3; ++k) {
        root[kKeys[k]] = e.header_new[k] ? kNew[k] : old ? kOld[k] : "";
    }
    if (d.fields.empty() && !d.reply()) {
        root[d.body] = nullptr;
        return root.dump();
    }
    json body = json::object();
    for (std::size_t i = 0; i < d.fields.size(); ++i) {
        const FieldDesc& f = d.fields[i];
        auto w = e.written.find(f.key);
        body[f.key] = w != e.written.end() ? w->second : written_value(f, old, e.fresh[i]);
    }
    if (d.reply()) {
        body["code"] = "";
        body["message"] = "";
    }
    root[d.body] = body;
    return root.dump();
}

// Reads |prior| (if any, which must read to "OK") and then |input| into one new record.
template <typename R>
CaseResult read_into_new(const std::optional<std::string>& prior, const std::string& input) {
    R rec;
    if (prior) {
        CaptureStdout quiet;
        const std::string status = rec._paseFromJson(*prior);
        EXPECT_EQ(status, "OK") << "earlier read " << *prior;
    }
    CaseResult r;
    {
        CaptureStdout cap;
        r.status = rec._paseFromJson(input);
        r.log = strip_log_paths(cap.text());
    }
    r.output = rec._paseToString();
    return r;
}

using ReadIntoNew = CaseResult (*)(const std::optional<std::string>&, const std::string&);

TEST(RpcEngine, RulesTableOverEveryRecord) {
#define SDK_RPC_READER(record) {#record, &read_into_new<record>},
#define SDK_RPC_NO_READER(record)
    const std::map<std::string, ReadIntoNew> readers = {
        SDK_RPC_RECORDS(SDK_RPC_READER, SDK_RPC_NO_READER)};
#undef SDK_RPC_READER
#undef SDK_RPC_NO_READER
    std::map<std::string, int> failed;
    int cases = 0;
    for (const auto& [name, read] : readers) {
        auto file = data_files().find(name);
        ASSERT_NE(file, data_files().end()) << name << " has no data file";
        const RecordDesc d = describe(file->second);
        std::vector<EngineCase> all = document_cases(d);
        for (EngineCase& c : field_cases(d)) {
            all.push_back(std::move(c));
        }
        for (const EngineCase& c : all) {
            SCOPED_TRACE(name + ": " + c.name + "\n  input: " + c.input);
            const CaseResult r = read(c.prior, c.input);
            std::string want_log;
            for (const std::string& line : c.expect.log) {
                want_log += error_line(line);
            }
            const bool ok =
                r.status == c.expect.status && r.log == want_log && r.output == expected_text(d, c);
            EXPECT_EQ(r.status, c.expect.status);
            EXPECT_EQ(r.log, want_log);
            EXPECT_EQ(r.output, expected_text(d, c));
            failed[name] += ok ? 0 : 1;
            ++cases;
        }
    }
    EXPECT_EQ(failing_records(failed), "");
    RecordProperty("cases", cases);
}

// ---------------------------------------------------------------------------------------------
// Round trips: what a writer writes, a new record of the same type reads back to "OK" with equal
// members. code and message are never read, so a reply reads them back empty. Requests without
// fields and the reply without a reader have their own checks below.

auto members(const deploy_contract_req& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.addr, r.nContractType, r.info, r.contract, r.data,
                    r.pubstr, r.isFindUtxo, r.txInfo);
}
auto members(const call_contract_req& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.addr, r.deployer, r.deployutxo, r.args, r.pubstr,
                    r.tip, r.money, r.istochain, r.contractAddress, r.isFindUtxo, r.txInfo);
}
auto members(const tx_req& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.fromAddr, r.toAddr, r.isFindUtxo, r.txInfo);
}
auto members(const confirm_transaction_req& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.txhash, r.height);
}
auto members(const confirm_transaction_ack& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.txhash, r.percent, r.sendsize,
                    r.receivedsize, r.tx);
}
auto members(const get_tx_info_req& r) { return std::tie(r.id, r.method, r.jsonrpc, r.txhash); }
auto members(const get_tx_info_ack& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.tx, r.blockheight, r.blockhash);
}
auto members(const rpcAck& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.txHash);
}
auto members(const txAck& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.txJson, r.height, r.vrfJson,
                    r.txType, r.time, r.gas);
}
auto members(const contractAck& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.contractJs, r.txJson);
}
auto members(const getStakeReq& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.fromAddr, r.stakeAmount, r.PledgeType,
                    r.commissionRate, r.isFindUtxo, r.txInfo);
}
auto members(const getUnStakeReq& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.fromAddr, r.utxoHash, r.isFindUtxo, r.txInfo);
}
auto members(const getInvestReq& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.fromAddr, r.toAddr, r.investAmount, r.investType,
                    r.isFindUtxo, r.txInfo);
}
auto members(const getDisinvestreq& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.fromAddr, r.toAddr, r.utxoHash, r.isFindUtxo,
                    r.txInfo);
}
auto members(const getBonusReq& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.Addr, r.isFindUtxo, r.txInfo);
}
auto members(const get_stakeutxo_req& r) { return std::tie(r.id, r.method, r.jsonrpc, r.fromAddr); }
auto members(const get_disinvestutxo_req& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.fromAddr, r.toAddr);
}
auto members(const get_disinvestutxo_ack& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.utxos);
}
auto members(const getAllbonusInfoAck& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.info);
}
auto members(const get_all_stake_node_list_ack& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.list);
}
auto members(const getblocknumberAck& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.top);
}
auto members(const getweb3clientversionAck& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.netVersion, r.clientVersion);
}
auto members(const balanceReq& r) { return std::tie(r.id, r.method, r.jsonrpc, r.addr); }
auto members(const balanceAck& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.balance);
}
auto members(const getblocktransactioncountReq& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.blockHash);
}
auto members(const getblocktransactioncountAck& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.txCount);
}
auto members(const getaccountsAck& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.acccountlist);
}
auto members(const getchainidAck& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.chainId);
}
auto members(const getpeerlistAck& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.peerList);
}
auto members(const apiipAck& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.apiIp);
}
auto members(const apipubAck& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.apiPub);
}
auto members(const getTransactionInfoReq& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.txHash);
}
auto members(const getTransactionInfoAck& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.tx);
}
auto members(const getBlockInfoByHashReq& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.blockHash);
}
auto members(const getBlockInfoByHashAck& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.block);
}
auto members(const getBlockInfoByHeightReq& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.height);
}
auto members(const getBlockInfoByHeightAck& r) {
    return std::tie(r.id, r.method, r.jsonrpc, r.code, r.message, r.blocks);
}

template <typename R, typename = void>
struct HasCode : std::false_type {};
template <typename R>
struct HasCode<R, std::void_t<decltype(&R::code)>> : std::true_type {};

template <typename R>
void clear_reply_members(R& r) {
    if constexpr (HasCode<R>::value) {
        r.code.clear();
        r.message.clear();
    }
}

// Texts that exercise the escaper: quotes, backslash, control bytes, DEL, non-ASCII, embedded JSON.
const std::vector<std::string> kTexts = {
    "",
    "plain",
    "quote \" backslash \\ slash /",
    "ctl \x01\x08\x09\x0a\x0c\x0d\x1f\x7f end",
    "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80",
    "{\"utxo\":{\"owner\":[\"o\"]}}",
    std::string("nul\0inside", 10),
};

template <typename R>
void fill_header(R& r, int v) {
    r.id = kTexts[(v + 1) % kTexts.size()];
    r.method = kTexts[(v + 2) % kTexts.size()];
    r.jsonrpc = kTexts[(v + 3) % kTexts.size()];
    if constexpr (HasCode<R>::value) {
        r.code = "0";
        r.message = "ok";
    }
}

std::string t(int v, int k) { return kTexts[(v * 7 + k) % kTexts.size()]; }

// 0 to 4 texts, repeats included (variant 4 repeats its first element).
std::vector<std::string> list_of(int v) {
    std::vector<std::string> out;
    for (int i = 0; i < v % 5; ++i) {
        out.push_back(t(v, i % 3));
    }
    return out;
}

// Each record's fields filled for variant v (requests without fields have none).
void fill(deploy_contract_req& r, int v) {
    r.addr = t(v, 1), r.nContractType = t(v, 2), r.info = t(v, 3);
    r.contract = t(v, 4), r.data = t(v, 5), r.pubstr = t(v, 6);
    r.isFindUtxo = v % 2 == 0, r.txInfo = t(v, 7);
}
void fill(call_contract_req& r, int v) {
    r.addr = t(v, 1), r.deployer = t(v, 2), r.deployutxo = t(v, 3);
    r.args = t(v, 4), r.pubstr = t(v, 5), r.tip = t(v, 6), r.money = t(v, 7);
    r.istochain = t(v, 8), r.contractAddress = t(v, 9);
    r.isFindUtxo = v % 2 == 1, r.txInfo = t(v, 10);
}
void fill(tx_req& r, int v) {
    for (int i = 0; i < v % 4; ++i) {
        r.fromAddr.push_back(t(v, i));
        r.toAddr[t(v, i + 3)] = t(v, i + 5);
    }
    r.isFindUtxo = v % 2 == 0, r.txInfo = t(v, 2);
}
void fill(confirm_transaction_req& r, int v) { r.txhash = t(v, 1), r.height = t(v, 2); }
void fill(confirm_transaction_ack& r, int v) {
    r.txhash = t(v, 1), r.percent = t(v, 2), r.sendsize = t(v, 3);
    r.receivedsize = t(v, 4), r.tx = t(v, 5);
}
void fill(get_tx_info_req& r, int v) { r.txhash = t(v, 1); }
void fill(get_tx_info_ack& r, int v) {
    const std::uint64_t heights[] = {
        0, 1, 12, 1ull << 53, (1ull << 63) + 1, std::numeric_limits<std::uint64_t>::max()};
    r.tx = t(v, 1), r.blockhash = t(v, 2), r.blockheight = heights[v % 6];
}
void fill(rpcAck& r, int v) { r.txHash = t(v, 1); }
void fill(txAck& r, int v) {
    r.txJson = t(v, 1), r.height = t(v, 2), r.vrfJson = t(v, 3);
    r.txType = t(v, 4), r.time = t(v, 5), r.gas = t(v, 6);
}
void fill(contractAck& r, int v) { r.contractJs = t(v, 1), r.txJson = t(v, 2); }
void fill(getStakeReq& r, int v) {
    r.fromAddr = t(v, 1), r.stakeAmount = t(v, 2), r.PledgeType = t(v, 3);
    r.commissionRate = t(v, 4), r.isFindUtxo = v % 2 == 0, r.txInfo = t(v, 5);
}
void fill(getUnStakeReq& r, int v) {
    r.fromAddr = t(v, 1), r.utxoHash = t(v, 2);
    r.isFindUtxo = v % 2 == 1, r.txInfo = t(v, 3);
}
void fill(getInvestReq& r, int v) {
    r.fromAddr = t(v, 1), r.toAddr = t(v, 2), r.investAmount = t(v, 3);
    r.investType = t(v, 4), r.isFindUtxo = v % 2 == 0, r.txInfo = t(v, 5);
}
void fill(getDisinvestreq& r, int v) {
    r.fromAddr = t(v, 1), r.toAddr = t(v, 2), r.utxoHash = t(v, 3);
    r.isFindUtxo = v % 2 == 1, r.txInfo = t(v, 4);
}
void fill(getBonusReq& r, int v) {
    r.Addr = t(v, 1), r.isFindUtxo = v % 2 == 0, r.txInfo = t(v, 2);
}
void fill(get_stakeutxo_req& r, int v) { r.fromAddr = t(v, 1); }
void fill(get_disinvestutxo_req& r, int v) { r.fromAddr = t(v, 1), r.toAddr = t(v, 2); }
void fill(get_disinvestutxo_ack& r, int v) { r.utxos = list_of(v); }
void fill(getAllbonusInfoAck& r, int v) { r.info = t(v, 1); }
void fill(get_all_stake_node_list_ack& r, int v) { r.list = t(v, 1); }
void fill(getblocknumberAck& r, int v) { r.top = t(v, 1); }
void fill(getweb3clientversionAck& r, int v) { r.netVersion = t(v, 1), r.clientVersion = t(v, 2); }
void fill(balanceReq& r, int v) { r.addr = t(v, 1); }
void fill(balanceAck& r, int v) { r.balance = t(v, 1); }
void fill(getblocktransactioncountReq& r, int v) { r.blockHash = t(v, 1); }
void fill(getblocktransactioncountAck& r, int v) { r.txCount = t(v, 1); }
void fill(getaccountsAck& r, int v) { r.acccountlist = list_of(v); }
void fill(getchainidAck& r, int v) { r.chainId = t(v, 1); }
void fill(getpeerlistAck& r, int v) { r.peerList = list_of(v); }
void fill(apiipAck& r, int v) { r.apiIp = list_of(v); }
void fill(apipubAck& r, int v) { r.apiPub = list_of(v); }
void fill(getTransactionInfoReq& r, int v) { r.txHash = t(v, 1); }
void fill(getTransactionInfoAck& r, int v) { r.tx = t(v, 1); }
void fill(getBlockInfoByHashReq& r, int v) { r.blockHash = t(v, 1); }
void fill(getBlockInfoByHashAck& r, int v) { r.block = t(v, 1); }
void fill(getBlockInfoByHeightReq& r, int v) { r.height = t(v, 1); }
void fill(getBlockInfoByHeightAck& r, int v) { r.blocks = list_of(v); }

// A request without fields has only its header members.
auto members(const getAllbonusInfoReq& r) { return std::tie(r.id, r.method, r.jsonrpc); }
auto members(const get_all_stake_node_list_req& r) { return std::tie(r.id, r.method, r.jsonrpc); }
auto members(const getblocknumberReq& r) { return std::tie(r.id, r.method, r.jsonrpc); }
auto members(const getweb3clientversionReq& r) { return std::tie(r.id, r.method, r.jsonrpc); }
auto members(const getaccountsReq& r) { return std::tie(r.id, r.method, r.jsonrpc); }
auto members(const getchainidReq& r) { return std::tie(r.id, r.method, r.jsonrpc); }
auto members(const getpeerlistReq& r) { return std::tie(r.id, r.method, r.jsonrpc); }
auto members(const apiipReq& r) { return std::tie(r.id, r.method, r.jsonrpc); }
auto members(const apipubReq& r) { return std::tie(r.id, r.method, r.jsonrpc); }

template <typename R>
constexpr bool kWithoutFields = std::tuple_size_v<decltype(members(std::declval<const R&>()))> == 3;

// check_round_trip fills a record (variant v), writes it and reads the text into a new record.
// With fields: the read gives "OK" and equal members, and the new record writes the same text.
// Without fields: "params" is written as null, which the reader refuses once the header members
// are read: the header comes back equal and the text is written again unchanged.
template <typename R>
void check_round_trip(int v) {
    R a;
    fill_header(a, v);
    if constexpr (!kWithoutFields<R>) {
        fill(a, v);
    }
    const std::string text = a._paseToString();
    R b;
    CaptureStdout cap;  // tx_req logs nothing either: every entry carries both keys
    if constexpr (kWithoutFields<R>) {
        ASSERT_EQ(b._paseFromJson(text), "unsupported type for key params") << text;
        EXPECT_EQ(strip_log_paths(cap.text()), error_line("Unsupported type for key params"));
        EXPECT_TRUE(std::tie(b.id, b.method, b.jsonrpc) == std::tie(a.id, a.method, a.jsonrpc))
            << text;
        EXPECT_EQ(b._paseToString(), text);
    } else {
        ASSERT_EQ(b._paseFromJson(text), "OK") << text;
        EXPECT_EQ(cap.text(), "") << text;
        R want = a;
        clear_reply_members(want);
        EXPECT_TRUE(members(b) == members(want)) << text;
        EXPECT_EQ(b._paseToString(), want._paseToString());
    }
}

// get_stakeutxo_ack has no reader: its text is read back here with nlohmann directly, and must give
// the header, code, message and every map entry in key order, each value an exact unsigned number.
template <>
void check_round_trip<get_stakeutxo_ack>(int v) {
    const std::uint64_t values[] = {
        0, 1, 7, 1ull << 53, (1ull << 53) + 1, std::numeric_limits<std::uint64_t>::max()};
    get_stakeutxo_ack a;
    fill_header(a, v);
    for (int i = 0; i < v % 5; ++i) {
        a.utxos[t(v, i)] = values[(v + i) % 6];
    }
    const std::string text = a._paseToString();
    const json doc = json::parse(text);
    ASSERT_EQ(doc.size(), 4u) << text;
    EXPECT_EQ(doc.at("id"), a.id);
    EXPECT_EQ(doc.at("method"), a.method);
    EXPECT_EQ(doc.at("jsonrpc"), a.jsonrpc);
    const json& result = doc.at("result");
    ASSERT_EQ(result.size(), 3u) << text;
    EXPECT_EQ(result.at("code"), a.code);
    EXPECT_EQ(result.at("message"), a.message);
    const json& list = result.at("utxos");
    if (a.utxos.empty()) {
        EXPECT_TRUE(list.is_null()) << text;
        return;
    }
    ASSERT_TRUE(list.is_array()) << text;
    ASSERT_EQ(list.size(), a.utxos.size()) << text;
    auto it = a.utxos.begin();
    for (const json& entry : list) {
        ASSERT_EQ(entry.size(), 2u) << text;
        EXPECT_EQ(entry.at("utxo").get<std::string>(), it->first);
        EXPECT_TRUE(entry.at("value").is_number_unsigned()) << text;
        EXPECT_EQ(entry.at("value").get<std::uint64_t>(), it->second);
        ++it;
    }
}

TEST(RpcRecords, RoundTripEveryRecord) {
    using Check = void (*)(int);
#define SDK_RPC_ROUND_TRIP(record) {#record, &check_round_trip<record>},
    const std::vector<std::pair<const char*, Check>> table = {
        SDK_RPC_RECORDS(SDK_RPC_ROUND_TRIP, SDK_RPC_ROUND_TRIP)};
#undef SDK_RPC_ROUND_TRIP
    for (const auto& [record, check] : table) {
        for (int v = 0; v < 12; ++v) {
            SCOPED_TRACE(std::string(record) + " variant " + std::to_string(v));
            check(v);
        }
    }
}

// A new record's flags and numbers start false and 0, and a record can be written without a read.
TEST(RpcRecords, NewRecordsStartEmpty) {
    get_tx_info_ack ack;
    EXPECT_EQ(ack.blockheight, 0u);
    EXPECT_EQ(
        ack._paseToString(),
        R"({"id":"","jsonrpc":"","method":"","result":{"blockhash":"","blockheight":0,"code":"","message":"","tx":""}})");
    deploy_contract_req d;
    call_contract_req c;
    tx_req tx;
    EXPECT_FALSE(d.isFindUtxo);
    EXPECT_FALSE(c.isFindUtxo);
    EXPECT_FALSE(tx.isFindUtxo);
    EXPECT_TRUE(tx.fromAddr.empty());
    EXPECT_TRUE(tx.toAddr.empty());
    EXPECT_FALSE(getStakeReq{}.isFindUtxo);
    EXPECT_FALSE(getUnStakeReq{}.isFindUtxo);
    EXPECT_FALSE(getInvestReq{}.isFindUtxo);
    EXPECT_FALSE(getDisinvestreq{}.isFindUtxo);
    EXPECT_FALSE(getBonusReq{}.isFindUtxo);
    EXPECT_TRUE(get_stakeutxo_ack{}.utxos.empty());
    EXPECT_TRUE(getaccountsAck{}.acccountlist.empty());
}

// Replies written with code and message set (a reader never sets them, so the golden files cannot
// show them filled). Each expected text is the literal form the record's layout gives.
TEST(RpcRecords, WriteExactReplyTexts) {
    getweb3clientversionAck web3;
    web3.id = "7", web3.method = "m", web3.jsonrpc = "j", web3.code = "0", web3.message = "OK";
    web3.netVersion = "n", web3.clientVersion = "c";
    getaccountsAck accounts;
    accounts.id = "7", accounts.method = "m", accounts.jsonrpc = "j", accounts.code = "0",
    accounts.message = "OK";
    accounts.acccountlist = {"a", "b"};
    getaccountsAck no_accounts = accounts;
    no_accounts.acccountlist.clear();
    getTransactionInfoAck tx;
    tx.id = "7", tx.method = "m", tx.jsonrpc = "2.0", tx.code = "0", tx.message = "OK", tx.tx = "t";
    get_stakeutxo_ack stake;
    stake.id = "1", stake.method = "m", stake.jsonrpc = "2.0", stake.code = "0",
    stake.message = "ok";
    stake.utxos = {{"b1", 5}, {"a2", 7}};
    get_disinvestutxo_ack disinvest;
    disinvest.id = "1", disinvest.method = "m", disinvest.jsonrpc = "2.0", disinvest.code = "0";
    disinvest.message = "ok", disinvest.utxos = {"x", "y"};
    getpeerlistAck peers;
    peers.code = "1", peers.message = "m";
    apiipAck ips;
    ips.apiIp = {"i"};
    apipubAck pubs;
    getBlockInfoByHeightAck blocks;
    blocks.blocks = {"b", "b"};
    getAllbonusInfoAck bonus;
    bonus.code = "0", bonus.info = "{\"x\":1}";

    const std::vector<std::pair<std::string, std::string>> cases = {
        {web3._paseToString(),
         R"({"id":"7","jsonrpc":"j","method":"m","result":{"clientVersion":"c","code":"0","message":"OK","netVersion":"n"}})"},
        {accounts._paseToString(),
         R"({"id":"7","jsonrpc":"j","method":"m","result":{"acccountlist":["a","b"],"code":"0","message":"OK"}})"},
        {no_accounts._paseToString(),
         R"({"id":"7","jsonrpc":"j","method":"m","result":{"acccountlist":[],"code":"0","message":"OK"}})"},
        {tx._paseToString(),
         R"({"id":"7","jsonrpc":"2.0","method":"m","result":{"code":"0","message":"OK","tx":"t"}})"},
        {stake._paseToString(),
         R"({"id":"1","jsonrpc":"2.0","method":"m","result":{"code":"0","message":"ok","utxos":[{"utxo":"a2","value":7},{"utxo":"b1","value":5}]}})"},
        {disinvest._paseToString(),
         R"({"id":"1","jsonrpc":"2.0","method":"m","result":{"code":"0","message":"ok","utxos":["x","y"]}})"},
        {peers._paseToString(),
         R"({"id":"","jsonrpc":"","method":"","result":{"code":"1","message":"m","peerList":[]}})"},
        {ips._paseToString(),
         R"({"id":"","jsonrpc":"","method":"","result":{"apiIp":["i"],"code":"","message":""}})"},
        {pubs._paseToString(),
         R"({"id":"","jsonrpc":"","method":"","result":{"apiPub":[],"code":"","message":""}})"},
        {blocks._paseToString(),
         R"({"id":"","jsonrpc":"","method":"","result":{"blocks":["b","b"],"code":"","message":""}})"},
        {bonus._paseToString(),
         R"({"id":"","jsonrpc":"","method":"","result":{"code":"0","info":"{\"x\":1}","message":""}})"},
    };
    for (const auto& [got, want] : cases) {
        EXPECT_EQ(got, want);
    }
}

TEST(RpcRecords, WriteExactTexts) {
    get_tx_info_req g;
    g.id = "7", g.method = "m", g.jsonrpc = "2.0", g.txhash = "ab";
    EXPECT_EQ(g._paseToString(),
              R"({"id":"7","jsonrpc":"2.0","method":"m","params":{"txhash":"ab"}})");

    rpcAck r;
    r.id = "1", r.method = "m", r.jsonrpc = "2.0", r.code = "0", r.message = "ok", r.txHash = "h";
    EXPECT_EQ(
        r._paseToString(),
        R"({"id":"1","jsonrpc":"2.0","method":"m","result":{"code":"0","message":"ok","txHash":"h"}})");

    tx_req tx;
    tx.id = "1", tx.method = "m", tx.jsonrpc = "2.0", tx.fromAddr = {"a"}, tx.toAddr = {{"x", "5"}};
    tx.isFindUtxo = false, tx.txInfo = "t";
    EXPECT_EQ(
        tx._paseToString(),
        R"({"id":"1","jsonrpc":"2.0","method":"m","params":{"fromAddr":["a"],"isFindUtxo":false,"toAddr":[{"addr":"x","value":"5"}],"txInfo":"t"}})");
    tx.toAddr.clear();
    tx.fromAddr.clear();
    EXPECT_EQ(
        tx._paseToString(),
        R"({"id":"1","jsonrpc":"2.0","method":"m","params":{"fromAddr":[],"isFindUtxo":false,"toAddr":null,"txInfo":"t"}})");

    get_tx_info_ack big;
    big.blockheight = std::numeric_limits<std::uint64_t>::max();
    EXPECT_NE(big._paseToString().find(R"("blockheight":18446744073709551615,)"),
              std::string::npos);

    // A NUL byte inside a member is a control character like any other.
    get_tx_info_req n;
    n.txhash = std::string("a\0b", 3);
    EXPECT_EQ(n._paseToString(),
              R"({"id":"","jsonrpc":"","method":"","params":{"txhash":"a\u0000b"}})");
}

// ---------------------------------------------------------------------------------------------
// Field kinds that only later records use: a map of numbers written as {"utxo","value"} objects
// (a reply that is written but never read) and a request without fields. Test-local records.

struct NumberMapAck {
    std::string id, method, jsonrpc, code, message;
    std::map<std::string, std::uint64_t> utxos;
};
constexpr rpc::Field kNumberMapAckFields[] = {
    rpc::map_field<&NumberMapAck::utxos>("utxos", {"utxo", "value"})};
constexpr auto kNumberMapAck = rpc::table<NumberMapAck>(rpc::kResult, kNumberMapAckFields);

struct NoFieldReq {
    std::string id, method, jsonrpc;
};
constexpr auto kNoFieldReq = rpc::table<NoFieldReq>(rpc::kParams);

TEST(RpcEngine, KindsForLaterRecords) {
    NumberMapAck ack;
    ack.id = "1", ack.method = "m", ack.jsonrpc = "2.0", ack.code = "0", ack.message = "ok";
    EXPECT_EQ(
        rpc::write(kNumberMapAck, ack),
        R"({"id":"1","jsonrpc":"2.0","method":"m","result":{"code":"0","message":"ok","utxos":null}})");
    ack.utxos = {{"b1", 5}, {"a2", 7}, {"Z", std::numeric_limits<std::uint64_t>::max()}};
    EXPECT_EQ(
        rpc::write(kNumberMapAck, ack),
        R"({"id":"1","jsonrpc":"2.0","method":"m","result":{"code":"0","message":"ok","utxos":[{"utxo":"Z","value":18446744073709551615},{"utxo":"a2","value":7},{"utxo":"b1","value":5}]}})");

    NoFieldReq req;
    req.id = "1", req.method = "m", req.jsonrpc = "2.0";
    const std::string text = rpc::write(kNoFieldReq, req);
    EXPECT_EQ(text, R"({"id":"1","jsonrpc":"2.0","method":"m","params":null})");
    NoFieldReq back;
    {
        CaptureStdout cap;
        EXPECT_EQ(rpc::read(kNoFieldReq, back, text), "unsupported type for key params");
        EXPECT_EQ(strip_log_paths(cap.text()), error_line("Unsupported type for key params"));
    }
    EXPECT_EQ(back.id, "1");
    for (const char* ok :
         {R"({"id":"2"})", R"({"params":{}})", R"({"params":"{}"})", R"({"params":"[1]"})"}) {
        EXPECT_EQ(rpc::read(kNoFieldReq, back, ok), "OK") << ok;
    }
}

// ---------------------------------------------------------------------------------------------
// An unsigned 64-bit member from every form of JSON number. Integers keep their value, negative
// ones modulo 2^64; a number with a fraction or exponent is truncated toward zero and then read
// the same way, as long as the truncated value lies in [-2^63, 2^64); outside that range the read
// ends with "number out of range for key <k>". The rule applies to the double that nlohmann holds:
// an integer beyond the 64-bit ranges is held as the nearest double (so 2^64 - 1 written with a
// fraction, and 2^64 itself, are 2^64 and out of range, while -2^63 - 1 is -2^63).
// Expected values worked out with Python: math.trunc(float(text)) % 2**64 for the in-range ones.

TEST(RpcEngine, UnsignedMemberFromNumbers) {
    constexpr std::uint64_t kOld = 7;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    constexpr std::uint64_t kTwoTo63 = 1ull << 63;
    struct Case {
        const char* number;
        bool in_range;
        std::uint64_t value;
    };
    const Case cases[] = {
        // integers
        {"12", true, 12},
        {"0", true, 0},
        {"18446744073709551615", true, kMax},
        {"-1", true, kMax},
        {"-9223372036854775808", true, kTwoTo63},
        // fractions and exponents truncated toward zero
        {"12.9", true, 12},
        {"1.5", true, 1},
        {"0.99", true, 0},
        {"1e3", true, 1000},
        {"1.5E1", true, 15},
        {"1E19", true, 10000000000000000000ull},
        {"1.8446744073709550e19", true, 18446744073709549568ull},  // largest double below 2^64
        // negative ones, truncated and then taken modulo 2^64
        {"-0.0", true, 0},
        {"-0.5", true, 0},
        {"-1.0", true, kMax},
        {"-1e0", true, kMax},
        {"-1.5", true, kMax},
        {"-9223372036854775808.0", true, kTwoTo63},
        {"-9223372036854775809", true, kTwoTo63},  // held as the double -2^63
        // outside [-2^63, 2^64)
        {"1e20", false, 0},
        {"18446744073709551615.0", false, 0},  // held as the double 2^64
        {"18446744073709551616", false, 0},
        {"1.8446744073709552e19", false, 0},
        {"-9223372036854777856.0", false, 0},  // the double next below -2^63
        {"-1e19", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        get_tx_info_ack ack;
        ack.blockheight = kOld;
        CaptureStdout cap;
        const std::string status =
            ack._paseFromJson(std::string(R"({"result":{"blockheight":)") + c.number + "}}");
        if (c.in_range) {
            EXPECT_EQ(status, "OK");
            EXPECT_EQ(cap.text(), "");
            EXPECT_EQ(ack.blockheight, c.value);
        } else {
            EXPECT_EQ(status, "number out of range for key blockheight");
            EXPECT_EQ(strip_log_paths(cap.text()),
                      error_line("Number out of range for key blockheight"));
            EXPECT_EQ(ack.blockheight, kOld);
        }
    }

    // A number too large for a double never reaches the member: the parser refuses it.
    get_tx_info_ack ack;
    ack.blockheight = kOld;
    CaptureStdout cap;
    EXPECT_EQ(ack._paseFromJson(R"({"result":{"blockheight":1e999}})"),
              "[json.exception.out_of_range.406] number overflow parsing '1e999'");
    EXPECT_EQ(ack.blockheight, kOld);
}

// NaN and the infinities cannot come from JSON text; the conversion refuses them all the same.
TEST(RpcEngine, UnsignedFromDoubleRefusesNanAndInfinity) {
    for (double d :
         {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
          -std::numeric_limits<double>::infinity()}) {
        std::uint64_t out = 5;
        EXPECT_FALSE(rpc::detail::u64_from_double(d, out)) << d;
        EXPECT_EQ(out, 5u);
    }
}

// ---------------------------------------------------------------------------------------------
// A text member that is not valid UTF-8: the writer throws type_error 316 to the caller, logs
// nothing and leaves the record as it was.

TEST(RpcRecords, WriterThrowsOnInvalidUtf8) {
    struct Case {
        const char* name;
        std::function<std::string()> write;
        const char* prefix;
    };
    txAck ack;
    ack.txJson = "ok";
    ack.gas = "\xff";
    confirm_transaction_ack cut;
    cut.code = "a\xc3";  // a two-byte sequence cut off at the end
    tx_req key_bad;
    key_bad.toAddr["\xfe"] = "v";
    tx_req list_bad;
    list_bad.fromAddr = {"ok", "\x80"};
    get_tx_info_req header_bad;
    header_bad.id = "\xc3\x28";
    get_stakeutxo_ack stake_key_bad;
    stake_key_bad.utxos["ok"] = 1;
    stake_key_bad.utxos["a\xff"] = 2;
    getaccountsAck accounts_bad;
    accounts_bad.acccountlist = {"\xe4\xb8"};
    getBonusReq bonus_bad;
    bonus_bad.Addr = "\xf8";
    getAllbonusInfoReq fieldless_bad;
    fieldless_bad.jsonrpc = "\xc0\xaf";  // an overlong '/'
    const std::vector<Case> cases = {
        {"txAck gas 0xFF", [&] { return ack._paseToString(); },
         "[json.exception.type_error.316] invalid UTF-8 byte at index 0: 0xFF"},
        {"truncated sequence in code", [&] { return cut._paseToString(); },
         "[json.exception.type_error.316] incomplete UTF-8 string; last byte: 0xC3"},
        {"map key", [&] { return key_bad._paseToString(); },
         "[json.exception.type_error.316] invalid UTF-8 byte at index 0: 0xFE"},
        {"list element", [&] { return list_bad._paseToString(); },
         "[json.exception.type_error.316] invalid UTF-8 byte at index 0: 0x80"},
        {"header member", [&] { return header_bad._paseToString(); },
         "[json.exception.type_error.316] invalid UTF-8 byte at index 1: 0x28"},
        {"stake output key", [&] { return stake_key_bad._paseToString(); },
         "[json.exception.type_error.316] invalid UTF-8 byte at index 1: 0xFF"},
        {"account list element cut off", [&] { return accounts_bad._paseToString(); },
         "[json.exception.type_error.316] incomplete UTF-8 string; last byte: 0xB8"},
        {"bonus address", [&] { return bonus_bad._paseToString(); },
         "[json.exception.type_error.316] invalid UTF-8 byte at index 0: 0xF8"},
        {"header of a request without fields", [&] { return fieldless_bad._paseToString(); },
         "[json.exception.type_error.316] invalid UTF-8 byte at index 0: 0xC0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureStdout cap;
        try {
            const std::string out = c.write();
            ADD_FAILURE() << "no exception, wrote " << out;
        } catch (const json::type_error& e) {
            EXPECT_EQ(e.id, 316);
            EXPECT_EQ(std::string(e.what()), c.prefix);
        }
        EXPECT_EQ(cap.text(), "");
    }
    EXPECT_EQ(ack.gas, "\xff");
    EXPECT_EQ(ack.txJson, "ok");
    // The same record with the member repaired writes normally.
    ack.gas = "1";
    EXPECT_NE(ack._paseToString(), "");
}

// ---------------------------------------------------------------------------------------------
// Deeply nested input: nlohmann's copy and dump recurse per level, so the reader must never copy a
// received value. Run on a thread with a 1 MiB stack (a JVM thread's is about that size).

std::string nested(const std::string& open, const std::string& close, int depth,
                   const std::string& core = "") {
    std::string s;
    s.reserve(depth * (open.size() + close.size()) + core.size());
    for (int i = 0; i < depth; ++i) {
        s += open;
    }
    s += core;
    for (int i = 0; i < depth; ++i) {
        s += close;
    }
    return s;
}

void run_on_small_stack(const std::function<void()>& fn) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 1 << 20), 0);
    pthread_t th;
    auto trampoline = [](void* p) -> void* {
        (*static_cast<const std::function<void()>*>(p))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&th, &attr, trampoline, const_cast<std::function<void()>*>(&fn)), 0);
    pthread_join(th, nullptr);
    pthread_attr_destroy(&attr);
}

TEST(RpcRecords, DeeplyNestedInputDoesNotExhaustTheStack) {
    const int kDepth = 100000;
    const std::string deep_array = nested("[", "]", kDepth);
    const std::string deep_object = nested("{\"a\":", "}", kDepth, "1");
    struct Result {
        std::string status;
        std::string log;
    };
    std::vector<std::pair<std::string, Result>> got;
    run_on_small_stack([&] {
        auto read = [&](auto rec, const std::string& text) {
            CaptureStdout cap;
            Result r;
            r.status = rec._paseFromJson(text);
            r.log = strip_log_paths(cap.text());
            return r;
        };
        got.push_back(
            {"body object with a deep member",
             read(deploy_contract_req{}, R"({"params":{"addr":"a","x":)" + deep_object + "}}")});
        got.push_back(
            {"deep body array", read(deploy_contract_req{}, R"({"params":)" + deep_array + "}")});
        got.push_back({"body string holding a deep array",
                       read(deploy_contract_req{}, R"({"params":")" + deep_array + "\"}")});
        got.push_back(
            {"deep field value", read(txAck{}, R"({"result":{"txJson":)" + deep_object + "}}")});
        got.push_back(
            {"deep recipient list", read(tx_req{}, R"({"params":{"toAddr":)" + deep_array + "}}")});
        got.push_back(
            {"deep unknown top-level key", read(get_tx_info_ack{}, R"({"z":)" + deep_array + "}")});
    });
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].second.status, "OK");
    EXPECT_EQ(got[1].second.status, "unsupported type for key params");
    EXPECT_EQ(
        got[2].second.status,
        "[json.exception.type_error.305] cannot use operator[] with a string argument with array");
    EXPECT_EQ(got[3].second.status,
              "[json.exception.type_error.302] type must be string, but is object");
    EXPECT_EQ(got[4].second.status, "OK");
    EXPECT_EQ(got[4].second.log,
              error_line("not found key addr") + error_line("not found key value"));
    EXPECT_EQ(got[5].second.status, "OK");
}

// ---------------------------------------------------------------------------------------------

TEST(RpcRecordsConcurrency, RecordsOnSeparateThreads) {
    const std::string text =
        R"({"id":"1","method":"m","jsonrpc":"2.0","result":{"txJson":"{}","height":"1","vrfJson":"v","txType":"0","time":"2","gas":"3"}})";
    txAck ref;
    ASSERT_EQ(ref._paseFromJson(text), "OK");
    const std::string want = ref._paseToString();
    std::vector<std::thread> threads;
    std::vector<int> bad(8, 0);
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            for (int k = 0; k < 200; ++k) {
                txAck a;
                tx_req tx;
                if (a._paseFromJson(text) != "OK" || a._paseToString() != want) {
                    ++bad[i];
                }
                if (tx._paseFromJson(
                        R"({"params":{"fromAddr":["a"],"toAddr":[{"addr":"x","value":"1"}]}})") !=
                        "OK" ||
                    tx.toAddr.size() != 1) {
                    ++bad[i];
                }
            }
        });
    }
    for (auto& th : threads) {
        th.join();
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(bad[i], 0) << "thread " << i;
    }
}

}  // namespace
