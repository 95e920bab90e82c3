/*
 * Answers the device interface from plain members and turns operations into lines of text in
 * m_Calls, which tests search by prefix. A typical setter touches the pass or light state kept by
 * the base class, records its arguments and then updates what the getters return. Matrices,
 * rectangles, shader kinds, texture ids and the active render target are kept, while uploaded
 * pixels are not looked at. Switching recording off drops the lines but none of these effects. The
 * dynamic buffer writes into the same list, so the order of its calls among the device's own is
 * preserved.
 */
#include "Tests/Support/GfxDevice/RecordingGfxDevice.h"

#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Tests/Support/GfxDevice/RecordingDynamicVBO.h"
#include "Tests/Support/GfxDevice/RecordingVBO.h"

#include <algorithm>
#include <cstring>

namespace
{
// %g drops trailing zeros, so an expected line spells opaque white as (1 1 1 1) and a half grey as
// (0.5 0.5 0.5 1).
std::string Color(const ColorRGBA& c)
{
    return FormatString("(%g %g %g %g)", c.r, c.g, c.b, c.a);
}
} // namespace

RecordingGfxDevice::RecordingGfxDevice()
    : GfxDevice(kGfxRendererOpenGL)
{
    m_UsesOpenGLTextureCoords = true;
    m_UsesTexelRectangleCoords = true;
    // The stack starts with one identity and the pops never take the last entry, so back() is
    // valid in all the world matrix methods.
    m_WorldStack.push_back(kIdentityMatrix4x4f);
}

RecordingGfxDevice::~RecordingGfxDevice()
{
    // Buffers still listed are not deleted here. They are only told to let go of the device, while
    // its members still exist.
    for (RecordingVBO* vbo : m_VBOs)
        vbo->DetachFromDevice();
}

bool RecordingGfxDevice::HasCall(const std::string& prefix) const
{
    return CountCalls(prefix) > 0;
}

// A prefix can match more than one operation: "SetColor" also counts SetColorMask,
// SetColorMaterial and SetColorBytes lines, while "SetColor (" counts SetColor alone.
int RecordingGfxDevice::CountCalls(const std::string& prefix) const
{
    // compare looks at no more than the prefix's length, so a line shorter than the prefix is
    // simply unequal, and an empty prefix counts every line.
    return static_cast<int>(std::count_if(m_Calls.begin(), m_Calls.end(),
                                          [&prefix](const std::string& call)
                                          { return call.compare(0, prefix.size(), prefix) == 0; }));
}

// Takes the buffer off the list so that the destructor will not reach for it later. The object
// itself is left alone, and a buffer that is not listed changes nothing.
void RecordingGfxDevice::ForgetVBO(RecordingVBO& vbo)
{
    m_VBOs.erase(std::remove(m_VBOs.begin(), m_VBOs.end(), &vbo), m_VBOs.end());
}

// Empties both client caches, so nothing set earlier is taken to be still in force.
// DestroyRenderTexture ends with this call, which is why its line is followed by an
// InvalidateState line.
void RecordingGfxDevice::InvalidateState()
{
    TouchPassState();
    TouchLightState();
    Record("InvalidateState");
    m_TexEnvUnitCache.ClearAll();
    m_LightCache.ClearAll();
}

void RecordingGfxDevice::Clear(bool clearColor, bool clearDepth, const ColorRGBA& color, float depth)
{
    Record(FormatString("Clear %d %d %s %g", clearColor, clearDepth, Color(color).c_str(), depth));
}

void RecordingGfxDevice::SetCullMode(CullMode mode)
{
    TouchPassState();
    Record(FormatString("SetCullMode %d", mode));
}

// Unlike SetCullMode this does not touch the pass state, and neither do the matrix, viewport and
// scissor setters below.
void RecordingGfxDevice::SetUserBackfaceMode(bool enable)
{
    Record(FormatString("SetUserBackfaceMode %d", enable));
}

void RecordingGfxDevice::SetOddNegativeScale(bool enable)
{
    Record(FormatString("SetOddNegativeScale %d", enable));
}

