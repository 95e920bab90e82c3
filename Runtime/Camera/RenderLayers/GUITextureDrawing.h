#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/PersistentObjectSource.h"

class Material;
class PropertySheet;
class Shader;
class Texture;

// Drawing textures into screen rectangles: the two built-in GUI shaders
// (made the first time either drawing path needs them, kept for the run)
// and the nine-part rectangle whose borders keep their pixel size while its
// middle stretches. Main thread only.

// A hidden material of a built-in shader text (hide flags 13), kept by id:
// made again when something destroyed it; null when the text does not
// parse. Destroying takes the shader with it and zeroes the id.
Material* FindOrMakeBuiltinMaterial(InstanceID& id, const char* shaderText);
void DestroyBuiltinMaterial(InstanceID& id);

// The 2D GUI shader (its material is the default GUI material) and the
// rectangle-texture one; null when they cannot be made.
Material* GetDefaultGUIMaterial();
Shader* GetGUITexture2DShader();
Shader* GetGUITextureRectShader();
// Destroys both materials with their shaders (they are made again when
// needed); for the end of the run and of tests.
void ReleaseGUIMaterials();
// The GUI shader that suits the texture's dimension.
Shader* GetGUIShaderFor(const Texture& texture);

// For a 2D texture whose image is not a power of two in size, sets the
// sheet's "_MainTex" scale so that 0..1 covers the image inside the padded
// device texture; other textures are left alone.
void FixNonPowerOfTwoUVScale(PropertySheet& sheet, Texture& texture);

// Columns, rows and their texture coordinates of a nine-part rectangle.
struct NinePartGrid
{
    float x[4];
    float y[4];
    float u[4];
    float v[4];
};
// Rows bottom to top over rectangle (y growing upward) and source: the
// bottom border at the lower edge, the top border at the upper edge.
NinePartGrid MakeNinePartGrid(const Rectf& rectangle, const Rectf& source, const Texture& texture, int left, int right,
                              int top, int bottom);
// A vertex of the GUI drawing paths as the dynamic buffer takes it
// (channels position, colour and uv).
struct GUIVertex
{
    Vector3f position;
    ColorRGBA32 color;
    Vector2f uv;
};
static_assert(sizeof(GUIVertex) == 24);
constexpr int kNinePartVertexCount = 16;
constexpr int kNinePartIndexCount = 54;
// The grid's 16 vertices, row by row from the bottom, into out.
void WriteNinePartVertices(const NinePartGrid& grid, const ColorRGBA32& color, GUIVertex* out);
// The 54 triangle indices of a grid whose vertices start at firstVertex.
void WriteNinePartIndices(uint16_t firstVertex, uint16_t* out);
// Writes the grid's vertices and indices into a dynamic-buffer chunk and
// releases it; false, drawing nothing, when there is no chunk.
bool WriteNinePartChunk(const NinePartGrid& grid, const ColorRGBA32& color);

// Draws texture into rectangle (pixels, y growing downward as the
// immediate-mode GUI uses it) through the caller's matrices, with source the
// part of the texture (texture coordinates), borders kept at their pixel
// size, the colour doubled by the shader (128 shows the texture unchanged)
// and material (null: the default GUI material). A null texture is
// reported and draws nothing.
void DrawGUITexture(const Rectf& rectangle, Texture* texture, const Rectf& source, int left, int right, int top,
                    int bottom, const ColorRGBA32& color, Material* material);
void DrawGUITexture(const Rectf& rectangle, Texture* texture, int left, int right, int top, int bottom,
                    const ColorRGBA32& color, Material* material);
void DrawGUITexture(const Rectf& rectangle, Texture* texture, const ColorRGBA32& color, Material* material);
