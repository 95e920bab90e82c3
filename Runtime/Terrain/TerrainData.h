#pragma once

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Terrain/DetailDatabase.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/SplatDatabase.h"

#include <set>

class GameObject;
class Texture2D;

// The terrain asset: heightmap, surface textures, details and trees, and a
// lightmap. It draws nothing; the game objects registered as its users are
// told of every change by "OnTerrainChanged" with the flags below, and draw
// it themselves.
class TerrainData : public NamedObject
{
    KORVA_SERIALIZED_CLASS(TerrainData, NamedObject)
public:
    enum ChangedFlags : int
    {
        kHeightmapChanged = 1,
        kPrototypesChanged = 2,
        kInstancesChanged = 4,
        kSplatPrototypesChanged = 8,
        kAlphamapsChanged = 16,
        kDelayedHeightmapChanged = 32,
        kLoaded = 95,
    };

    explicit TerrainData(ObjectCreationMode mode);
    ~TerrainData() override;

    // Stored data that does not fit together is emptied with one error.
    void CheckConsistency() override;
    void AfterLoad(AfterLoadMode mode) override;

    // A user stays registered until the asset goes; users that no longer
    // exist are skipped.
    void AddUser(GameObject* user);
    void UpdateUsers(int flags);
    const std::set<InstanceID>& GetUsers() const { return m_Users; }

    Texture2D* GetLightmap() const;
    void SetLightmap(Texture2D* lightmap);

    // Drops the detail prototypes and takes the detail resolution; stores
    // the alphamap and base-map resolutions as they are.
    void Init(int alphamapResolution, int detailResolution, int baseMapResolution);

    Heightmap& GetHeightmap() { return m_Heightmap; }
    const Heightmap& GetHeightmap() const { return m_Heightmap; }
    SplatDatabase& GetSplatDatabase() { return m_SplatDatabase; }
    const SplatDatabase& GetSplatDatabase() const { return m_SplatDatabase; }
    DetailDatabase& GetDetailDatabase() { return m_DetailDatabase; }
    const DetailDatabase& GetDetailDatabase() const { return m_DetailDatabase; }

private:
    // Declared in stored order; destroyed heightmap first, splats last.
    SplatDatabase m_SplatDatabase;
    DetailDatabase m_DetailDatabase;
    Heightmap m_Heightmap;
    PPtr<Texture2D> m_Lightmap;
    std::set<InstanceID> m_Users;
};
