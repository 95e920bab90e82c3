/*
 * Checks how vertex channels are named, paired with targets and merged. Bind stores an allowed
 * pair and marks it in a source mask and a target mask; a refused pair leaves the binding empty
 * and raises an error. That error is shared state outside the binding, so it is cleared before
 * each pair and again after the last one.
 */
#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Runtime/GfxDevice/MirolexErrors.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
// An unknown name gives -1. The whole name has to match, so the prefix "colo" fails just as the
// empty name does.
TEST(ChannelBinding, ChannelNamesMatchInAnyLetterCase)
{
    const struct
    {
        const char* name;
        int expected;
    } cases[] = {{"vertex", kChannelSourceVertex},
                 {"Color", kChannelSourceColor},
                 {"COLOR", kChannelSourceColor},
                 {"TexCoord1", kChannelSourceTexCoord1},
                 {"tangent", kChannelSourceTangent},
                 {"TexCoord2", -1},
                 {"", -1},
                 {"colo", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, ParseVertexChannelName(c.name)) << c.name;
}

TEST(ChannelBinding, OnlyValidPairsAreStored)
{
    // A normal may feed its own target or a numbered attribute but not the vertex target, and a
    // tangent may feed a texture coordinate but not the normal target. The last two rows lack a
    // usable target or source.
    const struct
    {
        int source, target;
        bool valid;
    } cases[] = {
        {kChannelSourceVertex, kBindTargetVertex, true},
        {kChannelSourceNormal, kBindTargetVertex, false},
        {kChannelSourceNormal, kBindTargetNormal, true},
        {kChannelSourceColor, kBindTargetColor, true},
        {kChannelSourceColor, kBindTargetTexCoord0, false},
        {kChannelSourceTexCoord, kBindTargetTexCoord, true},
        {kChannelSourceTexCoord1, kBindTargetTexCoord7, true},
        {kChannelSourceTangent, kBindTargetTexCoord0 + 2, true},
        {kChannelSourceTangent, kBindTargetNormal, false},
        {kChannelSourceTangent, kBindTargetAttribute0 + 14, true},
        {kChannelSourceNormal, kBindTargetAttribute15, true},
        {kChannelSourceVertex, 0, false},
        {-1, kBindTargetVertex, false},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        ClearMirolexError();
        // A new binding for each pair, so a nonzero mask can only come from this one.
        ChannelBinding binding;
        binding.Bind(c.source, c.target);
        EXPECT_EQ(c.valid, binding.GetTargetMask() != 0) << c.source << " to " << c.target;
        EXPECT_EQ(!c.valid, HasMirolexError());
        if (!c.valid)
        {
            // Only sources that occur in refused rows need a name here. The target is logged as
            // its number.
            const std::string name = c.source == kChannelSourceNormal    ? "NORMAL"
                                     : c.source == kChannelSourceColor   ? "COLOR"
                                     : c.source == kChannelSourceTangent ? "TANGENT"
                                     : c.source == kChannelSourceVertex  ? "VERTEX"
                                                                         : "<none>";
            EXPECT_TRUE(log.Contains("Mirolex error: Invalid channel binding (" + name + " to " +
                                     std::to_string(c.target) + ")"))
                << log.GetText();
        }
    }
    ClearMirolexError();
}

TEST(ChannelBinding, UnbindKeepsTheSourceMaskAndMergeCopiesBoundPairs)
{
    ChannelBinding a;
    a.Bind(kChannelSourceTexCoord, kBindTargetTexCoord);
    // Unbinding clears the target's bit and its source, which then reads -1. The source bit stays,
    // so the source mask may name a channel that no target uses any more.
    a.Unbind(kBindTargetTexCoord);
    EXPECT_EQ(0u, a.GetTargetMask());
    EXPECT_EQ(1u << kChannelSourceTexCoord, a.GetSourceMask());
    EXPECT_EQ(-1, a.GetSource(kBindTargetTexCoord));

    ChannelBinding b;
    b.Bind(kChannelSourceNormal, kBindTargetNormal);
    b.Bind(kChannelSourceTangent, kBindTargetAttribute0);
    // The first binding has no targets left, so the merged target mask holds exactly the two pairs
    // of the second.
    a.MergeFrom(b);
    EXPECT_EQ(kChannelSourceNormal, a.GetSource(kBindTargetNormal));
    EXPECT_EQ(kChannelSourceTangent, a.GetSource(kBindTargetAttribute0));
    EXPECT_EQ((1u << kBindTargetNormal) | (1u << kBindTargetAttribute0), a.GetTargetMask());
}
} // namespace
