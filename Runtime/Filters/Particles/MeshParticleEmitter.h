#pragma once

#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Objects/PPtr.h"

class Mesh;

// Gives birth to particles at the vertices of a mesh (in order or at
// random) or at random points of its triangles, pushed along the surface
// normal, spread along the emitter's movement during the frame. It follows
// the mesh of the game object's mesh filter. All mesh emitters draw from one
// shared generator. Main thread only.
class MeshParticleEmitter : public ParticleEmitter
{
    KORVA_SERIALIZED_CLASS(MeshParticleEmitter, ParticleEmitter)
public:
    void ResetToDefaults() override;

    void SetMesh(InstanceID mesh);
    InstanceID GetMesh() const { return m_Mesh.GetInstanceID(); }
    // The vertex systematic emission uses next.
    int GetVertexCursor() const { return m_VertexCursor; }

    // Emit from random points of random triangles.
    bool interpolateTriangles = false;
    // Emit from the vertices in order.
    bool systematic = false;
    // Range of the speed along the surface normal.
    float minNormalVelocity = 0.0f;
    float maxNormalVelocity = 0.0f;

protected:
    // False, and no particle born, without a mesh of 16-bit indices and a
    // first sub-mesh with a triangle to emit from.
    bool SetupParticles(const Vector3f& baseVelocity, const Matrix3x3f& rotation, size_t firstIndex) override;

private:
    int32_t m_VertexCursor = 0;
    PPtr<Mesh> m_Mesh;
};
