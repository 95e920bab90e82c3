/*
 * Maps procedure names to the one-byte indexes a remote system assigned them and back, with a
 * linear search over a fixed table under one mutex.
 */
#include "Runtime/Transport/LearnedProcedureNames.h"

void LearnedProcedureNames::Learn(uint8_t index, const std::string& name)
{
    if (index >= m_Names.size() || name.empty())
        return;
    // Clearing the old slot and filling the new one happen under one lock, so a reader sees
    // neither both nor none.
    const std::lock_guard<std::mutex> lock(m_Lock);
    // A name lives at one index only: the remote system may have moved it.
    for (std::string& known : m_Names)
        if (known == name)
            known.clear();
    m_Names[index] = name;
}

void LearnedProcedureNames::Clear()
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    for (std::string& known : m_Names)
        known.clear();
}

int LearnedProcedureNames::IndexOf(const char* name) const
{
    if (name == nullptr || name[0] == 0)
        return kNotLearned;
    const std::lock_guard<std::mutex> lock(m_Lock);
    for (size_t i = 0; i < m_Names.size(); ++i)
        if (m_Names[i] == name)
            return int(i);
    return kNotLearned;
}

std::string LearnedProcedureNames::NameAt(uint8_t index) const
{
    if (index >= m_Names.size())
        return {};
    const std::lock_guard<std::mutex> lock(m_Lock);
    // The result is copied before the lock is released, so a later Learn or Clear cannot change
    // it.
    return m_Names[index];
}
