// Programs on the Direct3D back end: binding them, their constant registers
// (through caches that skip unchanged vectors) and the built-in values the
// bound vertex program reads, written before each draw.
#include "Backends/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/D3D9GpuPrograms.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"

#include <algorithm>
#include <cstring>

using namespace d3d9;

namespace
{
constexpr int kSoftwareForVertexProgram = 1;
// The texture matrices follow the five BuiltinMatrix entries in m_BuiltinMatrixRegisters, so unit
// 3 is found at index 8.
constexpr int kBuiltinTextureMatrix0 = 5;
constexpr int kTextureMatrixUnits = 8;

// The values are indices into m_BuiltinMatrixRegisters. A new one at the end would collide with
// kBuiltinTextureMatrix0 unless that moves too.
enum BuiltinMatrix
{
    kMatrixMVP = 0,
    kMatrixModelView,
    kMatrixProjection,
    kMatrixTransposeModelView,
    kMatrixInverseTransposeModelView,
};

// The registers of a matrix hold its rows.
void RowsOf(const Matrix4x4f& matrix, float out[16])
{
    // Storage is by columns, so copying the transpose lays out rows. A translation of 5 along x
    // moves from element 12 to element 3, and the first register becomes (1, 0, 0, 5).
    Matrix4x4f transposed = matrix;
    transposed.Transpose();
    std::memcpy(out, transposed.data, sizeof(transposed.data));
}
} // namespace

// A register of -1 means that the program does not read the value; the writers below test for >=
// 0. The cleared flag lets a draw skip them altogether.
void GfxDeviceD3D9::ResetBuiltinParamRegisters()
{
    std::fill(std::begin(m_BuiltinMatrixRegisters), std::end(m_BuiltinMatrixRegisters), -1);
    std::fill(std::begin(m_BuiltinVectorRegisters), std::end(m_BuiltinVectorRegisters), -1);
    m_BuiltinRegistersUsed = false;
}

void GfxDeviceD3D9::SetVertexConstant(int index, const float value[4])
{
    IDirect3DDevice9* device = GetD3DDevice();
    // The cache is asked last, so it does not record a value when there is no device or the index
    // is negative.
    if (device != nullptr && index >= 0 && m_VertexConstants.Update(index, value))
        device->SetVertexShaderConstantF(static_cast<UINT>(index), value, 1);
}

void GfxDeviceD3D9::SetPixelConstant(int index, const float value[4])
{
    IDirect3DDevice9* device = GetD3DDevice();
    if (device != nullptr && index >= 0 && m_PixelConstants.Update(index, value))
        device->SetPixelShaderConstantF(static_cast<UINT>(index), value, 1);
}

// Matrices are sent without comparing, past the cache.
void GfxDeviceD3D9::SetVertexConstantMatrix(int index, const Matrix4x4f& matrix)
{
    IDirect3DDevice9* device = GetD3DDevice();
    if (device == nullptr || index < 0)
        return;
    float rows[16];
    RowsOf(matrix, rows);
    // The four registers are about to change behind the cache. If their entries stayed, a later
    // SetVertexConstant with the old cached value would be skipped and the matrix row would
    // remain. Index 8 covers registers 8 to 11.
    m_VertexConstants.Invalidate(index, 4);
    device->SetVertexShaderConstantF(static_cast<UINT>(index), rows, 4);
}

void GfxDeviceD3D9::SetPixelConstantMatrix(int index, const Matrix4x4f& matrix)
{
    IDirect3DDevice9* device = GetD3DDevice();
    if (device == nullptr || index < 0)
        return;
    float rows[16];
    RowsOf(matrix, rows);
    // As for vertex constants, the cache must forget the four registers it did not see written.
    m_PixelConstants.Invalidate(index, 4);
    device->SetPixelShaderConstantF(static_cast<UINT>(index), rows, 4);
}

