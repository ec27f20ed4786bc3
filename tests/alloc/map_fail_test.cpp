// txJsonSign, and the native sigTx over it, when a page mapping of a large call fails: the arena's
// mapped blocks, the print buffer's first mapping and each of its growths. A failure must end in
// std::bad_alloc thrown to the caller (for the native, its failure value), with |json| left as it
// was, and must leave nothing behind that changes the next call.
//
// This binary interposes mmap and mremap. Every call goes on to the kernel, except that the thread
// that armed the plan below can make one chosen call of 1 MiB or more fail with ENOMEM. The
// library maps nothing smaller; glibc's own allocator maps through its internal entry points, so
// heap allocations are never counted.

#include <cerrno>
#include <cstdarg>
#include <cstddef>
#include <functional>
#include <new>
#include <string>

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "jni/com_example_jni_sig.h"
#include "jni/fake_jni.h"
#include "sig/sig.h"
#include "sig/sigTx.h"
#include "unit/sig_owners.h"

namespace {

constexpr std::size_t kWatchedFrom = std::size_t{1} << 20;

// All zero until a test arms it; trivially initialised, so it lives in static TLS and reading it
// from mmap allocates nothing.
struct MapPlan {
    bool armed;
    long fail_mmap_at;    // the 1-based watched mmap that fails; 0 = none
    long fail_mremap_at;  // the 1-based watched mremap that fails; 0 = none
    long mmaps;
    long mremaps;
    bool fired;
};
thread_local MapPlan t_plan;

}  // namespace

extern "C" void* mmap(void* addr, std::size_t length, int prot, int flags, int fd, off_t offset) {
    MapPlan& plan = t_plan;
    if (plan.armed && length >= kWatchedFrom && ++plan.mmaps == plan.fail_mmap_at) {
        plan.fired = true;
        errno = ENOMEM;
        return MAP_FAILED;
    }
    return reinterpret_cast<void*>(syscall(SYS_mmap, addr, length, prot, flags, fd, offset));
}

extern "C" void* mremap(void* old_address, std::size_t old_size, std::size_t new_size, int flags,
                        ...) {
    void* new_address = nullptr;
    if ((flags & MREMAP_FIXED) != 0) {
        va_list args;
        va_start(args, flags);
        new_address = va_arg(args, void*);
        va_end(args);
    }
    MapPlan& plan = t_plan;
    if (plan.armed && new_size >= kWatchedFrom && ++plan.mremaps == plan.fail_mremap_at) {
        plan.fired = true;
        errno = ENOMEM;
        return MAP_FAILED;
    }
    return reinterpret_cast<void*>(
        syscall(SYS_mremap, old_address, old_size, new_size, flags, new_address));
}

