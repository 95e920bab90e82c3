#pragma once

// What the generated bodies of the Terrain bindings reach: the terrain asset
// with its heightmap, splats and details, and the terrain collider.

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Terrain/TerrainCollider.h"
#include "Runtime/Terrain/TerrainData.h"
