/*
 * Appends parameter records to a fixed array and later overwrites their values by builtinID; the
 * scan covers all queued records, because several may share one id.
 */
#include "Runtime/GfxDevice/BuiltinParamTable.h"

bool BuiltinParamTable::Add(const ProgramParamRecord& record)
{
    if (m_Count >= kCapacity)
        return false;
    m_Records[m_Count++] = record;
    return true;
}

void BuiltinParamTable::SetVector(int builtinID, const float value[4])
{
    if (builtinID == -1)
        return;
    for (int i = 0; i < m_Count; ++i)
    {
        ProgramParamRecord& record = m_Records[i];
        if (record.builtinID != builtinID)
            continue;
        for (int c = 0; c < 4; ++c)
            record.value[c] = value[c];
    }
}
