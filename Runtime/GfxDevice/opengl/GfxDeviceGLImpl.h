#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexStreams.h"
#include "Runtime/GfxDevice/opengl/GLFrameFences.h"
#include "Runtime/GfxDevice/opengl/GLFunctions.h"
#include "Runtime/GfxDevice/opengl/GLStateCache.h"

#include <cstdint>
#include <memory>

class ChannelBinding;
class DynamicVBOGL;
struct GraphicsCaps;
struct RenderTextureGL;
struct VertexLayoutGL;

// The OpenGL back end. Every setter compares with GLStateCache and skips
// the driver when nothing changed. The cache describes the current context:
// it is reset at construction, by InvalidateState and after every context
// switch.
class GfxDeviceGL final : public GfxDevice
{
public:
    // The context is current and the entry points and capabilities are ready.
    GfxDeviceGL(GLFunctions& gl, const GraphicsCaps& caps);
    ~GfxDeviceGL() override;

    void InvalidateState() override;
    void Clear(bool clearColor, bool clearDepth, const ColorRGBA& color, float depth) override;
    void SetCullMode(CullMode mode) override;
    void SetUserBackfaceMode(bool enable) override;
    void SetOddNegativeScale(bool enable) override;
    void SetInvertProjectionMatrix(bool enable) override;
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
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorEnabled(bool enable) override;
    bool IsScissorEnabled() const override { return m_State.scissor == 1; }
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
    bool IsTexGenActive(int unit) const override { return m_State.units[unit].texGen > kTexGenNone; }
    void EnableLight(int light) override;
    void DisableLight(int light) override;
    void DisableLights(int first, int end) override;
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
    bool CopyWindowToRenderTexture(RenderTextureHandle destination, int x, int y, int width, int height) override;
    RenderTextureHandle GetActiveRenderTexture() const override { return m_ActiveRenderTexture; }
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
    bool BeginFrame() override { return true; }
    void EndFrame() override {}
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

    const GLStateCache& GetStateCache() const { return m_State; }

    // GPU programs (GfxDeviceGLPrograms.cpp). A program compiled or deleted
    // changes the driver's binding behind the stage's cache: the next
    // SetShaders reaches the driver for that stage.
    void InvalidateProgramStage(int stage);
    void ForgetProgram(GpuProgramKind kind, uintptr_t deviceHandle);

    // Vertex buffers (GfxDeviceGLBuffers.cpp). Buffer bindings go through
    // the cache; a deleted buffer is forgotten first.
    void BindArrayBuffer(unsigned buffer);
    void BindElementBuffer(unsigned buffer);
    void UnbindGLBuffers();
    void ForgetBuffer(unsigned buffer);
    // Points every input of binding whose channel is in channels at that
    // channel of layout, then switches the client arrays to exactly those.
    void SetupVertexArrays(const ChannelBinding& binding, const VertexLayoutGL& layout, VertexChannelMask channels);
    GLFunctions& GetGL() { return m_GL; }
    const GraphicsCaps& GetCaps() const { return m_Caps; }

private:
    void ResetStateCache();
    void SetEnabled(GLenum capability, bool enable)
    {
        if (enable)
            m_GL.Enable(capability);
        else
            m_GL.Disable(capability);
    }
    void ApplyFrontFace();
    void ActivateUnit(int unit);
    // False, with a log line naming the caller, for a unit the state cache
    // has no entry for.
    static bool IsTextureUnitInRange(int unit, const char* function);
    void DisableTextureTargets(int keepDimension);

    // Texture combiners (GfxDeviceGLCombiners.cpp): one stage's combine
    // state to the active unit, skipping what the unit already has.
    void ApplyCombinerWords(GLTextureUnitState& unit, TextureCombinerWord color, TextureCombinerWord alpha);
    // Binds one program stage (1 vertex, 2 fragment); skipGLSL leaves the
    // program object to the other stage.
    void BindProgramStage(int stage, GpuProgramKind kind, int64_t object, bool skipGLSL);

    // Vertex arrays: one input at a time, then the enable switches of all.
    void SetupVertexArray(int input, int channel, const void* data, int stride, uint32_t& inputMask);
    // The driver call of SetupVertexArray for an input set up otherwise.
    void SendVertexArray(int input, int channel, const void* data, int stride, uint32_t& inputMask);
    void ApplyClientArrays(uint32_t inputMask);
    void SetClientArray(int input, bool enable);
    void LeaveProgramKind(GpuProgramKind kind, bool skipGLSL);

    // Render textures (GfxDeviceGLRenderTextures.cpp).
    bool CanRenderToTexture(int depthFormat, bool powerOfTwo, bool cubeMap, int colorFormat) const;
    bool CreateFramebuffer(RenderTextureGL& renderTexture, GLenum& outStatus, int64_t& outByteSize);
    bool AttachDepthTexture(RenderTextureGL& renderTexture, GLenum target, GLenum& outStatus, int64_t& outByteSize);
    bool AttachColorTexture(RenderTextureGL& renderTexture, GLenum target, GLenum& outStatus, int64_t& outByteSize);
    void BindFramebufferOf(const RenderTextureGL* renderTexture);
    void ActivateWindowContextIfMasterCurrent();

    GLFunctions& m_GL;
    const GraphicsCaps& m_Caps;
    GLStateCache m_State;

    bool m_InvertProjection = false;
    bool m_OddNegativeScale = false;
    bool m_UserBackface = false;

    // Entries 15 and 16 are the engine's blend factors.
    GLenum m_BlendFactors[kBlendFactorCount];
    // Entry 2 is the engine's depth write.
    bool m_DepthWrites[kDepthWriteCount] = {false, true, true};
    // The clamp entry becomes clamp-to-edge once texture parameters are set
    // on hardware that has it.
    GLenum m_WrapModes[kTexWrapCount] = {GL_REPEAT, GL_CLAMP, GL_CLAMP};

    RectInt m_Viewport = {0, 0, 0, 0};
    RectInt m_ScissorRect = {0, 0, 0, 0};
    RenderTextureHandle m_ActiveRenderTexture;
    int m_ActiveCubeFace = -1;
    std::unique_ptr<DynamicVBOGL> m_DynamicVBO;
    GLFrameFences m_FrameFences;
};
