/*
 * Builds terrain assets for tests, empty or with the heightmap's resolution and size set, and
 * registers the probe component's handler for the terrain change message, through which the probe
 * logs the flags sent to it.
 */
#include "Tests/Runtime/Terrain/TerrainTestSupport.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Serialize/SerializedClass.h"

KORVA_IMPLEMENT_CLASS(TerrainChangeProbe, &TerrainChangeProbe::InitClass);

TerrainDataPtr MakeTerrainData()
{
    return CreateOwnedObject<TerrainData>();
}

TerrainDataPtr MakeTerrainData(int resolution, const Vector3f& size)
{
    TerrainDataPtr terrain = MakeTerrainData();
    terrain->GetHeightmap().SetResolution(resolution);
    terrain->GetHeightmap().SetSize(size);
    return terrain;
}

void TerrainChangeProbe::InitClass()
{
    RegisterMessage<&TerrainChangeProbe::OnTerrainChanged>(EngineMessages::kOnTerrainChanged);
}
