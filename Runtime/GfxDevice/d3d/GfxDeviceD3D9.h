#pragma once

#include "Backends/D3D9/D3D9Types.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/d3d/D3D9ShaderConstantCache.h"
#include "Runtime/GfxDevice/d3d/D3DVertexDeclarations.h"
#include "Runtime/GfxDevice/d3d/MatrixStack.h"
#include "Runtime/GfxDevice/d3d/TextureCombinersD3D.h"
#include "Runtime/GfxDevice/d3d/TexturesD3D9.h"

#include <memory>
#include <vector>

namespace d3d9
{
class IDirect3DVertexDeclaration9;
} // namespace d3d9

class ChannelBinding;
class D3DDynamicVBO;
class D3DVBO;
struct RenderTextureD3DRecord;

// One vertex of immediate mode, in the layout of the immediate declaration.
struct D3D9ImmediateVertex
{
    float position[3];
    float normal[3];
    d3d9::D3DCOLOR color;
    float texCoords[8][3];
};
static_assert(sizeof(D3D9ImmediateVertex) == 124);

// The Direct3D 9 back end. Frames run on the context's device with its
// lost-device cycle; render states, matrices, lights, fog, texture stages,
// program constants and immediate mode go to the device through caches that
// skip unchanged values, and read-back copies the render target. Programs
// and generated stage shaders go through the platform's shader assembler
// (stages run as texture stage states where no shader is made). 2D, cube and
// volume textures are uploaded and sampled; meshes and the dynamic buffer
// draw from device buffers; render textures are drawn into and sampled, and
// made again after a reset takes them. Main thread only.
class GfxDeviceD3D9 final : public GfxDevice
{
public:
    // Immediate mode draws at most this many quads at once and flushes its
    // list on the first whole primitive at or past this many vertices.
    static constexpr uint16_t kImmediateQuadCount = 8192;
    static constexpr size_t kImmediateFlushVertices = 8192;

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

    // The colour as the device packs it: alpha, red, green, blue from the high byte.
    static d3d9::D3DCOLOR PackColorD3D(const ColorRGBA& color);
    // The projection the device is given for an engine projection: z from
    // -1..1 to 0..1 and the opposite depth direction, flipped vertically
    // when invert is set.
    static Matrix4x4f MakeD3DProjection(const Matrix4x4f& matrix, bool invert);

    // The registers of the bound vertex program's built-in values, filled
    // before each draw; -1 for values it does not read.
    void ResetBuiltinParamRegisters();
    void SetBuiltinMatrixRegister(int builtin, int index)
    {
        m_BuiltinMatrixRegisters[builtin] = index;
        m_BuiltinRegistersUsed = m_BuiltinRegistersUsed || index >= 0;
    }
    void SetBuiltinVectorRegister(int builtin, int index)
    {
        m_BuiltinVectorRegisters[builtin] = index;
        m_BuiltinRegistersUsed = m_BuiltinRegistersUsed || index >= 0;
    }
    // Vectors skip the device when the register holds them already;
    // matrices (four registers of its rows) are always sent.
    void SetVertexConstant(int index, const float value[4]);
    void SetPixelConstant(int index, const float value[4]);
    void SetVertexConstantMatrix(int index, const Matrix4x4f& matrix);
    void SetPixelConstantMatrix(int index, const Matrix4x4f& matrix);

    // The declaration of the interleaved channels in mask; null when the
    // device refuses it.
    d3d9::IDirect3DVertexDeclaration9* GetVertexDeclaration(VertexChannelMask mask);
    // What a draw from buffers sets after its stream: the declaration, the
    // coordinate set each unit reads, then the per-draw state.
    void PrepareBufferDraw(d3d9::IDirect3DVertexDeclaration9* declaration, const ChannelBinding& binding);
    // Dynamic buffers live in the default pool: the device gives them back
    // before a reset.
    void SetDynamicVBOTracked(D3DVBO* vbo, bool tracked);
    void ReleaseD3DDefaultPoolResources();
    // Back to the back buffer, then every render texture's video memory
    // given back; each is made again when it next becomes the target.
    void ReleaseRenderTexturesD3D();

    const MatrixStack& GetWorldStack() const { return m_WorldStack; }
    const MatrixStack& GetProjectionStack() const { return m_ProjectionStack; }

private:
    // The per-light vectors a vertex program may read, for lights 0 to 3.
    struct BuiltinLights
    {
        float diffuse[4][4];
        float position[4][4];
        float attenuation[4][4];
        float ambient[4];
    };

