/*
 * Builds GPU programs from source text, either ARB assembly or GLSL, and sends them their
 * parameter values. CreateGpuProgramGL picks the class by kind, and the constructor compiles at
 * once and keeps the outcome in m_Error, so a failed program is still an object. A GLSL text holds
 * both stages and is compiled once per stage with a different define. After linking, its
 * attributes go into the channel bindings and its uniforms into the parameter lists.
 * ApplyParameters later walks such lists with the program bound. Driver logs are split into lines
 * and reported by line of the original text.
 */
#include "Runtime/GfxDevice/opengl/GpuProgramGL.h"

#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/MirolexErrors.h"
#include "Runtime/GfxDevice/ShaderPropertyScopes.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGLImpl.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace
{
constexpr std::string_view kShaderLevel30Prefix = "3.0-";
constexpr std::string_view kGLSLMarker = "!!GLSL";
// Size of the buffer that receives variable names, including the terminator. A longer name arrives
// cut off.
constexpr int kMaxNameLength = 1024;
constexpr int kMaxInfoLogLength = 4096;

// The vertex inputs of the built-in attributes, at input number position + 1,
// and the channel name each is bound under.
struct BuiltinAttribute
{
    std::string_view glslName;
    std::string_view channelName;
};
// The position decides the input number, so entries must not be moved or removed. The unused
// fourth entry keeps gl_MultiTexCoord0 at position 4, which is input 5.
constexpr BuiltinAttribute kBuiltinAttributes[] = {
    {"gl_Vertex", "Vertex"},
    {"gl_Color", "Color"},
    {"gl_Normal", "Normal"},
    {"gl__unused__", ""},
    {"gl_MultiTexCoord0", "TexCoord"},
    {"gl_MultiTexCoord1", "TexCoord1"},
    {"gl_MultiTexCoord2", "TexCoord2"},
    {"gl_MultiTexCoord3", "TexCoord3"},
    {"gl_MultiTexCoord4", "TexCoord4"},
    {"gl_MultiTexCoord5", "TexCoord5"},
    {"gl_MultiTexCoord6", "TexCoord6"},
    {"gl_MultiTexCoord7", "TexCoord7"},
};
// Attributes a shader declares itself follow their driver location: location 3 becomes the fourth
// input counted from here.
constexpr int kFirstGenericAttributeInput = kBindTargetAttribute0;
constexpr int kGenericAttributeCount = kBindTargetAttribute15 - kBindTargetAttribute0 + 1;

GfxDeviceGL& GetDeviceGL()
{
    // The cast is unchecked, so this may only be called while the current device is the OpenGL
    // one.
    return static_cast<GfxDeviceGL&>(GetGfxDevice());
}

GLenum GetArbTarget(GpuProgramKind kind)
{
    switch (kind)
    {
    case kGpuProgramArbVertex:
        return GL_VERTEX_PROGRAM_ARB;
    case kGpuProgramAtiTextFragment:
        return GL_TEXT_FRAGMENT_SHADER_ATI;
    default:
        return GL_FRAGMENT_PROGRAM_ARB;
    }
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    // substr shortens the range when the text is shorter than the prefix, so the comparison is
    // then simply false.
    return text.substr(0, prefix.size()) == prefix;
}

// Textures past the units the device keeps records for would index past
// those records; such a program is refused.
int GetTextureParameterLimit()
{
    // At least one unit is allowed even if the capabilities report 0, and never more than there
    // are unit records.
    return std::min(kMaxSupportedTextureUnits, std::max(GetGraphicsCaps().maxTexImageUnits, 1));
}

bool CheckTextureParameterCount(const GpuProgramParameters& parameters)
{
    const int count = int(parameters.GetTextureParams().size());
    if (count <= GetTextureParameterLimit())
        return true;
    ReportMirolexError(FormatString("GPU program uses %d textures, more than the %d this device can bind", count,
                                    GetTextureParameterLimit()));
    return false;
}

// Vector parameters that carry a texture's scale and offset wait in the
// device's queue until the texture is applied; the others are sent now.
template <typename SendVector>
void ApplyVectorParameters(const GpuProgramParameters& parameters, GpuProgramKind kind, SendVector send)
{
    // Each value is evaluated at apply time, so it reflects the property values of this moment.
    // The queue gets the first look at it, and only what it does not take goes to the driver.
    BuiltinParamTable& queue = GetGfxDevice().GetBuiltinParamTable();
    for (const GpuProgramParameters::VectorParam& param : parameters.GetVectorParams())
    {
        const Vector4f value = param.value.Evaluate();
        if (!QueueTextureScaleOffset(param, kind, value, queue))
            send(param, value);
    }
}

// A texture's position in the list is its unit number. beforeUnit, which may be null, is called
// with the unit and the texture's location before the texture is applied.
void ApplyTextureParameters(const GpuProgramParameters& parameters, void (*beforeUnit)(int unit, int location))
{
    const std::vector<GpuProgramParameters::TextureParam>& textures = parameters.GetTextureParams();
    const ShaderPropertyScopes& scopes = GetShaderPropertyScopes();
    // Capped here too, since the list is passed in by the caller and need not be the one checked
    // at creation.
    const int count = std::min(int(textures.size()), GetTextureParameterLimit());
    for (int unit = 0; unit < count; ++unit)
    {
        if (beforeUnit != nullptr)
            beforeUnit(unit, textures[unit].location);
        scopes.ApplyTexture(textures[unit].property, FastPropertyName(), unit);
    }
    GetGpuProgramCacheStats().lastTextureUnitCount = count;
}

// Calls visit(name, type) for each active attribute or uniform of program;
// the name is null-terminated.
template <typename GetActive, typename Visit>
void ForEachActiveVariable(GLhandleARB program, GLenum countName, GetActive getActive, Visit visit)
{
    GLint count = 0;
    GetGLFunctions().GetObjectParameterivARB(program, countName, &count);
    // One buffer serves all variables, so a visitor must copy a name it wants to keep beyond the
    // call.
    char buffer[kMaxNameLength];
    for (GLint i = 0; i < count; ++i)
    {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        getActive(program, GLuint(i), kMaxNameLength, &length, &size, &type, buffer);
        // The length comes from the driver and is limited before it is used as an index, so the
        // terminator always falls inside the buffer.
        length = std::clamp(length, 0, kMaxNameLength - 1);
        buffer[length] = '\0';
        visit(std::string_view(buffer, size_t(length)), type);
    }
}

std::string ReadInfoLog(GLFunctions& gl, GLhandleARB object)
{
    std::string log(kMaxInfoLogLength, '\0');
    GLsizei length = 0;
    // length stays 0 if the driver writes nothing, which gives an empty string. A log longer than
    // the buffer loses its end.
    gl.GetInfoLogARB(object, kMaxInfoLogLength, &length, log.data());
    log.resize(size_t(std::clamp(length, 0, kMaxInfoLogLength)));
    return log;
}

// Reports the object's log; false when the driver said the step failed.
bool CheckGLSLStep(GLFunctions& gl, GLhandleARB object, GLenum status, const char* step, int insertedLine)
{
    // Starts as failed, so a query that returns nothing counts as a failure.
    GLint succeeded = GL_FALSE;
    gl.GetObjectParameterivARB(object, status, &succeeded);
    // The log is read on success as well, because a driver may write messages there either way.
    // Error lines found in it are reported but do not change the result.
    const std::string log = ReadInfoLog(gl, object);
    const bool reported = ReportGLSLLog(log, insertedLine);
    if (succeeded == GL_TRUE)
        return true;
    // If no line of the log was recognised as an error, the whole log is reported, so a failure
    // never goes by silently.
    if (!reported)
        ReportMirolexError(FormatString("GLSL: %s failed: %s", step, log.empty() ? "no log" : log.c_str()));
    return false;
}
} // namespace

