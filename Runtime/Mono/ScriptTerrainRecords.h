/*
 * Describes, as compile-time constants, the managed fields that the terrain bindings rely on: each
 * shape joins a field's managed name with its type kind and its size in bytes.
 * CheckScriptTerrainRecords passes these shapes to the field check, so a constant changed here
 * changes what the managed class must look like. The constants are inline and can be included from
 * several source files without clashing.
 */
#pragma once

#include "Runtime/Mono/ManagedRecordFields.h"

#include <cstddef>
#include <cstdint>

struct CommonScriptingClasses;

// The fields of the terrain's prototype classes as scripts hold them
// (KorvaEngine.TreePrototype, DetailPrototype and SplatPrototype), which the
// terrain bindings copy one by one.
namespace ScriptTerrainFields
{
// A managed reference takes one pointer, 8 bytes on a 64-bit build.
inline constexpr size_t kReference = sizeof(void*);
// Four floats, 16 bytes, unlike the tree record, which packs a colour into 4 bytes.
inline constexpr size_t kColor = 4 * sizeof(float);

inline constexpr ManagedFieldShape kTreePrefab{"m_Prefab", kManagedTypeClass, kReference};
inline constexpr ManagedFieldShape kTreeBendFactor{"m_BendFactor", kManagedTypeSingle, sizeof(float)};

inline constexpr ManagedFieldShape kDetailPrototype{"m_Prototype", kManagedTypeClass, kReference};
inline constexpr ManagedFieldShape kDetailPrototypeTexture{"m_PrototypeTexture", kManagedTypeClass, kReference};
inline constexpr ManagedFieldShape kDetailHealthyColor{"m_HealthyColor", kManagedTypeValueType, kColor};
inline constexpr ManagedFieldShape kDetailDryColor{"m_DryColor", kManagedTypeValueType, kColor};
inline constexpr ManagedFieldShape kDetailMinWidth{"m_MinWidth", kManagedTypeSingle, sizeof(float)};
inline constexpr ManagedFieldShape kDetailMaxWidth{"m_MaxWidth", kManagedTypeSingle, sizeof(float)};
inline constexpr ManagedFieldShape kDetailMinHeight{"m_MinHeight", kManagedTypeSingle, sizeof(float)};
inline constexpr ManagedFieldShape kDetailMaxHeight{"m_MaxHeight", kManagedTypeSingle, sizeof(float)};
inline constexpr ManagedFieldShape kDetailNoiseSpread{"m_NoiseSpread", kManagedTypeSingle, sizeof(float)};
// Shares its managed name with kTreeBendFactor; the two stay apart because each is checked against
// its own class.
inline constexpr ManagedFieldShape kDetailBendFactor{"m_BendFactor", kManagedTypeSingle, sizeof(float)};
inline constexpr ManagedFieldShape kDetailLightmapFactor{"m_LightmapFactor", kManagedTypeSingle, sizeof(float)};
// A 32-bit integer on the managed side, so a binding must copy 4 bytes here and not a one-byte
// bool; the same goes for kDetailUsePrototypeMesh.
inline constexpr ManagedFieldShape kDetailGrayscaleLighting{"m_GrayscaleLighting", kManagedTypeInt32, sizeof(int32_t)};
inline constexpr ManagedFieldShape kDetailRenderMode{"m_RenderMode", kManagedTypeInt32, sizeof(int32_t)};
inline constexpr ManagedFieldShape kDetailUsePrototypeMesh{"m_UsePrototypeMesh", kManagedTypeInt32, sizeof(int32_t)};

inline constexpr ManagedFieldShape kSplatTexture{"m_Texture", kManagedTypeClass, kReference};
// Two floats held inline as a value type, 8 bytes in all, not a reference.
inline constexpr ManagedFieldShape kSplatTileSize{"m_TileSize", kManagedTypeValueType, 2 * sizeof(float)};
} // namespace ScriptTerrainFields

// Checks the three prototype classes and the TreeInstance record against
// the engine's; each mismatch is logged. True when all match.
bool CheckScriptTerrainRecords(const CommonScriptingClasses& classes);
