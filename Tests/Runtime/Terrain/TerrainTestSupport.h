#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Tests/Support/ObjectPtr.h"

#include <string>
#include <vector>

using TerrainDataPtr = ObjectPtr<TerrainData>;

// An empty terrain asset.
TerrainDataPtr MakeTerrainData();
// A terrain of the given resolution and size.
TerrainDataPtr MakeTerrainData(int resolution, const Vector3f& size);

// A component that writes the flags of every "OnTerrainChanged" it hears
// into its log.
class TerrainChangeProbe : public Component
{
    KORVA_CLASS(TerrainChangeProbe, Component, 1971)
public:
    static void InitClass();
    std::vector<int> heard;

private:
    void OnTerrainChanged(int flags) { heard.push_back(flags); }
};
