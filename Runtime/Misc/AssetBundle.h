#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Streaming/WebStreamReader.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Where an asset of a bundle stands: the object, and a range of the bundle's
// preload table that the player keeps without using.
struct AssetInfo
{
    int32_t preloadIndex = 0;
    int32_t preloadSize = 0;
    PPtr<Object> asset;

    static const char* GetTypeString() { return "AssetInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.TransferWithTypeName(preloadIndex, "preloadIndex", "int");
        transfer.TransferWithTypeName(preloadSize, "preloadSize", "int");
        transfer.Transfer(asset, "asset");
    }
};

// The table of contents of a downloaded asset bundle, stored at local id 1 of
// the first file of its web archive: asset names (lower case) to objects of
// the bundle's files, and one main asset. The bundle holds the archive's
// reader, whose decompressed bytes its files are read from; when the bundle
// dies it takes those files out of the serialized-file manager before it
// lets the bytes go. Main thread only.
class AssetBundle : public NamedObject
{
    KORVA_SERIALIZED_CLASS(AssetBundle, NamedObject)
public:
    using Container = std::multimap<std::string, AssetInfo>;
    using Range = std::pair<Container::const_iterator, Container::const_iterator>;

    ~AssetBundle() override;

    // The entries whose key equals the name lower-cased (ASCII A to Z only),
    // in stored order; an empty range at the first greater key when none
    // does.
    Range GetPathRange(std::string_view name) const;
    // Every entry in key order.
    Range ContainerBegin() const { return {m_Container.begin(), m_Container.end()}; }

    // The first object stored under the name whose class derives from
    // classID, or a game object's first component that does; loaded on
    // demand. Null when none fits.
    Object* Load(std::string_view name, ClassID classID) const;
    // Every object of the container of that class, in key order, and every
    // component of that class of its game objects; appended to out.
    void LoadAll(ClassID classID, std::vector<Object*>& out) const;
    // Loaded on demand; null when the bundle names none.
    Object* GetMainAsset() const { return m_MainAsset.asset.Dereference(); }

    // The reader of the archive the bundle came from; empty for a bundle read
    // from an ordinary file or already unloaded.
    const WebStreamHandle& GetWebStream() const { return m_WebStream; }
    void SetWebStream(const WebStreamHandle& stream) { m_WebStream = stream; }
    // Takes the archive's files out of the serialized-file manager, then
    // lets the archive go.
    void UnloadWebStream();

    // Tools and tests fill these.
    Container& GetContainerInternal() { return m_Container; }
    std::vector<PPtr<Object>>& GetPreloadTableInternal() { return m_PreloadTable; }
    AssetInfo& GetMainAssetInfoInternal() { return m_MainAsset; }

private:
    std::vector<PPtr<Object>> m_PreloadTable;
    AssetInfo m_MainAsset;
    Container m_Container;
    WebStreamHandle m_WebStream;
};
