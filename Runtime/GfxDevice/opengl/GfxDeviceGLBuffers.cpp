// Vertex buffers of the OpenGL device: buffer objects where the driver has
// them, client memory otherwise, and the array set-up both share. The
// client-array switches and buffer bindings are cached like any other state.
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengl/GfxDeviceGLImpl.h"
#include "Runtime/GfxDevice/opengl/VBOGL.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <bit>

namespace
{
// How each channel reads as a vertex array.
struct ChannelArrayFormat
{
    GLint components;
    GLenum type;
};
// Indexed by channel number, so the rows must stay in channel order. The third row, for example,
// reads as four unsigned bytes and the last as four floats.
constexpr ChannelArrayFormat kChannelFormats[kVertexChannelCount] = {
    {3, GL_FLOAT}, {3, GL_FLOAT}, {4, GL_UNSIGNED_BYTE}, {2, GL_FLOAT}, {2, GL_FLOAT}, {4, GL_FLOAT}};

// The input numbers double as bit positions in the input masks and, below kGLVertexInputCount, as
// indexes into m_State.arrays.
constexpr int kInputPosition = kBindTargetVertex;
constexpr int kInputColor = kBindTargetColor;
constexpr int kInputNormal = kBindTargetNormal;
constexpr int kInputUnboundTexCoord = kBindTargetTexCoord;
constexpr int kInputFirstTexCoord = kBindTargetTexCoord0;
constexpr int kInputLastTexCoord = kBindTargetTexCoord7;
constexpr int kInputFirstAttribute = kBindTargetAttribute0;
constexpr int kInputLastAttribute = kBindTargetAttribute15;
static_assert(kInputLastAttribute < 31, "kNoClientArraysApplied must be a mask no set-up asks for");
} // namespace

VBO* GfxDeviceGL::CreateVBO()
{
    // Both the capability and the entry point are tested, so a device with buffer objects turned
    // off falls back to client memory.
    if (m_Caps.hasVBO && m_GL.GenBuffersARB != nullptr)
        return new BufferVBOGL(*this);
    return new ClientVBOGL(*this);
}

void GfxDeviceGL::DeleteVBO(VBO* vbo)
{
    delete vbo;
}

DynamicVBO* GfxDeviceGL::GetDynamicVBO()
{
    // Made on first request and shared by later callers. The device keeps ownership, so the
    // pointer must not go to DeleteVBO.
    if (m_DynamicVBO == nullptr)
        m_DynamicVBO = std::make_unique<DynamicVBOGL>(*this);
    return m_DynamicVBO.get();
}

void GfxDeviceGL::BindArrayBuffer(unsigned buffer)
{
    // The name is widened from unsigned, so a negative cached value matches no buffer and the bind
    // reaches the driver. The entry point is not tested here.
    if (m_State.arrayBuffer == int64_t(buffer))
        return;
    m_GL.BindBufferARB(GL_ARRAY_BUFFER_ARB, buffer);
    m_State.arrayBuffer = buffer;
}

void GfxDeviceGL::BindElementBuffer(unsigned buffer)
{
    if (m_State.elementBuffer == int64_t(buffer))
        return;
    m_GL.BindBufferARB(GL_ELEMENT_ARRAY_BUFFER_ARB, buffer);
    m_State.elementBuffer = buffer;
}

void GfxDeviceGL::UnbindGLBuffers()
{
    // Without buffer objects nothing is bound, unless this device bound it.
    const bool knownBound = m_State.arrayBuffer > 0 || m_State.elementBuffer > 0;
    // A positive cached name is a real buffer, so with hasVBO off and buffer 7 still bound the
    // unbind goes ahead. Client-memory arrays need this, because a pointer set while a buffer is
    // bound is taken as an offset into it.
    if (m_GL.BindBufferARB == nullptr || (!m_Caps.hasVBO && !knownBound))
        return;
    BindArrayBuffer(0);
    BindElementBuffer(0);
}

void GfxDeviceGL::ForgetBuffer(unsigned buffer)
{
    // Deleting a bound buffer binds 0 in its place, also in the array
    // pointers that read from it; a new buffer may get the same name.
    if (m_State.arrayBuffer == int64_t(buffer))
        m_State.arrayBuffer = 0;
    if (m_State.elementBuffer == int64_t(buffer))
        m_State.elementBuffer = 0;
    // Without this reset, a new buffer under the old name with the same offset, stride and channel
    // would match in SetupVertexArray, and its pointer would never be sent.
    for (GLVertexArrayState& array : m_State.arrays)
    {
        if (array.buffer == int64_t(buffer))
            array = GLVertexArrayState{};
    }
}