    // The generated shader for the stages, from the cache or made and cached
    // now; null when the adapter has no such shaders or this one failed.
    d3d9::IDirect3DPixelShader9* CreateFixedFunctionPixelShader(int stageCount, const ShaderTextureStage* stages,
                                                                bool vertexColorAvailable, bool addSpecular);
    // Every cached state back to "not yet set", then the device's own
    // defaults sent again.
    void ResetD3DStateCache();
    // The cull value for the three winding flags; sent when a cull mode was asked.
    void D3DFrontFaceTable();
    void SetRenderStateD3D(d3d9::D3DRENDERSTATETYPE state, d3d9::DWORD value);
    // The blend constant as the current blend factors read it, when changed.
    void SendBlendFactorD3D();
    void SetTransformD3D(d3d9::D3DTRANSFORMSTATETYPE state, const Matrix4x4f& matrix);
    // The texture coordinate set a stage reads and the vertex declaration,
    // each sent only when it changes. Every draw asks for them again, so the
    // comparison is inline.
    void SetTexCoordIndexD3D(int unit, d3d9::DWORD index)
    {
        if (m_TexCoordIndex[unit] != index)
            SendTexCoordIndexD3D(unit, index);
    }
    void SetVertexDeclarationD3D(d3d9::IDirect3DVertexDeclaration9* declaration)
    {
        if (!m_CurrentDeclarationKnown || m_CurrentDeclaration != declaration)
            SendVertexDeclarationD3D(declaration);
    }
    void SendTexCoordIndexD3D(int unit, d3d9::DWORD index);
    void SendVertexDeclarationD3D(d3d9::IDirect3DVertexDeclaration9* declaration);
    // The generation a unit runs, kept with the sets of units that generate
    // coordinates and that generate object-linear ones (whose transform is
    // set before each draw).
    void SetTexGenD3D(int unit, TexGenMode texGen)
    {
        m_TexGen[unit] = texGen;
        const uint32_t bit = 1u << unit;
        m_GeneratingUnits = texGen > kTexGenNone ? m_GeneratingUnits | bit : m_GeneratingUnits & ~bit;
        m_ObjectTexGenUnits = texGen == kTexGenObject ? m_ObjectTexGenUnits | bit : m_ObjectTexGenUnits & ~bit;
    }
    // The top of the world stack becomes the world matrix and is sent.
    void SendWorldMatrix();
    void SetSoftwareVertexProcessingReason(int reason, bool set);
    // The built-in matrices and light vectors the bound vertex program reads,
    // the object-linear texture transforms, and software vertex processing
    // as the reasons for it ask.
    void SetBuiltinParamsD3D();
    // The built-in matrices (but the texture matrices) and the light vectors
    // into the registers the bound vertex program reads them from.
    void SetBuiltinMatrixValues();
    void SetBuiltinVectorValues();
    // With a vertex program every unit reads its own coordinate set; else a
    // unit without generation reads the set its binding feeds it.
    void ApplyTexCoordIndices(const ChannelBinding& binding);
    // The adapter's texture limits and the memory one texture may take now.
    D3DTextureDeviceCaps GetTextureDeviceCaps() const;
    // The record (null: the back buffer) and face become the target.
    void SetActiveRenderTextureD3D(RenderTextureD3DRecord* record, int cubeFace);
    // Every unit sampling the texture samples nothing, on the device too;
    // with alsoUnknown, so does every unit whose binding is not known.
    void UnbindTextureFromUnits(TextureID texture, bool alsoUnknown = false);

    MatrixStack m_WorldStack;
    MatrixStack m_ProjectionStack;
    Matrix4x4f m_LightMatrix;
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_ViewMatrix;
    Matrix4x4f m_D3DProjection;
    Matrix4x4f m_ViewProjection;
    bool m_ViewProjectionDirty = true;
    Matrix4x4f m_TextureMatrices[8];
    TexGenMode m_TexGen[kMaxSupportedTextureUnits] = {};
    uint32_t m_GeneratingUnits = 0;
    uint32_t m_ObjectTexGenUnits = 0;
    // Not yet set: ~0 and no declaration known.
    d3d9::DWORD m_TexCoordIndex[8] = {};
    // The units whose index above is their own number.
    uint32_t m_OwnTexCoordUnits = 1;
    d3d9::IDirect3DVertexDeclaration9* m_CurrentDeclaration = nullptr;
    bool m_CurrentDeclarationKnown = false;

