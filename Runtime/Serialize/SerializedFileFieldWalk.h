#pragma once

#include <cstdint>
#include <string>

class TypeTree;

// Receives the stored fields of one object in stream order while
// WalkStoredFields follows the object's stored type tree. Depth is 0 for the
// root. Positions are offsets into the walked bytes.
class StoredFieldVisitor
{
public:
    virtual ~StoredFieldVisitor() = default;

    // A record or container node, before its children.
    virtual void EnterNode(const TypeTree& /*node*/, int /*depth*/, int /*position*/) {}
    virtual void LeaveNode(const TypeTree& /*node*/, int /*depth*/) {}
    // An array node with its stored element count, before its "size" leaf.
    // Answer false to have the elements stepped over without visits.
    virtual bool EnterArray(const TypeTree& /*node*/, int /*depth*/, int /*position*/, int32_t /*count*/)
    {
        return true;
    }
    // A leaf: node.m_ByteSize bytes at position.
    virtual void VisitValue(const TypeTree& /*node*/, int /*depth*/, int /*position*/) {}
};

struct StoredFieldWalkResult
{
    bool ok = false;
    // Where the walk ended (where it stopped, on failure).
    int endPosition = 0;
    // Why the walk stopped; empty when ok.
    std::string error;
};

// Follows the stored layout of one object over its bytes: leaves take their
// byte size, records their children in order, arrays a "size" count and that
// many "data" elements, and a node flagged align-after moves the position to
// the next multiple of 4 counted from filePosition (the stream position of
// bytes[0]). Counts are read in the stored byte order. Every step is bounds
// tested: a walk that would run past size, a negative count, a count whose
// elements cannot fit in the bytes left, or a malformed array node stops
// with a reason. Used to inspect stored objects and to reverse their byte
// order, never to read them into engine objects.
StoredFieldWalkResult WalkStoredFields(const TypeTree& root, const uint8_t* bytes, int size, int64_t filePosition,
                                       bool swapped, StoredFieldVisitor& visitor);
