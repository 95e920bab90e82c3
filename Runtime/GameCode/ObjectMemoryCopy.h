#pragma once

#include <cstdint>
#include <vector>

class Object;

// An object's serialized state in a byte buffer and back, and copies made
// that way. The buffer holds the stream layout with the given transfer
// options (0 keeps persistent pointers as instance ids).

// Replaces buffer with the object's state; a size that disagrees with what
// was written is reported.
void WriteObjectToMemory(Object& object, std::vector<uint8_t>& buffer, uint32_t options);
// Reads the object's state from buffer; reading past its end is reported
// and the object keeps what was read.
void ReadObjectFromMemory(Object& object, const std::vector<uint8_t>& buffer, uint32_t options);
// The destination takes the source's state, then runs its after-load work
// as a fresh object (a copied component is left without a game object) and
// is marked changed. Objects of different classes are refused with an
// error, the destination unchanged.
bool CopyObjectBySerialization(Object& source, Object& destination);
