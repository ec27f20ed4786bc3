#pragma once

// Ed25519 keys and their text forms, seeds and phrases, message signatures and account addresses.
// A key handle is an EVP_PKEY* passed as (const) void*; a function that returns one hands ownership
// to the caller, who releases it with free_pkey.

#include <cstddef>
#include <cstdint>
#include <string>

// Length in bytes of a primary seed, and of the Ed25519 private key derived from its hash.
static const int PrimeSeedNum = 16;
static const int DerivedSeedNum = 32;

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
