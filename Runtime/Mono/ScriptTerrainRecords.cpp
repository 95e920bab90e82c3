/*
 * Compares the managed terrain classes with the layouts the engine works with and folds the
 * outcomes into one bool. TreeInstance is held to its total size and the offset of each field,
 * because whole records are shared as raw bytes. The three prototype classes are held only to the
 * field shapes listed in the header, since their fields are copied singly and their order in
 * memory does not matter.
 */
#include "Runtime/Mono/ScriptTerrainRecords.h"

#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ManagedValueLayout.h"

#include <cstddef>
#include <cstdint>

namespace
{
// The tree record scripts and the terrain share byte for byte.
struct TreeInstanceRecord
{
    float position[3];
    float widthScale;
    float heightScale;
    uint8_t color[4];
    uint8_t lightmapColor[4];
    int32_t index;
    // Paired with the managed field temporaryDistance at offset 32: the check is given a name and
    // an offset here, not a type.
    int32_t scriptValue;
};
// 12 bytes of position, 8 of scales, 8 of colours and 8 of integers; every member is 4-byte
// aligned, so no padding arises.
static_assert(sizeof(TreeInstanceRecord) == 36);
} // namespace

bool CheckScriptTerrainRecords(const CommonScriptingClasses& c)
{
    using namespace ScriptTerrainFields;
    // Gathered with &= rather than &&, so a mismatch in one class does not keep the later ones
    // from being checked and logged.
    bool matches = true;
    matches &= CheckManagedValueLayout(c.treeInstance, "TreeInstance", sizeof(TreeInstanceRecord),
                                       {{"position", offsetof(TreeInstanceRecord, position)},
                                        {"widthScale", offsetof(TreeInstanceRecord, widthScale)},
                                        {"heightScale", offsetof(TreeInstanceRecord, heightScale)},
                                        {"color", offsetof(TreeInstanceRecord, color)},
                                        {"lightmapColor", offsetof(TreeInstanceRecord, lightmapColor)},
                                        {"index", offsetof(TreeInstanceRecord, index)},
                                        {"temporaryDistance", offsetof(TreeInstanceRecord, scriptValue)}});
    matches &= CheckManagedRecordFields(c.treePrototype, "TreePrototype", {kTreePrefab, kTreeBendFactor});
    matches &= CheckManagedRecordFields(c.detailPrototype, "DetailPrototype",
                                        {kDetailPrototype, kDetailPrototypeTexture, kDetailHealthyColor,
                                         kDetailDryColor, kDetailMinWidth, kDetailMaxWidth, kDetailMinHeight,
                                         kDetailMaxHeight, kDetailNoiseSpread, kDetailBendFactor, kDetailLightmapFactor,
                                         kDetailGrayscaleLighting, kDetailRenderMode, kDetailUsePrototypeMesh});
    matches &= CheckManagedRecordFields(c.splatPrototype, "SplatPrototype", {kSplatTexture, kSplatTileSize});
    return matches;
}
