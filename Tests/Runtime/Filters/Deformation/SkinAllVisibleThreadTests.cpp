#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"

#include "Runtime/Threads/JobScheduler.h"
#include "Tests/Runtime/Filters/Deformation/SkinnedMeshTestSupport.h"
#include "Tests/Support/GfxDevice/RecordingVBO.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kStripCount = 8;
constexpr int kPasses = 20;

std::vector<uint8_t> BufferBytes(const SkinnedStrip& strip)
{
    return static_cast<const RecordingVBO*>(strip.renderer.GetVBO())->GetVertexBytes();
}

// Zeroes the buffer so that a pass that skipped a renderer shows.
void ClearBuffer(const SkinnedStrip& strip)
{
    VBO* vbo = strip.renderer.GetVBO();
    VertexStreams streams;
    ASSERT_TRUE(vbo->MapVertexStreams(streams));
    std::memset(streams.channels[kVertexChannelPosition], 0, BufferBytes(strip).size());
    vbo->UnmapVertexStreams();
}

// Bent strips of two bones per vertex, skinned every pass with normals; the
// pass gives the same bytes whether the jobs run on the workers, on the
// main thread while it waits, or on the main thread alone.
TEST(SkinAllVisibleThreadTest, WorkersAndTheMainThreadAloneGiveIdenticalBuffers)
{
    ScopedRecordingDevice device;
    std::vector<std::unique_ptr<SkinnedStrip>> strips;
    for (int i = 0; i < kStripCount; ++i)
    {
        strips.push_back(std::make_unique<SkinnedStrip>(6 + i, true));
        SkinnedStrip& strip = *strips.back();
        strip.renderer.SetUpdateWhenOffscreen(true);
        for (size_t b = 1; b < strip.bones.size(); ++b)
        {
            const float half = 0.1f * float(b + size_t(i));
            strip.bones[b]->SetLocalRotation({0.0f, 0.0f, std::sin(half), std::cos(half)});
        }
        strip.renderer.SkinImmediately(kVertexMaskPosition | kVertexMaskNormal | kVertexMaskUV);
    }
    SkinnedMeshRenderer::SkinAllVisible(nullptr);
    std::vector<std::vector<uint8_t>> expected;
    for (const auto& strip : strips)
        expected.push_back(BufferBytes(*strip));

    struct Case
    {
        const char* what;
        int workers;
    } cases[] = {{"three workers", 3}, {"no worker", 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        JobScheduler scheduler(c.workers, 4);
        for (int pass = 0; pass < kPasses; ++pass)
        {
            for (const auto& strip : strips)
                ClearBuffer(*strip);
            SkinnedMeshRenderer::SkinAllVisible(&scheduler);
            for (size_t i = 0; i < strips.size(); ++i)
            {
                EXPECT_FALSE(static_cast<const RecordingVBO*>(strips[i]->renderer.GetVBO())->IsMapped());
                EXPECT_EQ(BufferBytes(*strips[i]), expected[i]) << "strip " << i << ", pass " << pass;
            }
        }
    }
}
} // namespace