inline void GfxDeviceGL::SetupVertexArray(int input, int channel, const void* data, int stride, uint32_t& inputMask)
{
    // The input's bit stays clear, so ApplyClientArrays switches its array off.
    if (data == nullptr)
        return;
    if (input >= 0 && input < kGLVertexInputCount)
    {
        GLVertexArrayState& array = m_State.arrays[input];
        // A pointer belongs to the buffer bound when it was set, so the same offset in another
        // buffer is a different array. The test for a non-negative buffer keeps two unknown
        // bindings from passing as equal.
        if (array.buffer == m_State.arrayBuffer && array.buffer >= 0 && array.data == data && array.stride == stride &&
            array.channel == channel)
        {
            inputMask |= 1u << input;
            return;
        }
    }
    SendVertexArray(input, channel, data, stride, inputMask);
}

void GfxDeviceGL::SendVertexArray(int input, int channel, const void* data, int stride, uint32_t& inputMask)
{
    // The channel is not checked here; SetupVertexArrays has already limited it to the table.
    const ChannelArrayFormat format = kChannelFormats[channel];
    if (input == kInputPosition)
    {
        m_GL.VertexPointer(format.components, format.type, stride, data);
    }
    else if (input == kInputColor)
    {
        m_GL.ColorPointer(format.components, format.type, stride, data);
    }
    else if (input == kInputNormal)
    {
        // OpenGL normals have three components by definition, so the table's count is not passed.
        m_GL.NormalPointer(format.type, stride, data);
    }
    else if (input == kInputUnboundTexCoord)
    {
        PrintToConsole("Warning: unspecified texcoord bound\n");
        return;
    }
    else if (input >= kInputFirstTexCoord && input <= kInputLastTexCoord)
    {
        const int set = input - kInputFirstTexCoord;
        // Returning before the mask bit is set leaves a set the driver lacks out of the enabled
        // arrays.
        if (set >= m_Caps.maxTexCoords)
            return;
        if (m_Caps.maxTexCoords > 1)
            m_GL.ClientActiveTexture(GL_TEXTURE0 + set);
        m_GL.TexCoordPointer(format.components, format.type, stride, data);
    }
    else if (input >= kInputFirstAttribute && input <= kInputLastAttribute)
    {
        const int attribute = input - kInputFirstAttribute;
        if (!m_Caps.hasVertexPrograms || attribute >= m_Caps.maxVertexAttribs)
            return;
        // GL_TRUE normalizes integer data, so a colour byte of 255 reaches the program as 1.0.
        // Float channels are unaffected.
        m_GL.VertexAttribPointerARB(GLuint(attribute), format.components, format.type, GL_TRUE, stride, data);
    }
    else
    {
        return;
    }
    // Recorded only after a pointer was really sent, with the buffer it was sent under.
    if (input >= 0 && input < kGLVertexInputCount)
        m_State.arrays[input] = GLVertexArrayState{m_State.arrayBuffer, data, stride, channel};
    inputMask |= 1u << input;
}

// The vertex buffer, or 0 for client memory, must be bound before this call, since each pointer
// picks up the current binding. The layout's offsets are then byte offsets into that buffer or
// plain addresses.
void GfxDeviceGL::SetupVertexArrays(const ChannelBinding& binding, const VertexLayoutGL& layout,
                                    VertexChannelMask channels)
{
    uint32_t inputMask = 0;
    // Only the bound inputs, in input order: a mesh feeds a few of them.
    constexpr uint32_t kInputs = ((2u << kInputLastAttribute) - 1u) & ~((1u << kInputPosition) - 1u);
    // Each step clears the lowest set bit: targets of binary 1010 visit input 1, then input 3.
    for (uint32_t targets = binding.GetTargetMask() & kInputs; targets != 0; targets &= targets - 1u)
    {
        const int input = std::countr_zero(targets);
        const int channel = binding.GetSource(input);
        // An offset of 0 means the layout lacks the channel, for buffer offsets as well as
        // addresses.
        if (channel < 0 || channel >= kVertexChannelCount || (channels & (1u << channel)) == 0 ||
            layout.offsets[channel] == 0)
            continue;
        SetupVertexArray(input, channel, reinterpret_cast<const void*>(layout.offsets[channel]),
                         layout.strides[channel], inputMask);
    }
    // Runs even with an empty mask, because an array left on from an earlier draw would still be
    // read through its old pointer.
    ApplyClientArrays(inputMask);
}

