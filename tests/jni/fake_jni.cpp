#include "jni/fake_jni.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace fakejni {

// kind says which field is meaningful: strings keep their UTF-16 text in str, byte arrays their
// contents in bytes, and a kClass object uses neither.
struct FakeJni::Obj {
    enum Kind { kString, kByteArray, kClass } kind;
    std::u16string str;
    std::vector<jbyte> bytes;
};

namespace {

// Recovers the FakeJni through the owner field the constructor stores, so every env handed to
// these functions must be a FakeJni's own Env.
FakeJni* self(JNIEnv* env) { return static_cast<FakeJni::Env*>(env)->owner; }

// An arbitrary non-null token compared by identity: GetMethodID returns it only for getBytes, and
// CallObjectMethodV refuses any other method ID.
const jmethodID kGetBytes = reinterpret_cast<jmethodID>(0x6e7);

// Decodes the modified UTF-8 that NewStringUTF receives, one UTF-16 unit per one-, two- or
// three-byte form. A supplementary character comes as two three-byte surrogates, so no four-byte
// branch is needed. Example: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9. Decoding stops at the first
// zero byte.
std::u16string from_modified_utf8(const char* s) {
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    while (*p != 0) {
        if (*p < 0x80) {
            out.push_back(*p++);
        } else if ((*p & 0xE0) == 0xC0) {
            out.push_back(static_cast<char16_t>(((p[0] & 0x1F) << 6) | (p[1] & 0x3F)));
            p += 2;
        } else {
            out.push_back(static_cast<char16_t>(((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) |
                                                (p[2] & 0x3F)));
            p += 3;
        }
    }
    return out;
}

// Makes a fresh kClass local on every call, so two calls give two distinct handles. A null object
// gives null with no violation recorded.
jclass JNICALL GetObjectClass(JNIEnv* env, jobject o) {
    FakeJni* f = self(env);
    if (!f->enter("GetObjectClass") || f->obj(o) == nullptr) {
        return nullptr;
    }
    auto cls = std::make_unique<FakeJni::Obj>();
    cls->kind = FakeJni::Obj::kClass;
    return static_cast<jclass>(f->new_local(std::move(cls)));
}

// Only String.getBytes(String) looked up on a class object is accepted; any other lookup records a
// violation and leaves an exception pending, as a failed method lookup would.
jmethodID JNICALL GetMethodID(JNIEnv* env, jclass cls, const char* name, const char* sig) {
    FakeJni* f = self(env);
    if (!f->enter("GetMethodID") || f->maybe_fail()) {
        return nullptr;
    }
    if (f->obj(cls) == nullptr || f->obj(cls)->kind != FakeJni::Obj::kClass ||
        std::strcmp(name, "getBytes") != 0 || std::strcmp(sig, "(Ljava/lang/String;)[B") != 0) {
        f->violation(std::string("GetMethodID of an unexpected method ") + name + sig);
        f->set_pending();
        return nullptr;
    }
    return kGetBytes;
}

jstring JNICALL NewStringUTF(JNIEnv* env, const char* utf) {
    FakeJni* f = self(env);
    if (!f->enter("NewStringUTF") || f->maybe_fail()) {
        return nullptr;
    }
    auto s = std::make_unique<FakeJni::Obj>();
    s->kind = FakeJni::Obj::kString;
    s->str = from_modified_utf8(utf);
    return static_cast<jstring>(f->new_local(std::move(s)));
}

jstring JNICALL NewString(JNIEnv* env, const jchar* chars, jsize len) {
    FakeJni* f = self(env);
    if (!f->enter("NewString") || f->maybe_fail()) {
        return nullptr;
    }
    // A zero length with null chars is accepted as the empty string; a negative length, or null
    // chars with a positive length, is refused.
    if (len < 0 || (len > 0 && chars == nullptr)) {
        f->violation("NewString with a bad length");
        return nullptr;
    }
    auto s = std::make_unique<FakeJni::Obj>();
    s->kind = FakeJni::Obj::kString;
    s->str.assign(reinterpret_cast<const char16_t*>(chars), static_cast<std::size_t>(len));
    return static_cast<jstring>(f->new_local(std::move(s)));
}

// The C++ wrapper JNIEnv::CallObjectMethod passes its arguments on as a va_list.
jobject JNICALL CallObjectMethodV(JNIEnv* env, jobject o, jmethodID m, va_list args) {
    FakeJni* f = self(env);
    if (!f->enter("CallObjectMethod") || f->maybe_fail()) {
        return nullptr;
    }
    // The one variadic argument is the charset, which must be a string spelled exactly "UTF-8".
    jobject charset = va_arg(args, jobject);
    FakeJni::Obj* target = f->obj(o);
    FakeJni::Obj* cs = f->obj(charset);
    if (m != kGetBytes || target == nullptr || target->kind != FakeJni::Obj::kString ||
        cs == nullptr || cs->str != u"UTF-8") {
        f->violation("CallObjectMethod other than String.getBytes(\"UTF-8\")");
        f->set_pending();
        return nullptr;
    }
    auto a = std::make_unique<FakeJni::Obj>();
    a->kind = FakeJni::Obj::kByteArray;
    const std::string utf8 = java_utf8(target->str);
    a->bytes.assign(utf8.begin(), utf8.end());
    return f->new_local(std::move(a));
}

// The array's kind is not checked. A null handle and a pending exception both give 0 and record a
// violation.
jsize JNICALL GetArrayLength(JNIEnv* env, jarray a) {
    FakeJni* f = self(env);
    if (!f->enter("GetArrayLength") || f->obj(a) == nullptr) {
        f->violation("GetArrayLength of null");
        return 0;
    }
    return static_cast<jsize>(f->obj(a)->bytes.size());
}

jbyte* JNICALL GetByteArrayElements(JNIEnv* env, jbyteArray a, jboolean* is_copy) {
    FakeJni* f = self(env);
    if (!f->enter("GetByteArrayElements") || f->maybe_fail()) {
        return nullptr;
    }
    FakeJni::Obj* arr = f->obj(a);
    if (arr == nullptr) {
        f->violation("GetByteArrayElements of null");
        return nullptr;
    }
    // Always a copy, from malloc, so the sanitizers see reads past the end and missing releases.
    auto* copy = static_cast<jbyte*>(std::malloc(arr->bytes.size() + 1));
    // Skipped when empty, because data() of an empty vector may be null.
    if (!arr->bytes.empty()) {
        std::memcpy(copy, arr->bytes.data(), arr->bytes.size());
    }
    if (is_copy != nullptr) {
        *is_copy = JNI_TRUE;
    }
    // Paired with the decrement in ReleaseByteArrayElements, so a nonzero count after the native
    // returns shows a buffer never released.
    f->add_outstanding(1);
    return copy;
}

void JNICALL ReleaseByteArrayElements(JNIEnv* env, jbyteArray a, jbyte* elems, jint mode) {
    FakeJni* f = self(env);
    // Release is allowed while an exception is pending, since it is exactly what cleanup after a
    // failure must call.
    f->enter("ReleaseByteArrayElements", true);
    FakeJni::Obj* arr = f->obj(a);
    // Mode 0 and JNI_COMMIT copy the elements back into the array; JNI_ABORT discards them.
    if (arr != nullptr && mode != JNI_ABORT && !arr->bytes.empty()) {
        std::memcpy(arr->bytes.data(), elems, arr->bytes.size());
    }
    // JNI_COMMIT keeps the buffer live, so it is neither freed nor taken off the outstanding
    // count.
    if (mode != JNI_COMMIT) {
        std::free(elems);
        f->add_outstanding(-1);
    }
}

void JNICALL GetByteArrayRegion(JNIEnv* env, jbyteArray a, jsize start, jsize len, jbyte* buf) {
    FakeJni* f = self(env);
    if (!f->enter("GetByteArrayRegion") || f->maybe_fail()) {
        return;
    }
    FakeJni::Obj* arr = f->obj(a);
    // The sum is formed in size_t so start + len cannot overflow jsize. Example: start 2, len 3 on
    // a 4-byte array gives 5 > 4, a violation and a pending exception.
    if (arr == nullptr || start < 0 || len < 0 ||
        static_cast<std::size_t>(start) + static_cast<std::size_t>(len) > arr->bytes.size()) {
        f->violation("GetByteArrayRegion out of bounds");
        f->set_pending();
        return;
    }
    if (len > 0) {
        std::memcpy(buf, arr->bytes.data() + start, static_cast<std::size_t>(len));
    }
}

jbyteArray JNICALL NewByteArray(JNIEnv* env, jsize len) {
    FakeJni* f = self(env);
    if (!f->enter("NewByteArray") || f->maybe_fail()) {
        return nullptr;
    }
    auto a = std::make_unique<FakeJni::Obj>();
    a->kind = FakeJni::Obj::kByteArray;
    // The new array is zero-filled.
    a->bytes.assign(static_cast<std::size_t>(len), 0);
    return static_cast<jbyteArray>(f->new_local(std::move(a)));
}

void JNICALL SetByteArrayRegion(JNIEnv* env, jbyteArray a, jsize start, jsize len,
                                const jbyte* buf) {
    FakeJni* f = self(env);
    if (!f->enter("SetByteArrayRegion") || f->maybe_fail()) {
        return;
    }
    FakeJni::Obj* arr = f->obj(a);
    if (arr == nullptr || start < 0 || len < 0 ||
        static_cast<std::size_t>(start) + static_cast<std::size_t>(len) > arr->bytes.size()) {
        f->violation("SetByteArrayRegion out of bounds");
        f->set_pending();
        return;
    }
    if (len > 0) {
        std::memcpy(arr->bytes.data() + start, buf, static_cast<std::size_t>(len));
    }
}

const char* JNICALL GetStringUTFChars(JNIEnv* env, jstring s, jboolean* is_copy) {
    FakeJni* f = self(env);
    if (!f->enter("GetStringUTFChars") || f->maybe_fail()) {
        return nullptr;
    }
    FakeJni::Obj* str = f->obj(s);
    if (str == nullptr) {
        f->violation("GetStringUTFChars of null");
        return nullptr;
    }
    // Re-encodes the UTF-16 text as modified UTF-8 into a malloc'd NUL-terminated buffer, counted
    // outstanding like array elements.
    const std::string m = utf8ref::modified_utf8(str->str);
    char* out = static_cast<char*>(std::malloc(m.size() + 1));
    std::memcpy(out, m.c_str(), m.size() + 1);
    if (is_copy != nullptr) {
        *is_copy = JNI_TRUE;
    }
    f->add_outstanding(1);
    return out;
}

void JNICALL ReleaseStringUTFChars(JNIEnv* env, jstring, const char* chars) {
    FakeJni* f = self(env);
    f->enter("ReleaseStringUTFChars", true);
    // The string handle is ignored; whatever pointer is passed is freed.
    std::free(const_cast<char*>(chars));
    f->add_outstanding(-1);
}

jboolean JNICALL ExceptionCheck(JNIEnv* env) {
    FakeJni* f = self(env);
    // Allowed while pending, since it is how a native learns that an earlier call failed.
    f->enter("ExceptionCheck", true);
    return f->pending() ? JNI_TRUE : JNI_FALSE;
}

void JNICALL DeleteLocalRef(JNIEnv* env, jobject o) {
    FakeJni* f = self(env);
    f->enter("DeleteLocalRef", true);
    f->delete_local(o);
}

}  // namespace

// Zeroing the table leaves every entry not set below null.
FakeJni::FakeJni() {
    std::memset(&m_table, 0, sizeof(m_table));
    m_table.GetObjectClass = GetObjectClass;
    m_table.GetMethodID = GetMethodID;
    m_table.NewStringUTF = NewStringUTF;
    m_table.NewString = NewString;
    m_table.CallObjectMethodV = CallObjectMethodV;
    m_table.GetArrayLength = GetArrayLength;
    m_table.GetByteArrayElements = GetByteArrayElements;
    m_table.ReleaseByteArrayElements = ReleaseByteArrayElements;
    m_table.GetByteArrayRegion = GetByteArrayRegion;
    m_table.NewByteArray = NewByteArray;
    m_table.SetByteArrayRegion = SetByteArrayRegion;
    m_table.GetStringUTFChars = GetStringUTFChars;
    m_table.ReleaseStringUTFChars = ReleaseStringUTFChars;
    m_table.ExceptionCheck = ExceptionCheck;
    m_table.DeleteLocalRef = DeleteLocalRef;
    m_env.functions = &m_table;
    // The env carries this object's address, which is how self finds it.
    m_env.owner = this;
}

FakeJni::~FakeJni() = default;

// Test-made objects go into m_objects but not m_locals, so a native that calls DeleteLocalRef on
// its argument records a violation.
jstring FakeJni::string(const std::u16string& s) {
    auto o = std::make_unique<Obj>();
    o->kind = Obj::kString;
    o->str = s;
    m_objects.push_back(std::move(o));
    return reinterpret_cast<jstring>(m_objects.back().get());
}

jstring FakeJni::utf8_string(const std::string& utf8) { return string(from_utf8(utf8)); }

jbyteArray FakeJni::bytes(const std::string& b) {
    auto o = std::make_unique<Obj>();
    o->kind = Obj::kByteArray;
    o->bytes.assign(b.begin(), b.end());
    m_objects.push_back(std::move(o));
    return reinterpret_cast<jbyteArray>(m_objects.back().get());
}

// Throws logic_error for a null handle or a handle that is not a string.
std::u16string FakeJni::chars(jstring s) const {
    Obj* o = obj(s);
    if (o == nullptr || o->kind != Obj::kString) {
        throw std::logic_error("not a string");
    }
    return o->str;
}

std::string FakeJni::utf8(jstring s) const { return java_utf8(chars(s)); }

std::string FakeJni::array(jbyteArray a) const {
    Obj* o = obj(a);
    if (o == nullptr || o->kind != Obj::kByteArray) {
        throw std::logic_error("not a byte array");
    }
    return std::string(o->bytes.begin(), o->bytes.end());
}

// Scans every byte array ever made, including deleted locals, because delete_local removes only
// the m_locals entry and m_objects keeps the data.
bool FakeJni::any_array_contains(const std::string& needle) const {
    for (const auto& o : m_objects) {
        if (o->kind == Obj::kByteArray &&
            std::string(o->bytes.begin(), o->bytes.end()).find(needle) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool FakeJni::is_live_local(jobject o) const {
    return m_locals.count(reinterpret_cast<Obj*>(o)) != 0;
}

// No lookup: the handle is trusted to be an Obj this FakeJni made.
FakeJni::Obj* FakeJni::obj(jobject o) const { return reinterpret_cast<Obj*>(o); }

// The object stays owned by m_objects; m_locals only records that the handle is a live local.
jobject FakeJni::new_local(std::unique_ptr<Obj> o) {
    Obj* raw = o.get();
    m_objects.push_back(std::move(o));
    m_locals.insert(raw);
    return reinterpret_cast<jobject>(raw);
}

void FakeJni::delete_local(jobject o) {
    // A null handle is accepted silently; deleting the same local twice records a violation,
    // because the second erase finds nothing.
    if (o != nullptr && m_locals.erase(reinterpret_cast<Obj*>(o)) == 0) {
        violation("DeleteLocalRef of something that is not a live local reference");
    }
}

bool FakeJni::enter(const char* name, bool allowed_while_pending) {
    // Returning false lets the caller bail out with its failure value instead of acting on a
    // pending exception.
    if (m_pending && !allowed_while_pending) {
        violation(std::string(name) + " called while an exception is pending");
        return false;
    }
    return true;
}

bool FakeJni::maybe_fail() {
    // Counts only calls that passed enter. The match is exact: with m_fail_at 3 the third such
    // call fails and every later one succeeds.
    ++m_raising_calls;
    if (m_raising_calls == m_fail_at) {
        m_injected = true;
        m_pending = true;
        return true;
    }
    return false;
}

// Decodes standard UTF-8, four-byte forms included, into UTF-16 with surrogate pairs. Example:
// U+1F600 gives 0xF600 after subtracting 0x10000, so the high unit is 0xD800 + 0x3D = 0xD83D and
// the low is 0xDC00 + 0x200 = 0xDE00.
std::u16string from_utf8(const std::string& s) {
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const auto* end = p + s.size();
    while (p < end) {
        char32_t cp;
        if (*p < 0x80) {
            cp = *p++;
        } else if ((*p & 0xE0) == 0xC0) {
            cp = ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
            p += 2;
        } else if ((*p & 0xF0) == 0xE0) {
            cp = ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            p += 3;
        } else {
            cp = ((p[0] & 0x07) << 18) | ((p[1] & 0x3F) << 12) | ((p[2] & 0x3F) << 6) |
                 (p[3] & 0x3F);
            p += 4;
        }
        if (cp >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

}  // namespace fakejni
