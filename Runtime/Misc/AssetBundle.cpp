/*
 * Stores a bundle's table of names and objects, answers lookups from it, and detaches the files of
 * its web archive on unloading. Lookups dereference the stored pointers as they walk the entries,
 * and pass over those that give no object. The destructor runs the same unload as an explicit
 * call; the first run empties the stream handle, so a later one does nothing.
 */
#include "Runtime/Misc/AssetBundle.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/SerializedFileManager.h"
#include "Runtime/Streaming/WebStreamDecompressor.h"
#include "Runtime/Utilities/AsciiStrings.h"

KORVA_IMPLEMENT_CLASS(AssetBundle);

// The tables are not followed by the unused-asset collection: a bundle keeps
// nothing alive by listing it. Layout 1 stored the container and the main
// asset as bare pointers and had no preload table.
template <class TransferFunction> void AssetBundle::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.DeclareVersion(2);
    if constexpr (TransferFunction::IsReadingByName())
    {
        // Layout 1 is read into temporaries, and each pointer becomes an entry with the empty
        // preload range 0, 0. The return keeps the current layout's reads from running on old
        // data.
        if (transfer.StoredVersionIs(1))
        {
            std::multimap<std::string, PPtr<Object>> container;
            PPtr<Object> mainAsset;
            transfer.Transfer(container, "m_Container", kFieldFlagNotCollected);
            transfer.Transfer(mainAsset, "m_MainAsset", kFieldFlagNotCollected);
            m_Container.clear();
            for (const auto& [name, asset] : container)
                m_Container.emplace(name, AssetInfo{0, 0, asset});
            m_MainAsset = AssetInfo{0, 0, mainAsset};
            return;
        }
    }
    transfer.Transfer(m_PreloadTable, "m_PreloadTable", kFieldFlagNotCollected);
    transfer.Transfer(m_Container, "m_Container", kFieldFlagNotCollected);
    transfer.Transfer(m_MainAsset, "m_MainAsset", kFieldFlagNotCollected);
}
KORVA_IMPLEMENT_TRANSFER(AssetBundle);

AssetBundle::~AssetBundle()
{
    UnloadWebStream();
}

AssetBundle::Range AssetBundle::GetPathRange(std::string_view name) const
{
    // Only the query is lowered here, so the stored keys must already be lower case: "Props/Crate"
    // finds "props/crate".
    return m_Container.equal_range(ToLower(name));
}

Object* AssetBundle::Load(std::string_view name, ClassID classID) const
{
    const auto [first, last] = GetPathRange(name);
    for (auto it = first; it != last; ++it)
    {
        // Several entries may share a name, so one of the wrong class or without an object passes
        // the search on to the next.
        if (Object* match = GetObjectOrComponentOfClass(it->second.asset.Dereference(), classID))
            return match;
    }
    return nullptr;
}

void AssetBundle::LoadAll(ClassID classID, std::vector<Object*>& out) const
{
    for (const auto& [name, info] : m_Container)
    {
        Object* object = info.asset.Dereference();
        if (object == nullptr)
            continue;
        // An object that fits is added alone; its components are looked at only when the game
        // object itself does not fit. An object listed under two names is added twice.
        if (object->IsDerivedFromClass(classID))
        {
            out.push_back(object);
            continue;
        }
        if (GameObject* gameObject = ObjectCast<GameObject>(object))
        {
            for (int i = 0; i < gameObject->GetComponentCount(); ++i)
            {
                Component* component = gameObject->GetComponentAtIndex(i);
                if (component != nullptr && component->IsDerivedFromClass(classID))
                    out.push_back(component);
            }
        }
    }
}

void AssetBundle::UnloadWebStream()
{
    if (!m_WebStream)
        return;
    // The manager's memory files point into the archive's bytes: they go
    // first, then the bytes may.
    const WebStreamDecompressor* decompressor = m_WebStream->GetDecompressor();
    SerializedFileManager* manager = GetSerializedFileManager();
    // Without a manager or decompressor there are no files to take out, and only the handle is
    // dropped.
    if (decompressor != nullptr && manager != nullptr)
    {
        for (const auto& [name, file] : decompressor->GetFiles())
        {
            // Objects of the file that stay in memory are no longer bound
            // to it.
            for (InstanceID id : manager->CollectLoadedObjectsOfFile(name))
                manager->ForgetObject(id, 0);
            manager->UnloadFile(name);
        }
    }
    // Dropped last also because the file list walked above was reached through this handle.
    m_WebStream.Reset();
}
