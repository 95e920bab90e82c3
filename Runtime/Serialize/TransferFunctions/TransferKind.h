#pragma once

#include "Runtime/Serialize/TransferFlags.h"

#include <cstdint>

// What every transfer kind tells a routine about itself, so a routine can
// branch at compile time (a behaviour normalising "m_Enabled" after a read,
// a packed colour undoing a byte reversal). Each kind derives from one
// instance with its own answers.
//
// Besides these, every kind offers the same operations, which is all a
// routine or a type's SerializeTraits may call:
//   Transfer(field, name, flags), TransferWithTypeName(field, name, type,
//   flags)                       one named field; the type name comes from
//                                SerializeTraits unless given
//   TransferBasicData(value)     a basic value inside the open field
//   TransferSTLStyleArray(c, f)  a container: count, then the elements
//   TransferPersistentPointer(id)  the two halves of a persistent pointer
//   TransferTypelessHeader/Body  a byte block the class allocates itself
//   AlignTo4(), DeclareVersion(v), AddFlagsToCurrentField(flags)
//   ReversesByteOrder()          whether stored values arrive reversed
// A kind that reads by name answers IsReadingByName() and also offers
// StoredVersionIs(v) for routines that read older layouts.
template <bool kReading, bool kWriting, bool kRemapping, bool kBuildingTypeTree, bool kReadingByName = false>
class TransferKind
{
public:
    static constexpr bool IsReading() { return kReading; }
    // Reading through a stored type tree, where a routine may test the
    // stored version of its node.
    static constexpr bool IsReadingByName() { return kReadingByName; }
    static constexpr bool IsWriting() { return kWriting; }
    static constexpr bool IsRemappingPointers() { return kRemapping; }
    static constexpr bool IsBuildingTypeTree() { return kBuildingTypeTree; }

    uint32_t GetOptions() const { return m_Options; }
    void SetOptions(uint32_t options) { m_Options = options; }
    bool HasOption(TransferOptions option) const { return (m_Options & option) != 0; }

protected:
    explicit TransferKind(uint32_t options)
        : m_Options(options)
    {
    }

    uint32_t m_Options;
};
