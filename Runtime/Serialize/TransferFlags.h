#pragma once

#include <cstdint>

// The option word handed to a transfer object when it is created.
enum TransferOptions : uint32_t
{
    kTransferNoOptions = 0,
    // Persistent pointers are stored as file references ("m_FileID",
    // "m_PathID") and converted to and from instance ids; without it the
    // stream holds the instance id itself.
    kTransferFileReferences = 0x1,
    // The fields tying an object into the hierarchy ("m_GameObject",
    // "m_Children", "m_Father", "m_Materials") are left out.
    kTransferSkipHierarchyLinks = 0x2,
    // The stored bytes are in the other byte order (read by name only; the
    // stream kinds have a swapped kind of their own).
    kTransferSwapEndian = 0x200,
    // Carried when a file builds a class's current layout; read by nothing.
    kTransferBuildingForFile = 0x2000,
};

// Flag bits of a serialized field. The effective flags of a field are its
// own ORed with those of every enclosing field. Bits without a reader are
// carried and stored unchanged.
enum FieldMetaFlags : uint32_t
{
    kFieldFlagsNone = 0,
    kFieldFlagHidden = 0x1,
    // The clone keeps sharing the referenced object.
    kFieldFlagKeepReferenceOnClone = 0x2,
    kFieldFlagFormatSetting = 0x10,
    kFieldFlagLinkDetail = 0x20,
    // Followed as owned when collecting the objects an object owns.
    kFieldFlagOwnedReference = 0x40,
    // On clone, a reference to an object without a copy becomes null.
    kFieldFlagClearWithoutClone = 0x80,
    kFieldFlagToggle = 0x100,
    kFieldFlagSetting = 0x800,
    kFieldFlagSimpleRecord = 0x2000,
    // The stream is aligned to 4 bytes after this field.
    kFieldFlagAlignAfter = 0x4000,
    // A field inside this one is aligned; never read as one block.
    kFieldFlagAnyChildAligned = 0x8000,
    kFieldFlagHierarchyLink = 0x10000,
    // Not followed by the unused-asset collection.
    kFieldFlagNotCollected = 0x20000,

    // Combinations in use.
    kFieldFlagsOwnedHierarchyLink = 0x10061,
    kFieldFlagsFatherLink = 0x10081,
};

constexpr FieldMetaFlags operator|(FieldMetaFlags a, FieldMetaFlags b)
{
    return static_cast<FieldMetaFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
