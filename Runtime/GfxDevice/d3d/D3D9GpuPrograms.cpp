/*
 * Turns Direct3D assembly text into vertex and pixel shaders and feeds their parameters to the
 * device. A program's constructor checks the caps, assembles the text and creates the shader,
 * which goes into a process-wide map under a fresh number; that number is the program's device
 * handle, and the destructor takes the entry out again. When parameters are applied, a value goes
 * one of three ways: a built-in name in a vertex program only binds a register, a vector tied to a
 * texture is queued, and the rest is sent to the constant registers at once.
 */
#include "Runtime/GfxDevice/d3d/D3D9GpuPrograms.h"

#include "Backends/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertyScopes.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"
#include "Runtime/GfxDevice/d3d/D3D9ShaderAssembly.h"
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/Utilities/LogAssert.h"

#include <array>
#include <map>

using namespace d3d9;

namespace
{
// The map holds plain pointers and adds no reference of its own. The program that created a shader
// keeps the one reference, so an entry must go before that program releases it.
std::map<uintptr_t, IUnknown*>& GetShaderMap()
{
    static std::map<uintptr_t, IUnknown*> s_Shaders;
    return s_Shaders;
}

// The count is raised before it is returned, so the first shader gets 2 and 0 stays free to mean
// failure. Numbers of released shaders are not handed out again, so an old handle cannot come to
// name a newer shader.
uintptr_t NextShaderNumber()
{
    static uintptr_t s_Next = 1;
    return ++s_Next;
}

// A name's position is the index passed to SetBuiltinMatrixRegister, so the order must match the
// device's: "glstate_matrix_projection" is 2, for instance.
const char* const kMatrixNames[kBuiltinMatrixCount] = {"glstate_matrix_mvp",
                                                       "glstate_matrix_modelview0",
                                                       "glstate_matrix_projection",
                                                       "glstate_matrix_transpose_modelview0",
                                                       "glstate_matrix_invtrans_modelview0",
                                                       "glstate_matrix_texture0",
                                                       "glstate_matrix_texture1",
                                                       "glstate_matrix_texture2",
                                                       "glstate_matrix_texture3",
                                                       "glstate_matrix_texture4",
                                                       "glstate_matrix_texture5",
                                                       "glstate_matrix_texture6",
                                                       "glstate_matrix_texture7"};
// Grouped by property and then by light: diffuse colours at 0 to 3, positions at 4 to 7,
// attenuations at 8 to 11, ambient at 12. The position of light 1 is therefore 4 + 1 = 5.
const char* const kVectorNames[kBuiltinVectorCount] = {
    "glstate_light0_diffuse",     "glstate_light1_diffuse",     "glstate_light2_diffuse",
    "glstate_light3_diffuse",     "glstate_light0_position",    "glstate_light1_position",
    "glstate_light2_position",    "glstate_light3_position",    "glstate_light0_attenuation",
    "glstate_light1_attenuation", "glstate_light2_attenuation", "glstate_light3_attenuation",
    "glstate_lightmodel_ambient"};

template <size_t Count> std::array<FastPropertyName, Count> Intern(const char* const (&names)[Count])
{
    std::array<FastPropertyName, Count> result;
    for (size_t i = 0; i < Count; ++i)
        result[i].Init(names[i]);
    return result;
}

// A linear search over interned names, returning the first match. The result doubles as a yes or
// no: callers treat any index from 0 up as built in.
template <size_t Count> int FindName(const std::array<FastPropertyName, Count>& names, FastPropertyName name)
{
    for (size_t i = 0; i < Count; ++i)
    {
        if (names[i] == name)
            return static_cast<int>(i);
    }
    return -1;
}

// The device, when the Direct3D one is current.
GfxDeviceD3D9* GetD3D9Device()
{
    // The existence test must come first, as GetGfxDevice is only asked for its renderer once
    // there is a device. The renderer test is what makes the cast below valid.
    if (!IsGfxDevice() || GetGfxDevice().GetRenderer() != kGfxRendererD3D9)
        return nullptr;
    return static_cast<GfxDeviceD3D9*>(&GetGfxDevice());
}

bool BeginsWith(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 can only match at the very start, so the text is not
    // scanned. Leading blanks or a comment before the version make this false.
    return text.rfind(prefix, 0) == 0;
}

// Assembles and creates the shader; the number, 0 on failure.
template <typename Interface, typename Create>
uintptr_t CreateShader(const std::string& text, bool allowed, Create create, IUnknown*& outShader)
{
    // Both tests come before assembling, so a text the caps rule out costs no assembly and logs
    // nothing.
    IDirect3DDevice9* device = GetD3DDevice();
    if (!allowed || device == nullptr)
        return 0;
    const std::vector<DWORD> code = AssembleD3DShader(text);
    if (code.empty())
        return 0;
    // outShader is written only at the end, so on every failure path the caller's pointer keeps
    // its initial null and the destructor has nothing to release.
    Interface* shader = nullptr;
    if (FAILED(create(*device, code.data(), &shader)) || shader == nullptr)
    {
        PrintToConsole("D3D shader create error for shader %s\n", text.c_str());
        return 0;
    }
    const uintptr_t number = NextShaderNumber();
    GetShaderMap()[number] = shader;
    outShader = shader;
    return number;
}

// The entry is erased before the release, so a lookup cannot return a pointer whose last reference
// has just gone. A null shader means creation failed and no number was registered.
void ReleaseShader(uintptr_t number, IUnknown* shader)
{
    if (shader == nullptr)
        return;
    GetShaderMap().erase(number);
    shader->Release();
}

// Vectors that carry a texture's scale and offset wait in the device's queue
// until the texture is applied; the others are sent now.
template <typename Send>
void ApplyVectors(const GpuProgramParameters& parameters, GpuProgramKind kind, GfxDeviceD3D9& device, Send send)
{
    BuiltinParamTable& queue = device.GetBuiltinParamTable();
    for (const GpuProgramParameters::VectorParam& param : parameters.GetVectorParams())
    {
        // Only vertex programs have their built-in vectors bound by register. The value is not
        // evaluated here; the device gets just the pair of table index and register. In a pixel
        // program the same name is evaluated like any other vector.
        if (kind == kGpuProgramD3DVertex)
        {
            const int builtin = FindBuiltinVectorParam(param.value.GetVectorProperty());
            if (builtin >= 0)
            {
                device.SetBuiltinVectorRegister(builtin, param.index);
                continue;
            }
        }
        // Evaluated once, then either queued or sent: a true result from the queue means the
        // vector waits there, and sending it as well would be a second write to the same register.
        const Vector4f value = param.value.Evaluate();
        if (!QueueTextureScaleOffset(param, kind, value, queue))
            send(param.index, value.GetPtr());
    }
}
} // namespace

