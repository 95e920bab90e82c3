#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

// Words that code outside the device keeps per texture unit or per light to
// skip re-applying what it applied last. The device clears an entry whenever
// it changes the unit or light behind that code's back.
template <typename Entry, int Count> class ClientCacheTable
{
public:
    Entry& Get(int index) { return m_Entries[index]; }
    const Entry& Get(int index) const { return m_Entries[index]; }
    void Clear(int index) { m_Entries[index] = Entry{}; }
    void ClearAll()
    {
        for (Entry& entry : m_Entries)
            entry = Entry{};
    }

private:
    Entry m_Entries[Count] = {};
};

// What the texture code last applied to a unit.
struct TexEnvUnitCacheEntry
{
    // Process-unique identity of the texture property value last applied;
    // 0 when unknown (identities start at 1).
    uint32_t texEnvIdentity;
    uint32_t version;
};

// Owned by the lighting code.
struct LightCacheEntry
{
    uintptr_t key;
    uint32_t version;
};

using TexEnvUnitCache = ClientCacheTable<TexEnvUnitCacheEntry, kMaxSupportedTextureUnits>;
using LightCache = ClientCacheTable<LightCacheEntry, kMaxSupportedVertexLights>;
