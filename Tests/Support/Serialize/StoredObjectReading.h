#pragma once

#include "Runtime/Objects/BaseObject.h"
#include "Tests/Support/ObjectPtr.h"

#include <cstdint>
#include <ostream>
#include <vector>

class TypeTree;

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

// Stores an object of the class under `tree` with its little-endian bytes
// alone in a serialized file of either byte order and reads it back as a
// load does, with its life-cycle steps; null when the file refuses it.
ObjectPtr<Object> LoadStoredObject(ClassID classID, const TypeTree& tree, const std::vector<uint8_t>& bytes,
                                   bool bigEndian);

// The fields of a stored type, in order.
std::vector<const TypeTree*> ChildFields(const TypeTree& tree);

// Stores the object alone in a serialized file and reads it back as a load
// does, with its life-cycle steps; null when the file refuses it.
ObjectPtr<Object> LoadThroughFile(Object& written, const StoredReadCase& how);
