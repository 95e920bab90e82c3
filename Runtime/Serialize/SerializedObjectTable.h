#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// One entry of a file's object table. byteStart is an absolute file
// position.
struct ObjectEntry
{
    int32_t byteStart = 0;
    int32_t byteSize = 0;
    int32_t typeKey = 0;
    int16_t classID = 0;
    int16_t isDestroyed = 0;
};

// A file's object table: one entry per local id, ascending, in one array. A
// level stores hundreds of thousands of objects, and a tree would spend an
// allocation and three links on each; the table is filled once when the file
// opens and only looked up afterwards.
class SerializedObjectTable
{
public:
    using value_type = std::pair<int32_t, ObjectEntry>;
    using const_iterator = std::vector<value_type>::const_iterator;

    // Takes the entries in the order the file lists them. A local id listed
    // again replaces its earlier entry.
    void Assign(std::vector<value_type> entries);
    // Null when the id has no entry.
    const ObjectEntry* Find(int32_t localID) const;
    // The id's entry, made all zero in its place when absent; second is true
    // when it was made.
    std::pair<ObjectEntry*, bool> FindOrAdd(int32_t localID);
    void Clear() { m_Entries.clear(); }

    const_iterator begin() const { return m_Entries.begin(); }
    const_iterator end() const { return m_Entries.end(); }
    size_t size() const { return m_Entries.size(); }
    bool empty() const { return m_Entries.empty(); }

private:
    std::vector<value_type> m_Entries;
};