// Returns a new program that the caller owns, or null for an unknown kind or an ARB program with
// too many textures. A compile failure does not give null; it shows in the program's error flag.
GpuProgram* CreateGpuProgramGL(GpuProgramKind kind, const std::string& text, GpuProgramParameters* parameters,
                               ChannelBinding* channels)
{
    switch (kind)
    {
    case kGpuProgramArbVertex:
    case kGpuProgramAtiTextFragment:
    case kGpuProgramArbFragment:
        // ARB texture parameters are known before compiling and can be checked here. For GLSL they
        // are only known after linking, so ReadUniforms does the check.
        if (parameters != nullptr && !CheckTextureParameterCount(*parameters))
            return nullptr;
        return new ArbProgram(text, kind);
    case kGpuProgramGLSL:
        // The text must begin with the six-character marker: it is cut off by length and not
        // compared.
        return new GLSLProgram(std::string_view(text).substr(kGLSLMarker.size()), parameters, channels);
    default:
        return nullptr;
    }
}

ArbProgram::ArbProgram(std::string_view text, GpuProgramKind kind)
    : GpuProgram(kind)
{
    m_Error = !Compile(text);
}

// Compiles the text into a new driver program. A missing capability returns false without a
// message, while a syntax error is logged with the text.
bool ArbProgram::Compile(std::string_view text)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The prefix is a mark for this loader and not part of the program language, so it is removed
    // before the driver sees the text.
    if (StartsWith(text, kShaderLevel30Prefix))
    {
        if (caps.shaderLevel < 30)
            return false;
        text.remove_prefix(kShaderLevel30Prefix.size());
    }
    // All capability checks come before the first driver call, so nothing has to be undone when
    // the device lacks the kind.
    switch (m_Kind)
    {
    case kGpuProgramArbVertex:
        if (!caps.hasVertexPrograms)
            return false;
        break;
    case kGpuProgramAtiTextFragment:
        if (!caps.hasATIFragmentShader)
            return false;
        break;
    case kGpuProgramArbFragment:
        if (!caps.hasFragmentPrograms)
            return false;
        break;
    default:
        ReportMirolexError("Wrong script type passed to CreateARB");
        return false;
    }

    GLFunctions& gl = GetGLFunctions();
    const GLenum target = GetArbTarget(m_Kind);
    GLuint name = 0;
    // The program string is loaded into whatever is bound to the target, so the new name has to be
    // bound first.
    gl.GenProgramsARB(1, &name);
    gl.BindProgramARB(target, name);
    // The binding changed behind the device's back.
    GetDeviceGL().InvalidateProgramStage(GetStage());
    m_DeviceHandle = name;

    // The length is passed along, so the text does not need a terminator, which a string_view
    // could not promise.
    gl.ProgramStringARB(target, GL_PROGRAM_FORMAT_ASCII_ARB, GLsizei(text.size()), text.data());
    GLint errorPosition = 0;
    gl.GetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorPosition);
    // OpenGL sets the position to -1 when the string was accepted; any other value is the place of
    // the error.
    if (errorPosition == -1)
        return true;

    const GLubyte* message = gl.GetString(GL_PROGRAM_ERROR_STRING_ARB);
    ErrorString(FormatString("ARB shader compile error: %s for %.*s\n",
                             message != nullptr ? reinterpret_cast<const char*>(message) : "", int(text.size()),
                             text.data()));
    // Clears the error flags raised by the failed load so that later checks do not blame another
    // call. The limit of ten keeps the loop from hanging if the driver never stops reporting
    // errors.
    for (int i = 0; i < 10 && gl.GetError() != GL_NO_ERROR; ++i)
    {
    }
    gl.DeleteProgramsARB(1, &name);
    // With the handle back at 0 the destructor has nothing left to delete.
    m_DeviceHandle = 0;
    return false;
}

