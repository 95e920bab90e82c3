/*
 * Draws a mesh, or one of its sub-meshes, immediately with the shader pass that is currently set.
 * The placed calls build or take a matrix, put it on the device on top of the current camera's
 * view, and pass each sub-mesh to DrawMeshSubset. That function works out which vertex channels
 * are needed and leaves the buffer to the mesh. DrawMeshSubsetRaw is the lowest step and turns a
 * sub-mesh's stored range into one buffer draw. The pass has to be set before any of the calls
 * that look it up.
 */
#include "Runtime/Filters/Mesh/MeshDrawing.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLoopHelpers.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"

#include <algorithm>

namespace
{
constexpr int kEverySubMesh = -1;

// A matrix of rotation and position only needs no normal handling; one a
// script hands over may scale in any way.
constexpr int kRigidMatrix = 0;
constexpr int kAnyScaleMatrix = kUniformScaleMatrix | kNonUniformScaleMatrix;

// Shared by both placed calls. The device check comes before the push, so each push is matched by
// the pop at the end.
void DrawMeshPlaced(Mesh& mesh, const Matrix4x4f& matrix, int typeFlags, int subMesh)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    device.PushWorldMatrix();
    RenderManager* manager = GetRenderManager();
    // The view matrix has to be in place before SetupObjectMatrix runs. With no current camera the
    // world matrix that was already set stays.
    if (Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr)
        device.SetWorldMatrix(camera->GetWorldToCameraMatrix());
    SetupObjectMatrix(device, matrix, typeFlags);
    if (subMesh == kEverySubMesh)
    {
        for (int i = 0; i < mesh.GetSubMeshCount(); ++i)
            DrawMeshSubset(mesh, i);
    }
    else
    {
        DrawMeshSubset(mesh, subMesh);
    }
    device.PopWorldMatrix();
}
} // namespace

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

void DrawMeshSubsetRaw(VBO& vbo, const Mesh& mesh, const ChannelBinding& binding, int subMesh,
                       VertexChannelMask missing)
{
    const std::vector<SubMesh>& subMeshes = mesh.GetSubMeshes();
    if (subMeshes.empty())
        return;
    // With three sub-meshes, 5 becomes 2, and -1 becomes 4294967295 and then 2 as well.
    const size_t index = std::min<size_t>(static_cast<uint32_t>(subMesh), subMeshes.size() - 1);
    const SubMesh& range = subMeshes[index];
    vbo.Draw(binding, range.firstByte, range.indexCount, range.isTriStrip != 0, range.triangleCount,
             static_cast<uint32_t>(mesh.GetVertexCount()), missing);
}

void DrawMeshNow(Mesh& mesh, const Vector3f& position, const Quaternionf& rotation, int subMesh)
{
    Matrix4x4f matrix;
    matrix.SetTR(position, rotation);
    DrawMeshPlaced(mesh, matrix, kRigidMatrix, subMesh);
}

void DrawMeshNowWithMatrix(Mesh& mesh, const Matrix4x4f& matrix, int subMesh)
{
    DrawMeshPlaced(mesh, matrix, kAnyScaleMatrix, subMesh);
}
