#pragma once

// A stand-in for the Java runtime's JNIEnv, so the natives can run in native tests under the
// sanitizers (leaks, races and memory errors show up there, not inside a real JVM).
//
// It implements the JNI functions that the natives use, with Java's semantics for strings
// (UTF-16 inside, getBytes("UTF-8") with '?' for unpaired surrogates, modified UTF-8 for
// NewStringUTF/GetStringUTFChars) and arrays. On top of that it checks the JNI rules:
//  - while an exception is pending only the functions that JNI allows then may be called;
//  - every GetByteArrayElements / GetStringUTFChars is released;
//  - local references are counted, so a test can see what a native leaves behind.
// FailAt(n) makes the n-th call that can raise an exception fail as the runtime does when it is
// out of memory: the call returns null and leaves an exception pending.
//
// Each FakeJni serves one thread; tests that run natives concurrently make one per thread.

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <jni.h>

#include "utf8_encode.h"

namespace fakejni {

class FakeJni {
  public:
    FakeJni();
    ~FakeJni();
    FakeJni(const FakeJni&) = delete;
    FakeJni& operator=(const FakeJni&) = delete;

    JNIEnv* env() { return &m_env; }

    // Java values made by the test; they are not local references of the native under test.
    jstring string(const std::u16string& s);
    jstring utf8_string(const std::string& utf8);  // a Java string holding this UTF-8 text
    jbyteArray bytes(const std::string& b);

    // Reading values that natives return.
    std::u16string chars(jstring s) const;
    std::string utf8(jstring s) const;  // the string as UTF-8 (for ASCII and valid text)
    std::string array(jbyteArray a) const;

    // Failure injection: the n-th call (1-based) that can raise fails with a pending exception.
    void FailAt(int n) { m_fail_at = n; }
    bool injected() const { return m_injected; }
    bool pending() const { return m_pending; }
    int raising_calls() const { return m_raising_calls; }

    // Rule checks.
    const std::vector<std::string>& violations() const { return m_violations; }
    std::size_t live_locals() const { return m_locals.size(); }
    bool is_live_local(jobject o) const;
    std::size_t outstanding_elements() const { return m_outstanding; }
    // Whether any byte array ever made here (released ones included) holds |needle|.
    bool any_array_contains(const std::string& needle) const;

    // Internal: used by the JNI function table.
    struct Env : JNIEnv {
        FakeJni* owner;
    };
    struct Obj;
    Obj* obj(jobject o) const;
    jobject new_local(std::unique_ptr<Obj> o);
    bool enter(const char* name, bool allowed_while_pending = false);
    bool maybe_fail();
    void violation(const std::string& what) { m_violations.push_back(what); }
    void delete_local(jobject o);
    void set_pending() { m_pending = true; }
    void clear_pending() { m_pending = false; }
    void add_outstanding(long d) {
        m_outstanding = static_cast<std::size_t>(static_cast<long>(m_outstanding) + d);
    }

  private:
    Env m_env;
    JNINativeInterface_ m_table;
    std::vector<std::unique_ptr<Obj>> m_objects;
    std::set<Obj*> m_locals;
    std::vector<std::string> m_violations;
    std::size_t m_outstanding = 0;
    int m_fail_at = 0;
    int m_raising_calls = 0;
    bool m_injected = false;
    bool m_pending = false;
};

// UTF-8 as String.getBytes("UTF-8") writes it: unpaired surrogates become '?'.
using utf8ref::java_utf8;
// UTF-16 from well-formed UTF-8 (test input written by hand).
std::u16string from_utf8(const std::string& s);

}  // namespace fakejni
