#pragma once

#include "Runtime/GfxDevice/BuiltinParamTable.h"
#include "Runtime/GfxDevice/GfxDeviceClientCaches.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderStateChangeCount.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

class DynamicVBO;
class GpuProgram;
class ImageReference;
class VBO;
struct ShaderTextureStage;

// The one graphics device through which everything draws. Exactly one exists
// per process (GetGfxDevice); a back end implements the operations below and
// the base keeps the state both back ends share: the program parameter queue,
// the texture-unit and light client caches, the frame statistics and the
// conventions callers test.
//
// Every state setter compares its arguments with the back end's cached copy
// and returns without reaching the hardware when nothing changed;
// InvalidateState forgets the caches so the next setter of each state is sent.
// Failures are logged and answered with false or an invalid handle.
// Main thread only, with one of the device's contexts current.
class GfxDevice
{
public:
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    // The back end releases its dynamic buffer and its context.
    virtual ~GfxDevice();

    // Forgets every cached render state, resets the hardware to known
    // defaults and clears the texture unit and light client caches.
    virtual void InvalidateState() = 0;
    virtual void Clear(bool clearColor, bool clearDepth, const ColorRGBA& color, float depth) = 0;

    virtual void SetCullMode(CullMode mode) = 0;
    // These three flags decide the front face: counter-clockwise when invert
    // equals (odd negative scale equals user backface), clockwise otherwise.
    virtual void SetUserBackfaceMode(bool enable) = 0;
    virtual void SetOddNegativeScale(bool enable) = 0;
    virtual void SetInvertProjectionMatrix(bool enable) = 0;
    virtual bool GetInvertProjectionMatrix() const = 0;

