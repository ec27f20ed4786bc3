#pragma once

// Keccak-256 as the Keccak submission defines it (domain byte 0x01), the hash of EIP-55 addresses.
// It is not SHA3-256, which pads with 0x06 and gives different digests.

#include <string>

// Keccak256 returns the Keccak-256 of all bytes of |data| (NUL bytes included) as 64 uppercase hex
// digits, with no prefix, separator or line end. It cannot fail.
std::string Keccak256(const std::string& data);
