#include "Runtime/Export/GraphicsBindings.gen.h"

#include "Runtime/Camera/DrawingMatrices.h"
#include "Runtime/Export/GraphicsBindings.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/GfxDevice/CurrentGfxDevice.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cmath>
#include <limits>

// The bodies of the GL bindings: immediate drawing and the matrices around
// it, straight on the one graphics device. Without a device (a game that
// never opened one) they do nothing and answer identity.

namespace
{
// Matrix pushes scripts made and have not popped yet: a script pops no
// more than it pushed, so the device's stacks never run out under it.
int s_ScriptMatrixPushes = 0;

// Halves away from zero; values beyond an int stop at its ends, NaN is 0.
int RoundHalfAwayFromZero(float value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::round(static_cast<double>(value));
    if (rounded <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(rounded);
}

// GL.Begin's modes: LINES 1, TRIANGLES 4, TRIANGLE_STRIP 5 and QUADS 7.
bool PrimitiveOfMode(int mode, GfxPrimitiveType& outPrimitive)
{
    switch (mode)
    {
    case 1:
        outPrimitive = kPrimitiveLines;
        return true;
    case 4:
        outPrimitive = kPrimitiveTriangles;
        return true;
    case 5:
        outPrimitive = kPrimitiveTriangleStrip;
        return true;
    case 7:
        outPrimitive = kPrimitiveQuads;
        return true;
    default:
        return false;
    }
}
} // namespace

namespace ScriptBindings
{
void GL_Begin(int mode)
{
    GfxPrimitiveType primitive = kPrimitiveTriangles;
    if (!PrimitiveOfMode(mode, primitive))
    {
        RaiseKorvaException("Invalid mode for GL.Begin");
        return;
    }
    if (IsGfxDevice())
        GetGfxDevice().ImmediateBegin(primitive);
}

void GL_End()
{
    if (IsGfxDevice())
        GetGfxDevice().ImmediateEnd();
}

// The per-vertex bindings read the device once, inline, and hand the
// floats on in the registers they came in: a call before the device's own
// would have to keep them across it.
void GL_Vertex3(float x, float y, float z)
{
    if (GfxDevice* device = FindGfxDevice())
        device->ImmediateVertex(x, y, z);
}

void GL_Vertex(Vector3f v)
{
    GL_Vertex3(v.x, v.y, v.z);
}

void GL_Color(ColorRGBA c)
{
    if (GfxDevice* device = FindGfxDevice())
        device->ImmediateColor(c.r, c.g, c.b, c.a);
}

void GL_TexCoord3(float x, float y, float z)
{
    if (GfxDevice* device = FindGfxDevice())
        device->ImmediateTexCoordAll(x, y, z);
}

void GL_TexCoord(Vector3f v)
{
    GL_TexCoord3(v.x, v.y, v.z);
}

void GL_TexCoord2(float x, float y)
{
    GL_TexCoord3(x, y, 0.0f);
}

void GL_MultiTexCoord3(int unit, float x, float y, float z)
{
    if (GfxDevice* device = FindGfxDevice())
        device->ImmediateTexCoord(unit, x, y, z);
}

void GL_MultiTexCoord2(int unit, float x, float y)
{
    GL_MultiTexCoord3(unit, x, y, 0.0f);
}

void GL_MultiTexCoord(int unit, Vector3f v)
{
    GL_MultiTexCoord3(unit, v.x, v.y, v.z);
}

void GL_LoadOrtho()
{
    if (IsGfxDevice())
        LoadOrthoMatrix(GetGfxDevice());
}

// Over the pixels of the camera rendering now; nothing without one.
void GL_LoadPixelMatrix()
{
    const RenderManager* manager = GetRenderManager();
    const Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    if (camera != nullptr && IsGfxDevice())
        LoadPixelMatrix(camera->GetScreenViewportRect(), GetGfxDevice(), true, false);
}

void GL_LoadPixelMatrixArgs(float left, float right, float bottom, float top)
{
    if (IsGfxDevice())
        LoadPixelMatrix(Rectf{left, bottom, right - left, top - bottom}, GetGfxDevice(), true, false);
}

void GL_Viewport(Rectf pixelRect)
{
    if (!IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    const RectInt rounded{RoundHalfAwayFromZero(pixelRect.x), RoundHalfAwayFromZero(pixelRect.y),
                          RoundHalfAwayFromZero(pixelRect.width), RoundHalfAwayFromZero(pixelRect.height)};
    const RectInt viewport = FlipViewportRectForDevice(device, rounded);
    device.SetViewport(viewport.x, viewport.y, viewport.width, viewport.height);
}

void GL_LoadProjectionMatrix(Matrix4x4f mat)
{
    if (IsGfxDevice())
        GetGfxDevice().SetProjectionMatrix(mat);
}

void GL_LoadIdentity()
{
    if (IsGfxDevice())
        GetGfxDevice().LoadIdentityWorld();
}

Matrix4x4f GL_get_modelview()
{
    Matrix4x4f matrix = kIdentityMatrix4x4f;
    if (IsGfxDevice())
        GetGfxDevice().GetWorldMatrix(matrix.data);
    return matrix;
}

void GL_set_modelview(Matrix4x4f value)
{
    if (IsGfxDevice())
        GetGfxDevice().SetWorldMatrix(value);
}

void GL_MultMatrix(Matrix4x4f mat)
{
    if (IsGfxDevice())
        GetGfxDevice().MultWorldMatrix(mat);
}

void GL_PushMatrix()
{
    if (!IsGfxDevice())
        return;
    GetGfxDevice().PushMatrices();
    ++s_ScriptMatrixPushes;
}

void GL_PopMatrix()
{
    if (!IsGfxDevice())
        return;
    if (s_ScriptMatrixPushes <= 0)
    {
        ErrorString("GL.PopMatrix without a matching GL.PushMatrix: the matrices stay as they are");
        return;
    }
    --s_ScriptMatrixPushes;
    GetGfxDevice().PopMatrices();
}

void GL_SetRevertBackfacing(ScriptingBool revertBackFaces)
{
    if (IsGfxDevice())
        GetGfxDevice().SetUserBackfaceMode(revertBackFaces != 0);
}

void GL_Clear(ScriptingBool clearDepth, ScriptingBool clearColor, ColorRGBA backgroundColor)
{
    if (IsGfxDevice())
        GetGfxDevice().Clear(clearColor != 0, clearDepth != 0, backgroundColor, 1.0f);
}
} // namespace ScriptBindings