    // While the invert flag is set the projection is flipped vertically first.
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix) = 0;
    virtual void SetWorldMatrix(const Matrix4x4f& matrix) = 0;
    virtual void GetWorldMatrix(float outMatrix[16]) const = 0;
    virtual void MultWorldMatrix(const Matrix4x4f& matrix) = 0;
    virtual void PushWorldMatrix() = 0;
    virtual void PopWorldMatrix() = 0;
    // Projection, then model-view; PopMatrices undoes both in reverse.
    virtual void PushMatrices() = 0;
    virtual void PopMatrices() = 0;
    virtual void LoadIdentityWorld() = 0;

    virtual void SetNormalizationMode(NormalizationMode mode) = 0;
    // Test kFuncDisabled turns depth testing off.
    virtual void SetDepthState(CompareFunction test, DepthWriteMode write) = 0;
    // Alpha-to-coverage only where multisampling is supported.
    virtual void SetAlphaTest(CompareFunction function, float reference, bool alphaToCoverage) = 0;
    // The engine factors are resolved first; One, Zero turns blending off.
    virtual void SetBlendFactors(BlendFactor source, BlendFactor destination) = 0;
    virtual void SetColorMask(int mask) = 0;
    // The engine depth-bias offsets are added first; both sums zero turn the offset off.
    virtual void SetDepthBias(float factor, float units) = 0;
    virtual void SetColorMaterial(ColorMaterialMode mode) = 0;
    virtual void SetLighting(bool lighting, bool separateSpecular) = 0;
    // Shininess runs 0..1.
    virtual void SetMaterial(const ColorRGBA& ambient, const ColorRGBA& diffuse, const ColorRGBA& specular,
                             const ColorRGBA& emissive, float shininess) = 0;
    // The current vertex colour.
    virtual void SetColor(const float color[4]) = 0;
    virtual void SetColorBytes(const uint8_t color[4]) = 0;
    virtual void SetBlendConstantColor(const ColorRGBA& color) = 0;

    // Viewport and scissor rectangles are always sent and remembered.
    virtual void SetViewport(int x, int y, int width, int height) = 0;
    virtual RectInt GetViewport() const = 0;
    virtual void SetScissorEnabled(bool enable) = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual void SetScissorRect(int x, int y, int width, int height) = 0;
    virtual RectInt GetScissorRect() const = 0;

    // An invalid handle when the stages cannot run on this hardware. The
    // stages are borrowed: the pass that owns them must outlive the handle.
    // The two flags are read by the Direct3D back end only.
    virtual TextureCombinersHandle CreateTextureCombiners(int stageCount, const ShaderTextureStage* stages,
                                                          bool vertexColorAvailable, bool addSpecular) = 0;
    // Frees the handle and resets it to invalid.
    virtual void DeleteTextureCombiners(TextureCombinersHandle& combiners) = 0;
    // Binds stage u on unit u from firstUnit up and disables the units above.
    virtual void SetTextureCombiners(TextureCombinersHandle combiners, int firstUnit) = 0;

    // keepClientCache false clears the unit's TexEnvUnitCache entry.
    virtual void SetTexture(int unit, TextureID texture, TextureDimension dimension, bool keepClientCache) = 0;
    virtual void DisableTextureUnit(int unit) = 0;
    virtual void ActivateTextureUnit(int unit) = 0;
    virtual void SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter,
                                  TextureWrapMode wrap, int anisoLevel, bool hasMipMaps) = 0;
    virtual void SetTextureBias(int unit, float bias) = 0;
    virtual void SetTextureBorderColor(TextureID texture, TextureDimension dimension, const ColorRGBA& color) = 0;
    // Refreshes queued program parameters with builtinID first (see BuiltinParamTable::SetVector).
    virtual void SetTextureTransform(int unit, TextureDimension dimension, TexGenMode texGen, bool identity,
                                     const Matrix4x4f& matrix, int builtinID, const float value[4]) = 0;

    virtual void SetEngineBlendFactors(BlendFactor source, BlendFactor destination) = 0;
    virtual void SetEngineDepthWrite(bool enable) = 0;

    // Binds or unbinds the programs of both stages and empties the parameter queue.
    virtual void SetShaders(GpuProgramKind vertexKind, GpuProgram* vertexProgram, GpuProgramKind fragmentKind,
                            GpuProgram* fragmentProgram) = 0;
    // stage 1 vertex, 2 fragment.
    virtual bool IsShaderActive(int stage) const = 0;
    virtual bool IsTexGenActive(int unit) const = 0;

    virtual void EnableLight(int light) = 0;
    virtual void DisableLight(int light) = 0;
    // Turns device lights first up to end off; a back end that knows which
    // lights are on sends nothing for those already off.
    virtual void DisableLights(int first, int end);
    // keepClientCache false clears the light's LightCache entry.
    virtual void SetLight(int light, const GfxVertexLight& data, bool keepClientCache) = 0;
    virtual void SetAmbient(const ColorRGBA& color) = 0;
    virtual void EnableFog(FogMode mode, float start, float end, float density, const ColorRGBA& color) = 0;
    virtual void DisableFog() = 0;

    // The caller owns the buffer and hands it back to DeleteVBO.
    virtual VBO* CreateVBO() = 0;
    virtual void DeleteVBO(VBO* vbo) = 0;
    // The device's one dynamic buffer, created on first use.
    virtual DynamicVBO* GetDynamicVBO() = 0;

    // depthFormat: 0 none, 1 16-bit, 2 24-bit; colorFormat: 0 ARGB32, 1 depth.
    // On success outByteSize holds the bytes taken and the device total grows.
    virtual RenderTextureHandle CreateRenderTexture(TextureID texture, int width, int height, int depthFormat,
                                                    bool powerOfTwo, bool cubeMap, bool mipMaps, int colorFormat,
                                                    int& outByteSize) = 0;
    // Destroys it, subtracts its size, resets the handle and invalidates the device state.
    virtual void DestroyRenderTexture(RenderTextureHandle& renderTexture, int byteSize) = 0;
    virtual int GetRenderTextureMemorySize(int width, int height, int depthFormat, bool cubeMap, bool mipMaps,
                                           int colorFormat) const = 0;
    // An invalid handle renders to the window; cubeFace -1 for non-cube targets.
    virtual void SetActiveRenderTexture(RenderTextureHandle renderTexture, int cubeFace) = 0;
    virtual RenderTextureHandle GetActiveRenderTexture() const = 0;
    virtual int GetActiveCubeFace() const = 0;
    // Copies a rectangle of the window's picture into the colour texture of
    // a render texture, unscaled, to the texture's bottom-left corner: the
    // window cannot be sampled, a copy can. The window must be the current
    // target. False, logged, with nothing copied when it is not, or when the
    // texture holds no colour picture of its own (depth, cube map) or the
    // rectangle is empty or larger than the texture.
    virtual bool CopyWindowToRenderTexture(RenderTextureHandle destination, int x, int y, int width, int height) = 0;

    // The pixel data is read during the call only.
    virtual void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int width,
                                 int height, TextureFormat textureFormat, int mipCount, bool allocateStorage,
                                 int skipMipLevels) = 0;
    virtual void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int mipLevel, int x, int y, int width,
                                        int height, TextureFormat textureFormat) = 0;
    // Faces +X, -X, +Y, -Y, +Z, -Z, each with its mips.
    virtual void UploadTextureCube(TextureID texture, const uint8_t* data, int bytesPerFace, int faceSize,
                                   TextureFormat textureFormat, int mipCount) = 0;
    virtual void UploadTexture3D(TextureID texture, const uint8_t* data, int width, int height, int depth,
                                 TextureFormat textureFormat, int mipCount) = 0;
    virtual void UploadTextureRect(TextureID texture, const uint8_t* data, int width, int height,
                                   TextureFormat textureFormat) = 0;
    virtual bool IsTexture(TextureID texture) const = 0;
    // Deletes it and forgets it in every texture unit record of the device.
    virtual void DeleteTexture(TextureID texture) = 0;

    // False when nothing may be drawn this frame.
    virtual bool BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual bool NeedsBeginFrame() const = 0;
    virtual void PresentFrame() = 0;
    // Waits until the hardware has finished all queued work.
    virtual void FinishRendering() = 0;

    virtual void ImmediateVertex(float x, float y, float z) = 0;
    virtual void ImmediateNormal(float x, float y, float z) = 0;
    virtual void ImmediateColor(float r, float g, float b, float a) = 0;
    // The same coordinate for every unit that has no texgen.
    virtual void ImmediateTexCoordAll(float x, float y, float z) = 0;
    virtual void ImmediateTexCoord(int unit, float x, float y, float z) = 0;
    virtual void ImmediateBegin(GfxPrimitiveType type) = 0;
    virtual void ImmediateEnd() = 0;

    // 8-bit RGBA pixels of the current target, bottom row first; outPixels
    // holds width x height x 4 bytes. Pixels of the rectangle outside the
    // target are left unwritten, in both operations.
    virtual bool ReadPixels(int x, int y, int width, int height, void* outPixels) = 0;
    virtual bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) = 0;
    // Sends the queued program parameters; every draw calls it just before drawing.
    virtual void BeforeDrawCall() = 0;

    // Shared state of both back ends.
    GfxDeviceRenderer GetRenderer() const { return m_Renderer; }
    bool UsesOpenGLTextureCoords() const { return m_UsesOpenGLTextureCoords; }
    bool UsesHalfTexelOffset() const { return m_UsesHalfTexelOffset; }
    bool UsesTexelRectangleCoords() const { return m_UsesTexelRectangleCoords; }

    BuiltinParamTable& GetBuiltinParamTable() { return m_BuiltinParams; }
    TexEnvUnitCache& GetTexEnvUnitCache() { return m_TexEnvUnitCache; }
    LightCache& GetLightCache() { return m_LightCache; }
    GfxDeviceStats& GetStats() { return m_Stats; }
    const GfxDeviceStats& GetStats() const { return m_Stats; }

    int64_t GetRenderTextureBytes() const { return m_RenderTextureBytes; }

    // Offsets the shadow code sets from the capabilities; SetDepthBias adds them.
    void SetEngineDepthBiasOffsets(float factor, float units)
    {
        if (m_EngineDepthBiasFactor == factor && m_EngineDepthBiasUnits == units)
            return;
        m_EngineDepthBiasFactor = factor;
        m_EngineDepthBiasUnits = units;
        TouchPassState();
    }
    float GetEngineDepthBiasFactor() const { return m_EngineDepthBiasFactor; }
    float GetEngineDepthBiasUnits() const { return m_EngineDepthBiasUnits; }

    // Grows whenever anything may have changed the state that setting a
    // shader pass up sends: programs, depth, alpha test, culling, blending,
    // colour mask, depth bias, lighting and material, current colour, fog,
    // texture units and combiners, the engine blend, depth-write and bias
    // settings those resolve, and when the caches are forgotten. Back ends
    // grow it in each such operation whether or not it reaches the hardware
    // (the engine settings only when their value changes). Code that set a
    // pass up and later finds the same number knows that the device still
    // holds what the pass sent.
    uint64_t GetPassStateVersion() const { return m_PassStateVersion; }

    // Grows whenever a device light may have been turned on or off or
    // programmed, the ambient may have changed, and when the caches are
    // forgotten. Code that set lights up and later finds the same number
    // knows the device lights and ambient still hold what it sent.
    uint64_t GetLightStateVersion() const { return m_LightStateVersion; }

