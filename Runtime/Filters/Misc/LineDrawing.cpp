/*
 * Takes a polyline from points to a draw call: room for the band is reserved in the device's
 * dynamic vertex buffer, BuildLineStrip fills it in camera space, and the chunk is released before
 * it is drawn. A failed check leaves before params or bounds are touched.
 */
#include "Runtime/Filters/Misc/LineDrawing.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Shaders/ShaderPass.h"

bool DrawLineStrip(LineParameters& params, const Vector3f* points, int count, BoundsMinMax& bounds)
{
    RenderManager* renderManager = GetRenderManager();
    Camera* camera = renderManager != nullptr ? renderManager->GetCurrentCamera() : nullptr;
    if (camera == nullptr || !IsGfxDevice() || count < 2)
        return false;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    // Two vertices a point and no indices, as a strip needs none: 3 points take 6 vertices.
    const int vertexCount = count * 2;
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    if (vbo == nullptr || !vbo->GetChunk(kVertexMaskPosition | kVertexMaskColor | kVertexMaskUV, vertexCount, 0,
                                         kDrawTriangleStrip, &vertices, &indices))
        return false;
    params.outVertices = vertices;
    params.bounds = &bounds;
    params.cameraMatrix = camera->GetWorldToCameraMatrix();
    BuildLineStrip(params, points, count, GetGraphicsCaps().swapVertexColorBytes);
    // The chunk is not ours to write after ReleaseChunk and the box is the caller's, so neither
    // pointer outlives the build.
    params.outVertices = nullptr;
    params.bounds = nullptr;
    vbo->ReleaseChunk(vertexCount, 0);

    // The vertices are in camera space already.
    device.LoadIdentityWorld();
    if (const ShaderPass* pass = GetCurrentShaderPass())
        vbo->DrawChunk(pass->GetChannels());
    return true;
}
