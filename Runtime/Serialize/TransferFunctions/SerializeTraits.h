#pragma once

#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Utilities/InlineVector.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// What every transfer kind needs to know about a field's type: its stored
// type name and its one transfer routine. A record declares both as members
// (static const char* GetTypeString() and template Transfer); types that
// cannot carry members (basic values, standard containers, plain math
// records) get a specialisation here or beside their routine.
//
//  kIsBasicType        a value the kinds move as bytes of its width
//  kIsPlainStreamData  its bytes in memory are its bytes in the stream, so
//                      containers of it move in one bulk copy natively
//  kMinimumStreamSize  the fewest stream bytes one element can take; a stored
//                      count is refused when count x this exceeds the bytes
//                      left
//
// A record may state kIsPlainStreamData and kMinimumStreamSize as static
// members of its own; without them it is neither plain nor smaller than one
// byte.
template <class T> constexpr int RecordMinimumStreamSize()
{
    if constexpr (requires { T::kMinimumStreamSize; })
        return T::kMinimumStreamSize;
    else
        return 1;
}

template <class T> constexpr bool RecordIsPlainStreamData()
{
    if constexpr (requires { T::kIsPlainStreamData; })
        return T::kIsPlainStreamData;
    else
        return false;
}

template <class T, class Enable = void> struct SerializeTraits
{
    static const char* GetTypeString() { return T::GetTypeString(); }
    template <class TransferFunction> static void Transfer(T& data, TransferFunction& transfer)
    {
        data.Transfer(transfer);
    }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsPlainStreamData = RecordIsPlainStreamData<T>();
    static constexpr int kMinimumStreamSize = RecordMinimumStreamSize<T>();
};

#define KORVA_BASIC_SERIALIZE_TRAITS(Type, TypeName, IsPlain)                                                          \
    template <> struct SerializeTraits<Type>                                                                           \
    {                                                                                                                  \
        static const char* GetTypeString() { return TypeName; }                                                        \
        template <class TransferFunction> static void Transfer(Type& data, TransferFunction& transfer)                 \
        {                                                                                                              \
            transfer.TransferBasicData(data);                                                                          \
        }                                                                                                              \
        static constexpr bool kIsBasicType = true;                                                                     \
        static constexpr bool kIsPlainStreamData = true;                                                               \
        static constexpr int kMinimumStreamSize = sizeof(Type);                                                        \
    }

// A stored bool byte may hold any value; readers make it 0 or 1, so its
// bytes are never bulk-copied into bools.
KORVA_BASIC_SERIALIZE_TRAITS(bool, "bool", false);
KORVA_BASIC_SERIALIZE_TRAITS(char, "char", true);
KORVA_BASIC_SERIALIZE_TRAITS(int8_t, "SInt8", true);
KORVA_BASIC_SERIALIZE_TRAITS(uint8_t, "UInt8", true);
KORVA_BASIC_SERIALIZE_TRAITS(int16_t, "SInt16", true);
KORVA_BASIC_SERIALIZE_TRAITS(uint16_t, "UInt16", true);
KORVA_BASIC_SERIALIZE_TRAITS(int32_t, "SInt32", true);
KORVA_BASIC_SERIALIZE_TRAITS(uint32_t, "UInt32", true);
KORVA_BASIC_SERIALIZE_TRAITS(float, "float", true);
KORVA_BASIC_SERIALIZE_TRAITS(double, "double", true);

#undef KORVA_BASIC_SERIALIZE_TRAITS

// A string is an array of "char" whose "Array" is flagged hidden, always
// followed by an alignment point inside the field.
template <> struct SerializeTraits<std::string>
{
    static const char* GetTypeString() { return "string"; }
    template <class TransferFunction> static void Transfer(std::string& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kFieldFlagHidden);
        transfer.AlignTo4();
    }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsPlainStreamData = false;
    static constexpr int kMinimumStreamSize = 4;
};

template <class Container> struct ContainerSerializeTraits
{
    template <class TransferFunction> static void Transfer(Container& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(data, kFieldFlagsNone);
    }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsPlainStreamData = false;
    static constexpr int kMinimumStreamSize = 4;
};

template <class T, class Allocator>
struct SerializeTraits<std::vector<T, Allocator>> : ContainerSerializeTraits<std::vector<T, Allocator>>
{
    static const char* GetTypeString() { return "vector"; }
};

// Stored exactly as a std::vector of the same elements.
template <class T, uint32_t InlineCount>
struct SerializeTraits<InlineVector<T, InlineCount>> : ContainerSerializeTraits<InlineVector<T, InlineCount>>
{
    static const char* GetTypeString() { return "vector"; }
};

template <class T, class Compare, class Allocator>
struct SerializeTraits<std::set<T, Compare, Allocator>> : ContainerSerializeTraits<std::set<T, Compare, Allocator>>
{
    static const char* GetTypeString() { return "set"; }
};

template <class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::map<Key, Value, Compare, Allocator>>
    : ContainerSerializeTraits<std::map<Key, Value, Compare, Allocator>>
{
    static const char* GetTypeString() { return "map"; }
};

// A multimap is stored as a map; reading inserts, so equal keys keep their
// stored order.
template <class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<std::multimap<Key, Value, Compare, Allocator>>
    : ContainerSerializeTraits<std::multimap<Key, Value, Compare, Allocator>>
{
    static const char* GetTypeString() { return "map"; }
};

// The element of a map. A key inside a map is const; writing and remapping
// go through it in place, reading builds a fresh pair and inserts it.
template <class First, class Second> struct SerializeTraits<std::pair<First, Second>>
{
    static const char* GetTypeString() { return "pair"; }
    template <class TransferFunction> static void Transfer(std::pair<First, Second>& data, TransferFunction& transfer)
    {
        transfer.Transfer(const_cast<std::remove_const_t<First>&>(data.first), "first");
        transfer.Transfer(data.second, "second");
    }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kIsPlainStreamData = false;
    static constexpr int kMinimumStreamSize =
        SerializeTraits<std::remove_const_t<First>>::kMinimumStreamSize + SerializeTraits<Second>::kMinimumStreamSize;
};

// The element type a container is read into: a map's pair with a mutable key.
template <class Container> struct ContainerElement
{
    using Type = typename Container::value_type;
};

template <class Key, class Value, class Compare, class Allocator>
struct ContainerElement<std::map<Key, Value, Compare, Allocator>>
{
    using Type = std::pair<Key, Value>;
};

template <class Key, class Value, class Compare, class Allocator>
struct ContainerElement<std::multimap<Key, Value, Compare, Allocator>>
{
    using Type = std::pair<Key, Value>;
};

template <class Container> using ContainerElementType = typename ContainerElement<Container>::Type;

// Sequences are resized and filled in place; associative containers are
// cleared and filled by insertion.
template <class Container>
concept ResizableSequence = requires(Container& c)
{
    c.resize(size_t(0));
    c.data();
};
