#include "sig/sig.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include "codec/Sutil.h"
#include "sig/ossl_ptr.h"

// ==== keys ====

// ==== end keys ====

// ==== base64 key text ====

// ==== end base64 key text ====

// ==== message signatures ====

// ==== end message signatures ====

// ==== seeds ====

// ==== end seeds ====

// ==== addresses ====

// ==== end addresses ====
