/*
 * Keeps the lookup tables that a read by name consults when a stored field disagrees with the
 * wanted one, and supplies converters between basic types. SafeBinaryRead asks for old field names
 * while it searches, then tests the stored type against the renames, and looks for a converter
 * only when that test fails. A converter opens a nested reader on the field, reads the value in
 * its stored width and copies the cast result to the destination. A stored type with neither
 * rename nor converter leaves the wanted field's value as it was.
 */
#include "Runtime/Serialize/TransferFunctions/ReadByNameConversions.h"

#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <type_traits>
#include <utility>

namespace
{
using TypeNamePair = std::pair<std::string, std::string>;

// Byte-wise by the first name, then by the second; looks up with views so a
// read allocates nothing.
struct CompareTypeNamePair
{
    using is_transparent = void;

    // Lookup keys are pairs of views while the stored keys are pairs of strings; turning both into
    // views lets one template order them in either combination.
    template <class A, class B> bool operator()(const A& a, const B& b) const
    {
        const int first = std::string_view(a.first).compare(std::string_view(b.first));
        if (first != 0)
            return first < 0;
        return std::string_view(a.second).compare(std::string_view(b.second)) < 0;
    }
};

struct ReadByNameTables
{
    // A multimap, because one stored type may stand for several wanted ones: PPtr<FileTexture> is
    // accepted as PPtr<Texture2D> and as PPtr<Texture>.
    std::multimap<std::string, std::string, std::less<>> typeRenames;
    // Keyed by the enclosing type and the wanted field, since a read knows the name it wants and
    // has to find the old ones.
    std::map<TypeNamePair, StoredFieldNames, CompareTypeNamePair> fieldRenames;
    std::map<TypeNamePair, ValueConverter, CompareTypeNamePair> conversions;
    bool defaultsRegistered = false;
};

ReadByNameTables& GetTables()
{
    // Built on the first call, so a registration made during static initialization of another
    // source file finds the tables ready.
    static ReadByNameTables tables;
    return tables;
}

std::pair<std::string_view, std::string_view> Key(std::string_view first, std::string_view second)
{
    // The views borrow the caller's characters, so this key serves lookups and must not be stored;
    // insertions build a TypeNamePair, which owns its strings.
    return {first, second};
}

// Reads the stored value at the outer reader's field through a reader of its
// own, as a value of the stored width.
template <class Stored> bool ReadStoredValue(SafeBinaryRead& outer, Stored& value)
{
    const TypeTree* node = outer.GetCurrentStoredNode();
    if (node == nullptr)
        return false;
    SafeBinaryRead nested;
    if (!nested.InitNestedReader(outer))
        return false;
    // The nested root is opened under the node's own name and type, so the root name test logs
    // nothing. ReadValue then checks the range and swaps bytes by the options taken over from the
    // outer reader.
    nested.BeginField(node->m_Name.c_str(), node->m_Type.c_str(), nullptr);
    const bool read = nested.ReadValue(value);
    nested.EndField();
    nested.GetStream().End();
    return read;
}

// The integers convert by the stored type's signedness: widened with sign or
// zero extension, narrowed to the low bytes, and any nonzero value is a true
// bool. Stored bools and chars are read as their raw byte.
template <class Stored, class Wanted> bool ConvertInteger(void* destination, SafeBinaryRead& reader)
{
    // A stored SInt8 of -1 reaches a 4-byte destination as 0xFFFFFFFF, which a signed field reads
    // as -1 again, while a UInt8 of 255 arrives as 255. A SInt32 of 256 becomes 0 in one byte but
    // true as a bool.
    Stored stored = 0;
    if (!ReadStoredValue(reader, stored))
        return false;
    Wanted value;
    if constexpr (std::is_same_v<Wanted, bool>)
        value = stored != 0;
    else
        value = static_cast<Wanted>(stored);
    // The destination carries no type here, so exactly the wanted width is copied; a wider copy
    // would overwrite whatever lies behind the field.
    std::memcpy(destination, &value, sizeof(value));
    return true;
}

template <class Stored, class Wanted> bool ConvertFloat(void* destination, SafeBinaryRead& reader)
{
    Stored stored = 0;
    if (!ReadStoredValue(reader, stored))
        return false;
    const Wanted value = static_cast<Wanted>(stored);
    std::memcpy(destination, &value, sizeof(value));
    return true;
}

// The destination only matters by its width (0 for bool).
template <class Stored> ValueConverter IntegerConverterTo(int wantedWidth)
{
    // Unsigned targets serve signed fields as well: the cast keeps the low bits, and the field
    // reads them back with its own sign. Whether widening extends the sign depends on Stored
    // alone.
    switch (wantedWidth)
    {
    case 4:
        return &ConvertInteger<Stored, uint32_t>;
    case 2:
        return &ConvertInteger<Stored, uint16_t>;
    case 1:
        return &ConvertInteger<Stored, uint8_t>;
    default:
        return &ConvertInteger<Stored, bool>;
    }
}

struct IntegerType
{
    const char* name;
    int width;
    ValueConverter (*converterTo)(int wantedWidth);
};

// In the order their conversions are registered.
constexpr IntegerType kIntegerTypes[] = {
    {"SInt32", 4, &IntegerConverterTo<int32_t>},  {"UInt32", 4, &IntegerConverterTo<uint32_t>},
    {"int", 4, &IntegerConverterTo<int32_t>},     {"unsigned int", 4, &IntegerConverterTo<uint32_t>},
    {"UInt16", 2, &IntegerConverterTo<uint16_t>}, {"SInt16", 2, &IntegerConverterTo<int16_t>},
    {"UInt8", 1, &IntegerConverterTo<uint8_t>},   {"SInt8", 1, &IntegerConverterTo<int8_t>},
    {"char", 1, &IntegerConverterTo<int8_t>},     {"bool", 0, &IntegerConverterTo<uint8_t>},
};

// Each pair is the stored type, then the wanted one, and holds in that direction only. As lookups
// take one step, a stored vector_set is accepted for set but not for vector.
constexpr std::pair<const char*, const char*> kDefaultTypeRenames[] = {
    {"PPtr<TransformComponent>", "PPtr<Transform>"},
    {"PPtr<FileTexture>", "PPtr<Texture2D>"},
    {"PPtr<FileTexture>", "PPtr<Texture>"},
    {"PPtr<Animation>", "PPtr<AnimationClip>"},
    {"PPtr<GOComponent>", "PPtr<Component>"},
    {"PPtr<Script>", "PPtr<TextAsset>"},
    {"UniqueIdentifier", "GUID"},
    {"Vector3f", "Vector2f"},
    {"vector_set", "set"},
    {"vector_map", "map"},
    {"set", "vector"},
    {"list", "vector"},
    {"deque", "vector"},
};
} // namespace

