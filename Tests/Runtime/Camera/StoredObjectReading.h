#pragma once

#include "Runtime/BaseClasses/BaseObject.h"
#include "Tests/Support/ObjectPtr.h"

#include <ostream>

// How a stored object is read back: the stream reader of the file's byte
// order, or the by-name reader (the stored layout then has one field more
// than the class's own).
struct StoredReadCase
{
    bool bigEndian;
    bool byName;

    friend std::ostream& operator<<(std::ostream& out, const StoredReadCase& c)
    {
        return out << (c.bigEndian ? "big-endian" : "little-endian") << (c.byName ? ", by name" : ", as a stream");
    }
};

inline constexpr StoredReadCase kStoredReadCases[] = {{false, false}, {true, false}, {false, true}, {true, true}};

// Stores the object alone in a serialized file and reads it back as a load
// does, with its life-cycle steps; null when the file refuses it.
ObjectPtr<Object> LoadThroughFile(Object& written, const StoredReadCase& how);
