/*
 * Keeps the used records in front and ordered by instance id, so that Get can find a light by
 * binary search or move a spare record into its place; Clear empties the used records and makes
 * them spare.
 */
#include "Runtime/Camera/ShadowedLights.h"

#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/Light.h"

#include <algorithm>

ShadowedLight& ShadowedLights::Get(Light& light)
{
    const InstanceID id = light.GetInstanceID();
    const auto used = m_Records.begin() + static_cast<std::ptrdiff_t>(m_Count);
    const auto found = std::lower_bound(m_Records.begin(), used, id,
                                        [](const ShadowedLight& record, InstanceID key) { return record.id < key; });
    if (found != used && found->id == id)
        return *found;
    const size_t index = static_cast<size_t>(found - m_Records.begin());
    if (m_Count == m_Records.size())
        m_Records.emplace_back();
    // A spare record moves into place with its storage.
    const auto position = m_Records.begin() + static_cast<std::ptrdiff_t>(index);
    // With ids 3 and 7 in use and 5 arriving, the spare rotates from index 2 to 1 and 7 shifts to
    // 2, so a reference from an earlier Get may then name another light.
    std::rotate(position, m_Records.begin() + static_cast<std::ptrdiff_t>(m_Count),
                m_Records.begin() + static_cast<std::ptrdiff_t>(m_Count) + 1);
    ++m_Count;
    ShadowedLight& record = *position;
    record.id = id;
    record.light = &light;
    return record;
}

void ShadowedLights::Clear()
{
    for (ShadowedLight& record : GetLights())
    {
        record.id = 0;
        record.light = nullptr;
        record.receiverBounds = BoundsMinMax::Empty();
        record.entries.clear();
    }
    m_Count = 0;
}