ArbProgram::~ArbProgram()
{
    if (m_DeviceHandle == 0)
        return;
    const GLuint name = GLuint(m_DeviceHandle);
    GetGLFunctions().DeleteProgramsARB(1, &name);
    // Strikes the program from the device's records, since the driver may hand out the same name
    // again. This is skipped when there is no device to ask.
    if (IsGfxDevice())
        GetDeviceGL().ForgetProgram(m_Kind, m_DeviceHandle);
}

// Local parameters belong to the program bound to the target, so this program must be bound before
// the call.
void ArbProgram::ApplyParameters(const GpuProgramParameters& parameters)
{
    GLFunctions& gl = GetGLFunctions();
    const GLenum target = GetArbTarget(m_Kind);
    ApplyVectorParameters(parameters, m_Kind,
                          [&](const GpuProgramParameters::VectorParam& param, const Vector4f& value)
                          { gl.ProgramLocalParameter4fvARB(target, GLuint(param.index), value.GetPtr()); });
    const ShaderPropertyScopes& scopes = GetShaderPropertyScopes();
    for (const GpuProgramParameters::MatrixParam& param : parameters.GetMatrixParams())
    {
        const Matrix4x4f& matrix = scopes.FindMatrix(param.property);
        for (int row = 0; row < 4; ++row)
        {
            // The matrix is stored column by column while each program parameter takes one row.
            // Row 1 gathers elements 1, 5, 9 and 13 and goes to the matrix's index plus 1, so a
            // matrix occupies four parameters in a row.
            const float values[4] = {matrix.data[row], matrix.data[4 + row], matrix.data[8 + row],
                                     matrix.data[12 + row]};
            gl.ProgramLocalParameter4fvARB(target, GLuint(param.index + row), values);
        }
    }
    // Textures are applied for the fragment kinds only.
    if (m_Kind != kGpuProgramArbVertex)
        ApplyTextureParameters(parameters, nullptr);
}

