#include "Runtime/Camera/RenderLayers/GUITextureBatch.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/DrawingMatrices.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPass.h"

#include <algorithm>
#include <cstring>

GUITextureBatch::GUITextureBatch(int expectedRectangles)
{
    m_Vertices.reserve(size_t(std::clamp(expectedRectangles, 1, kMaxRectangles)) * kVerticesPerRectangle);
}

GUITextureBatch::~GUITextureBatch()
{
    Flush();
}

Camera* GUITextureBatch::GetCamera()
{
    if (!m_HasCamera)
    {
        m_HasCamera = true;
        RenderManager* manager = GetRenderManager();
        m_Camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
        if (m_Camera != nullptr)
            m_PixelRect = m_Camera->GetScreenViewportRect();
    }
    return m_Camera;
}

const Rectf& GUITextureBatch::GetPixelRect()
{
    GetCamera();
    return m_PixelRect;
}

Shader* GUITextureBatch::GetGUIShaderFor(const Texture& texture)
{
    // A shader that could not be made is asked for again, as each element
    // drawn on its own would.
    Shader*& shader = texture.GetDimension() == kTexDim2D ? m_2DShader : m_RectShader;
    if (shader == nullptr)
        shader = ::GetGUIShaderFor(texture);
    return shader;
}

bool GUITextureBatch::CanJoin(const Setup& setup) const
{
    // With several passes each rectangle must finish all of them before the
    // next one starts.
    return setup.shader == m_Setup.shader && setup.subShader == m_Setup.subShader && setup.passCount == 1 &&
           m_Setup.passCount == 1 && GetPendingCount() < kMaxRectangles && setup.sheet->HoldsTheSameAs(*m_Setup.sheet);
}

void GUITextureBatch::Add(const Setup& setup, const NinePartGrid& grid, const ColorRGBA32& color)
{
    if (!m_Vertices.empty() && !CanJoin(setup))
        Flush();
    // The last rectangle's sheet stays current on the shader afterwards, as
    // when each rectangle is drawn on its own.
    m_Setup = setup;
    GUIVertex vertices[kVerticesPerRectangle];
    WriteNinePartVertices(grid, color, vertices);
    m_Vertices.insert(m_Vertices.end(), vertices, vertices + kVerticesPerRectangle);
}

void GUITextureBatch::Flush()
{
    const int count = GetPendingCount();
    if (count == 0)
        return;
    DynamicVBO* vbo = IsGfxDevice() ? GetGfxDevice().GetDynamicVBO() : nullptr;
    IntShader* parsed = m_Setup.shader->GetParsedShader();
    void* vertexData = nullptr;
    uint16_t* indices = nullptr;
    if (vbo != nullptr && parsed != nullptr &&
        vbo->GetChunk(kVertexMaskPosition | kVertexMaskColor | kVertexMaskUV, count * kVerticesPerRectangle,
                      count * kNinePartIndexCount, kDrawIndexedTriangles, &vertexData, &indices))
    {
        std::memcpy(vertexData, m_Vertices.data(), m_Vertices.size() * sizeof(GUIVertex));
        for (int i = 0; i < count; ++i)
            WriteNinePartIndices(uint16_t(i * kVerticesPerRectangle), indices + i * kNinePartIndexCount);
        vbo->ReleaseChunk(count * kVerticesPerRectangle, count * kNinePartIndexCount);

        GfxDevice& device = GetGfxDevice();
        device.PushMatrices();
        const Rectf& pixels = GetPixelRect();
        LoadPixelMatrix({0, 0, pixels.width, pixels.height}, device, true, false);
        parsed->SetCurrentSheet(m_Setup.sheet);
        device.SetEngineDepthBiasOffsets(0.0f, 0.0f);
        for (int pass = 0; pass < m_Setup.passCount; ++pass)
        {
            if (!m_Setup.shader->SetPass(m_Setup.subShader, pass))
                continue;
            if (const ShaderPass* current = GetCurrentShaderPass())
                vbo->DrawChunk(current->GetChannels());
        }
        device.PopMatrices();
    }
    m_Vertices.clear();
}
