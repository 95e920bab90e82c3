/*
 * Checks the recording device that stands in for a real one in tests. It must do more than log
 * calls: matrix stacks, the active render target, the light cache and the dynamic buffer's
 * contents have to follow the calls made. Each test makes its own device, drives it through a
 * sequence and then reads back both the state and the recorded call strings, whose exact text and
 * order matter.
 */
#include "Tests/Support/GfxDevice/RecordingGfxDevice.h"

#include "Runtime/GfxDevice/ChannelBinding.h"
#include "Tests/Support/GfxDevice/RecordingDynamicVBO.h"

#include <gtest/gtest.h>

// Other subsystems trust what the recording device answers, so it must keep
// the state a device keeps.
namespace
{
// SetTranslate puts x in data[12], the element the stack test reads back.
Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.SetTranslate({x, 0.0f, 0.0f});
    return m;
}

TEST(RecordingGfxDevice, MatrixStacksBehaveLikeADevice)
{
    RecordingGfxDevice device;
    device.SetProjectionMatrix(Translation(5.0f));
    device.SetWorldMatrix(Translation(1.0f));
    // Saves world and projection together, so the changes to both below must be undone by the one
    // PopMatrices.
    device.PushMatrices();
    device.SetProjectionMatrix(Translation(6.0f));
    // Multiplies onto the current world matrix instead of replacing it: translations of 1 and 2
    // add up to 3.
    device.MultWorldMatrix(Translation(2.0f));
    EXPECT_EQ(3.0f, device.GetCurrentWorldMatrix().data[12]);
    // This inner pair nests within the outer push; its pop must bring back 3, not the outer 1.
    device.PushWorldMatrix();
    device.LoadIdentityWorld();
    device.PopWorldMatrix();
    float world[16];
    device.GetWorldMatrix(world);
    EXPECT_EQ(3.0f, world[12]);
    device.PopMatrices();
    EXPECT_EQ(Translation(1.0f), device.GetCurrentWorldMatrix());
    EXPECT_EQ(Translation(5.0f), device.GetProjectionMatrix());
}

TEST(RecordingGfxDevice, RecordsCallsAndKeepsTargetsAndCaches)
{
    RecordingGfxDevice device;
    // Plants a non-zero key, so that the later check for 0 proves that changing the render target
    // emptied the cache.
    device.GetLightCache().Get(0) = {1, 1};
    device.SetCullMode(kCullBack);
    device.SetBlendFactors(kBlendSrcAlpha, kBlendOneMinusSrcAlpha);

    int bytes = 0;
    RenderTextureHandle target = device.CreateRenderTexture(TextureID{9}, 16, 16, 2, true, false, false, 0, bytes);
    ASSERT_TRUE(target.IsValid());
    EXPECT_EQ(16 * 16 * 8, bytes);
    device.SetActiveRenderTexture(target, -1);
    EXPECT_EQ(target, device.GetActiveRenderTexture());
    EXPECT_EQ(0u, device.GetLightCache().Get(0).key);

    // Destroying the active target resets the caller's handle and also the device's active target,
    // which would otherwise refer to something gone.
    device.DestroyRenderTexture(target, bytes);
    EXPECT_FALSE(target.IsValid());
    EXPECT_FALSE(device.GetActiveRenderTexture().IsValid());
    EXPECT_EQ(0, device.GetRenderTextureBytes());

    device.SetRenderTexturesSupported(false);
    // A refused creation reports 0 bytes along with the invalid handle, so a caller that sums the
    // sizes adds nothing.
    EXPECT_FALSE(device.CreateRenderTexture(TextureID{9}, 16, 16, 0, true, false, false, 0, bytes).IsValid());
    EXPECT_EQ(0, bytes);

    const std::vector<std::string> expectedStart = {"SetCullMode 2", "SetBlendFactors 5 10"};
    // Stops the test here if fewer than two calls were recorded; begin() + 2 below would otherwise
    // run past the end.
    ASSERT_GE(device.GetCalls().size(), 2u);
    EXPECT_EQ(expectedStart, std::vector<std::string>(device.GetCalls().begin(), device.GetCalls().begin() + 2));
    EXPECT_TRUE(device.HasCall("InvalidateState"));
}

TEST(RecordingGfxDevice, DynamicBufferKeepsTheReleasedChunkAndSkipsEmptyOnes)
{
    RecordingGfxDevice device;
    // The cast is unchecked and relies on this device handing out a RecordingDynamicVBO.
    auto& dynamic = static_cast<RecordingDynamicVBO&>(*device.GetDynamicVBO());
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    ASSERT_TRUE(
        dynamic.GetChunk(kVertexMaskPosition | kVertexMaskColor, 3, 3, kDrawIndexedTriangles, &vertices, &indices));
    ASSERT_NE(nullptr, indices);
    // A vertex takes 16 bytes, 12 of position and 4 of colour, so byte 16 is the first of the
    // second vertex and three vertices make 48.
    static_cast<uint8_t*>(vertices)[16] = 7;
    // Only the last index is written; the expected 0, 0, 2 needs the chunk's other indices to
    // start at zero.
    indices[2] = 2;
    dynamic.ReleaseChunk(3, 3);
    dynamic.DrawChunk(ChannelBinding());
    EXPECT_EQ(16, dynamic.GetStride());
    EXPECT_EQ(48u, dynamic.GetVertexBytes().size());
    EXPECT_EQ(7, dynamic.GetVertexBytes()[16]);
    EXPECT_EQ((std::vector<uint16_t>{0, 0, 2}), dynamic.GetIndices());
    EXPECT_EQ(1, device.GetStats().GetFrame().triangles);

    // Indexed without indices: nothing is drawn.
    ASSERT_TRUE(dynamic.GetChunk(kVertexMaskPosition, 4, 0, kDrawIndexedTriangles, &vertices, &indices));
    dynamic.ReleaseChunk(4, 0);
    dynamic.DrawChunk(ChannelBinding());
    // The mask is printed in hex: 0x5 for position with colour, 0x1 for position alone. The empty
    // draw is still recorded, as "DrawChunk nothing".
    EXPECT_EQ((std::vector<std::string>{"GetChunk 0x5 3 3 mode 0", "ReleaseChunk 3 3", "DrawChunk 0x5 3 3 mode 0",
                                        "GetChunk 0x1 4 0 mode 0", "ReleaseChunk 4 0", "DrawChunk nothing"}),
              device.GetCalls());
}
} // namespace