GLSLProgram::GLSLProgram(std::string_view text, GpuProgramParameters* parameters, ChannelBinding* channels)
    : GpuProgram(kGpuProgramGLSL)
{
    // Stand in for output the caller did not ask for, so Compile can fill both without testing for
    // null.
    GpuProgramParameters unusedParameters;
    ChannelBinding unusedChannels;
    m_Error = !Compile(text, parameters != nullptr ? *parameters : unusedParameters,
                       channels != nullptr ? *channels : unusedChannels);
}

GLSLProgram::~GLSLProgram()
{
    // The handle is 0 only if no program object was made. After a failed compile or link it is
    // still set, and the objects made so far are released here.
    if (m_DeviceHandle == 0)
        return;
    GLFunctions& gl = GetGLFunctions();
    // A shader still attached to a program is only marked by this call and goes away with the
    // program, so deleting it first is fine. The vertex shader is 0 when the text had no vertex
    // section.
    if (m_VertexShader != 0)
        gl.DeleteObjectARB(m_VertexShader);
    if (m_FragmentShader != 0)
        gl.DeleteObjectARB(m_FragmentShader);
    gl.DeleteObjectARB(GLhandleARB(m_DeviceHandle));
    if (IsGfxDevice())
        GetDeviceGL().ForgetProgram(m_Kind, m_DeviceHandle);
}

// Compiles one stage and attaches it to the program object, which must already exist. The outcome
// is not checked here; the caller does that with CheckGLSLStep.
unsigned GLSLProgram::CompileShader(unsigned type, const std::string& source)
{
    GLFunctions& gl = GetGLFunctions();
    const GLhandleARB shader = gl.CreateShaderObjectARB(type);
    const GLcharARB* sources[1] = {source.c_str()};
    // The length is given explicitly, so the driver does not have to search for the end of the
    // text.
    const GLint lengths[1] = {GLint(source.size())};
    gl.ShaderSourceARB(shader, 1, sources, lengths);
    gl.CompileShaderARB(shader);
    gl.AttachObjectARB(GLhandleARB(m_DeviceHandle), shader);
    return shader;
}

// Compiles the stages, links them and then reads the program's inputs, as locations are only
// settled by linking. A failed step returns at once and leaves the clean-up to the destructor.
bool GLSLProgram::Compile(std::string_view text, GpuProgramParameters& parameters, ChannelBinding& channels)
{
    if (!GetGraphicsCaps().hasGLSL)
        return false;
    GLFunctions& gl = GetGLFunctions();
    m_DeviceHandle = gl.CreateProgramObjectARB();

    int insertedLine = 0;
    // A text without a vertex section runs with the fixed-function vertex
    // stage; compiling it as a vertex shader could only fail.
    if (text.find("#ifdef VERTEX") != std::string_view::npos)
    {
        // Both stages get the whole text, and the define in front selects the section.
        // insertedLine is set anew for each stage and lets log lines be mapped back to the text.
        m_VertexShader =
            CompileShader(GL_VERTEX_SHADER_ARB, MakeGLSLStageSource(text, "#define VERTEX\n", insertedLine));
        if (!CheckGLSLStep(gl, m_VertexShader, GL_OBJECT_COMPILE_STATUS_ARB, "vertex shader compile", insertedLine))
            return false;
    }
    m_FragmentShader =
        CompileShader(GL_FRAGMENT_SHADER_ARB, MakeGLSLStageSource(text, "#define FRAGMENT\n", insertedLine));
    if (!CheckGLSLStep(gl, m_FragmentShader, GL_OBJECT_COMPILE_STATUS_ARB, "fragment shader compile", insertedLine))
        return false;

    gl.LinkProgramARB(GLhandleARB(m_DeviceHandle));
    if (!CheckGLSLStep(gl, GLhandleARB(m_DeviceHandle), GL_OBJECT_LINK_STATUS_ARB, "link", insertedLine))
        return false;
    // Attributes are read first and cannot fail the program; only too many textures among the
    // uniforms can.
    return ReadAttributes(channels) && ReadUniforms(parameters);
}

