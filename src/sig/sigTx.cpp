#include "sig/sigTx.h"

#include <string>

#include "codec/Sutil.h"
#include "sig/ossl_ptr.h"
#include "sig/sig.h"

// ==== addresses ====

// ==== end addresses ====

// ==== transaction signing ====

// ==== end transaction signing ====

// ==== txAck signing ====

// ==== end txAck signing ====
