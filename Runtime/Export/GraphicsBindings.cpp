#include "Runtime/Export/GraphicsBindings.gen.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderLayers/GUITextureDrawing.h"
#include "Runtime/Export/GraphicsBindings.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Filters/Mesh/IntermediateRenderer.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/TextureAtlas.h"
#include "Runtime/Graphics/TextureImageDecoding.h"
#include "Runtime/Math/MathUtility.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/VersionNumber.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstdint>
#include <vector>

// The bodies of the Graphics bindings that do more than forward, and the
// helpers the generated ones use.

namespace
{
constexpr const char* kSourceFile = "..\\..\\Runtime\\Export\\Generated\\Graphics";
// Game data made by this engine version or a later one expects ReadPixels to
// undo the device's upside-down rendering into textures.
constexpr const char* kReadPixelsFlipVersion = "2.0.0";
// No texture has more pixels than this (sides up to 10000); a larger
// rectangle is always out of bounds.
constexpr int64_t kLargestTexturePixelCount = int64_t(10000) * 10000;
constexpr const char* kInvalidTextureParameters = "Failed to create texture because of invalid parameters.";

MonoClass* GetColorClass()
{
    const MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->GetCommonClasses().color : nullptr;
}

// The colours of a rectangle as a new Color array of width x height
// elements; where the read failed the elements are zero.
MonoArray* NewColorArray(const std::vector<ColorRGBA>& colors, int width, int height)
{
    MonoClass* colorClass = GetColorClass();
    if (colorClass == nullptr)
        return nullptr;
    int64_t count = width > 0 && height > 0 ? int64_t(width) * height : 0;
    if (count > kLargestTexturePixelCount)
        count = 0;
    if (colors.size() == size_t(count))
        return NewManagedArrayFromData(colors.data(), colors.size(), colorClass);
    return NewManagedObjectArray(colorClass, size_t(count));
}

// The side of a cube map's mip level: never below 1, whatever the level.
int GetCubemapLevelSize(const Cubemap& cubemap, int mipLevel)
{
    if (mipLevel < 0 || mipLevel >= 31)
        return 1;
    return std::max(cubemap.GetDataWidth() >> mipLevel, 1);
}

// A Color array read in place: its elements and their count (none for null).
struct ColorArrayView
{
    const ColorRGBA* colors = nullptr;
    int count = 0;
};

ColorArrayView ViewColorArray(MonoArray* array)
{
    const size_t length = GetManagedArrayLength(array);
    if (length == 0)
        return {};
    return {GetManagedArrayData<ColorRGBA>(array), int(std::min<size_t>(length, INT32_MAX))};
}

// Registers a texture made for a new wrapper, or destroys it and raises when
// its initialisation refused the parameters.
void ConnectNewTexture(MonoObject* wrapper, Texture2D* texture, bool initialised)
{
    if (!initialised)
    {
        DestroyObject(texture);
        RaiseKorvaException(kInvalidTextureParameters);
        return;
    }
    ConnectManagedWrapper(wrapper, *texture);
}

// Queues the mesh to be drawn for one frame: for the camera's next render,
// or for every camera of this frame without one. The property block scripts
// pass is not carried: scripts' blocks have no native side in this player.
// The material's id is kept as the wrapper holds it and resolved when the
// mesh draws; the property block is copied now, so later changes to it miss
// this draw.
void QueueScriptMesh(MonoObject* mesh, const Matrix4x4f& matrix, MonoObject* material, int layer, MonoObject* camera,
                     int subMeshIndex, MonoObject* properties, ScriptingBool castShadows, ScriptingBool receiveShadows)
{
    auto* renderer =
        new IntermediateRenderer(matrix, GetWrappedObjectOrNull<Mesh>(mesh), GetInstanceIDFromManagedWrapper(material),
                                 GetLayerMaskOfLayer(layer), castShadows != 0, receiveShadows != 0, subMeshIndex);
    if (const MaterialPropertyBlock* block = properties != nullptr ? GetScriptPropertyBlock(properties) : nullptr)
        renderer->SetPropertyBlock(*block);
    QueueIntermediateRenderer(*renderer, GetWrappedObjectOrNull<Camera>(camera));
}
} // namespace