bool IsAcceptedTypeRename(std::string_view storedType, std::string_view wantedType)
{
    if (wantedType.starts_with("PPtr<$") && storedType.starts_with("PPtr<"))
        return true;
    const auto range = GetTables().typeRenames.equal_range(storedType);
    for (auto it = range.first; it != range.second; ++it)
    {
        if (it->second == wantedType)
            return true;
    }
    return false;
}

void RegisterTypeRename(std::string_view storedType, std::string_view wantedType)
{
    GetTables().typeRenames.emplace(std::string(storedType), std::string(wantedType));
}

void RegisterFieldRename(std::string_view typeName, std::string_view storedField, std::string_view wantedField)
{
    auto& renames = GetTables().fieldRenames;
    auto it = renames.find(Key(typeName, wantedField));
    // Old names of one wanted field gather in a single set, so a second rename adds to the first
    // instead of replacing it.
    if (it == renames.end())
        it = renames.emplace(TypeNamePair(typeName, wantedField), StoredFieldNames()).first;
    it->second.emplace(storedField);
}

void RegisterConversion(std::string_view storedType, std::string_view wantedType, ValueConverter converter)
{
    auto& conversions = GetTables().conversions;
    auto it = conversions.find(Key(storedType, wantedType));
    if (it == conversions.end())
        conversions.emplace(TypeNamePair(storedType, wantedType), converter);
    else
        it->second = converter;
}

void RegisterDefaultConversions()
{
    ReadByNameTables& tables = GetTables();
    // A second run would add the type renames again and put the default converters back over
    // replacements registered since.
    if (tables.defaultsRegistered)
        return;
    tables.defaultsRegistered = true;

    for (const auto& [stored, wanted] : kDefaultTypeRenames)
        RegisterTypeRename(stored, wanted);

    RegisterConversion("float", "double", &ConvertFloat<float, double>);
    RegisterConversion("double", "float", &ConvertFloat<double, float>);
    // Ten names against ten give 100 pairs, those of equal width included: SInt32 and int are
    // different names with no default rename between them, so a stored int wanted as SInt32 goes
    // through a converter.
    for (const IntegerType& stored : kIntegerTypes)
    {
        for (const IntegerType& wanted : kIntegerTypes)
            RegisterConversion(stored.name, wanted.name, stored.converterTo(wanted.width));
    }
}

// The match is exact and directional. The defaults hold no pair between float or double and the
// integers.
ValueConverter FindConversion(std::string_view storedType, std::string_view wantedType)
{
    const auto& conversions = GetTables().conversions;
    const auto it = conversions.find(Key(storedType, wantedType));
    return it != conversions.end() ? it->second : nullptr;
}

const StoredFieldNames* FindFieldRenames(std::string_view typeName, std::string_view wantedField)
{
    const auto& renames = GetTables().fieldRenames;
    if (renames.empty())
        return nullptr;
    const auto it = renames.find(Key(typeName, wantedField));
    // The pointer leads into a map element, which stays in place when further entries are added.
    return it != renames.end() ? &it->second : nullptr;
}
