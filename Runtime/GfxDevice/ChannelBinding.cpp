/*
 * Maps each bind target to the vertex data source that feeds it, and keeps bit masks of targets
 * and sources beside the map. Bind and MergeFrom both pass a pair through IsValidPair before Store
 * writes it; Bind reports a refused pair, while MergeFrom skips it silently.
 */
#include "Runtime/GfxDevice/ChannelBinding.h"

#include "Runtime/GfxDevice/MirolexErrors.h"
#include "Runtime/Utilities/AsciiStrings.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <bit>

namespace
{
// Views of literals: each ends in a terminating zero, so data() is a C string.
constexpr std::string_view kSourceNames[kChannelSourceCount] = {"VERTEX",   "NORMAL",    "COLOR",
                                                                "TEXCOORD", "TEXCOORD1", "TANGENT"};
} // namespace

int ParseVertexChannelName(std::string_view name)
{
    for (int source = 0; source < kChannelSourceCount; ++source)
    {
        const std::string_view candidate = kSourceNames[source];
        // This form of std::equal also compares lengths, so TEXCOORD does not match TEXCOORD1.
        // Only the given name is raised to upper case, so the table entries must be upper case.
        if (std::equal(name.begin(), name.end(), candidate.begin(), candidate.end(),
                       [](char a, char b) { return ToUpperChar(a) == b; }))
            return source;
    }
    return kChannelSourceNone;
}

ChannelBinding::ChannelBinding()
{
    std::fill(std::begin(m_SourceByTarget), std::end(m_SourceByTarget), kChannelSourceNone);
}

bool ChannelBinding::IsValidPair(int source, int target)
{
    if (source < 0 || source >= kChannelSourceCount)
        return false;
    if (target >= kBindTargetAttribute0 && target <= kBindTargetAttribute15)
        return true;
    switch (source)
    {
    case kChannelSourceVertex:
        return target == kBindTargetVertex;
    case kChannelSourceNormal:
        return target == kBindTargetNormal;
    case kChannelSourceColor:
        return target == kBindTargetColor;
    default:
        // The remaining sources have no single target of their own and may feed any texture
        // coordinate target.
        return target >= kBindTargetTexCoord && target <= kBindTargetTexCoord7;
    }
}

bool ChannelBinding::ParseBinding(int source, int target)
{
    if (IsValidPair(source, target))
        return true;
    const char* name = source >= 0 && source < kChannelSourceCount ? kSourceNames[source].data() : "<none>";
    ReportMirolexError(FormatString("Invalid channel binding (%s to %d)", name, target));
    return false;
}

// Checks nothing itself: target is both an array index and a shift count, so callers validate the
// pair first. A new source for a target replaces the old one.
void ChannelBinding::Store(int source, int target)
{
    m_SourceByTarget[target] = static_cast<int8_t>(source);
    m_TargetMask |= 1u << target;
    m_SourceMask |= 1u << source;
}

void ChannelBinding::Bind(int source, int target)
{
    if (ParseBinding(source, target))
        Store(source, target);
}

void ChannelBinding::Unbind(int target)
{
    if (target < 0 || target >= kBindTargetCount)
        return;
    m_SourceByTarget[target] = kChannelSourceNone;
    // One source may feed several targets, so freeing a target does not touch m_SourceMask.
    m_TargetMask &= ~(1u << target);
}

void ChannelBinding::MergeFrom(const ChannelBinding& other)
{
    // Each round clears the lowest set bit: 0b1010 gives target 1, then 3. Where both bindings
    // hold a target, the valid pair from other wins.
    for (uint32_t targets = other.m_TargetMask; targets != 0; targets &= targets - 1)
    {
        const int target = std::countr_zero(targets);
        const int source = other.m_SourceByTarget[target];
        if (source != kChannelSourceNone && IsValidPair(source, target))
            Store(source, target);
    }
}