// Programs are compared by handle number, where 0 stands for none, and the device is called only
// when the number changes. Without a device the call returns before any program state changes, and
// m_BuiltinParams keeps its records.
void GfxDeviceD3D9::SetShaders(GpuProgramKind vertexKind, GpuProgram* vertexProgram, GpuProgramKind fragmentKind,
                               GpuProgram* fragmentProgram)
{
    TouchPassState();
    IDirect3DDevice9* device = GetD3DDevice();
    if (device == nullptr)
        return;
    const bool mixed = IsD3DMixedVertexProcessing();
    const int vertexNumber = vertexKind == kGpuProgramNone || vertexProgram == nullptr
                                 ? 0
                                 : static_cast<int>(vertexProgram->GetDeviceHandle());
    if (vertexNumber == 0)
    {
        if (m_CurrentVertexShader != 0)
        {
            device->SetVertexShader(nullptr);
            m_CurrentVertexShader = 0;
            m_TexEnvUnitCache.ClearAll();
            m_Stats.AddProgramBind(1);
        }
        else
            m_Stats.AddRedundantProgramBind(1);
        // With no vertex program no register may be filled at draw time. This runs even if none
        // was bound before; the other branch leaves the register tables alone.
        ResetBuiltinParamRegisters();
        if (mixed)
            SetSoftwareVertexProcessingReason(kSoftwareForVertexProgram, false);
    }
    else
    {
        if (vertexNumber != m_CurrentVertexShader)
        {
            device->SetVertexShader(
                static_cast<IDirect3DVertexShader9*>(LookupD3DShader(static_cast<uintptr_t>(vertexNumber))));
            m_CurrentVertexShader = vertexNumber;
            m_TexEnvUnitCache.ClearAll();
            m_Stats.AddProgramBind(1);
        }
        else
            m_Stats.AddRedundantProgramBind(1);
        // On a mixed device any vertex program asks for software processing. Only the reason is
        // noted here, and the switch waits for the next draw.
        if (mixed)
            SetSoftwareVertexProcessingReason(kSoftwareForVertexProgram, true);
    }

    const int pixelNumber = fragmentKind == kGpuProgramNone || fragmentProgram == nullptr
                                ? 0
                                : static_cast<int>(fragmentProgram->GetDeviceHandle());
    if (pixelNumber != m_CurrentPixelShader)
    {
        device->SetPixelShader(pixelNumber == 0 ? nullptr
                                                : static_cast<IDirect3DPixelShader9*>(
                                                      LookupD3DShader(static_cast<uintptr_t>(pixelNumber))));
        m_CurrentPixelShader = pixelNumber;
        m_CurrentFixedFunctionShader = 0;
        m_Stats.AddProgramBind(2);
    }
    else
        m_Stats.AddRedundantProgramBind(2);
    // The records name registers of the programs bound until now, and BeforeDrawCall would write
    // them into the new programs' registers. Parameters for a pass must therefore be recorded
    // after this call.
    m_BuiltinParams.Clear();
}

void GfxDeviceD3D9::SetBuiltinMatrixValues()
{
    const int* matrices = m_BuiltinMatrixRegisters;
    if (matrices[kMatrixMVP] >= 0)
    {
        // The product of projection and view is kept between draws, so a draw that changes only
        // the world matrix costs one multiplication instead of two. Code that changes either
        // factor must set the flag.
        if (m_ViewProjectionDirty)
        {
            m_ViewProjection = MultiplyMatrices4x4(m_D3DProjection, m_ViewMatrix);
            m_ViewProjectionDirty = false;
        }
        SetVertexConstantMatrix(matrices[kMatrixMVP], MultiplyMatrices4x4(m_ViewProjection, m_WorldMatrix));
    }
    if (matrices[kMatrixModelView] >= 0)
        SetVertexConstantMatrix(matrices[kMatrixModelView], m_WorldMatrix);
    if (matrices[kMatrixProjection] >= 0)
        SetVertexConstantMatrix(matrices[kMatrixProjection], m_D3DProjection);
    if (matrices[kMatrixTransposeModelView] >= 0)
    {
        // SetVertexConstantMatrix transposes once more when it lays out rows, so the registers end
        // up holding the columns of the world matrix.
        Matrix4x4f transposed = m_WorldMatrix;
        SetVertexConstantMatrix(matrices[kMatrixTransposeModelView], transposed.Transpose());
    }
    if (matrices[kMatrixInverseTransposeModelView] >= 0)
    {
        // The inverse transpose keeps normals perpendicular under uneven scaling: a world scale of
        // (2, 1, 1) gives 0.5 on x here.
        Matrix4x4f inverse;
        InvertMatrix4x4(m_WorldMatrix, inverse);
        SetVertexConstantMatrix(matrices[kMatrixInverseTransposeModelView], inverse.Transpose());
    }
}

