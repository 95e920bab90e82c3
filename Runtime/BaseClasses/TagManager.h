#pragma once

#include "Runtime/BaseClasses/GameManager.h"

#include <cstdint>
#include <string>
#include <string_view>

// Names of tags and layers. The tables are process-wide; the manager stores
// the project's own tags and layer names in "mainData" (slot 2).
class TagManager : public GlobalGameManager
{
    KORVA_SERIALIZED_CLASS(TagManager, GlobalGameManager)
};

constexpr uint32_t kFirstUserTag = 20000;
constexpr uint32_t kLastUserTag = 30000;
constexpr int kLayerCount = 32;
constexpr int kFirstUserLayer = 8;

// The name of a tag number; "" when unknown.
std::string TagToName(uint32_t tag);
// -1 for an unknown name.
int64_t NameToTag(std::string_view name);
// The layer's name; "" when unnamed or outside 0-31.
std::string LayerToName(int layer);
// -1 for an unknown name.
int NameToLayer(std::string_view name);

// The first registration of a name or number wins; duplicates are logged.
void RegisterTag(uint32_t tag, std::string_view name);
// Layers outside 0-31 are refused with a log line.
void RegisterLayer(int layer, std::string_view name);
// Empties every table and registers the built-in tags and layers.
void ResetTagsAndLayers();

// The project's tags (20000 upwards) as stored: ascending, always ending with
// an empty name.
std::vector<std::string> GetUserTagNamesForStorage();
// Replaces the tables with stored tags and layer names (layers 0-7 keep
// their built-in names whatever is stored).
void ApplyStoredTagsAndLayers(const std::vector<std::string>& tags, const std::string (&layers)[kLayerCount]);