IUnknown* LookupD3DShader(uintptr_t number)
{
    // Uses find rather than the subscript operator, which would add a null entry for each unknown
    // number. The pointer is borrowed: no reference is added for the caller.
    const auto found = GetShaderMap().find(number);
    return found != GetShaderMap().end() ? found->second : nullptr;
}

// Interned on first use; the indices stay valid for the process.
int FindBuiltinMatrixParam(FastPropertyName name)
{
    static const std::array<FastPropertyName, kBuiltinMatrixCount> s_Names = Intern(kMatrixNames);
    return FindName(s_Names, name);
}

int FindBuiltinVectorParam(FastPropertyName name)
{
    static const std::array<FastPropertyName, kBuiltinVectorCount> s_Names = Intern(kVectorNames);
    return FindName(s_Names, name);
}

D3D9VertexProgram::D3D9VertexProgram(const std::string& text)
    : GpuProgram(kGpuProgramD3DVertex)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // A device below shader model 3 would refuse the text anyway.
    const bool allowed = caps.hasVertexPrograms && (caps.shaderLevel >= 30 || !BeginsWith(text, "vs_3_0"));
    m_DeviceHandle = CreateShader<IDirect3DVertexShader9>(
        text, allowed,
        [](IDirect3DDevice9& device, const DWORD* code, IDirect3DVertexShader9** out)
        { return device.CreateVertexShader(code, out); },
        m_Shader);
    // A handle of 0 covers every cause alike: missing caps, no device, text that does not
    // assemble, or a refused shader.
    m_Error = m_DeviceHandle == 0;
}