void RecordingGfxDevice::SetInvertProjectionMatrix(bool enable)
{
    Record(FormatString("SetInvertProjectionMatrix %d", enable));
    // Only the flag is kept. The stored projection is the same whether it is set or not.
    m_InvertProjection = enable;
}

void RecordingGfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    Record("SetProjectionMatrix");
    m_Projection = matrix;
}

void RecordingGfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    Record("SetWorldMatrix");
    // Replaces the top entry only, so matrices saved by an earlier push come back unchanged when
    // popped.
    m_WorldStack.back() = matrix;
}

void RecordingGfxDevice::GetWorldMatrix(float outMatrix[16]) const
{
    std::memcpy(outMatrix, m_WorldStack.back().data, sizeof(float) * 16);
}

void RecordingGfxDevice::MultWorldMatrix(const Matrix4x4f& matrix)
{
    Record("MultWorldMatrix");
    // The new matrix goes on the right of the current one. Swapping the operands would give
    // another result unless the two happen to commute.
    m_WorldStack.back() = MultiplyMatrices4x4(m_WorldStack.back(), matrix);
}

void RecordingGfxDevice::PushWorldMatrix()
{
    Record("PushWorldMatrix");
    // Pushes a copy of the top, so the current matrix is the same before and after. A vector
    // allows pushing one of its own elements even when it has to grow.
    m_WorldStack.push_back(m_WorldStack.back());
}

void RecordingGfxDevice::PopWorldMatrix()
{
    Record("PopWorldMatrix");
    // A pop without a matching push is recorded but leaves the current matrix as it is.
    if (m_WorldStack.size() > 1)
        m_WorldStack.pop_back();
}

// The world matrix goes onto the same stack that PushWorldMatrix uses, so mixed pushes must be
// undone in reverse order. The projection works differently: the current one lives in
// m_Projection, and its stack holds saved copies only.
void RecordingGfxDevice::PushMatrices()
{
    Record("PushMatrices");
    m_ProjectionStack.push_back(m_Projection);
    m_WorldStack.push_back(m_WorldStack.back());
}

void RecordingGfxDevice::PopMatrices()
{
    Record("PopMatrices");
    if (m_WorldStack.size() > 1)
        m_WorldStack.pop_back();
    // This stack may be empty, since the current projection is held outside it. A surplus pop then
    // keeps that projection.
    if (!m_ProjectionStack.empty())
    {
        m_Projection = m_ProjectionStack.back();
        m_ProjectionStack.pop_back();
    }
}

void RecordingGfxDevice::LoadIdentityWorld()
{
    Record("LoadIdentityWorld");
    m_WorldStack.back() = kIdentityMatrix4x4f;
}

void RecordingGfxDevice::SetNormalizationMode(NormalizationMode mode)
{
    Record(FormatString("SetNormalizationMode %d", mode));
}

void RecordingGfxDevice::SetDepthState(CompareFunction test, DepthWriteMode write)
{
    TouchPassState();
    Record(FormatString("SetDepthState %d %d", test, write));
}

void RecordingGfxDevice::SetAlphaTest(CompareFunction function, float reference, bool alphaToCoverage)
{
    TouchPassState();
    Record(FormatString("SetAlphaTest %d %g %d", function, reference, alphaToCoverage));
}

void RecordingGfxDevice::SetBlendFactors(BlendFactor source, BlendFactor destination)
{
    TouchPassState();
    Record(FormatString("SetBlendFactors %d %d", source, destination));
}

void RecordingGfxDevice::SetColorMask(int mask)
{
    TouchPassState();
    Record(FormatString("SetColorMask %d", mask));
}

void RecordingGfxDevice::SetDepthBias(float factor, float units)
{
    TouchPassState();
    Record(FormatString("SetDepthBias %g %g", factor, units));
}

void RecordingGfxDevice::SetColorMaterial(ColorMaterialMode mode)
{
    TouchPassState();
    Record(FormatString("SetColorMaterial %d", mode));
}

void RecordingGfxDevice::SetLighting(bool lighting, bool separateSpecular)
{
    TouchPassState();
    Record(FormatString("SetLighting %d %d", lighting, separateSpecular));
}