namespace {

using testutil::Key;

// RFC 8032, 7.1, TEST 1: the secret key.
const char kRfcSk1[] = "9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60";

// A transaction whose text prints to over 3 MiB from one long string: its message fits in the
// arena's heap blocks, so every watched mapping is the print buffer's (the first, then growths).
std::string long_string_tx() {
    return "{\"utxo\":{\"owner\":[\"1Owner\"],\"vin\":[{\"prevOut\":[{\"hash\":\"aa\",\"n\":1}]}]},"
           "\"data\":\"" +
           std::string(3u << 20, 'd') + "\"}";
}

// A transaction of many contract inputs (which take no signature): its message needs mapped arena
// blocks, and its text the print buffer's mappings.
std::string many_inputs_tx() {
    std::string tx = "{\"utxo\":{\"owner\":[\"1Owner\"],\"vin\":[";
    for (int i = 0; i < 20000; ++i) {
        tx += i == 0 ? "" : ",";
        tx += "{\"prevOut\":[{\"hash\":\"" + std::to_string(i) +
              "\",\"n\":7}],\"contractAddr\":\"0xC0ffee\"}";
    }
    return tx + "]}}";
}

struct Counts {
    long mmaps;
    long mremaps;
};

// Runs |call| with the plan armed to fail the given watched calls (0: none), and returns how many
// watched calls it made and whether a failure was injected.
Counts run_with_plan(const std::function<void()>& call, long fail_mmap_at, long fail_mremap_at,
                     bool* fired) {
    // Disarmed on the way out, also when |call| throws.
    struct Armed {
        bool* fired;
        ~Armed() {
            *fired = t_plan.fired;
            t_plan = MapPlan{};
        }
    } armed{fired};
    t_plan = MapPlan{true, fail_mmap_at, fail_mremap_at, 0, 0, false};
    call();
    return Counts{t_plan.mmaps, t_plan.mremaps};
}

// The plan itself: exactly the chosen watched call fails, smaller ones are not counted.
TEST(MapFail, PlanFailsExactlyTheChosenCall) {
    void* small = nullptr;
    void* big[3] = {};
    t_plan = MapPlan{true, 2, 0, 0, 0, false};
    small = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    for (void*& p : big) {
        p = mmap(nullptr, kWatchedFrom, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    }
    const MapPlan plan = t_plan;
    t_plan = MapPlan{};
    EXPECT_NE(small, MAP_FAILED);
    EXPECT_NE(big[0], MAP_FAILED);
    EXPECT_EQ(big[1], MAP_FAILED);
    EXPECT_NE(big[2], MAP_FAILED);
    EXPECT_EQ(plan.mmaps, 3);
    EXPECT_TRUE(plan.fired);
    munmap(small, 4096);
    munmap(big[0], kWatchedFrom);
    munmap(big[2], kWatchedFrom);
}

// Every watched mapping of a large call, failed in turn: std::bad_alloc, |json| unchanged, and
// the next call prints the same text as a call that never failed.
TEST(MapFail, TxJsonSignThrowsBadAllocAndLeavesTheTextAsItWas) {
    Key key(ImportFromHexStr(kRfcSk1));
    ASSERT_TRUE(key);
    const struct {
        const char* name;
        std::string tx;
        long min_mmaps;  // the mappings the text is chosen to need, at least
        long min_mremaps;
    } cases[] = {
        {"one long string", long_string_tx(), 1, 2},
        {"many inputs", many_inputs_tx(), 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string clean = c.tx;
        bool fired = false;
        const Counts counts = run_with_plan([&] { txJsonSign(clean, key.get()); }, 0, 0, &fired);
        ASSERT_FALSE(fired);
        ASSERT_GT(clean.size(), kWatchedFrom);
        ASSERT_GE(counts.mmaps, c.min_mmaps);
        ASSERT_GE(counts.mremaps, c.min_mremaps);

        auto fail_one = [&](long mmap_at, long mremap_at) {
            SCOPED_TRACE("mmap " + std::to_string(mmap_at) + ", mremap " +
                         std::to_string(mremap_at));
            std::string json = c.tx;
            bool failed = false;
            EXPECT_THROW(
                run_with_plan([&] { txJsonSign(json, key.get()); }, mmap_at, mremap_at, &failed),
                std::bad_alloc);
            EXPECT_TRUE(failed);
            EXPECT_TRUE(json == c.tx) << "json changed by a failed call";
            std::string again = c.tx;
            txJsonSign(again, key.get());
            EXPECT_TRUE(again == clean) << "the next call printed another text";
        };
        for (long k = 1; k <= counts.mmaps; ++k) {
            fail_one(k, 0);
        }
        for (long k = 1; k <= counts.mremaps; ++k) {
            fail_one(0, k);
        }
    }
}

// The native hands back its failure value for such a failure, with no exception pending in the
// runtime, and signs normally afterwards.
TEST(MapFail, NativeSigTxReturnsNullWhenAMappingFails) {
    Key key(ImportFromHexStr(kRfcSk1));
    ASSERT_TRUE(key);
    const jlong handle = static_cast<jlong>(reinterpret_cast<intptr_t>(key.get()));
    const std::string tx = long_string_tx();
    std::string clean = tx;
    txJsonSign(clean, key.get());

    for (const auto& at :
         {std::make_pair(1L, 0L), std::make_pair(0L, 1L), std::make_pair(0L, 2L)}) {
        SCOPED_TRACE("mmap " + std::to_string(at.first) + ", mremap " + std::to_string(at.second));
        fakejni::FakeJni jni;
        const jstring arg = jni.utf8_string(tx);
        jstring result = nullptr;
        bool fired = false;
        run_with_plan(
            [&] { result = Java_com_example_jni_sig_sigTx(jni.env(), nullptr, handle, arg); },
            at.first, at.second, &fired);
        EXPECT_TRUE(fired);
        EXPECT_EQ(result, nullptr);
        EXPECT_FALSE(jni.pending());
        EXPECT_TRUE(jni.violations().empty());

        const jstring signed_tx = Java_com_example_jni_sig_sigTx(jni.env(), nullptr, handle, arg);
        ASSERT_NE(signed_tx, nullptr);
        EXPECT_TRUE(jni.utf8(signed_tx) == clean) << "the next call printed another text";
    }
}

}  // namespace