bool GLSLProgram::ReadAttributes(ChannelBinding& channels)
{
    GLFunctions& gl = GetGLFunctions();
    const GLhandleARB program = GLhandleARB(m_DeviceHandle);
    ForEachActiveVariable(program, GL_OBJECT_ACTIVE_ATTRIBUTES_ARB, gl.GetActiveAttribARB,
                          [&](std::string_view name, GLenum)
                          {
                              // -1 marks an attribute with no usable input, which is reported
                              // below instead of bound.
                              int input = -1;
                              std::string_view channelName = name;
                              if (!StartsWith(name, "gl_"))
                              {
                                  // The query needs a terminated string, which
                                  // ForEachActiveVariable guarantees for the name it passes.
                                  const GLint location = gl.GetAttribLocationARB(program, name.data());
                                  if (location >= 0 && location < kGenericAttributeCount)
                                      input = kFirstGenericAttributeInput + location;
                              }
                              else
                              {
                                  // Whole names: "gl_Vertex" must not take "gl_VertexID".
                                  for (size_t b = 0; b < std::size(kBuiltinAttributes); ++b)
                                  {
                                      if (kBuiltinAttributes[b].glslName == name)
                                      {
                                          // gl_Color at position 1 becomes input 2 with the
                                          // channel name Color. An attribute declared by the
                                          // shader has no such entry, so its own name must be a
                                          // valid channel name.
                                          input = int(b) + 1;
                                          channelName = kBuiltinAttributes[b].channelName;
                                      }
                                  }
                              }
                              const int channel =
                                  input != -1 ? ParseVertexChannelName(channelName) : kChannelSourceNone;
                              // An unknown attribute is only reported. The program stays usable,
                              // but that input is bound to no channel.
                              if (channel == kChannelSourceNone)
                                  ErrorString("Unrecognized vertex attribute: " + std::string(name));
                              else
                                  channels.Bind(channel, input);
                          });
    return true;
}

bool GLSLProgram::ReadUniforms(GpuProgramParameters& parameters)
{
    GLFunctions& gl = GetGLFunctions();
    const GLhandleARB program = GLhandleARB(m_DeviceHandle);
    ForEachActiveVariable(program, GL_OBJECT_ACTIVE_UNIFORMS_ARB, gl.GetActiveUniformARB,
                          [&](std::string_view name, GLenum type)
                          {
                              // Uniforms with this prefix are OpenGL's own state, which the driver
                              // fills in itself.
                              if (StartsWith(name, "gl_"))
                                  return;
                              const GLint location = gl.GetUniformLocationARB(program, name.data());
                              VectorOrProperty value;
                              switch (type)
                              {
                              case GL_FLOAT:
                                  // A single float looks up its value through the first component
                                  // alone, while the vector types below take a whole vector
                                  // property.
                                  value.Component(0).SetProperty(name);
                                  parameters.AddVectorParam(location, 1, name, value);
                                  break;
                              case GL_FLOAT_VEC2_ARB:
                              case GL_FLOAT_VEC3_ARB:
                              case GL_FLOAT_VEC4_ARB:
                                  value.SetVectorProperty(name);
                                  parameters.AddVectorParam(location,
                                                            type == GL_FLOAT_VEC2_ARB   ? 2
                                                            : type == GL_FLOAT_VEC3_ARB ? 3
                                                                                        : 4,
                                                            name, value);
                                  break;
                              case GL_FLOAT_MAT4_ARB:
                                  parameters.AddMatrixParam(location, FastPropertyName(name));
                                  break;
                              // All sampler types are recorded alike. Their order in the list
                              // decides the texture unit each one gets.
                              case GL_SAMPLER_2D_ARB:
                              case GL_SAMPLER_2D_SHADOW_ARB:
                              case GL_SAMPLER_3D_ARB:
                              case GL_SAMPLER_CUBE_ARB:
                              case GL_SAMPLER_2D_RECT_ARB:
                                  parameters.AddTextureParam(name, location);
                                  break;
                              // Other types, such as integers or smaller matrices, are left out of
                              // the lists, so ApplyParameters never sends them.
                              default:
                                  break;
                              }
                          });
    return CheckTextureParameterCount(parameters);
}

