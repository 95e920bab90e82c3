#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Terrain/TerrainData.h"

#include <functional>
#include <string>
#include <vector>

// What the test classes saw, in order: "<name> destroyed", "<name>
// activate", "<name> deactivate", "<name> level <index>".
std::vector<std::string>& LevelTestEvents();

// An asset that may point at another object; records its deletion.
class LevelTestAsset : public NamedObject
{
    KORVA_SERIALIZED_CLASS(LevelTestAsset, NamedObject, 1501)
public:
    ~LevelTestAsset() override;

    PPtr<Object> m_Reference;
};

// A component that holds an asset, and a second pointer of the kind the
// unused-asset collection does not follow (a registry's table).
class AssetHolder : public Component
{
    KORVA_SERIALIZED_CLASS(AssetHolder, Component, 1502)
public:
    PPtr<Object> m_Asset;
    PPtr<Object> m_Registry;
};

// Hears "OnLevelWasLoaded" and its own activation.
class LevelListener : public Component
{
    KORVA_CLASS(LevelListener, Component, 1503)
public:
    // Called with each listener read from a file as its load ends, when a
    // script of a level being loaded wakes; none when empty.
    static std::function<void(LevelListener&)>& LoadedHook();
    // Called with each listener as it is switched off, after the event is
    // recorded, as a script's OnDisable would be; none when empty.
    static std::function<void(LevelListener&)>& DeactivateHook();

    void AfterLoad(AfterLoadMode mode) override;
    void Activate(ActivationMode mode) override;
    void Deactivate(ActivationMode mode) override;
    static void InitClass();

private:
    void OnLevelWasLoaded(int level);
};

// A material and a terrain asset that record their deletion; both are
// unloaded by class.
class RecordingMaterial : public Material
{
    KORVA_CLASS(RecordingMaterial, Material, 1504)
public:
    ~RecordingMaterial() override;
};

class RecordingTerrainData : public TerrainData
{
    KORVA_CLASS(RecordingTerrainData, TerrainData, 1505)
public:
    ~RecordingTerrainData() override;
};