void RecordingGfxDevice::SetMaterial(const ColorRGBA& ambient, const ColorRGBA& diffuse, const ColorRGBA& specular,
                                     const ColorRGBA& emissive, float shininess)
{
    TouchPassState();
    Record(FormatString("SetMaterial %s %s %s %s %g", Color(ambient).c_str(), Color(diffuse).c_str(),
                        Color(specular).c_str(), Color(emissive).c_str(), shininess));
}

void RecordingGfxDevice::SetColor(const float color[4])
{
    TouchPassState();
    Record(FormatString("SetColor (%g %g %g %g)", color[0], color[1], color[2], color[3]));
}

void RecordingGfxDevice::SetColorBytes(const uint8_t color[4])
{
    TouchPassState();
    // The bytes are promoted to int when passed, so they print as numbers: 255 0 0 255 for opaque
    // red.
    Record(FormatString("SetColorBytes (%d %d %d %d)", color[0], color[1], color[2], color[3]));
}

void RecordingGfxDevice::SetBlendConstantColor(const ColorRGBA& color)
{
    TouchPassState();
    Record("SetBlendConstantColor " + Color(color));
}

void RecordingGfxDevice::SetViewport(int x, int y, int width, int height)
{
    Record(FormatString("SetViewport %d %d %d %d", x, y, width, height));
    m_Viewport = {x, y, width, height};
}

void RecordingGfxDevice::SetScissorEnabled(bool enable)
{
    Record(FormatString("SetScissorEnabled %d", enable));
    m_ScissorEnabled = enable;
}

void RecordingGfxDevice::SetScissorRect(int x, int y, int width, int height)
{
    Record(FormatString("SetScissorRect %d %d %d %d", x, y, width, height));
    m_ScissorRect = {x, y, width, height};
}

TextureCombinersHandle RecordingGfxDevice::CreateTextureCombiners(int stageCount, const ShaderTextureStage*,
                                                                  bool vertexColorAvailable, bool addSpecular)
{
    // Shader parsing makes combiners for every pass: no line is formatted
    // that would not be kept.
    if (m_Recording)
        Record(FormatString("CreateTextureCombiners %d %d %d", stageCount, vertexColorAvailable, addSpecular));
    // The refusal comes after the line, so a test can still see that combiners were asked for.
    if (!m_CombinersSupported)
        return TextureCombinersHandle{};
    // Handles only have to be valid and distinct. The first 64 are different addresses, and the
    // next one is the first address again. Render textures draw from the same counter.
    return TextureCombinersHandle{&m_HandleStorage[m_NextHandle++ % sizeof(m_HandleStorage)]};
}

void RecordingGfxDevice::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    TouchPassState();
    if (m_Recording)
        Record("DeleteTextureCombiners");
    // Resets the caller's own handle, so it cannot go on naming the deleted combiners.
    combiners = TextureCombinersHandle{};
}

void RecordingGfxDevice::SetTextureCombiners(TextureCombinersHandle combiners, int firstUnit)
{
    TouchPassState();
    // Logs whether the handle is valid rather than its address, which could differ from run to run
    // and make lines impossible to compare.
    Record(FormatString("SetTextureCombiners %d %d", combiners.IsValid(), firstUnit));
}

void RecordingGfxDevice::SetTexture(int unit, TextureID texture, TextureDimension dimension, bool keepClientCache)
{
    TouchPassState();
    Record(FormatString("SetTexture %d %d %d %d", unit, texture.m_ID, dimension, keepClientCache));
    // keepClientCache says that the cached entry for this unit should outlive the change of
    // texture. Without it, the entry is dropped, as DisableTextureUnit does in every case.
    if (!keepClientCache)
        m_TexEnvUnitCache.Clear(unit);
}

void RecordingGfxDevice::DisableTextureUnit(int unit)
{
    TouchPassState();
    Record(FormatString("DisableTextureUnit %d", unit));
    m_TexEnvUnitCache.Clear(unit);
}

void RecordingGfxDevice::ActivateTextureUnit(int unit)
{
    Record(FormatString("ActivateTextureUnit %d", unit));
}