// The uniform calls go to the program in use, so this one has to be made current first.
void GLSLProgram::ApplyParameters(const GpuProgramParameters& parameters)
{
    GLFunctions& gl = GetGLFunctions();
    ApplyVectorParameters(parameters, m_Kind,
                          [&](const GpuProgramParameters::VectorParam& param, const Vector4f& value)
                          {
                              // OpenGL rejects a float call whose size differs from the declared
                              // type, so the recorded count picks the call. Each call reads only
                              // that many values from the front of the vector.
                              switch (param.componentCount)
                              {
                              case 1:
                                  gl.Uniform1fvARB(param.index, 1, value.GetPtr());
                                  break;
                              case 2:
                                  gl.Uniform2fvARB(param.index, 1, value.GetPtr());
                                  break;
                              case 3:
                                  gl.Uniform3fvARB(param.index, 1, value.GetPtr());
                                  break;
                              default:
                                  gl.Uniform4fvARB(param.index, 1, value.GetPtr());
                                  break;
                              }
                          });
    const ShaderPropertyScopes& scopes = GetShaderPropertyScopes();
    // Sent as one block without transposing, because the data already has the column order that
    // GLSL expects.
    for (const GpuProgramParameters::MatrixParam& param : parameters.GetMatrixParams())
        gl.UniformMatrix4fvARB(param.index, 1, GL_FALSE, scopes.FindMatrix(param.property).data);
    // A sampler uniform holds a unit number and not a texture, so the third texture in the list
    // has its uniform set to 2.
    ApplyTextureParameters(parameters, [](int unit, int location) { GetGLFunctions().Uniform1iARB(location, unit); });
}

// Puts the stage's define into the text and tells at which line it went in. A #version directive
// must come before everything but white space and comments, so the define goes after it. Only
// white space may stand in front of the directive for it to be found here.
std::string MakeGLSLStageSource(std::string_view text, std::string_view defineLine, int& outInsertedLine)
{
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start != std::string_view::npos && StartsWith(text.substr(start), "#version"))
    {
        const size_t lineEnd = text.find('\n', start);
        const size_t split = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
        outInsertedLine = int(std::count(text.begin(), text.begin() + split, '\n')) + 1;
        std::string source(text.substr(0, split));
        // Without a line break the define would run on in the directive's own line.
        if (lineEnd == std::string_view::npos)
            source += '\n';
        source += defineLine;
        source += text.substr(split);
        return source;
    }
    outInsertedLine = 1;
    std::string source(defineLine);
    source += text;
    return source;
}

// Reports each error line of a driver log and returns whether there was one. insertedLine is the
// line of the added define; 0 leaves the line numbers as they are.
bool ReportGLSLLog(std::string_view log, int insertedLine)
{
    bool found = false;
    size_t lineStart = 0;
    while (lineStart < log.size())
    {
        size_t lineEnd = log.find('\n', lineStart);
        // The last line may lack a line break and then runs to the end of the log. lineStart
        // passes the end in that case, which stops the loop.
        if (lineEnd == std::string_view::npos)
            lineEnd = log.size();
        const std::string_view line = log.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;

        // "ERROR: 0:<line>: <message>" or "0:<line>(<column>): error: <message>".
        std::string_view message;
        std::string_view number;
        const size_t upper = line.find("ERROR:");
        const size_t lower = line.find("error:");
        if (upper != std::string_view::npos)
        {
            message = line.substr(upper);
            // The search starts behind the six characters of "ERROR:". In "ERROR: 0:12: bad" the
            // next colon follows the 0 and the one after it follows the 12, so the number is 12.
            const size_t firstColon = line.find(':', upper + 6);
            if (firstColon != std::string_view::npos)
            {
                const size_t secondColon = line.find(':', firstColon + 1);
                if (secondColon != std::string_view::npos)
                    number = line.substr(firstColon + 1, secondColon - firstColon - 1);
            }
        }
        else if (lower != std::string_view::npos)
        {
            message = line.substr(lower);
            const size_t colon = line.find(':');
            // The first colon must come before the error word; otherwise it is the word's own
            // colon and there is no line number. In "0:12(5): error: bad" the number runs from
            // that colon to the bracket, giving 12.
            if (colon != std::string_view::npos && colon < lower)
                number = line.substr(colon + 1, line.find_first_of("(:", colon + 1) - colon - 1);
        }
        else
        {
            // Lines without an error word, such as warnings or summaries, are passed over and do
            // not count as found.
            continue;
        }
        found = true;
        while (!message.empty() && (message.back() == '\r' || message.back() == ' '))
            message.remove_suffix(1);
        int lineNumber = 0;
        std::from_chars(number.data(), number.data() + number.size(), lineNumber);
        // Lines after the inserted define are one further down than in the text.
        if (insertedLine > 0 && lineNumber > insertedLine)
            --lineNumber;
        ReportMirolexError(FormatString("GLSL: %.*s at line %d", int(message.size()), message.data(), lineNumber),
                           lineNumber);
    }
    return found;
}
