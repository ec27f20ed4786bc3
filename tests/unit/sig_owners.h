#pragma once

// Owners for what the signing functions hand out, so every test releases it as the header
// comments promise: key handles with free_pkey, malloc'ed buffers with free. The new[] arrays
// (getPubStr_base64, generate_EVP_PKEY_by_seed) need nothing of their own: std::unique_ptr<char[]>.

#include <openssl/evp.h>

#include <cstdlib>
#include <memory>

#include "sig/sig.h"

namespace testutil {

struct KeyFree {
    void operator()(EVP_PKEY* k) const { free_pkey(k); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

struct MallocFree {
    void operator()(void* p) const { std::free(p); }
};
using Malloced = std::unique_ptr<char, MallocFree>;
using MallocedBytes = std::unique_ptr<unsigned char, MallocFree>;

}  // namespace testutil