void GfxDeviceD3D9::SetBuiltinVectorValues()
{
    // The order must match the indices of m_BuiltinVectorRegisters: four diffuse colours, four
    // positions, four attenuations, then ambient. The position of light 2, for example, is entry
    // 6. A count larger than this list would leave null pointers at its end.
    const float* vectors[kBuiltinVectorCount] = {
        m_BuiltinLights.diffuse[0],     m_BuiltinLights.diffuse[1],     m_BuiltinLights.diffuse[2],
        m_BuiltinLights.diffuse[3],     m_BuiltinLights.position[0],    m_BuiltinLights.position[1],
        m_BuiltinLights.position[2],    m_BuiltinLights.position[3],    m_BuiltinLights.attenuation[0],
        m_BuiltinLights.attenuation[1], m_BuiltinLights.attenuation[2], m_BuiltinLights.attenuation[3],
        m_BuiltinLights.ambient};
    for (int i = 0; i < kBuiltinVectorCount; ++i)
    {
        if (m_BuiltinVectorRegisters[i] >= 0)
            SetVertexConstant(m_BuiltinVectorRegisters[i], vectors[i]);
    }
}

// The world matrix must be final before this runs, since both the registers and the object-linear
// transforms are computed from it. It therefore belongs right before the draw.
void GfxDeviceD3D9::SetBuiltinParamsD3D()
{
    IDirect3DDevice9* device = GetD3DDevice();
    if (device == nullptr)
        return;
    // Most draws have neither a vertex program reading built-in values nor
    // object-linear generation (immediate mode, the fixed-function passes):
    // two tests skip the registers and the units.
    const bool registers = m_BuiltinRegistersUsed;
    if (registers)
        SetBuiltinMatrixValues();
    if (registers || m_ObjectTexGenUnits != 0)
    {
        for (int unit = 0; unit < kTextureMatrixUnits; ++unit)
        {
            // Object-space coordinates come from eye space through the inverse of the current world matrix.
            if (m_TexGen[unit] == kTexGenObject)
            {
                // SetTextureTransform does not send the transform of an object-linear unit, so
                // this is where it reaches the device. It is computed again at each draw because
                // the world matrix may have changed.
                Matrix4x4f inverseWorld;
                InvertMatrix4x4(m_WorldMatrix, inverseWorld);
                Matrix4x4f transform = MultiplyMatrices4x4(m_TextureMatrices[unit], inverseWorld);
                transform.Scale({1.0f, 1.0f, -1.0f});
                SetTransformD3D(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + unit), transform);
            }
            const int textureMatrix = m_BuiltinMatrixRegisters[kBuiltinTextureMatrix0 + unit];
            if (textureMatrix >= 0)
                SetVertexConstantMatrix(textureMatrix, m_TextureMatrices[unit]);
        }
    }
    if (registers)
        SetBuiltinVectorValues();

    // A mixed device processes vertices in software only while something needs it.
    if (!IsD3DMixedVertexProcessing())
        return;
    // The device is told only when the answer changes. If a vertex program and a texture transform
    // both needed software, unbinding the program takes the reasons from 3 to 2 and nothing is
    // switched.
    const bool needed = m_SoftwareVertexProcessingReasons != 0;
    if (needed != m_SoftwareVertexProcessing)
    {
        device->SetSoftwareVertexProcessing(needed ? 1 : 0);
        m_SoftwareVertexProcessing = needed;
    }
}

void GfxDeviceD3D9::BeforeDrawCall()
{
    // Built-in values go first, so a recorded parameter aimed at the same register is written
    // later and wins.
    SetBuiltinParamsD3D();
    for (int i = 0; i < m_BuiltinParams.GetCount(); ++i)
    {
        // The records stay after the draw and are offered again at the next one, where the
        // constant caches drop the unchanged vectors. A record of another kind is passed over.
        const ProgramParamRecord& record = m_BuiltinParams.Get(i);
        if (record.kind == kGpuProgramD3DVertex)
            SetVertexConstant(record.index, record.value);
        else if (record.kind == kGpuProgramD3DPixel)
            SetPixelConstant(record.index, record.value);
    }
}
