// The world and projection matrices and the texture transforms of the
// Direct3D back end. The engine's column-major matrices for column vectors
// are, element for element, the row-major matrices for row vectors the
// device takes, so they are sent as they are.
#include "Backends/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/d3d/D3D9Caps.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"

#include <algorithm>
#include <cstring>

using namespace d3d9;

namespace
{
// Vertex processing that generates sphere-map coordinates.
constexpr DWORD kVertexProcessingTexGenSphereMap = 0x100;
// This is a bit in m_SoftwareVertexProcessingReasons, next to the vertex program's bit 1, so
// either reason can be cleared while the other stays.
constexpr int kSoftwareForTextureTransform = 2;
constexpr int kTextureTransformUnits = 8;
} // namespace

// The conversion works on a copy, so the caller keeps the engine's matrix. With the depth step a
// clip position of z = -1, w = 1 gives 0, and z = 1, w = 1 gives 1.
Matrix4x4f GfxDeviceD3D9::MakeD3DProjection(const Matrix4x4f& matrix, bool invert)
{
    Matrix4x4f result = matrix;
    // The view matrix flips z, so the projection takes it back.
    for (int row = 0; row < 4; ++row)
        result.Get(row, 2) = -result.Get(row, 2);
    // These are the same two elements that SetInvertProjectionMatrix negates in place. The depth
    // step below changes row 2 only, so flipping before it or on the finished matrix gives the
    // same result; keep both places alike.
    if (invert)
    {
        result.Get(1, 1) = -result.Get(1, 1);
        result.Get(1, 3) = -result.Get(1, 3);
    }
    // Depth -1..1 becomes 0..1: z' = (z + w) / 2.
    for (int column = 0; column < 4; ++column)
        result.Get(2, column) = result.Get(2, column) * 0.5f + result.Get(3, column) * 0.5f;
    return result;
}

// Without a device nothing is sent, but callers have already stored their matrices in members by
// then.
void GfxDeviceD3D9::SetTransformD3D(D3DTRANSFORMSTATETYPE state, const Matrix4x4f& matrix)
{
    IDirect3DDevice9* device = GetD3DDevice();
    if (device == nullptr)
        return;
    D3DMATRIX d3dMatrix;
    static_assert(sizeof(d3dMatrix) == sizeof(matrix.data));
    std::memcpy(d3dMatrix.m, matrix.data, sizeof(d3dMatrix));
    device->SetTransform(state, &d3dMatrix);
}

void GfxDeviceD3D9::SetInvertProjectionMatrix(bool enable)
{
    // The flip below is a toggle, so a repeated call with the same value must stop here or it
    // would undo the inversion.
    if (m_InvertProjection == enable)
        return;
    m_InvertProjection = enable;
    D3DFrontFaceTable();
    m_D3DProjection.Get(1, 1) = -m_D3DProjection.Get(1, 1);
    m_D3DProjection.Get(1, 3) = -m_D3DProjection.Get(1, 3);
    SetTransformD3D(D3DTS_PROJECTION, m_D3DProjection);
    // m_ViewProjection is a product with m_D3DProjection, so the next draw that needs it has to
    // multiply again.
    m_ViewProjectionDirty = true;
}

bool GfxDeviceD3D9::GetInvertProjectionMatrix() const
{
    return m_InvertProjection;
}

// The stack holds the engine's matrix and m_D3DProjection the converted one. PopMatrices passes
// the stack's top back through here, so storing the converted matrix on the stack would convert it
// twice.
void GfxDeviceD3D9::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_ProjectionStack.SetTop(matrix);
    m_D3DProjection = MakeD3DProjection(matrix, m_InvertProjection);
    SetTransformD3D(D3DTS_PROJECTION, m_D3DProjection);
    m_ViewProjectionDirty = true;
}

// m_WorldMatrix is the copy that the built-in values and object-linear generation read at each
// draw. A change of the stack's top has to come through here, or the device and those values would
// keep the old matrix.
void GfxDeviceD3D9::SendWorldMatrix()
{
    m_WorldMatrix = m_WorldStack.Top();
    SetTransformD3D(D3DTS_WORLD, m_WorldMatrix);
}

void GfxDeviceD3D9::SetWorldMatrix(const Matrix4x4f& matrix)
{
    // Only this setter updates m_LightMatrix; multiplying, popping or loading identity changes the
    // world matrix and leaves it alone.
    m_LightMatrix = matrix;
    m_WorldStack.SetTop(matrix);
    SendWorldMatrix();
}

void GfxDeviceD3D9::GetWorldMatrix(float outMatrix[16]) const
{
    std::copy(std::begin(m_WorldStack.Top().data), std::end(m_WorldStack.Top().data), outMatrix);
}

void GfxDeviceD3D9::MultWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldStack.MultTop(matrix);
    SendWorldMatrix();
}

void GfxDeviceD3D9::PushWorldMatrix()
{
    m_WorldStack.Push();
}

void GfxDeviceD3D9::PopWorldMatrix()
{
    m_WorldStack.Pop();
    SendWorldMatrix();
}

void GfxDeviceD3D9::PushMatrices()
{
    m_WorldStack.Push();
    m_ProjectionStack.Push();
}

void GfxDeviceD3D9::PopMatrices()
{
    PopWorldMatrix();
    m_ProjectionStack.Pop();
    // The projection is rebuilt from the engine's matrix with the inversion in force now, so a
    // change of inversion between push and pop is not rolled back.
    SetProjectionMatrix(m_ProjectionStack.Top());
}

void GfxDeviceD3D9::LoadIdentityWorld()
{
    m_WorldStack.SetTop(Matrix4x4f().SetIdentity());
    SendWorldMatrix();
}

