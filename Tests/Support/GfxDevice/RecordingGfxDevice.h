/*
 * Implements the device interface in memory for tests, which use it from two sides. The code under
 * test calls the overrides, while the test chooses the answers beforehand and afterwards reads the
 * call list or the kept state. Record is the one gate through which lines enter the list, and the
 * dynamic buffer reaches it through RecordVBOCall. Ownership differs by buffer: the dynamic one
 * belongs to the device, the others are merely listed.
 */
#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

// Declarations are enough here, as the class holds only pointers to these types. Code that creates
// or deletes them needs the full headers.
class RecordingDynamicVBO;
class RecordingVBO;

// A GfxDevice without hardware: every operation is appended to a call list
// as one line ("SetCullMode 2"), and the state callers read back (matrices,
// flags, rectangles, the active render target) behaves like a device's, so
// code that draws can be tested for what it asks of the device.
class RecordingGfxDevice final : public GfxDevice
{
public:
    RecordingGfxDevice();
    // Has to be defined in the source file: destroying m_DynamicVBO needs the complete
    // RecordingDynamicVBO, which is only declared here.
    ~RecordingGfxDevice() override;

    // A reference to the live list, not a snapshot: later calls add to it and ClearCalls empties
    // it. Copy it to compare before and after.
    const std::vector<std::string>& GetCalls() const { return m_Calls; }
    // Forgets the lines only. Matrices, textures, the active target and the chosen answers stay,
    // so a test can set up first, clear, and then look at just the calls it cares about.
    void ClearCalls() { m_Calls.clear(); }
    // While off, calls are carried out and answered as always but leave no
    // line (for measuring code that talks to the device without paying for
    // the lines).
    void SetRecording(bool recording) { m_Recording = recording; }
    // Recorded calls that begin with prefix.
    int CountCalls(const std::string& prefix) const;
    // True when some recorded line begins with prefix.
    bool HasCall(const std::string& prefix) const;

    // The projection as it was last set or popped; the invert flag is not applied to it.
    const Matrix4x4f& GetProjectionMatrix() const { return m_Projection; }
    // The top of the world stack. The reference may dangle after a push or pop, so copy the matrix
    // if it must last.
    const Matrix4x4f& GetCurrentWorldMatrix() const { return m_WorldStack.back(); }

    // Answers of the operations that can fail.
    void SetBeginFrameResult(bool result) { m_BeginFrameResult = result; }
    // When off, CreateTextureCombiners still records its line but returns an invalid handle, which
    // lets a test drive the path for hardware without them.
    void SetTextureCombinersSupported(bool supported) { m_CombinersSupported = supported; }
    // When off, CreateRenderTexture returns an invalid handle and a size of 0, and the memory
    // total does not move.
    void SetRenderTexturesSupported(bool supported) { m_RenderTexturesSupported = supported; }
    // ReadPixels fills its output with this colour.
    void SetReadPixelsColor(ColorRGBA32 color) { m_ReadPixelsColor = color; }
    // ReadbackImage fails unless set; then it fills ARGB32 views with the
    // ReadPixels colour.
    void SetReadbackImageResult(bool result) { m_ReadbackImageResult = result; }

