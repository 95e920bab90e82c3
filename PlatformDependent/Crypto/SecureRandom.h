#pragma once

#include <cstdint>

// Fills `length` bytes from the system's cryptographic generator. False when
// it cannot (the bytes are then not to be used). Any thread.
bool FillSecureRandom(uint8_t* bytes, int length);