void SetTextureBorderColor(const Texture& texture, const ColorRGBA& color)
{
    if (IsGfxDevice())
        GetGfxDevice().SetTextureBorderColor(texture.GetTextureID(), texture.GetDimension(), color);
}

bool ShouldFlipReadPixels()
{
    if (!IsGfxDevice() || !GetGfxDevice().GetInvertProjectionMatrix())
        return false;
    static const int32_t threshold = VersionStringToNumber(kReadPixelsFlipVersion);
    const BuildSettings* settings = GetBuildSettings();
    const int32_t version = settings != nullptr ? settings->GetVersionNumber() : VersionStringToNumber(kEngineVersion);
    return version >= threshold;
}

namespace ScriptBindings
{
// ---- Graphics

void Graphics_Internal_DrawMeshTR(MonoObject* mesh, Vector3f position, Quaternionf rotation, MonoObject* material,
                                  int layer, MonoObject* camera, int submeshIndex, MonoObject* properties,
                                  ScriptingBool castShadows, ScriptingBool receiveShadows)
{
    QueueScriptMesh(mesh, TranslationRotationMatrix(position, rotation), material, layer, camera, submeshIndex,
                    properties, castShadows, receiveShadows);
}

void Graphics_Internal_DrawMeshMatrix(MonoObject* mesh, Matrix4x4f matrix, MonoObject* material, int layer,
                                      MonoObject* camera, int submeshIndex, MonoObject* properties,
                                      ScriptingBool castShadows, ScriptingBool receiveShadows)
{
    QueueScriptMesh(mesh, matrix, material, layer, camera, submeshIndex, properties, castShadows, receiveShadows);
}

void Graphics_Internal_DrawMeshNow1(MonoObject* mesh, Vector3f position, Quaternionf rotation, int materialIndex)
{
    if (Mesh* drawn = GetWrappedObjectChecked<Mesh>(mesh))
        DrawMeshNow(*drawn, position, rotation, materialIndex);
}

void Graphics_Internal_DrawMeshNow2(MonoObject* mesh, Matrix4x4f matrix, int materialIndex)
{
    if (Mesh* drawn = GetWrappedObjectChecked<Mesh>(mesh))
        DrawMeshNowWithMatrix(*drawn, matrix, materialIndex);
}

// The colour reaches the vertices as four bytes, red in the lowest.
void Graphics_DrawTexture(Rectf screenRect, MonoObject* texture, Rectf sourceRect, int leftBorder, int rightBorder,
                          int topBorder, int bottomBorder, ColorRGBA color, MonoObject* mat)
{
    const ColorRGBA32 packed{NormalizedFloatToByte(color.r), NormalizedFloatToByte(color.g),
                             NormalizedFloatToByte(color.b), NormalizedFloatToByte(color.a)};
    DrawGUITexture(screenRect, GetWrappedObjectOrNull<Texture>(texture), sourceRect, leftBorder, rightBorder, topBorder,
                   bottomBorder, packed, GetWrappedObjectOrNull<Material>(mat));
}

// ---- Skybox

void Skybox_set_material(MonoObject* self, MonoObject* value)
{
    const Material* material = GetWrappedObjectOrNull<Material>(value);
    if (Skybox* skybox = GetWrappedObjectChecked<Skybox>(self))
        skybox->SetMaterial(material != nullptr ? material->GetInstanceID() : 0);
}

// ---- Projector and LensFlare

// The id is kept unresolved, so a material destroyed later reads back as
// null; the projector needs nothing recomputed for it.
void Projector_set_material(MonoObject* self, MonoObject* value)
{
    const InstanceID material = GetInstanceIDFromManagedWrapper(value);
    if (Projector* projector = GetWrappedObjectChecked<Projector>(self))
        projector->SetMaterial(material);
}

void LensFlare_set_flare(MonoObject* self, MonoObject* value)
{
    const Flare* flare = GetWrappedObjectOrNull<Flare>(value);
    if (LensFlare* lensFlare = GetWrappedObjectChecked<LensFlare>(self))
        lensFlare->SetFlare(flare != nullptr ? flare->GetInstanceID() : 0);
}

// ---- Texture

// RenderTexture's width and height register these too.
int Texture_Internal_GetWidth(MonoObject* mono)
{
    const Texture* texture = GetWrappedObjectChecked<Texture>(mono);
    return texture != nullptr ? texture->GetDataWidth() : 0;
}

int Texture_Internal_GetHeight(MonoObject* mono)
{
    const Texture* texture = GetWrappedObjectChecked<Texture>(mono);
    return texture != nullptr ? texture->GetDataHeight() : 0;
}

// ---- Texture2D

void Texture2D_Internal_Create(MonoObject* mono, int width, int height, int format, ScriptingBool mipmap)
{
    Texture2D* texture = CreateObject<Texture2D>();
    ConnectNewTexture(mono, texture, texture->InitTexture(width, height, TextureFormat(format), mipmap != 0, 1));
}

void Texture2D_SetPixels(MonoObject* self, int x, int y, int blockWidth, int blockHeight, MonoArray* colors,
                         int miplevel)
{
    Texture2D* texture = GetWrappedObjectChecked<Texture2D>(self);
    if (texture == nullptr)
        return;
    const ColorArrayView view = ViewColorArray(colors);
    texture->SetPixels(x, y, blockWidth, blockHeight, view.colors, view.count, miplevel);
}

MonoArray* Texture2D_GetPixels(MonoObject* self, int x, int y, int blockWidth, int blockHeight, int miplevel)
{
    const Texture2D* texture = GetWrappedObjectChecked<Texture2D>(self);
    if (texture == nullptr)
        return nullptr;
    std::vector<ColorRGBA> colors;
    texture->GetPixels(x, y, blockWidth, blockHeight, miplevel, colors);
    return NewColorArray(colors, blockWidth, blockHeight);
}

MonoArray* Texture2D_PackTextures(MonoObject* self, MonoArray* textures, int padding, int maximumAtlasSize)
{
    // Null elements and destroyed textures stay in the list as null: they get
    // an empty rectangle.
    const size_t count = GetManagedArrayLength(textures);
    std::vector<Texture2D*> list(count);
    for (size_t i = 0; i < count; ++i)
        list[i] = GetWrappedObjectOrNull<Texture2D>(GetManagedArrayElement(textures, i));
    Texture2D* atlas = GetWrappedObjectChecked<Texture2D>(self);
    const MonoManager* manager = GetMonoManager();
    if (atlas == nullptr || manager == nullptr)
        return nullptr;
    std::vector<Rectf> rects(count);
    if (!PackTexturesUnique(*atlas, maximumAtlasSize, list, rects, padding))
        return nullptr;
    return NewManagedArrayFromData(rects.data(), rects.size(), manager->GetCommonClasses().rect);
}

void Texture2D_ReadPixels(MonoObject* self, Rectf source, int destX, int destY, ScriptingBool recalculateMipMaps)
{
    const bool flip = ShouldFlipReadPixels();
    Texture2D* texture = GetWrappedObjectChecked<Texture2D>(self);
    if (texture == nullptr)
        return;
    texture->ReadPixels(0, int(source.x), int(source.y), int(source.width), int(source.height), destX, destY, flip,
                        recalculateMipMaps != 0);
}

ScriptingBool Texture2D_LoadImage(MonoObject* self, MonoArray* data)
{
    Texture2D* texture = GetWrappedObjectChecked<Texture2D>(self);
    if (texture == nullptr)
        return 0;
    const int compression = IsCompressedTextureFormat(texture->GetTextureFormat()) ? 2 : 0;
    const size_t size = GetManagedArrayLength(data);
    const uint8_t* bytes = size != 0 ? GetManagedArrayData<uint8_t>(data) : nullptr;
    return ToScriptingBool(DecodeImageIntoTexture(*texture, bytes, size, compression, UndecodableImage::kKeepPicture));
}

MonoArray* Texture2D_EncodeToPNG(MonoObject* self)
{
    const Texture2D* texture = GetWrappedObjectOrNull<Texture2D>(self);
    if (texture == nullptr)
    {
        LogMessage("EncodeToPNG failed: texture is null", 0, kSourceFile, 1247, kLogError, nullptr);
        return nullptr;
    }
    const MonoManager* manager = GetMonoManager();
    std::vector<uint8_t> buffer;
    if (manager == nullptr || !texture->EncodeToPNG(buffer))
        return nullptr;
    return NewManagedArrayFromData(buffer.data(), buffer.size(), manager->GetCommonClasses().byteClass);
}

// ---- Cubemap

void Cubemap_Internal_Create(MonoObject* mono, int size, int format, ScriptingBool mipmap)
{
    Cubemap* cubemap = CreateObject<Cubemap>();
    ConnectNewTexture(mono, cubemap, cubemap->InitTexture(size, size, TextureFormat(format), mipmap != 0, 6));
}

MonoArray* Cubemap_GetPixels(MonoObject* self, int face, int miplevel)
{
    const Cubemap* cubemap = GetWrappedObjectChecked<Cubemap>(self);
    if (cubemap == nullptr)
        return nullptr;
    const int size = GetCubemapLevelSize(*cubemap, miplevel);
    std::vector<ColorRGBA> colors;
    cubemap->GetPixels(0, 0, size, size, miplevel, colors, face);
    return NewColorArray(colors, size, size);
}

void Cubemap_SetPixels(MonoObject* self, MonoArray* colors, int face, int miplevel)
{
    Cubemap* cubemap = GetWrappedObjectChecked<Cubemap>(self);
    if (cubemap == nullptr)
        return;
    const int size = GetCubemapLevelSize(*cubemap, miplevel);
    const ColorArrayView view = ViewColorArray(colors);
    cubemap->SetPixels(0, 0, size, size, view.colors, view.count, miplevel, face);
}

// ---- RenderTexture

void RenderTexture_Internal_CreateRenderTexture(MonoObject* rt)
{
    ConnectManagedWrapper(rt, *CreateObject<RenderTexture>());
}

void RenderTexture_ReleaseTemporary(MonoObject* temp)
{
    GetRenderBufferManager().ReleaseTempBuffer(GetWrappedObjectOrNull<RenderTexture>(temp));
}

void RenderTexture_Internal_SetWidth(MonoObject* mono, int value)
{
    if (RenderTexture* texture = GetWrappedObjectChecked<RenderTexture>(mono))
        texture->SetWidth(value);
}

void RenderTexture_Internal_SetHeight(MonoObject* mono, int value)
{
    if (RenderTexture* texture = GetWrappedObjectChecked<RenderTexture>(mono))
        texture->SetHeight(value);
}

void RenderTexture_set_active(MonoObject* value)
{
    RenderTexture::SetActive(GetWrappedObjectOrNull<RenderTexture>(value), -1);
}

void RenderTexture_Internal_GetTexelOffset(MonoObject* self, Vector2f* output)
{
    *output = Vector2f{0, 0};
    if (!IsGfxDevice() || !GetGfxDevice().UsesHalfTexelOffset())
        return;
    if (const RenderTexture* texture = GetWrappedObjectChecked<RenderTexture>(self))
        *output = Vector2f{texture->GetTexelSizeX() * 0.5f, texture->GetTexelSizeY() * 0.5f};
}
} // namespace ScriptBindings
