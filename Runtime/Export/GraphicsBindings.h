#pragma once

// What the generated bodies of the Graphics bindings reach: the engine
// headers of the classes they forward to and a few helpers of their own.

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Camera/RenderLayers/Skybox.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/GUIText.h"
#include "Runtime/Filters/Misc/LineRenderer.h"
#include "Runtime/Filters/Misc/TextMesh.h"
#include "Runtime/Filters/Misc/TrailRenderer.h"
#include "Runtime/Filters/Particles/ParticleAnimator.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/Filters/Particles/ParticleRenderer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/RenderTextureFormats.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/ScreenManager/ScreenManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Video/MovieTexture.h"

#include <algorithm>
#include <string>

class MaterialPropertyBlock;
struct MonoObject;
struct MonoString;

// The property id of a script's name.
FastPropertyName ScriptingStringToShaderPropertyName(MonoString* name);

// Hands the device the border colour of the texture; nothing without a
// device.
void SetTextureBorderColor(const Texture& texture, const ColorRGBA& color);

// Whether ReadPixels turns what it reads upside down: only while the device
// renders into textures upside down, and only for game data made by an
// engine version that expects it (older games were made before the flip and
// correct for it themselves).
bool ShouldFlipReadPixels();

// A shader's level of detail and render queue live in its parsed form; a
// shader not parsed (yet) answers 0 and ignores a new level.
int GetShaderMaximumLOD(const Shader& shader);
void SetShaderMaximumLOD(Shader& shader, int lod);
int GetShaderRenderQueue(const Shader& shader);

// The movie's sound clip, loaded when needed; null while the movie has none.
Object* GetMovieAudioClip(const MovieTexture& movie);

// The record of a script's property block; null for a block without one
// (destroyed or never made). Any thread: finalisers read it too.
MaterialPropertyBlock* GetScriptPropertyBlock(MonoObject* block);

// Renderer settings scripts change: each marks the renderer changed.
void SetRendererCastShadows(Renderer& renderer, bool castShadows);
void SetRendererReceiveShadows(Renderer& renderer, bool receiveShadows);
void SetRendererLightmapTilingOffset(Renderer& renderer, const Vector4f& tilingOffset);

// A light's shadow settings with one field replaced, for the setters that
// hand the whole record back to the light.
template <class Field> ShadowSettings WithShadowSetting(const Light& light, Field ShadowSettings::*field, Field value)
{
    ShadowSettings shadows = light.GetShadows();
    shadows.*field = value;
    return shadows;
}
