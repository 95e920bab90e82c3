#pragma once

#include "Runtime/Camera/RenderLayers/GUITextureDrawing.h"

#include <vector>

class Camera;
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

    // Room for that many rectangles is taken at once (the caller's count of
    // elements), so a run does not grow its storage piece by piece.
    explicit GUITextureBatch(int expectedRectangles = 1);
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
    void Add(const Setup& setup, const NinePartGrid& grid, const ColorRGBA32& color);
    // Draws the gathered rectangles, leaving the batch empty; nothing when
    // it is empty or no dynamic-buffer chunk can be had.
    void Flush();

    // Rectangles gathered and not yet drawn.
    int GetPendingCount() const { return int(m_Vertices.size() / kVerticesPerRectangle); }

    static constexpr int kVerticesPerRectangle = kNinePartVertexCount;
    // The most rectangles one draw takes: 16-bit indices reach 65 536
    // vertices. A longer run goes out in several draws, in order.
    static constexpr int kMaxRectangles = 65536 / kVerticesPerRectangle;

private:
    bool CanJoin(const Setup& setup) const;

    Setup m_Setup;
    std::vector<GUIVertex> m_Vertices;

    bool m_HasCamera = false;
    Camera* m_Camera = nullptr;
    Rectf m_PixelRect{0, 0, 0, 0};
    Shader* m_2DShader = nullptr;
    Shader* m_RectShader = nullptr;
};
