#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

class GrowableBuffer;
class Light;
class RenderSettings;
struct SceneSlot;

// Which lights touch one drawn object and how each is drawn: as a pixel
// light (every per-pixel-light pass once more, with the light in shader
// properties and device light 0), as a fixed-function vertex light, or
// folded into the object's ambient colour. The choice is made once per
// object and material when the render loop builds its records; the lights
// are set up on the device when the object's passes are drawn. Main thread
// only.

// Bits of ObjectLightEntry::flags.
enum ObjectLightFlags : int32_t
{
    kObjectLightPixel = 0,
    kObjectLightVertex = 1,
    // Drawn in the light's shadow pass instead of the normal pass.
    kObjectLightShadowed = 0x100,
};

// One light of one object.
struct ObjectLightEntry
{
    Light* light;
    // 0 always a pixel light, 1 pixel or vertex by importance, 2 never a
    // pixel light.
    int32_t renderModeClass;
    int32_t flags;
    // The light's importance weight times its brightness at the object.
    float importance;
    // The share of the light this way of drawing carries.
    float weight;
};

// The lighting of one object, followed in its buffer by the pixel light
// entries, then the vertex light entries.
struct ObjectLightRecord
{
    // What lights that are neither pixel nor vertex lights add.
    ColorRGBA ambient;
    int32_t pixelLightCount;
    int32_t vertexLightCount;

    ObjectLightEntry* GetEntries() { return reinterpret_cast<ObjectLightEntry*>(this + 1); }
    const ObjectLightEntry* GetEntries() const { return reinterpret_cast<const ObjectLightEntry*>(this + 1); }
    const ObjectLightEntry* GetVertexEntries() const { return GetEntries() + pixelLightCount; }
};

static_assert(std::is_trivially_copyable_v<ObjectLightEntry> && sizeof(ObjectLightEntry) % 8 == 0);
static_assert(std::is_trivially_copyable_v<ObjectLightRecord> && sizeof(ObjectLightRecord) % 8 == 0);

// The render-mode class of a stored render mode; a value this engine does
// not know is chosen by importance, like 0.
int32_t GetRenderModeClass(int32_t renderMode);

// The fixed-function lights the device has, at most what its cache holds.
int GetVertexLightBudget();

// Appends to scratch an entry for every light of the set whose culling mask
// meets layerMask and whose light reaches the slot's object, sorted by class,
// then by importance (highest first); equal entries keep the set's order.
// Answers their number.
int ChooseLightsForObject(const RenderSettings& settings, const SceneSlot& slot, uint32_t layerMask,
                          GrowableBuffer& scratch);

// Whether the lights of the set reach every object alike wherever it stands
// (directional lights only): an object's record then depends only on its
// layers and on whether its shader has a pixel-lit pass.
bool LightsIgnoreObjectPosition(const RenderSettings& settings);

// Appends the object's record to lights and answers its offset there;
// scratch is used while choosing and left as it was found. Shaders without a
// pixel-lit pass get a pixel budget of 0.
size_t SetupObjectLighting(const RenderSettings& settings, const SceneSlot& slot, uint32_t layerMask,
                           int pixelLightBudget, bool hasPixelPasses, GrowableBuffer& lights, GrowableBuffer& scratch);

// The ambient properties and the device ambient for one draw, from the
// level's ambient, the record's accumulated ambient and the material colour.
void SetupObjectAmbient(const RenderSettings& settings, const ColorRGBA& accumulated, const ColorRGBA& materialColor);

// Programs device lights 0.. from the record's vertex entries and turns the
// other device lights off. A device light that does not hold its light yet
// is programmed in eye space: the view matrix becomes the world matrix
// before the first of them. When every device light already holds its
// light the world matrix is left as it was.
void SetupVertexLights(const ObjectLightRecord& record, const Matrix4x4f& viewMatrix);
// Turns off every fixed-function device light.
void DisableVertexLights();

// Sets one light up as the pixel light of an object whose matrix (position
// and rotation) is objectMatrix: its property sheet becomes global scope 1,
// its keyword is enabled and device light 0 follows it.
void SetupPixelLight(Light& light, const Matrix4x4f& objectMatrix, const ColorRGBA& materialColor,
                     const ColorRGBA& specularColor, float weight);