    void InvalidateState() override;
    void Clear(bool clearColor, bool clearDepth, const ColorRGBA& color, float depth) override;
    void SetCullMode(CullMode mode) override;
    void SetUserBackfaceMode(bool enable) override;
    void SetOddNegativeScale(bool enable) override;
    void SetInvertProjectionMatrix(bool enable) override;
    // Queries like this one leave no line, so reading state back does not disturb the calls a test
    // compares.
    bool GetInvertProjectionMatrix() const override { return m_InvertProjection; }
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
    // Returns exactly what was last set, with no clamping to a window size. It is all zeros before
    // the first SetViewport.
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorEnabled(bool enable) override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    void SetScissorRect(int x, int y, int width, int height) override;
    RectInt GetScissorRect() const override { return m_ScissorRect; }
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
    // Takes the handle by reference and resets it. It also records an InvalidateState line after
    // its own.
    void DestroyRenderTexture(RenderTextureHandle& renderTexture, int byteSize) override;
    int GetRenderTextureMemorySize(int width, int height, int depthFormat, bool cubeMap, bool mipMaps,
                                   int colorFormat) const override;
    void SetActiveRenderTexture(RenderTextureHandle renderTexture, int cubeFace) override;
    RenderTextureHandle GetActiveRenderTexture() const override { return m_ActiveRenderTexture; }
    bool CopyWindowToRenderTexture(RenderTextureHandle destination, int x, int y, int width, int height) override;
    int GetActiveCubeFace() const override { return m_ActiveCubeFace; }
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
    // Callers are told that drawing does not require a frame to be open. BeginFrame can still be
    // called and answers as chosen.
    bool NeedsBeginFrame() const override { return false; }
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
    // The buffers need the private RecordVBOCall and ForgetVBO, which are kept out of the
    // interface that tests see.
    friend class RecordingDynamicVBO;
    friend class RecordingVBO;

    // Takes the line by value so that a freshly formatted one is moved into the list. The switch
    // is checked only here, after formatting, so callers that want to save that cost as well must
    // test m_Recording themselves.
    void Record(std::string line)
    {
        if (m_Recording)
            m_Calls.push_back(std::move(line));
    }
    void RecordVBOCall(const std::string& line) { Record(line); }
    void ForgetVBO(RecordingVBO& vbo);

    std::vector<std::string> m_Calls;
    // Gates the lines alone; no kept state depends on it.
    bool m_Recording = true;
    bool m_ReadbackImageResult = false;
    bool m_BeginFrameResult = true;
    bool m_CombinersSupported = true;
    bool m_RenderTexturesSupported = true;
    ColorRGBA32 m_ReadPixelsColor = {0, 0, 0, 0};

    // Kept for callers to read back; no matrix in this class is altered by it.
    bool m_InvertProjection = false;
    Matrix4x4f m_Projection = kIdentityMatrix4x4f;
    // The last entry is the current matrix. It is never empty: the constructor pushes an identity
    // and the pops stop at one entry.
    std::vector<Matrix4x4f> m_WorldStack;
    // Projections saved by PushMatrices. Unlike the world stack it starts empty, because the
    // current projection is m_Projection.
    std::vector<Matrix4x4f> m_ProjectionStack;
    RectInt m_Viewport = {0, 0, 0, 0};
    RectInt m_ScissorRect = {0, 0, 0, 0};
    bool m_ScissorEnabled = false;
    // Vertex kind first, fragment kind second. IsShaderActive counts stages from 1, so stage 2 is
    // entry 1.
    GpuProgramKind m_ShaderKinds[2] = {kGpuProgramNone, kGpuProgramNone};
    // The engine settings as last set (-1 unset), so that only a change
    // counts as touching the pass state, as on a real device.
    int m_EngineBlend[2] = {-1, -1};
    int m_EngineDepthWrite = -1;
    // The mode last given for each unit. Only SetTextureTransform writes it, so disabling a unit
    // or changing shaders leaves it standing.
    TexGenMode m_TexGen[kMaxSupportedTextureUnits] = {};
    // Ids uploaded and not yet deleted, each of them once.
    std::vector<int32_t> m_Textures;
    RenderTextureHandle m_ActiveRenderTexture;
    // -1 until a valid render texture is activated, and again once the window is made the target.
    int m_ActiveCubeFace = -1;
    // Buffers handed out and not deleted; told when the device dies first.
    std::vector<RecordingVBO*> m_VBOs;
    // Created by the first GetDynamicVBO. It holds a reference back to this device and so must not
    // outlive it, which owning it here ensures.
    std::unique_ptr<RecordingDynamicVBO> m_DynamicVBO;
    // Handles given out are addresses inside this block, never dereferenced.
    char m_HandleStorage[64] = {};
    // Counts the handles given out for combiners and render textures together. It is reduced
    // modulo the block size when used, so addresses repeat after 64 handles.
    int m_NextHandle = 0;
};