D3D9VertexProgram::~D3D9VertexProgram()
{
    ReleaseShader(m_DeviceHandle, m_Shader);
}

void D3D9VertexProgram::ApplyParameters(const GpuProgramParameters& parameters)
{
    GfxDeviceD3D9* device = GetD3D9Device();
    if (device == nullptr)
        return;
    // The reset has to precede both the vectors and the matrices, since each of them binds
    // built-in registers for this program; done later it would drop those new bindings.
    device->ResetBuiltinParamRegisters();
    ApplyVectors(parameters, m_Kind, *device,
                 [device](int index, const float* value) { device->SetVertexConstant(index, value); });
    const ShaderPropertyScopes& scopes = GetShaderPropertyScopes();
    for (const GpuProgramParameters::MatrixParam& param : parameters.GetMatrixParams())
    {
        // A built-in matrix is only bound to its register, while any other is looked up in the
        // property scopes now and sent with its present value.
        const int builtin = FindBuiltinMatrixParam(param.property);
        if (builtin >= 0)
            device->SetBuiltinMatrixRegister(builtin, param.index);
        else
            device->SetVertexConstantMatrix(param.index, scopes.FindMatrix(param.property));
    }
}

D3D9FragmentProgram::D3D9FragmentProgram(const std::string& text)
    : GpuProgram(kGpuProgramD3DPixel)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // With a shader level of 25, a text starting with "ps_3_0" is not allowed and the program ends
    // up with handle 0, while "ps_2_0" still goes to the assembler.
    const bool allowed = caps.hasFragmentPrograms && (caps.shaderLevel >= 30 || !BeginsWith(text, "ps_3_0"));
    m_DeviceHandle = CreateShader<IDirect3DPixelShader9>(
        text, allowed,
        [](IDirect3DDevice9& device, const DWORD* code, IDirect3DPixelShader9** out)
        { return device.CreatePixelShader(code, out); },
        m_Shader);
    m_Error = m_DeviceHandle == 0;
}

D3D9FragmentProgram::~D3D9FragmentProgram()
{
    ReleaseShader(m_DeviceHandle, m_Shader);
}

void D3D9FragmentProgram::ApplyParameters(const GpuProgramParameters& parameters)
{
    GfxDeviceD3D9* device = GetD3D9Device();
    if (device == nullptr)
        return;
    // Unlike the vertex program, nothing is reset first, because no built-in registers are bound
    // on this path. Matrices below are likewise looked up by name without consulting the built-in
    // table.
    ApplyVectors(parameters, m_Kind, *device,
                 [device](int index, const float* value) { device->SetPixelConstant(index, value); });
    const ShaderPropertyScopes& scopes = GetShaderPropertyScopes();
    for (const GpuProgramParameters::MatrixParam& param : parameters.GetMatrixParams())
        device->SetPixelConstantMatrix(param.index, scopes.FindMatrix(param.property));
    const std::vector<GpuProgramParameters::TextureParam>& textures = parameters.GetTextureParams();
    // Textures past the device's units are left out: with 10 texture parameters and 8 units,
    // parameters 0 to 7 are bound and the last two are skipped.
    const int count = std::min(static_cast<int>(textures.size()), GetGraphicsCaps().maxTexImageUnits);
    for (int unit = 0; unit < count; ++unit)
        scopes.ApplyTexture(textures[static_cast<size_t>(unit)].property, FastPropertyName(), unit);
    GetGpuProgramCacheStats().lastTextureUnitCount = count;
}

// A program whose shader could not be created is still returned, with its error flag set; null
// means only that the kind is neither of the two. The parameters and channels are not used here.
GpuProgram* CreateGpuProgramD3D9(GpuProgramKind kind, const std::string& text, GpuProgramParameters*, ChannelBinding*)
{
    if (kind == kGpuProgramD3DVertex)
        return new D3D9VertexProgram(text);
    if (kind == kGpuProgramD3DPixel)
        return new D3D9FragmentProgram(text);
    return nullptr;
}
