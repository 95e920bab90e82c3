#pragma once

// A height field of the layer is a volume: solid from its base (height 0,
// or its lowest sample when that lies below) up to its surface. Bullet's
// height field is a surface of triangles that meets bodies from either
// side: a body whose centre gets below it is pushed further down and falls
// through. Two things keep bodies on top: a body under the surface meets it
// from below (a contact along the field's up axis, from the body's lowest
// point to the surface above it), and a fast body that would pass through
// the surface within one step is stopped where its path meets it.

#include "Backends/Physics/BulletRecords.h"

class btCollisionDispatcher;

// The field's bounds in Bullet's frame of its geometry (centred on the
// heights Bullet was given), which is where these functions take points.
struct HeightFieldFrame
{
    float halfX = 0.0f;
    float halfZ = 0.0f;
    // Bullet's height 0 of the samples: the geometry is centred on the
    // middle of the height range.
    float zero = 0.0f;
    float base = 0.0f;
};
HeightFieldFrame GetHeightFieldFrame(const BulletShape& field);

// The surface's height above the point (x, z) of the field's frame, on the
// triangles Bullet makes; false outside the field.
bool GetHeightFieldSurface(const BulletShape& field, float x, float z, float& outHeight);

// Has every convex shape meet a height field as a volume (see above).
void RegisterHeightFieldVolumes(btCollisionDispatcher& dispatcher);

// Where the scene's fast bodies are before a step: those whose centre lies
// above a height field of the scene. After the step, a body of them whose
// centre went below that surface goes back to where its path crossed it,
// resting on it. Kept across steps so that a step does not allocate.
class HeightFieldCrossings
{
public:
    void Before(const BulletScene& scene);
    void After(const BulletScene& scene);

private:
    struct Watched
    {
        BulletActor* actor;
        const BulletShape* field;
        btVector3 centre;
    };
    std::vector<Watched> m_Watched;
};