    // Render-state cache; -1 and -1.0 stand for "not yet set".
    struct StateCache
    {
        int depthFunc;
        int depthWrite;
        int alphaFunc;
        float alphaRef;
        int cullValue;
        int cullAsked;
        int blendSource;
        int blendDestination;
        int blendEnabled;
        int colorMask;
        float biasFactor;
        float biasUnits;
        int normalize;
        int lighting;
        int specular;
        int colorMaterial;
        int fogMode;
        float fogStart;
        float fogEnd;
        float fogDensity;
        ColorRGBA fogColor;
        ColorRGBA ambient;
        ColorRGBA blendConstant;
        // The packed factor last sent.
        int64_t blendFactor;
        int scissorEnabled;
        int lightEnabled[kMaxSupportedVertexLights];
    } m_State = {};

    bool m_InvertProjection = false;
    bool m_OddNegativeScale = false;
    bool m_UserBackface = false;
    d3d9::DWORD m_CullTable[3] = {d3d9::D3DCULL_NONE, d3d9::D3DCULL_CW, d3d9::D3DCULL_CCW};
    BlendFactor m_EngineBlendSource = kBlendOne;
    BlendFactor m_EngineBlendDestination = kBlendZero;
    // The blend factors read only the constant's alpha.
    bool m_BlendByConstantAlpha = false;
    bool m_EngineDepthWrite = true;
    RectInt m_Viewport = {};
    RectInt m_Scissor = {};
    bool m_ScissorEnabled = false;
    BuiltinLights m_BuiltinLights = {};

    // Bit 1: a vertex program on a mixed device; bit 2: a texture transform
    // the hardware cannot do.
    int m_SoftwareVertexProcessingReasons = 0;
    bool m_SoftwareVertexProcessing = false;
    int m_BuiltinMatrixRegisters[13] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int m_BuiltinVectorRegisters[13] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    // False only while every register above is -1.
    bool m_BuiltinRegistersUsed = false;
    int m_CurrentVertexShader = 0;
    int m_CurrentPixelShader = 0;
    // The combiners whose generated shader is bound; 0 for none.
    uint32_t m_CurrentFixedFunctionShader = 0;
    FixedFunctionShaderCache m_FixedFunctionShaders;
    ShaderConstantCache m_VertexConstants{256};
    ShaderConstantCache m_PixelConstants{64};

    GfxPrimitiveType m_ImmediateType = kPrimitiveTriangles;
    D3D9ImmediateVertex m_ImmediateCurrent = {};
    // The float colour m_ImmediateCurrent holds packed.
    ColorRGBA m_ImmediateColor = {0.0f, 0.0f, 0.0f, 0.0f};
    // The list holds m_ImmediateCount vertices; it only grows, so a vertex
    // is written once, in place.
    std::vector<D3D9ImmediateVertex> m_ImmediateVertices;
    size_t m_ImmediateCapacity = 0;
    size_t m_ImmediateCount = 0;
    std::vector<uint16_t> m_QuadIndices;
    d3d9::IDirect3DVertexDeclaration9* m_ImmediateDeclaration = nullptr;

    // What each unit was last given; -1 and 1000000 stand for "not yet set".
    struct TextureUnitD3D
    {
        int32_t texture = -1;
        float bias = 1000000.0f;
    };
    TextureUnitD3D m_TextureUnits[kMaxSupportedTextureUnits];
    TexturesD3D9 m_Textures;

    // Every live render texture, so that a reset can give back its video memory.
    std::vector<RenderTextureD3DRecord*> m_RenderTextures;
    RenderTextureD3DRecord* m_ActiveRenderTexture = nullptr;
    int m_ActiveCubeFace = -1;

    std::unique_ptr<D3DDynamicVBO> m_DynamicVBO;
    D3DVertexDeclarationCache m_VertexDeclarations;
    std::vector<D3DVBO*> m_DynamicVBOs;
};

// LoadD3D9, the capabilities, then the device; null, with the step's line
// printed, when Direct3D 9 cannot be loaded.
GfxDevice* CreateGfxDeviceD3D9();