void RecordingGfxDevice::SetTextureParams(TextureID texture, TextureDimension dimension, TextureFilterMode filter,
                                          TextureWrapMode wrap, int anisoLevel, bool hasMipMaps)
{
    TouchPassState();
    Record(FormatString("SetTextureParams %d %d %d %d %d %d", texture.m_ID, dimension, filter, wrap, anisoLevel,
                        hasMipMaps));
}

void RecordingGfxDevice::SetTextureBias(int unit, float bias)
{
    TouchPassState();
    Record(FormatString("SetTextureBias %d %g", unit, bias));
}

void RecordingGfxDevice::SetTextureBorderColor(TextureID texture, TextureDimension dimension, const ColorRGBA& color)
{
    TouchPassState();
    Record(FormatString("SetTextureBorderColor %d %d %s", texture.m_ID, dimension, Color(color).c_str()));
}

// The matrix is neither kept nor logged. The vector is stored among the built-in parameters under
// builtinID, and SetShaders empties those, so it must be set after the shaders for BeforeDrawCall
// to count it. The unit is used as an index without a check and must lie from 0 to
// kMaxSupportedTextureUnits - 1.
void RecordingGfxDevice::SetTextureTransform(int unit, TextureDimension dimension, TexGenMode texGen, bool identity,
                                             const Matrix4x4f&, int builtinID, const float value[4])
{
    TouchPassState();
    Record(FormatString("SetTextureTransform %d %d %d %d %d", unit, dimension, texGen, identity, builtinID));
    m_BuiltinParams.SetVector(builtinID, value);
    m_TexGen[unit] = texGen;
}

void RecordingGfxDevice::SetEngineBlendFactors(BlendFactor source, BlendFactor destination)
{
    Record(FormatString("SetEngineBlendFactors %d %d", source, destination));
    // The line is written either way, but the pass state is touched only on a change: on a new
    // device, the same pair set twice gives two lines and one touch.
    if (m_EngineBlend[0] == source && m_EngineBlend[1] == destination)
        return;
    m_EngineBlend[0] = source;
    m_EngineBlend[1] = destination;
    TouchPassState();
}

void RecordingGfxDevice::SetEngineDepthWrite(bool enable)
{
    Record(FormatString("SetEngineDepthWrite %d", enable));
    // The starting value -1 equals neither 0 nor 1, so the first call counts as a change whichever
    // way it sets the flag.
    if (m_EngineDepthWrite == int(enable))
        return;
    m_EngineDepthWrite = int(enable);
    TouchPassState();
}

// Keeps the two kinds for IsShaderActive; the programs themselves are neither used nor logged.
// Built-in parameters gathered so far are dropped, so the count in a later BeforeDrawCall line
// covers only those set since this call.
void RecordingGfxDevice::SetShaders(GpuProgramKind vertexKind, GpuProgram*, GpuProgramKind fragmentKind, GpuProgram*)
{
    TouchPassState();
    Record(FormatString("SetShaders %d %d", vertexKind, fragmentKind));
    m_ShaderKinds[0] = vertexKind;
    m_ShaderKinds[1] = fragmentKind;
    m_BuiltinParams.Clear();
}

bool RecordingGfxDevice::IsShaderActive(int stage) const
{
    // Stages count from 1: stage 1 reads the vertex kind and stage 2 the fragment kind. The range
    // test comes first, so another number answers false without indexing the array.
    return (stage == 1 || stage == 2) && m_ShaderKinds[stage - 1] != kGpuProgramNone;
}

bool RecordingGfxDevice::IsTexGenActive(int unit) const
{
    // Relies on the order of the enum: modes above kTexGenNone count as active, and anything at or
    // below it does not. The unit must be a valid index.
    return m_TexGen[unit] > kTexGenNone;
}

void RecordingGfxDevice::EnableLight(int light)
{
    TouchLightState();
    Record(FormatString("EnableLight %d", light));
}

void RecordingGfxDevice::DisableLight(int light)
{
    TouchLightState();
    Record(FormatString("DisableLight %d", light));
}

