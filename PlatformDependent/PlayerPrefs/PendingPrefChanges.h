#pragma once

#include "PlatformDependent/PlayerPrefs/PrefValues.h"
#include "Runtime/Utilities/AsciiStrings.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

// Changes to one game's preferences that are not written yet, so that many
// changes cost one write of the store. Only the outcome of each name is kept
// (names compare without ASCII case): applying the changes to the stored
// values gives what applying every change in turn would, but for the order of
// newly added values.
class PendingPrefChanges
{
public:
    bool IsEmpty() const { return !m_RemoveAll && m_Changes.empty(); }
    bool RemovesAll() const { return m_RemoveAll; }
    // Whether any name is set or removed on its own.
    bool ChangesNames() const { return !m_Changes.empty(); }

    void Set(std::string_view name, uint32_t type, std::string_view data);
    void Remove(std::string_view name);
    // Every stored value goes, and every change made before.
    void RemoveAll();

    enum class Outcome
    {
        kUnchanged, // the stored value, if any, stands
        kRemoved,
        kSet,
    };
    // What the changes make of a name; with kSet, outValue is the new value.
    Outcome Find(std::string_view name, const PrefValue*& outValue) const;

    // Without RemovesAll, on the stored values; with it, on none.
    void ApplyTo(PrefValues& values) const;
    void Clear();

private:
    struct Change
    {
        // Every stored value of the name goes first.
        bool removeStored = false;
        bool set = false;
        // With set, the value; its name is spelled as first set.
        PrefValue value;
    };
    std::map<std::string, Change, CaseInsensitiveLess> m_Changes;
    bool m_RemoveAll = false;
};
