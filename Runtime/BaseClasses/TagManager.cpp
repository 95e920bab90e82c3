/*
 * Maps tag and layer numbers to names and back through one set of process-wide tables, and lets
 * the TagManager object save and load the project's own entries. Registration fills both
 * directions and does not overwrite a name already there. Loading goes through
 * ApplyStoredTagsAndLayers, which resets the tables to the built-in entries and then registers the
 * stored ones. Saving reads the same tables, so the manager holds no names itself.
 */
#include "Runtime/BaseClasses/TagManager.h"

#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Utilities/LogAssert.h"

#include <array>
#include <map>

KORVA_IMPLEMENT_CLASS(TagManager);

namespace
{
// Storage keys for the layers, formatted once: layer 7 gets "Builtin Layer 7" and layer 8 gets
// "User Layer 8".
struct LayerFieldNames
{
    LayerFieldNames()
    {
        for (int layer = 0; layer < kLayerCount; ++layer)
            names[layer] = FormatString(layer < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", layer);
    }
    std::string names[kLayerCount];
};

const std::string& LayerFieldName(int layer)
{
    static const LayerFieldNames table;
    return table.names[layer];
}
} // namespace

// The tables are process-wide; the manager only carries them to and from
// "mainData". Fields missing from an older stored layout keep current names.
template <class TransferFunction> void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    std::vector<std::string> tags = GetUserTagNamesForStorage();
    transfer.Transfer(tags, "tags", kFieldFlagSetting);
    std::string layers[kLayerCount];
    for (int layer = 0; layer < kLayerCount; ++layer)
    {
        layers[layer] = LayerToName(layer);
        const FieldMetaFlags flags =
            layer < kFirstUserLayer ? kFieldFlagSetting | kFieldFlagFormatSetting : kFieldFlagSetting;
        transfer.Transfer(layers[layer], LayerFieldName(layer).c_str(), flags);
    }
    // Only a reading pass may touch the tables; a writing pass just copies names out of them.
    if constexpr (TransferFunction::IsReading())
        ApplyStoredTagsAndLayers(tags, layers);
}
KORVA_IMPLEMENT_TRANSFER(TagManager);

namespace
{
struct TagAndLayerTables
{
    std::map<uint32_t, std::string> tagNames;
    // std::less<> lets a string_view be looked up without first building a std::string.
    std::map<std::string, uint32_t, std::less<>> tagNumbers;
    std::map<std::string, int, std::less<>> layerNumbers;
    std::array<std::string, kLayerCount> layerNames;
};

// A function-local static, so the tables exist as soon as the first caller needs them, even during
// static initialization.
TagAndLayerTables& GetTables()
{
    static TagAndLayerTables tables;
    return tables;
}

void LogRegistration(const std::string& message)
{
    LogStringMessage(message, 0, __FILE__, __LINE__, kLogNotice, GetManager(kTagManagerSlot));
}
} // namespace

std::string TagToName(uint32_t tag)
{
    const TagAndLayerTables& tables = GetTables();
    auto it = tables.tagNames.find(tag);
    return it != tables.tagNames.end() ? it->second : std::string();
}

// The result is 64 bits wide so that -1 cannot be mistaken for a uint32_t tag number.
int64_t NameToTag(std::string_view name)
{
    const TagAndLayerTables& tables = GetTables();
    auto it = tables.tagNumbers.find(name);
    return it != tables.tagNumbers.end() ? static_cast<int64_t>(it->second) : -1;
}

std::string LayerToName(int layer)
{
    if (layer < 0 || layer >= kLayerCount)
        return std::string();
    return GetTables().layerNames[static_cast<size_t>(layer)];
}

int NameToLayer(std::string_view name)
{
    // Unnamed layers are listed under the empty name: it names none of them.
    if (name.empty())
        return -1;
    const TagAndLayerTables& tables = GetTables();
    auto it = tables.layerNumbers.find(name);
    return it != tables.layerNumbers.end() ? it->second : -1;
}

