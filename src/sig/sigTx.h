#pragma once

// Transaction signing (directly, from JSON, inside a txAck reply) and the EIP-55 account address.

#include <string>

// ==== addresses ====

// ==== end addresses ====

// ==== transaction signing ====

// ==== end transaction signing ====

// ==== txAck signing ====

// ==== end txAck signing ====
