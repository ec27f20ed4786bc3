#pragma once

// Owners for what the signing functions hand out, so every test releases it as the header
// comments promise: key handles with free_pkey, malloc'ed buffers with free. The new[] arrays
// (getPubStr_base64, generate_EVP_PKEY_by_seed) need nothing of their own: std::unique_ptr<char[]>.

#include <cstdlib>
#include <memory>

#include <openssl/evp.h>

#include "codec/ownership.h"
#include "sig/sig.h"

namespace testutil {

struct KeyFree {
    void operator()(EVP_PKEY* k) const { free_pkey(k); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;

using Malloced = sdk::Malloced<char>;
using MallocedBytes = sdk::Malloced<unsigned char>;

}  // namespace testutil
