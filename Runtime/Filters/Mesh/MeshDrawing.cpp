#include "Runtime/Filters/Mesh/MeshDrawing.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"

void DrawMeshSubset(Mesh& mesh, int subMesh)
{
    const ShaderPass* pass = GetCurrentShaderPass();
    if (pass == nullptr)
        return;
    // The channels of the whole sub-shader, so its later passes find them
    // uploaded already.
    const Shader* shader = GetLastSetShader();
    VertexChannelMask channels = pass->GetChannels().GetSourceMask();
    if (shader != nullptr)
        channels |= shader->GetSubShaderChannels(GetLastSetSubShaderIndex());
    mesh.DrawSubMesh(pass->GetChannels(), channels, subMesh);
}
