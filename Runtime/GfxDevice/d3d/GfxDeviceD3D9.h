#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"

#include <memory>
#include <vector>

// The Direct3D 9 back end. Frames run on the context's device with its
// lost-device cycle; the drawing state, buffers, textures, programs and
// render textures are not built yet: those operations keep what callers read
// back (viewport, scissor, matrices) and otherwise do nothing, and the
// buffers they hand out take data and draw nothing. Main thread only.
class GfxDeviceD3D9 final : public GfxDevice
{
public:
    GfxDeviceD3D9();
    // Releases the device and unloads the library.
    ~GfxDeviceD3D9() override;

    void InvalidateState() override;
    void Clear(bool clearColor, bool clearDepth, const ColorRGBA& color, float depth) override;
    void SetCullMode(CullMode mode) override;
    void SetUserBackfaceMode(bool enable) override;
    void SetOddNegativeScale(bool enable) override;
    void SetInvertProjectionMatrix(bool enable) override;
    bool GetInvertProjectionMatrix() const override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void GetWorldMatrix(float outMatrix[16]) const override;
    void MultWorldMatrix(const Matrix4x4f& matrix) override;
    void PushWorldMatrix() override;
    void PopWorldMatrix() override;
    void PushMatrices() override;
    void PopMatrices() override;
    void LoadIdentityWorld() override;
    void SetNormalizationMode(NormalizationMode mode) override;
    void SetDepthState(CompareFunction test, DepthWriteMode write) override;
    void SetAlphaTest(CompareFunction function, float reference, bool alphaToCoverage) override;
    void SetBlendFactors(BlendFactor source, BlendFactor destination) override;
    void SetColorMask(int mask) override;
    void SetDepthBias(float factor, float units) override;
    void SetColorMaterial(ColorMaterialMode mode) override;
    void SetLighting(bool lighting, bool separateSpecular) override;
    void SetMaterial(const ColorRGBA& ambient, const ColorRGBA& diffuse, const ColorRGBA& specular,
                     const ColorRGBA& emissive, float shininess) override;
    void SetColor(const float color[4]) override;
    void SetColorBytes(const uint8_t color[4]) override;
    void SetBlendConstantColor(const ColorRGBA& color) override;
    void SetViewport(int x, int y, int width, int height) override;
    RectInt GetViewport() const override;
    void SetScissorEnabled(bool enable) override;
    bool IsScissorEnabled() const override;
    void SetScissorRect(int x, int y, int width, int height) override;
    RectInt GetScissorRect() const override;
    TextureCombinersHandle CreateTextureCombiners(int stageCount, const ShaderTextureStage* stages,
                                                  bool vertexColorAvailable, bool addSpecular) override;
    void DeleteTextureCombiners(TextureCombinersHandle& combiners) override;
    void SetTextureCombiners(TextureCombinersHandle combiners, int firstUnit) override;
    void SetTexture(int unit, TextureID texture, TextureDimension dimension, bool keepClientCache) override;
    void DisableTextureUnit(int unit) override;
    void ActivateTextureUnit(int unit) override;
    void SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter, TextureWrapMode wrap,
                          int anisoLevel, bool hasMipMaps) override;
    void SetTextureBias(int unit, float bias) override;
    void SetTextureBorderColor(TextureID texture, TextureDimension dimension, const ColorRGBA& color) override;
    void SetTextureTransform(int unit, TextureDimension dimension, TexGenMode texGen, bool identity,
                             const Matrix4x4f& matrix, int builtinID, const float value[4]) override;
    void SetEngineBlendFactors(BlendFactor source, BlendFactor destination) override;
    void SetEngineDepthWrite(bool enable) override;
    void SetShaders(GpuProgramKind vertexKind, GpuProgram* vertexProgram, GpuProgramKind fragmentKind,
                    GpuProgram* fragmentProgram) override;
    bool IsShaderActive(int stage) const override;
    bool IsTexGenActive(int unit) const override;
    void EnableLight(int light) override;
    void DisableLight(int light) override;
    void SetLight(int light, const GfxVertexLight& data, bool keepClientCache) override;
    void SetAmbient(const ColorRGBA& color) override;
    void EnableFog(FogMode mode, float start, float end, float density, const ColorRGBA& color) override;
    void DisableFog() override;
    VBO* CreateVBO() override;
    void DeleteVBO(VBO* vbo) override;
    DynamicVBO* GetDynamicVBO() override;
    RenderTextureHandle CreateRenderTexture(TextureID texture, int width, int height, int depthFormat, bool powerOfTwo,
                                            bool cubeMap, bool mipMaps, int colorFormat, int& outByteSize) override;
    void DestroyRenderTexture(RenderTextureHandle& renderTexture, int byteSize) override;
    int GetRenderTextureMemorySize(int width, int height, int depthFormat, bool cubeMap, bool mipMaps,
                                   int colorFormat) const override;
    void SetActiveRenderTexture(RenderTextureHandle renderTexture, int cubeFace) override;
    RenderTextureHandle GetActiveRenderTexture() const override;
    int GetActiveCubeFace() const override;
    bool CopyWindowToRenderTexture(RenderTextureHandle destination, int x, int y, int width, int height) override;
    void UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t* data, int width, int height,
                         TextureFormat textureFormat, int mipCount, bool allocateStorage, int skipMipLevels) override;
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, int mipLevel, int x, int y, int width,
                                int height, TextureFormat textureFormat) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, int bytesPerFace, int faceSize,
                           TextureFormat textureFormat, int mipCount) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, int width, int height, int depth,
                         TextureFormat textureFormat, int mipCount) override;
    void UploadTextureRect(TextureID texture, const uint8_t* data, int width, int height,
                           TextureFormat textureFormat) override;
    bool IsTexture(TextureID texture) const override;
    void DeleteTexture(TextureID texture) override;
    bool BeginFrame() override;
    void EndFrame() override;
    bool NeedsBeginFrame() const override;
    void PresentFrame() override;
    void FinishRendering() override;
    void ImmediateVertex(float x, float y, float z) override;
    void ImmediateNormal(float x, float y, float z) override;
    void ImmediateColor(float r, float g, float b, float a) override;
    void ImmediateTexCoordAll(float x, float y, float z) override;
    void ImmediateTexCoord(int unit, float x, float y, float z) override;
    void ImmediateBegin(GfxPrimitiveType type) override;
    void ImmediateEnd() override;
    bool ReadPixels(int x, int y, int width, int height, void* outPixels) override;
    bool ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY) override;
    void BeforeDrawCall() override;

private:
    // Forgets what the device's state cache holds; the next setters send all.
    void ResetStateCache();

    bool m_InvertProjection = false;
    RectInt m_Viewport = {};
    RectInt m_Scissor = {};
    bool m_ScissorEnabled = false;
    Matrix4x4f m_World;
    std::unique_ptr<DynamicVBO> m_DynamicVBO;
};

// LoadD3D9, the capabilities, then the device; null, with the step's line
// printed, when Direct3D 9 cannot be loaded.
GfxDevice* CreateGfxDeviceD3D9();
