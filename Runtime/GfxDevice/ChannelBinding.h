#pragma once

#include <cstdint>
#include <string_view>

// Mesh vertex channels that can feed the pipeline.
enum VertexChannelSource : int32_t
{
    kChannelSourceNone = -1,
    kChannelSourceVertex = 0,
    kChannelSourceNormal,
    kChannelSourceColor,
    kChannelSourceTexCoord,
    kChannelSourceTexCoord1,
    kChannelSourceTangent,
    kChannelSourceCount
};

// Inputs of the fixed-function pipeline and of GPU programs. Target 0 is
// never used; kBindTargetTexCoord is the generic texture coordinate that a
// pass expands to its texture stages.
enum ChannelBindTarget : int32_t
{
    kBindTargetVertex = 1,
    kBindTargetColor = 2,
    kBindTargetNormal = 3,
    kBindTargetTexCoord = 4,
    kBindTargetTexCoord0 = 5,
    kBindTargetTexCoord7 = 12,
    kBindTargetAttribute0 = 13,
    kBindTargetAttribute15 = 28,
    kBindTargetCount = 29
};

// "VERTEX", "NORMAL", "COLOR", "TEXCOORD", "TEXCOORD1", "TANGENT" in any
// letter case; -1 for anything else.
int ParseVertexChannelName(std::string_view name);

// Which vertex channel feeds which input. Only valid pairs are ever stored:
// any channel with a program attribute, and otherwise the vertex with the
// position, the normal with the normal, the colour with the colour, and the
// texture coordinates and tangent with texture coordinates.
class ChannelBinding
{
public:
    ChannelBinding();

    static bool IsValidPair(int source, int target);
    // True for a valid pair; otherwise reports "Invalid channel binding" as
    // a shader-text error (failing a running parse).
    static bool ParseBinding(int source, int target);

    void Bind(int source, int target);
    // Clears the target; the source mask stays.
    void Unbind(int target);
    // Copies every bound valid pair of the other table in.
    void MergeFrom(const ChannelBinding& other);
    void Clear() { *this = ChannelBinding(); }

    // The source feeding the target, or -1.
    int GetSource(int target) const { return m_SourceByTarget[target]; }
    uint32_t GetTargetMask() const { return m_TargetMask; }
    uint32_t GetSourceMask() const { return m_SourceMask; }
    bool operator==(const ChannelBinding&) const = default;

private:
    void Store(int source, int target);

    // A bound target always has its bit in m_TargetMask.
    int8_t m_SourceByTarget[kBindTargetCount];
    uint32_t m_TargetMask = 0;
    uint32_t m_SourceMask = 0;
};
