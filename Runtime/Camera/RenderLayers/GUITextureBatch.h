#pragma once

#include "Runtime/Camera/RenderLayers/GUITextureDrawing.h"

#include <cstdint>

class Camera;
class DynamicVBO;
class PropertySheet;
class Shader;
class Texture;

// The rectangles (nine cells each) of GUI textures drawn one after another,
// gathered into one dynamic-buffer chunk while they draw with the same
// one-pass shader and sheets holding the same values, then drawn with one
// matrix and pass set-up. Within one draw the triangles reach the screen in
// the order they were added, so a run of rectangles looks as it would drawn
// one by one (the colour is per vertex and may change within a run).
// Whatever cannot join the run (another texture, a shader of several passes,
// a GUI text) first draws what is gathered. Made for one GUI layer draw, or
// one element's, on the stack; main thread only.
class GUITextureBatch
{
public:
    // How a rectangle is drawn: the resolved shader, its sub-shader and that
    // sub-shader's pass count, and the sheet made current on the shader for
    // the passes (borrowed until the batch draws).
    struct Setup
    {
        Shader* shader = nullptr;
        int subShader = 0;
        int passCount = 0;
        PropertySheet* sheet = nullptr;
    };

    // The rectangles are written straight into the device's dynamic-buffer
    // chunk, which each run opens with room for the rectangles still
    // expected (the caller's count of elements, at least one) and keeps open
    // until it is drawn. A run longer than that goes out in several draws.
    explicit GUITextureBatch(int expectedRectangles);
    // Draws what is still gathered.
    ~GUITextureBatch();
    GUITextureBatch(const GUITextureBatch&) = delete;
    GUITextureBatch& operator=(const GUITextureBatch&) = delete;

    // The render manager's current camera and its pixel rectangle, looked up
    // once per batch; null camera: there is none.
    Camera* GetCamera();
    const Rectf& GetPixelRect();
    // The GUI shader that suits the texture, looked up once per batch for
    // each kind of texture; null when it cannot be made.
    Shader* GetGUIShaderFor(const Texture& texture);

    // Adds the rectangle of grid in colour (already in the device's byte
    // order); draws what is gathered first when setup cannot share its draw.
    // Nothing is added when no chunk can be had.
    void Add(const Setup& setup, const NinePartGrid& grid, const ColorRGBA32& color);
    // Draws the gathered rectangles, leaving the batch empty and the chunk
    // released; nothing when it is empty. Call it before anything else
    // draws through the dynamic buffer.
    void Flush();

    // Rectangles gathered and not yet drawn.
    int GetPendingCount() const { return m_Count; }

    static constexpr int kVerticesPerRectangle = kNinePartVertexCount;
    // The most rectangles one draw takes: 16-bit indices reach 65 536
    // vertices. A longer run goes out in several draws, in order.
    static constexpr int kMaxRectangles = 65536 / kVerticesPerRectangle;

private:
    bool CanJoin(const Setup& setup) const;
    bool OpenChunk();

    Setup m_Setup;
    int m_Expected = 1;
    // The open chunk: room for m_Capacity rectangles, m_Count written.
    DynamicVBO* m_VBO = nullptr;
    GUIVertex* m_Vertices = nullptr;
    uint16_t* m_Indices = nullptr;
    int m_Capacity = 0;
    int m_Count = 0;

    bool m_HasCamera = false;
    Camera* m_Camera = nullptr;
    Rectf m_PixelRect{0, 0, 0, 0};
    Shader* m_2DShader = nullptr;
    Shader* m_RectShader = nullptr;
};