// This only records the bit; the device is switched in SetBuiltinParamsD3D before the next draw.
// With both reasons set the value is 3, and clearing reason 2 leaves 1, so software processing
// stays on.
void GfxDeviceD3D9::SetSoftwareVertexProcessingReason(int reason, bool set)
{
    m_SoftwareVertexProcessingReasons =
        set ? (m_SoftwareVertexProcessingReasons | reason) : (m_SoftwareVertexProcessingReasons & ~reason);
}

void GfxDeviceD3D9::SetTextureTransform(int unit, TextureDimension dimension, TexGenMode texGen, bool identity,
                                        const Matrix4x4f& matrix, int builtinID, const float value[4])
{
    TouchPassState();
    if (unit < 0 || unit >= kTextureTransformUnits || texGen < kTexGenNone || texGen > kTexGenCubeNormal)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool mixed = IsD3DMixedVertexProcessing();
    SetSoftwareVertexProcessingReason(kSoftwareForTextureTransform, false);
    m_BuiltinParams.SetVector(builtinID, value);
    // The matrix is kept as given, without the z flip or column move made below, because
    // SetBuiltinParamsD3D sends it to vertex programs and builds the object-linear transform from
    // it.
    m_TextureMatrices[unit] = matrix;

    Matrix4x4f transform = matrix;
    DWORD flags = D3DTTFF_DISABLE;
    // Eye-space generation on this device looks down +z.
    if (texGen >= kTexGenEyeLinear)
        transform.Scale({1.0f, 1.0f, -1.0f});
    // An identity matrix without generation skips this block, and the stage's transform stays
    // disabled.
    if (texGen > kTexGenObject || !identity)
    {
        flags = D3DTTFF_COUNT3;
        if (dimension != kTexDimCube && dimension != kTexDim3D)
        {
            // A last row other than (0, 0, 0, 1) makes the fourth coordinate vary, so a divide is
            // needed. A last row of (0, 0, 1, 0), for example, makes it equal to the third input
            // coordinate.
            const bool projective = transform.Get(3, 0) != 0.0f || transform.Get(3, 1) != 0.0f ||
                                    transform.Get(3, 2) != 0.0f || transform.Get(3, 3) != 1.0f;
            const bool generated = texGen >= kTexGenObject && (caps.hasProjectedTexcoords || caps.hasCubeMaps);
            if (mixed && caps.projectedTexgenNeedsSoftwareVP && projective && generated)
                SetSoftwareVertexProcessingReason(kSoftwareForTextureTransform, true);
            if (projective)
            {
                flags =
                    (caps.projectedTexcoordsCount3 || !caps.hasProjectedTexcoords) ? D3DTTFF_COUNT3 : D3DTTFF_COUNT4;
                // The device divides by the last coordinate the count names: the third with
                // COUNT3, the fourth with COUNT4.
                flags |= D3DTTFF_PROJECTED;
            }
            else if (!generated)
            {
                // Two coordinates come in as (u, v, 1): the translation has to sit in the third column.
                for (int row = 0; row < 4; ++row)
                    transform.Get(row, 2) = transform.Get(row, 3);
                // With a first row of (2, 0, 0, 0.5) the move puts 0.5 in the third column, so u
                // becomes 2u + 0.5; without it the offset would be lost.
                flags = D3DTTFF_COUNT2;
            }
        }
    }

    IDirect3DDevice9* device = GetD3DDevice();
    if (device == nullptr)
        return;
    // Object-linear generation needs the current world matrix; it is set before each draw.
    if (texGen != kTexGenObject)
        SetTransformD3D(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + unit), transform);
    device->SetTextureStageState(static_cast<DWORD>(unit), D3DTSS_TEXTURETRANSFORMFLAGS, flags);

    // The index below matters to the fixed-function pipeline only. While a vertex program is bound
    // m_TexGen is not updated here either, so a later call without one still sees the difference.
    if (m_CurrentVertexShader != 0 || texGen == m_TexGen[unit])
        return;
    // The unit's own coordinate set is the default, which is what a unit gets back when its
    // generation is turned off.
    DWORD index = static_cast<DWORD>(unit);
    switch (texGen)
    {
    case kTexGenSphereMap:
        index = D3DTSS_TCI_SPHEREMAP;
        if (mixed && (GetD3DCaps().VertexProcessingCaps & kVertexProcessingTexGenSphereMap) == 0)
            SetSoftwareVertexProcessingReason(kSoftwareForTextureTransform, true);
        break;
    // The device has no object-space source, so both modes start from the camera-space position;
    // the transform set before each draw takes object-linear units back to object space.
    case kTexGenObject:
    case kTexGenEyeLinear:
        index = D3DTSS_TCI_CAMERASPACEPOSITION;
        break;
    case kTexGenCubeReflect:
        index = D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR;
        break;
    case kTexGenCubeNormal:
        index = D3DTSS_TCI_CAMERASPACENORMAL;
        break;
    default:
        break;
    }
    SetTexCoordIndexD3D(unit, index);
    SetTexGenD3D(unit, texGen);
}

bool GfxDeviceD3D9::IsTexGenActive(int unit) const
{
    return unit >= 0 && unit < kMaxSupportedTextureUnits && m_TexGen[unit] > kTexGenNone;
}

// Stage 1 is the vertex program and 2 the pixel program, the numbers SetShaders also gives the
// bind statistics. Another stage answers false.
bool GfxDeviceD3D9::IsShaderActive(int stage) const
{
    if (stage == 1)
        return m_CurrentVertexShader != 0;
    if (stage == 2)
        return m_CurrentPixelShader != 0;
    return false;
}