protected:
    void TouchPassState()
    {
        ++m_PassStateVersion;
        NoteRenderStateChange();
    }
    void TouchLightState()
    {
        ++m_LightStateVersion;
        NoteRenderStateChange();
    }

    explicit GfxDevice(GfxDeviceRenderer renderer);

    // Counter-clockwise front faces when invert equals (oddNegativeScale equals userBackface).
    static bool IsFrontFaceCounterClockwise(bool invertProjection, bool oddNegativeScale, bool userBackface)
    {
        return invertProjection == (oddNegativeScale == userBackface);
    }

    GfxDeviceRenderer m_Renderer;
    // Window coordinates start at the bottom left.
    bool m_UsesOpenGLTextureCoords = false;
    // Texels map to pixels with a half-texel offset.
    bool m_UsesHalfTexelOffset = false;
    // Non-power-of-two render textures are addressed in texels.
    bool m_UsesTexelRectangleCoords = false;

    BuiltinParamTable m_BuiltinParams;
    TexEnvUnitCache m_TexEnvUnitCache;
    LightCache m_LightCache;
    GfxDeviceStats m_Stats;
    int64_t m_RenderTextureBytes = 0;
    float m_EngineDepthBiasFactor = 0.0f;
    float m_EngineDepthBiasUnits = 0.0f;
    uint64_t m_PassStateVersion = 0;
    uint64_t m_LightStateVersion = 0;
};
