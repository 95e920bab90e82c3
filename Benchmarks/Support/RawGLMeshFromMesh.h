#pragma once

#include "Benchmarks/Support/RawGLMesh.h"
#include "Runtime/Filters/Mesh/Mesh.h"

#include <vector>

// A mesh's positions, normals and texture coordinates interleaved into a
// raw OpenGL mesh with its 16-bit indices, for raw loops drawing what the
// engine draws from the mesh.
struct RawGLMeshVertex
{
    Vector3f position;
    Vector3f normal;
    Vector2f uv;
};

inline RawGLMesh CreateRawGLMeshFromMesh(const Mesh& mesh)
{
    std::vector<RawGLMeshVertex> vertices;
    for (int i = 0; i < mesh.GetVertexCount(); ++i)
        vertices.push_back(
            {mesh.GetVertices()[size_t(i)], mesh.GetTangentSpace()[size_t(i)].normal, mesh.GetUV()[size_t(i)]});
    const std::vector<uint8_t>& indices = mesh.GetIndexBuffer();
    return CreateRawGLMesh(vertices.data(), vertices.size() * sizeof(RawGLMeshVertex),
                           reinterpret_cast<const uint16_t*>(indices.data()), indices.size() / 2);
}

// Binds the mesh and points the position, normal and texture-coordinate
// arrays into it.
inline void BindRawGLMeshArrays(const RawGLMesh& mesh)
{
    const GLFunctions& gl = GetGLFunctions();
    BindRawGLMesh(mesh);
    gl.EnableClientState(GL_VERTEX_ARRAY);
    gl.EnableClientState(GL_NORMAL_ARRAY);
    gl.EnableClientState(GL_TEXTURE_COORD_ARRAY);
    gl.VertexPointer(3, GL_FLOAT, sizeof(RawGLMeshVertex), nullptr);
    gl.NormalPointer(GL_FLOAT, sizeof(RawGLMeshVertex), reinterpret_cast<const void*>(12));
    gl.TexCoordPointer(2, GL_FLOAT, sizeof(RawGLMeshVertex), reinterpret_cast<const void*>(24));
}

// Turns off the arrays BindRawGLMeshArrays turned on besides the positions.
inline void UnbindRawGLMeshArrays()
{
    const GLFunctions& gl = GetGLFunctions();
    gl.DisableClientState(GL_NORMAL_ARRAY);
    gl.DisableClientState(GL_TEXTURE_COORD_ARRAY);
}