// The two maps are filled independently. With tag 0 registered as "Untagged", registering 20000
// under that name logs a line and leaves the name leading to 0, yet 20000 still reads back as
// "Untagged". Repeated empty names pass the first check without a log line.
void RegisterTag(uint32_t tag, std::string_view name)
{
    TagAndLayerTables& tables = GetTables();
    const std::string text(name);
    if (!tables.tagNumbers.emplace(text, tag).second && !text.empty())
        LogRegistration("Default GameObject Tag: " + text + " already registered");
    if (!tables.tagNames.emplace(tag, text).second)
        LogRegistration("Default GameObject Tag for name: " + text + " already registered");
}

void RegisterLayer(int layer, std::string_view name)
{
    if (layer < 0 || layer >= kLayerCount)
    {
        ErrorString(FormatString("Layer %d is outside the range of layers [0...31]", layer));
        return;
    }
    TagAndLayerTables& tables = GetTables();
    const std::string text(name);
    if (!tables.layerNumbers.emplace(text, layer).second && !text.empty())
        LogRegistration("Default GameObject BitMask: " + text + " already registered");
    // An empty slot counts as unnamed, so a layer registered with an empty name can still be named
    // later.
    std::string& current = tables.layerNames[static_cast<size_t>(layer)];
    if (current.empty())
        current = text;
    else
        LogRegistration("Default GameObject BitMask for name: " + text + " already registered");
}

void ResetTagsAndLayers()
{
    TagAndLayerTables& tables = GetTables();
    tables.tagNames.clear();
    tables.tagNumbers.clear();
    tables.layerNumbers.clear();
    for (std::string& name : tables.layerNames)
        name.clear();

    RegisterTag(0, "Untagged");
    RegisterTag(1, "Respawn");
    RegisterTag(2, "Finish");
    RegisterTag(3, "EditorOnly");
    RegisterTag(5, "MainCamera");
    RegisterTag(7, "GameController");
    RegisterTag(6, "Player");
    RegisterLayer(0, "Default");
    RegisterLayer(1, "TransparentFX");
    RegisterLayer(2, "Ignore Raycast");
    RegisterLayer(4, "Water");
}

// Stores names without their numbers, so user tags must run from 20000 without gaps to keep their
// numbers through a save and a load.
std::vector<std::string> GetUserTagNamesForStorage()
{
    std::vector<std::string> names;
    const TagAndLayerTables& tables = GetTables();
    for (auto it = tables.tagNames.lower_bound(kFirstUserTag); it != tables.tagNames.end() && it->first <= kLastUserTag;
         ++it)
        names.push_back(it->second);
    // A list that already ends with an empty name is left alone, so repeated saves and loads do
    // not lengthen it: "Enemy" alone is stored as "Enemy" and "", and that pair comes back
    // unchanged.
    if (names.empty() || !names.back().empty())
        names.emplace_back();
    return names;
}

void ApplyStoredTagsAndLayers(const std::vector<std::string>& tags, const std::string (&layers)[kLayerCount])
{
    // Copies first: the reset below clears the tables the names may alias.
    const std::vector<std::string> storedTags = tags;
    std::array<std::string, kLayerCount> storedLayers;
    for (int layer = 0; layer < kLayerCount; ++layer)
        storedLayers[static_cast<size_t>(layer)] = layers[layer];

    // The reset has to come first: registration does not overwrite, so names from before would win
    // over the stored ones.
    ResetTagsAndLayers();
    // The position gives the number: storedTags[2] becomes tag 20002. Entries that would pass
    // 30000 are dropped.
    for (size_t j = 0; j < storedTags.size() && kFirstUserTag + j <= kLastUserTag; ++j)
        RegisterTag(kFirstUserTag + static_cast<uint32_t>(j), storedTags[j]);
    for (int layer = kFirstUserLayer; layer < kLayerCount; ++layer)
        RegisterLayer(layer, storedLayers[static_cast<size_t>(layer)]);
}