void RecordingGfxDevice::SetLight(int light, const GfxVertexLight& data, bool keepClientCache)
{
    TouchLightState();
    Record(FormatString("SetLight %d (%g %g %g %g) %s %g %g %d", light, data.position[0], data.position[1],
                        data.position[2], data.position[3], Color(data.color).c_str(), data.quadAtten, data.spotAngle,
                        keepClientCache));
    // The same rule as in SetTexture, applied to one light: its cached data survives only when the
    // caller asks for that.
    if (!keepClientCache)
        m_LightCache.Clear(light);
}

void RecordingGfxDevice::SetAmbient(const ColorRGBA& color)
{
    TouchLightState();
    Record("SetAmbient " + Color(color));
}

void RecordingGfxDevice::EnableFog(FogMode mode, float start, float end, float density, const ColorRGBA& color)
{
    TouchPassState();
    Record(FormatString("EnableFog %d %g %g %g %s", mode, start, end, density, Color(color).c_str()));
}

void RecordingGfxDevice::DisableFog()
{
    TouchPassState();
    Record("DisableFog");
}

// The caller holds the buffer and hands it back through DeleteVBO. The device lists it only to be
// able to detach it, not to delete it.
VBO* RecordingGfxDevice::CreateVBO()
{
    Record("CreateVBO");
    m_VBOs.push_back(new RecordingVBO(*this));
    return m_VBOs.back();
}

void RecordingGfxDevice::DeleteVBO(VBO* vbo)
{
    Record("DeleteVBO");
    // The list is not edited here; an entry leaves it through ForgetVBO. A null pointer is fine
    // for delete and still leaves a line.
    delete vbo;
}

// Made on first use and then the same object on each call, so a test can fetch it after drawing
// and read the chunk that was drawn. Fetching it leaves no line.
DynamicVBO* RecordingGfxDevice::GetDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = std::make_unique<RecordingDynamicVBO>(*this);
    return m_DynamicVBO.get();
}

RenderTextureHandle RecordingGfxDevice::CreateRenderTexture(TextureID texture, int width, int height, int depthFormat,
                                                            bool powerOfTwo, bool cubeMap, bool mipMaps,
                                                            int colorFormat, int& outByteSize)
{
    Record(FormatString("CreateRenderTexture %d %d %d %d %d %d %d %d", texture.m_ID, width, height, depthFormat,
                        powerOfTwo, cubeMap, mipMaps, colorFormat));
    // Cleared before the support check, so a refused request reports no memory instead of leaving
    // the caller's old value.
    outByteSize = 0;
    if (!m_RenderTexturesSupported)
        return RenderTextureHandle{};
    outByteSize = GetRenderTextureMemorySize(width, height, depthFormat, cubeMap, mipMaps, colorFormat);
    m_RenderTextureBytes += outByteSize;
    return RenderTextureHandle{&m_HandleStorage[m_NextHandle++ % sizeof(m_HandleStorage)]};
}

void RecordingGfxDevice::DestroyRenderTexture(RenderTextureHandle& renderTexture, int byteSize)
{
    TouchPassState();
    Record(FormatString("DestroyRenderTexture %d", byteSize));
    // Must be compared before the caller's handle is reset below, or the destroyed target would
    // remain the active one.
    if (renderTexture == m_ActiveRenderTexture)
        m_ActiveRenderTexture = RenderTextureHandle{};
    renderTexture = RenderTextureHandle{};
    // The size has to be the one CreateRenderTexture reported, since it is taken off the same
    // running total that was raised there.
    m_RenderTextureBytes -= byteSize;
    InvalidateState();
}

// Color takes 4 bytes a pixel, or 24 for the six faces of a cube, and depth adds 2, 4 or none. A
// 256 by 256 target with depth format 2 is 262144 + 262144 = 524288 bytes; a 64 by 64 cube with
// depth format 1 is 98304 + 8192 = 106496. Mip maps do not change the result.
int RecordingGfxDevice::GetRenderTextureMemorySize(int width, int height, int depthFormat, bool cubeMap, bool,
                                                   int colorFormat) const
{
    const int pixels = width * height;
    // This format is a flat 6 bytes a pixel whatever the depth format or cube flag: 1536 for 16 by
    // 16.
    if (colorFormat == 1)
        return 6 * pixels;
    const int depthBytes = depthFormat == 1 ? 2 : depthFormat == 2 ? 4 : 0;
    return (cubeMap ? 24 : 4) * pixels + depthBytes * pixels;
}

