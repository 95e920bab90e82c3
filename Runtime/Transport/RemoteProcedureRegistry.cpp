/*
 * Keeps callable procedures in a vector whose positions serve as their indexes, so removal blanks
 * an entry in place and the others keep theirs.
 */
#include "Runtime/Transport/RemoteProcedureRegistry.h"

void RemoteProcedureRegistry::Register(const char* name, RemoteFunction function, bool isMember)
{
    if (name == nullptr || name[0] == 0 || function == nullptr || IndexOf(name) != kNotRegistered)
        return;
    for (Entry& entry : m_Entries)
    {
        if (entry.name.empty())
        {
            entry = {name, function, isMember};
            return;
        }
    }
    // With at most 255 entries the highest index is 254, which fits a byte and never equals
    // kNotRegistered.
    if (int(m_Entries.size()) < kMaxEntries)
        m_Entries.push_back({name, function, isMember});
}

void RemoteProcedureRegistry::Unregister(const char* name)
{
    const uint8_t index = IndexOf(name);
    if (index != kNotRegistered)
        m_Entries[index] = Entry{};
}

uint8_t RemoteProcedureRegistry::IndexOf(const char* name) const
{
    if (name == nullptr || name[0] == 0)
        return kNotRegistered;
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].name == name)
            return uint8_t(i);
    return kNotRegistered;
}

const RemoteProcedureRegistry::Entry* RemoteProcedureRegistry::At(uint8_t index) const
{
    if (index >= m_Entries.size() || m_Entries[index].name.empty())
        return nullptr;
    // The pointer leads into the vector, so a Register that grows it makes the pointer invalid.
    return &m_Entries[index];
}
