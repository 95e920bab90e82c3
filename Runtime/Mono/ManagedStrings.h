#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct MonoString;

// Text crossing between the engine (UTF-8 bytes) and scripts (the runtime's
// UTF-16 strings). Main thread, or a thread attached to the runtime.

// A new managed string of the UTF-8 text in the current domain. Text the
// runtime refuses (not valid UTF-8) gives the empty string: never null while
// the runtime runs.
MonoString* NewManagedString(const char* text);
// The same for count bytes, which need not end in a zero.
MonoString* NewManagedStringFromChars(const char* characters, size_t count);
MonoString* NewManagedStringFromString(const std::string& text);

// The UTF-8 form of a managed string: empty for null and for a string the
// runtime cannot convert (an unpaired surrogate). Short ASCII strings (at
// most 256 characters) are narrowed without asking the runtime.
std::string ManagedStringToString(MonoString* string);

// Copies the low byte of each character into destination (count bytes);
// false at the first character of 128 or more, whose predecessors have been
// written.
bool CopyAsciiFromUtf16(char* destination, const uint16_t* characters, size_t count);
