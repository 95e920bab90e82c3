/*
 * Ties the heightmap, splats, details and lightmap into one asset and passes change flags to the
 * registered game objects. Loading repairs and refreshes the parts, notifies the users, then
 * rebuilds the height field and base map. Users are held as instance ids, so the asset neither
 * owns them nor keeps pointers to them.
 */
#include "Runtime/Terrain/TerrainData.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Dynamics/PhysicMaterial.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Utilities/LogAssert.h"

KORVA_IMPLEMENT_CLASS(TerrainData);

template <class TransferFunction> void TerrainData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SplatDatabase, "m_SplatDatabase", kFieldFlagHidden);
    transfer.Transfer(m_DetailDatabase, "m_DetailDatabase", kFieldFlagHidden);
    transfer.Transfer(m_Heightmap, "m_Heightmap", kFieldFlagHidden);
    transfer.Transfer(m_Lightmap, "m_Lightmap");
}
KORVA_IMPLEMENT_TRANSFER(TerrainData);

// Members are built in the header's order, so each receives a reference to an owner whose later
// members do not exist yet.
TerrainData::TerrainData(ObjectCreationMode mode)
    : NamedObject(mode)
    , m_SplatDatabase(*this)
    , m_DetailDatabase(*this)
    , m_Heightmap(*this)
{
}

TerrainData::~TerrainData()
{
    // With the list empty, an UpdateUsers call during the rest of the teardown reaches nobody.
    m_Users.clear();
    // A collider made from the height field would stand on as invisible
    // ground.
    m_Heightmap.ReleaseHeightFieldUsers();
}

void TerrainData::CheckConsistency()
{
    std::string problems;
    for (const std::string& problem :
         {m_Heightmap.CheckConsistency(), m_DetailDatabase.CheckConsistency(), m_SplatDatabase.CheckConsistency()})
    {
        if (problem.empty())
            continue;
        // Two problems "a" and "b" become "a; b"; the separator is left out before the first.
        problems += problems.empty() ? problem : "; " + problem;
    }
    if (!problems.empty())
    {
        ErrorString(
            FormatString("Terrain data \"%s\" holds %s; that data is emptied", GetName().c_str(), problems.c_str()));
    }
}

void TerrainData::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    m_SplatDatabase.CheckAlphaTextures();
    // Marking the details dirty first makes the conditional refresh below run on every load.
    m_DetailDatabase.SetDirty();
    m_DetailDatabase.RefreshPrototypesIfDirty();
    // Users hear of the load before the height field and the base map are
    // rebuilt.
    UpdateUsers(kLoaded);
    m_Heightmap.AfterLoad();
    m_SplatDatabase.RecalculateBaseMapIfDirty();
}

void TerrainData::AddUser(GameObject* user)
{
    // Null is stored as id 0, which UpdateUsers skips; the set keeps a repeated user once.
    m_Users.insert(user != nullptr ? user->GetInstanceID() : 0);
}

// The flags combine as bits: kLoaded, 95, includes 1, 2, 4, 8 and 16 but not 32.
void TerrainData::UpdateUsers(int flags)
{
    // A handler may add users: walk a copy.
    const std::set<InstanceID> users = m_Users;
    // A user added by a handler is not in the copy and first hears of the next change.
    for (InstanceID id : users)
    {
        if (id == 0)
            continue;
        GameObject* user = ObjectCast<GameObject>(LoadObjectByInstanceID(id));
        if (user != nullptr)
            user->SendMessage(EngineMessages::kOnTerrainChanged, MessageData::FromInt(MessageParameter::kInt, flags));
    }
}

Texture2D* TerrainData::GetLightmap() const
{
    return m_Lightmap.Dereference();
}

void TerrainData::SetLightmap(Texture2D* lightmap)
{
    const InstanceID id = lightmap != nullptr ? lightmap->GetInstanceID() : 0;
    // Setting the same lightmap again leaves the asset unmarked.
    if (id == m_Lightmap.GetInstanceID())
        return;
    m_Lightmap.SetInstanceID(id);
    SetDirty();
}

void TerrainData::Init(int alphamapResolution, int detailResolution, int baseMapResolution)
{
    m_DetailDatabase.ResetDetailResolution(detailResolution);
    m_SplatDatabase.InitResolutions(alphamapResolution, baseMapResolution);
}
