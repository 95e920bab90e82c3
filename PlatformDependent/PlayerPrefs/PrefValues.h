#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The kinds a stored preference can have. Numbers other than these may come
// from other software; they are kept and written back unchanged, and read as
// neither integer nor string.
enum PrefValueType : uint32_t
{
    kPrefValueString = 1, // the text's bytes and one terminating zero
    kPrefValueBinary = 3, // raw bytes; 4 of them read as an integer
    kPrefValueDWORD = 4,  // 4 bytes, little-endian
};

struct PrefValue
{
    std::string name;
    uint32_t type = kPrefValueBinary;
    std::string data;
};

// One game's preferences as they are stored: a list of named values whose
// names match without regard to ASCII case. The first of several values that
// match a name is the one that is read and replaced.
class PrefValues
{
public:
    const std::vector<PrefValue>& GetValues() const { return m_Values; }
    // Null when no value has that name.
    const PrefValue* Find(std::string_view name) const;
    // Replaces the data and type of a value of that name (keeping the name's
    // stored spelling), else appends a new value.
    void Set(std::string_view name, uint32_t type, std::string_view data);
    // Removes every value of that name; false when there was none.
    bool Remove(std::string_view name);

    // The store file's bytes.
    std::string Serialize() const;
    // Replaces the values with those of a store file's bytes; an empty file
    // holds no values. On failure the values are unchanged and the error
    // says what is wrong.
    bool Deserialize(std::string_view bytes, std::string& outError);

private:
    std::vector<PrefValue> m_Values;
};
