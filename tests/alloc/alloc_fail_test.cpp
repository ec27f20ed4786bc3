// The text forms that report no failure (getPriStr_c, getPubStr_c, getAddr_c) when the copy they
// hand out cannot be allocated: they must store a null pointer and 0, so that a caller who did not
// initialise the out-parameters never frees garbage.
//
// This binary interposes malloc. Every call goes on to glibc's allocator, except that the thread
// that armed the plan below can make one chosen call of one size return null. The copy a form hands
// out is its last allocation of that size (the text's length plus the NUL), so a first run counts
// the allocations of that size and a second run fails the last of them.

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "sig/sig.h"
#include "sig/sigTx.h"
#include "test_util.h"
#include "unit/sig_owners.h"

extern "C" void* __libc_malloc(std::size_t size);

namespace {

// All zero until a test arms it; trivially initialised, so it lives in static TLS and reading it
// from malloc allocates nothing.
struct FailPlan {
    std::size_t size;  // the size watched; 0 = disarmed
    long fail_at;      // the 1-based call of that size that returns null; 0 = count only
    long seen;
    bool fired;
};
thread_local FailPlan t_plan;

}  // namespace

extern "C" void* malloc(std::size_t size) {
    FailPlan& plan = t_plan;
    if (plan.size != 0 && size == plan.size) {
        ++plan.seen;
        if (plan.seen == plan.fail_at) {
            plan.fired = true;
            errno = ENOMEM;
            return nullptr;
        }
    }
    return __libc_malloc(size);
}

namespace {

using testutil::Bytes;
using testutil::Key;
using testutil::Malloced;

using PlainForm = void (*)(const void*, char**, int*);

// Runs |form| with the plan armed for |size| (failing call |fail_at|, or none for 0) and returns
// the number of allocations of that size it made.
long run_with_plan(PlainForm form, const void* key, char** out, int* len, std::size_t size,
                   long fail_at, bool* fired) {
    t_plan = FailPlan{size, fail_at, 0, false};
    form(key, out, len);
    const FailPlan plan = t_plan;
    t_plan = FailPlan{};
    *fired = plan.fired;
    return plan.seen;
}

// RFC 8032, 7.1, TEST 1: the secret key, and the public key in its 44-byte DER form.
const char kRfcSk1[] = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";
const char kRfcPk1Der[] =
    "302a300506032b6570032100d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
// Its EIP-55 address over the DER public key, computed by independent code
// (tests/unit/address_test.cpp).
const char kRfcAddr1[] = "0x4F2B918a5AE88645E695e4502e7a0ab7819F6153";

TEST(AllocFail, PlainTextFormsStoreNullAndZeroWhenTheCopyFails) {
    Key key(ImportFromHexStr(kRfcSk1));
    ASSERT_TRUE(key);
    const struct {
        const char* name;
        PlainForm form;
        const void* key;
        std::string text;
    } cases[] = {
        {"getPriStr_c", getPriStr_c, key.get(), testutil::from_hex(kRfcSk1)},
        {"getPubStr_c", getPubStr_c, key.get(), testutil::from_hex(kRfcPk1Der)},
        {"getAddr_c", getAddr_c, key.get(), kRfcAddr1},
        // The null handle's texts are copies too, and fail the same way.
        {"getPriStr_c, null handle", getPriStr_c, nullptr, "error"},
        {"getPubStr_c, null handle", getPubStr_c, nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t copy_size = c.text.size() + 1;
        bool fired = false;

        // Once unwatched, so that what OpenSSL sets up on first use is not counted below.
        char* out = nullptr;
        int len = -1;
        c.form(c.key, &out, &len);
        std::free(out);

        // Counting run: the text is handed out as before.
        out = nullptr;
        len = -1;
        const long count = run_with_plan(c.form, c.key, &out, &len, copy_size, 0, &fired);
        Malloced owned(out);
        ASSERT_GE(count, 1);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(len, static_cast<int>(c.text.size()));
        EXPECT_EQ(Bytes(std::string(out, copy_size)), Bytes(c.text + '\0'));

        // The same call with the copy failing, out-parameters holding garbage.
        char* garbage = reinterpret_cast<char*>(0x5a5a5a5a);
        out = garbage;
        len = 0x5a5a;
        run_with_plan(c.form, c.key, &out, &len, copy_size, count, &fired);
        ASSERT_TRUE(fired);
        EXPECT_EQ(out, nullptr);
        EXPECT_EQ(len, 0);
        if (out != garbage) {
            std::free(out);
        }
    }
}

// The switch itself: a watched allocation fails once, the others go through.
TEST(AllocFail, PlanFailsExactlyTheChosenCall) {
    // Called through a volatile pointer, so the compiler cannot drop or fold the allocations.
    void* (*volatile alloc)(std::size_t) = std::malloc;
    t_plan = FailPlan{977, 2, 0, false};
    void* first = alloc(977);
    void* second = alloc(977);
    void* third = alloc(977);
    void* other = alloc(978);
    const FailPlan plan = t_plan;
    t_plan = FailPlan{};
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(third, nullptr);
    EXPECT_NE(other, nullptr);
    EXPECT_EQ(plan.seen, 3);
    EXPECT_TRUE(plan.fired);
    std::free(first);
    std::free(third);
    std::free(other);
}

}  // namespace