void GfxDeviceGL::SetClientArray(int input, bool enable)
{
    if (input == kInputPosition || input == kInputColor || input == kInputNormal)
    {
        const GLenum array = input == kInputPosition ? GL_VERTEX_ARRAY
                             : input == kInputColor  ? GL_COLOR_ARRAY
                                                     : GL_NORMAL_ARRAY;
        if (enable)
            m_GL.EnableClientState(array);
        else
            m_GL.DisableClientState(array);
    }
    else if (input >= kInputFirstTexCoord && input <= kInputLastTexCoord)
    {
        if (m_Caps.maxTexCoords > 1)
            m_GL.ClientActiveTexture(GL_TEXTURE0 + (input - kInputFirstTexCoord));
        if (enable)
            m_GL.EnableClientState(GL_TEXTURE_COORD_ARRAY);
        else
            m_GL.DisableClientState(GL_TEXTURE_COORD_ARRAY);
    }
    else
    {
        // Whatever is not matched above is taken as an attribute without a range check, so callers
        // must pass only inputs from the present mask of ApplyClientArrays.
        const GLuint attribute = GLuint(input - kInputFirstAttribute);
        if (enable)
            m_GL.EnableVertexAttribArrayARB(attribute);
        else
            m_GL.DisableVertexAttribArrayARB(attribute);
    }
    // One switch makes the remembered mask stale, so the next ApplyClientArrays cannot take its
    // early return on it.
    m_State.clientArraysAppliedFor = kNoClientArraysApplied;
    m_State.clientArraysKnown |= 1u << input;
    if (enable)
        m_State.clientArraysOn |= 1u << input;
    else
        m_State.clientArraysOn &= ~(1u << input);
}

void GfxDeviceGL::ApplyClientArrays(uint32_t inputMask)
{
    // The arrays this driver has, by input number.
    ClientArrayCounts counts;
    counts.texCoordSets = m_Caps.maxTexCoords;
    if (m_Caps.hasVertexPrograms && m_GL.EnableVertexAttribArrayARB != nullptr)
        counts.vertexAttributes = m_Caps.maxVertexAttribs;
    // Every draw of a run of objects sharing a mesh and pass asks for the
    // same arrays.
    if (inputMask == m_State.clientArraysAppliedFor && counts == m_State.clientArraysAppliedWith)
        return;
    uint32_t present = (1u << kInputPosition) | (1u << kInputColor) | (1u << kInputNormal);
    const int texCoordSets = std::clamp(counts.texCoordSets, 0, kInputLastTexCoord - kInputFirstTexCoord + 1);
    // Two sets give (1 << 2) - 1 = 3, the bits of the first two texture coordinate inputs.
    present |= ((1u << texCoordSets) - 1u) << kInputFirstTexCoord;
    const int attributes = std::clamp(counts.vertexAttributes, 0, kInputLastAttribute - kInputFirstAttribute + 1);
    present |= uint32_t((uint64_t(1) << attributes) - 1u) << kInputFirstAttribute;

    // An array whose state is unknown is in neither mask, so it is always sent. With present 111,
    // inputMask 011, known 101 and on 100 in binary, toDisable is 100 and toEnable is 011: bit 1
    // is sent because it was unknown.
    const uint32_t knownOff = m_State.clientArraysKnown & ~m_State.clientArraysOn;
    const uint32_t knownOn = m_State.clientArraysKnown & m_State.clientArraysOn;
    const uint32_t toDisable = present & ~inputMask & ~knownOff;
    const uint32_t toEnable = present & inputMask & ~knownOn;
    for (uint32_t bits = toDisable; bits != 0; bits &= bits - 1u)
        SetClientArray(std::countr_zero(bits), false);
    for (uint32_t bits = toEnable; bits != 0; bits &= bits - 1u)
        SetClientArray(std::countr_zero(bits), true);
    // Must follow the loops, since each SetClientArray call resets the remembered mask.
    m_State.clientArraysAppliedFor = inputMask;
    m_State.clientArraysAppliedWith = counts;
}