void RecordingGfxDevice::SetActiveRenderTexture(RenderTextureHandle renderTexture, int cubeFace)
{
    TouchPassState();
    Record(FormatString("SetActiveRenderTexture %d %d", renderTexture.IsValid(), cubeFace));
    m_ActiveRenderTexture = renderTexture;
    // An invalid handle means the window, which has no face, so the face passed with it is
    // ignored.
    m_ActiveCubeFace = renderTexture.IsValid() ? cubeFace : -1;
    // Happens on each call, even when the same target is set again, so lights have to be supplied
    // anew afterwards.
    m_LightCache.ClearAll();
}

bool RecordingGfxDevice::CopyWindowToRenderTexture(RenderTextureHandle destination, int x, int y, int width, int height)
{
    TouchPassState();
    Record(FormatString("CopyWindowToRenderTexture %d %d %d %d %d", destination.IsValid(), x, y, width, height));
    // Succeeds only while the window is the active target and the destination is valid. Both
    // outcomes leave the same kind of line, so a test has to check the result to tell them apart.
    return destination.IsValid() && !m_ActiveRenderTexture.IsValid();
}

void RecordingGfxDevice::UploadTexture2D(TextureID texture, TextureDimension dimension, const uint8_t*, int width,
                                         int height, TextureFormat textureFormat, int mipCount, bool allocateStorage,
                                         int skipMipLevels)
{
    TouchPassState();
    Record(FormatString("UploadTexture2D %d %d %d %d %d %d %d %d", texture.m_ID, dimension, width, height,
                        textureFormat, mipCount, allocateStorage, skipMipLevels));
    // A whole upload is what makes an id a texture here. The check keeps each id in the list once,
    // however often it is uploaded again.
    if (!IsTexture(texture))
        m_Textures.push_back(texture.m_ID);
}

// Does not register the id: a texture that has only had part of it uploaded is still unknown to
// IsTexture.
void RecordingGfxDevice::UploadTextureSubData2D(TextureID texture, const uint8_t*, int mipLevel, int x, int y,
                                                int width, int height, TextureFormat textureFormat)
{
    TouchPassState();
    Record(FormatString("UploadTextureSubData2D %d %d %d %d %d %d %d", texture.m_ID, mipLevel, x, y, width, height,
                        textureFormat));
}

void RecordingGfxDevice::UploadTextureCube(TextureID texture, const uint8_t*, int bytesPerFace, int faceSize,
                                           TextureFormat textureFormat, int mipCount)
{
    TouchPassState();
    Record(FormatString("UploadTextureCube %d %d %d %d %d", texture.m_ID, bytesPerFace, faceSize, textureFormat,
                        mipCount));
    if (!IsTexture(texture))
        m_Textures.push_back(texture.m_ID);
}

void RecordingGfxDevice::UploadTexture3D(TextureID texture, const uint8_t*, int width, int height, int depth,
                                         TextureFormat textureFormat, int mipCount)
{
    TouchPassState();
    Record(
        FormatString("UploadTexture3D %d %d %d %d %d %d", texture.m_ID, width, height, depth, textureFormat, mipCount));
    if (!IsTexture(texture))
        m_Textures.push_back(texture.m_ID);
}

void RecordingGfxDevice::UploadTextureRect(TextureID texture, const uint8_t*, int width, int height,
                                           TextureFormat textureFormat)
{
    TouchPassState();
    Record(FormatString("UploadTextureRect %d %d %d %d", texture.m_ID, width, height, textureFormat));
    if (!IsTexture(texture))
        m_Textures.push_back(texture.m_ID);
}

// True from the first whole upload of the id until DeleteTexture. Binding a texture or setting its
// parameters has no influence.
bool RecordingGfxDevice::IsTexture(TextureID texture) const
{
    return std::find(m_Textures.begin(), m_Textures.end(), texture.m_ID) != m_Textures.end();
}

