/*
 * Gathers rectangles into one open vertex chunk and draws them together. Add ends the current run
 * through Flush when the new setup cannot join it, opens a chunk when nothing is pending and
 * writes the vertices; Flush adds the indices, releases the chunk and runs the passes. An m_Count
 * above zero means that a chunk is open and that m_Setup, m_Capacity and the chunk pointers belong
 * to it.
 */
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

GUITextureBatch::GUITextureBatch(int expectedRectangles)
    : m_Expected(std::max(expectedRectangles, 1))
{
}

GUITextureBatch::~GUITextureBatch()
{
    Flush();
}

Camera* GUITextureBatch::GetCamera()
{
    if (!m_HasCamera)
    {
        // Set before the lookup so that a missing camera is remembered too and not looked up
        // again.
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

// Reads the run's setup and capacity, so it has meaning only while m_Count is above zero. Sheets
// are compared by content: elements that each own a sheet with equal values can still share a
// draw.
bool GUITextureBatch::CanJoin(const Setup& setup) const
{
    // With several passes each rectangle must finish all of them before the
    // next one starts.
    return setup.shader == m_Setup.shader && setup.subShader == m_Setup.subShader && setup.passCount == 1 &&
           m_Setup.passCount == 1 && m_Count < m_Capacity && setup.sheet->HoldsTheSameAs(*m_Setup.sheet);
}

bool GUITextureBatch::OpenChunk()
{
    m_VBO = IsGfxDevice() ? GetGfxDevice().GetDynamicVBO() : nullptr;
    const int capacity = std::min(m_Expected, kMaxRectangles);
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    if (m_VBO == nullptr ||
        !m_VBO->GetChunk(kVertexMaskPosition | kVertexMaskColor | kVertexMaskUV, capacity * kVerticesPerRectangle,
                         capacity * kNinePartIndexCount, kDrawIndexedTriangles, &vertices, &indices))
        return false;
    m_Vertices = static_cast<GUIVertex*>(vertices);
    m_Indices = indices;
    m_Capacity = capacity;
    return true;
}

void GUITextureBatch::Add(const Setup& setup, const NinePartGrid& grid, const ColorRGBA32& color)
{
    if (m_Count > 0 && !CanJoin(setup))
        Flush();
    // The rectangles go straight into the chunk, which stays open until the
    // run is drawn.
    if (m_Count == 0 && !OpenChunk())
        return;
    // The last rectangle's sheet stays current on the shader afterwards, as
    // when each rectangle is drawn on its own.
    m_Setup = setup;
    WriteNinePartVertices(grid, color, m_Vertices + m_Count * kVerticesPerRectangle);
    ++m_Count;
    // Counts down so that a later chunk asks only for what is left: with 3 expected and a run
    // broken after 2, the next chunk has room for 1.
    m_Expected = std::max(m_Expected - 1, 1);
}

void GUITextureBatch::Flush()
{
    const int count = m_Count;
    if (count == 0)
        return;
    // Cleared first, so the batch is left empty even when the shader has no parsed form and
    // nothing is drawn.
    m_Count = 0;
    // Rectangle i owns vertices 16i to 16i + 15; at the limit of 4096 rectangles the last index is
    // 65535, which still fits 16 bits.
    for (int i = 0; i < count; ++i)
        WriteNinePartIndices(uint16_t(i * kVerticesPerRectangle), m_Indices + i * kNinePartIndexCount);
    m_VBO->ReleaseChunk(count * kVerticesPerRectangle, count * kNinePartIndexCount);
    IntShader* parsed = m_Setup.shader->GetParsedShader();
    if (parsed == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    device.PushMatrices();
    const Rectf& pixels = GetPixelRect();
    // Grid coordinates are relative to the viewport's corner, so the matrix starts at 0, 0 and
    // takes only the size.
    LoadPixelMatrix({0, 0, pixels.width, pixels.height}, device, true, false);
    parsed->SetCurrentSheet(m_Setup.sheet);
    device.SetEngineDepthBiasOffsets(0.0f, 0.0f);
    for (int pass = 0; pass < m_Setup.passCount; ++pass)
    {
        if (!m_Setup.shader->SetPass(m_Setup.subShader, pass))
            continue;
        if (const ShaderPass* current = GetCurrentShaderPass())
            m_VBO->DrawChunk(current->GetChannels());
    }
    device.PopMatrices();
}
