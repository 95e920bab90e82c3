/*
 * Implements test classes that write what happens to them into one process-wide list of strings:
 * assets add an entry when destroyed, the listener when it is activated, deactivated or told of a
 * loaded level. A test drives the engine and then compares or searches that list, so the order of
 * entries is the order of events. The list and the two hooks are function-local statics, so what
 * one test leaves in them is still there for the next.
 */
#include "Tests/Runtime/Misc/LevelLoading/LevelTestClasses.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/SerializedClass.h"

KORVA_IMPLEMENT_CLASS(LevelTestAsset);
KORVA_IMPLEMENT_CLASS(AssetHolder);
KORVA_IMPLEMENT_CLASS(LevelListener, &LevelListener::InitClass);
KORVA_IMPLEMENT_CLASS(RecordingMaterial);
KORVA_IMPLEMENT_CLASS(RecordingTerrainData);

std::vector<std::string>& LevelTestEvents()
{
    static std::vector<std::string> events;
    return events;
}

template <class TransferFunction> void LevelTestAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Reference, "m_Reference");
}
KORVA_IMPLEMENT_TRANSFER(LevelTestAsset);

LevelTestAsset::~LevelTestAsset()
{
    // The name belongs to a base class, so it is still intact while this body runs.
    LevelTestEvents().push_back(m_Name + " destroyed");
}

RecordingMaterial::~RecordingMaterial()
{
    LevelTestEvents().push_back(m_Name + " destroyed");
}

RecordingTerrainData::~RecordingTerrainData()
{
    LevelTestEvents().push_back(m_Name + " destroyed");
}

template <class TransferFunction> void AssetHolder::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Asset, "m_Asset");
    // The flag takes this pointer out of the collection's walk: an asset reached only from here is
    // unloaded, while one reached from m_Asset stays.
    transfer.Transfer(m_Registry, "m_Registry", kFieldFlagNotCollected);
}
KORVA_IMPLEMENT_TRANSFER(AssetHolder);

std::function<void(LevelListener&)>& LevelListener::LoadedHook()
{
    static std::function<void(LevelListener&)> hook;
    return hook;
}

std::function<void(LevelListener&)>& LevelListener::DeactivateHook()
{
    static std::function<void(LevelListener&)> hook;
    return hook;
}

void LevelListener::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // Tested first because calling an empty std::function throws.
    if (LoadedHook())
        LoadedHook()(*this);
}

void LevelListener::Activate(ActivationMode /*mode*/)
{
    LevelTestEvents().push_back(GetName() + " activate");
}

void LevelListener::Deactivate(ActivationMode /*mode*/)
{
    LevelTestEvents().push_back(GetName() + " deactivate");
    if (DeactivateHook())
        DeactivateHook()(*this);
}

void LevelListener::InitClass()
{
    RegisterMessage<&LevelListener::OnLevelWasLoaded>(EngineMessages::kOnLevelWasLoaded);
}

void LevelListener::OnLevelWasLoaded(int level)
{
    LevelTestEvents().push_back(GetName() + " level " + std::to_string(level));
}