void RecordingGfxDevice::DeleteTexture(TextureID texture)
{
    TouchPassState();
    Record(FormatString("DeleteTexture %d", texture.m_ID));
    // Deleting an id that was never uploaded leaves the list as it is but still records a line.
    m_Textures.erase(std::remove(m_Textures.begin(), m_Textures.end(), texture.m_ID), m_Textures.end());
}

bool RecordingGfxDevice::BeginFrame()
{
    Record("BeginFrame");
    // The line is there even when the answer is false, so counting BeginFrame lines counts
    // attempts, not frames begun.
    return m_BeginFrameResult;
}

void RecordingGfxDevice::EndFrame()
{
    Record("EndFrame");
}

void RecordingGfxDevice::PresentFrame()
{
    Record("PresentFrame");
}

void RecordingGfxDevice::FinishRendering()
{
    Record("FinishRendering");
}

void RecordingGfxDevice::ImmediateVertex(float x, float y, float z)
{
    Record(FormatString("ImmediateVertex %g %g %g", x, y, z));
}

void RecordingGfxDevice::ImmediateNormal(float x, float y, float z)
{
    Record(FormatString("ImmediateNormal %g %g %g", x, y, z));
}

void RecordingGfxDevice::ImmediateColor(float r, float g, float b, float a)
{
    // Of the immediate calls that supply vertex data, only the color touches the pass state, as
    // SetColor does.
    TouchPassState();
    Record(FormatString("ImmediateColor %g %g %g %g", r, g, b, a));
}

void RecordingGfxDevice::ImmediateTexCoordAll(float x, float y, float z)
{
    Record(FormatString("ImmediateTexCoordAll %g %g %g", x, y, z));
}

void RecordingGfxDevice::ImmediateTexCoord(int unit, float x, float y, float z)
{
    Record(FormatString("ImmediateTexCoord %d %g %g %g", unit, x, y, z));
}

// Runs BeforeDrawCall first, as a draw has to, so an ImmediateBegin line comes directly after a
// BeforeDrawCall line.
void RecordingGfxDevice::ImmediateBegin(GfxPrimitiveType type)
{
    BeforeDrawCall();
    Record(FormatString("ImmediateBegin %d", type));
}

void RecordingGfxDevice::ImmediateEnd()
{
    Record("ImmediateEnd");
}

bool RecordingGfxDevice::ReadPixels(int x, int y, int width, int height, void* outPixels)
{
    Record(FormatString("ReadPixels %d %d %d %d", x, y, width, height));
    ColorRGBA32* pixels = static_cast<ColorRGBA32*>(outPixels);
    // The output must have room for width times height pixels of 4 bytes. Each side is widened
    // before multiplying, so a large area does not overflow int.
    std::fill(pixels, pixels + size_t(width) * size_t(height), m_ReadPixelsColor);
    return true;
}

// Fills the entire image whatever rectangle and destination are passed; those are only logged. An
// image in another format than ARGB32 is refused and left unwritten.
bool RecordingGfxDevice::ReadbackImage(ImageReference& image, int x, int y, int width, int height, int destX, int destY)
{
    TouchPassState();
    Record(FormatString("ReadbackImage %d %d %d %d %d %d", x, y, width, height, destX, destY));
    if (!m_ReadbackImageResult || image.GetFormat() != kTexFormatARGB32)
        return false;
    const ColorRGBA32 c = m_ReadPixelsColor;
    // The image wants alpha first: a color of r 10, g 20, b 30, a 40 is written as the bytes 40 10
    // 20 30.
    const uint8_t argb[4] = {c.a, c.r, c.g, c.b};
    for (int row = 0; row < image.GetHeight(); ++row)
    {
        // Each row starts from GetRowPtr, so the rows need not lie directly behind one another in
        // memory.
        for (int column = 0; column < image.GetWidth(); ++column)
            std::memcpy(image.GetRowPtr(row) + column * 4, argb, 4);
    }
    return true;
}

// Logs how many built-in parameters are set at the moment of the draw. A test can tell from the
// number whether they were supplied after the last SetShaders.
void RecordingGfxDevice::BeforeDrawCall()
{
    Record(FormatString("BeforeDrawCall %d", m_BuiltinParams.GetCount()));
}
