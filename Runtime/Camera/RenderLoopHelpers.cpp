#include "Runtime/Camera/RenderLoopHelpers.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Transform.h"

void SetupObjectMatrix(GfxDevice& device, const Matrix4x4f& matrix, int typeFlags)
{
    device.MultWorldMatrix(matrix);
    NormalizationMode mode = kNormalizationNone;
    if ((typeFlags & kUniformScaleMatrix) != 0)
        mode = kNormalizationRescale;
    else if ((typeFlags & kNonUniformScaleMatrix) != 0)
        mode = kNormalizationNormalize;
    device.SetNormalizationMode(mode);
    device.SetOddNegativeScale((typeFlags & kNegativeScaleMatrix) != 0);
}

void SetupObjectMatrixNow(Transform& transform)
{
    if (!IsGfxDevice())
        return;
    Matrix4x4f matrix;
    const int typeFlags = transform.GetLocalToWorldMatrixAndType(matrix);
    SetupObjectMatrix(GetGfxDevice(), matrix, typeFlags);
}

SortDepth CalculateSortDepth(Camera& camera, const SceneNode& node)
{
    const Vector3f centre = node.worldAABB.m_Center;
    const float depth = camera.GetWorldToCameraMatrix().TransformPoint(centre).z;
    if (camera.GetOrthographic())
        return {depth, depth};
    return {-SqrMagnitude(camera.GetPosition() - centre), depth};
}

PassKind GetPassKind(bool vertexLit, int pixelLightCount, int lightMode)
{
    const bool pixelLit = pixelLightCount > 0;
    switch (lightMode)
    {
    case 0: // "VERTEX"
        return vertexLit ? kPassOnce : kPassSkip;
    case 1: // "VERTEXORNONE"
        return pixelLit ? kPassSkip : kPassOnce;
    case 2: // "VERTEXONLY"
        return vertexLit && !pixelLit ? kPassOnce : kPassSkip;
    case 3: // "PIXELONLY"
        return !vertexLit && pixelLit ? kPassPerPixelLight : kPassSkip;
    case 4: // "PIXEL"
        return pixelLit ? kPassPerPixelLight : kPassSkip;
    case 5: // "VERTEXORPIXEL"
        return pixelLit || vertexLit ? kPassOnce : kPassSkip;
    case 6: // "VERTEXANDPIXEL"
        return pixelLit && vertexLit ? kPassOnce : kPassSkip;
    case 7: // "PIXELORNONE"
        return vertexLit ? kPassSkip : kPassOnceUnlit;
    case 8: // "NONE"
        return vertexLit || pixelLit ? kPassSkip : kPassOnceUnlit;
    case 9: // "ALWAYS"
        return kPassOnce;
    default: // the shadow passes and anything unknown
        return kPassSkip;
    }
}
