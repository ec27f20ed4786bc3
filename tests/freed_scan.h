#pragma once

// Finds secrets that our code leaves behind in memory it gives back to the C++ heap.
//
// Including this header replaces the global operator new and delete of the binary, so include it
// from exactly one source file of each test binary (a second one fails to link). new allocates
// with malloc; delete, while a freedscan::Watch is alive, copies the block it is about to free
// (all malloc_usable_size bytes) into a fixed arena before freeing it. After the call under test,
// Watch::held tells whether any of those blocks held a given text. Only operator delete is
// watched, which is what every standard container, string and new[] buffer of the library goes
// through; blocks released with free (OpenSSL's own copies among them) are not seen.
//
// Replacing operator new and delete works under AddressSanitizer and ThreadSanitizer as well:
// their malloc and free then serve both. One Watch at a time; the blocks are recorded from any
// thread, but the tests that use this run the code under test on their own thread only.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <malloc.h>

namespace freedscan {

namespace internal {

constexpr std::size_t kArenaSize = 8u << 20;
constexpr std::size_t kMaxBlocks = 1u << 16;

struct Block {
    std::size_t offset;
    std::size_t size;
};

// Zero-initialised storage only, so that nothing here allocates or runs a constructor before
// main: operator new and delete are called from the start of the process on.
inline std::atomic<bool> g_armed{false};
inline std::atomic_flag g_lock = ATOMIC_FLAG_INIT;
inline unsigned char g_arena[kArenaSize];
inline Block g_blocks[kMaxBlocks];
inline std::size_t g_used = 0;
inline std::size_t g_count = 0;
inline bool g_overflow = false;

inline void record(const void* p) {
    if (p == nullptr || !g_armed.load(std::memory_order_acquire)) {
        return;
    }
    const std::size_t size = malloc_usable_size(const_cast<void*>(p));
    while (g_lock.test_and_set(std::memory_order_acquire)) {
    }
    if (g_count == kMaxBlocks || kArenaSize - g_used < size) {
        g_overflow = true;
    } else {
        std::memcpy(g_arena + g_used, p, size);
        g_blocks[g_count++] = Block{g_used, size};
        g_used += size;
    }
    g_lock.clear(std::memory_order_release);
}

inline void* allocate(std::size_t size) {
    if (size == 0) {
        size = 1;
    }
    for (;;) {
        void* p = std::malloc(size);
        if (p != nullptr) {
            return p;
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr) {
            throw std::bad_alloc();
        }
        handler();
    }
}

inline void release(void* p) {
    record(p);
    std::free(p);
}

}  // namespace internal

// Watch records every block freed through operator delete from its construction to its
// destruction (or to stop()), and wipes its copies when it ends.
class Watch {
  public:
    Watch() {
        reset();
        internal::g_armed.store(true, std::memory_order_release);
    }
    ~Watch() {
        stop();
        std::memset(internal::g_arena, 0, internal::g_used);
        reset();
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    // Ends the recording. Every query below ends it first, so that the test's own work (the
    // query, a failure message) is never mistaken for the code under test.
    void stop() { internal::g_armed.store(false, std::memory_order_release); }

    // The number of blocks recorded, and whether some could not be (the test must then fail).
    std::size_t blocks() {
        stop();
        return internal::g_count;
    }
    bool overflow() {
        stop();
        return internal::g_overflow;
    }

    // Whether a recorded block holds the |len| bytes at |needle|.
    bool held(const void* needle, std::size_t len) {
        stop();
        for (std::size_t i = 0; i < internal::g_count; ++i) {
            const internal::Block& b = internal::g_blocks[i];
            if (len != 0 && b.size >= len &&
                memmem(internal::g_arena + b.offset, b.size, needle, len) != nullptr) {
                return true;
            }
        }
        return false;
    }
    bool held(const std::string& needle) { return held(needle.data(), needle.size()); }
    bool held(const std::u16string& needle) {
        return held(needle.data(), needle.size() * sizeof(char16_t));
    }

    // Whether a recorded block holds a part of |secret|: a run of |window| units of it that starts
    // at a multiple of |window| / 2, so that every copy of |window| * 3 / 2 units or more shows.
    template <typename Char>
    bool held_part_of(const std::basic_string<Char>& secret, std::size_t window) {
        const std::size_t step = window / 2 == 0 ? 1 : window / 2;
        for (std::size_t at = 0; at + window <= secret.size(); at += step) {
            if (held(secret.data() + at, window * sizeof(Char))) {
                return true;
            }
        }
        return false;
    }

  private:
    static void reset() {
        internal::g_used = 0;
        internal::g_count = 0;
        internal::g_overflow = false;
    }
};

}  // namespace freedscan

void* operator new(std::size_t size) { return freedscan::internal::allocate(size); }
void* operator new[](std::size_t size) { return freedscan::internal::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return freedscan::internal::allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return freedscan::internal::allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { freedscan::internal::release(p); }
void operator delete[](void* p) noexcept { freedscan::internal::release(p); }
void operator delete(void* p, std::size_t) noexcept { freedscan::internal::release(p); }
void operator delete[](void* p, std::size_t) noexcept { freedscan::internal::release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { freedscan::internal::release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { freedscan::internal::release(p); }
