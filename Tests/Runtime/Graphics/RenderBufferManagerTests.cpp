/*
 * Exercises a pool that lends out temporary render textures and takes them back for reuse. A
 * request is met from the returned textures when all its parameters match, otherwise by a new
 * texture, and each garbage collection stands for one frame going by. The tests follow textures by
 * instance ID, since a pointer is no use once the pool has destroyed its object. A fake camera
 * supplies the size that negative size codes are worked out from, and a recording device reports
 * how much target memory is still held.
 */
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureHost.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
class FakeCamera final : public RenderTextureHost
{
public:
    std::optional<Rectf> GetCurrentCameraPixelRect() const override { return m_Camera; }
    RectInt GetScreenViewport() const override { return {0, 0, 0, 0}; }
    bool GetScreenInvertProjection() const override { return false; }

    // Empty means that there is no current camera, which is how each test starts.
    std::optional<Rectf> m_Camera;
};

class RenderBufferManagerTest : public testing::Test
{
protected:
    RenderBufferManagerTest()
    {
        GetGraphicsCaps().hasRenderToTexture = true;
        GetGraphicsCaps().maxRenderTextureSize = 2048;
        // Registers a pointer to a member, so the destructor has to take it back before the
        // fixture goes away.
        SetRenderTextureHost(&m_Camera);
    }
    ~RenderBufferManagerTest() override
    {
        // The pool is emptied first, while the device, the host and the test capabilities are
        // still in place for the textures it destroys.
        m_Pool.Cleanup();
        SetRenderTextureHost(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }

    // A frame in which a user borrows a colour buffer of that size and gives
    // it back; answers the texture's id.
    InstanceID BorrowAndReturn(int width, int height)
    {
        RenderTexture* texture = m_Pool.GetTempBuffer(width, height, kRTDepth24, kRTFormatARGB32, false, false);
        EXPECT_NE(nullptr, texture);
        const InstanceID id = texture != nullptr ? texture->GetInstanceID() : 0;
        m_Pool.ReleaseTempBuffer(texture);
        return id;
    }

    // Looks the object up by ID, which gives a plain answer even after the object has been
    // destroyed.
    static bool Exists(InstanceID id) { return FindObjectByInstanceID(id) != nullptr; }

    ScopedRecordingDevice m_Device;
    // Copied before the constructor body changes the global capabilities, so the destructor can
    // restore them.
    GraphicsCaps m_SavedCaps = GetGraphicsCaps();
    FakeCamera m_Camera;
    RenderBufferManager m_Pool;
};

TEST_F(RenderBufferManagerTest, ANewTextureIsNamedAndFlaggedAndHasTheRequestedSettings)
{
    RenderTexture* first = m_Pool.GetTempBuffer(128, 64, kRTDepth16, kRTFormatARGB32, false, true);
    RenderTexture* second = m_Pool.GetTempBuffer(32, 32, kRTDepthNone, kRTFormatDepth, true, true);
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // The number in the name counts the textures the pool has made, starting at 1.
    EXPECT_EQ("TempBuffer 1", first->GetName());
    EXPECT_EQ("TempBuffer 2", second->GetName());
    EXPECT_EQ(4u, first->GetHideFlags());
    EXPECT_EQ(128, first->GetDataWidth());
    EXPECT_EQ(64, first->GetDataHeight());
    EXPECT_EQ(kRTDepth16, first->GetDepthFormat());
    EXPECT_TRUE(first->GetIsPowerOfTwo());
    EXPECT_EQ(kRTFormatDepth, second->GetColorFormat());
    EXPECT_TRUE(second->GetIsCubemap());
    // Targets are made on first activation, not by the pool.
    EXPECT_FALSE(first->IsCreated());
    EXPECT_TRUE(m_Pool.IsBorrowed(first->GetInstanceID()));
}

TEST_F(RenderBufferManagerTest, AReturnedTextureIsReusedNextFrameAndDestroyedAfterSixIdleFrames)
{
    const InstanceID id = BorrowAndReturn(64, 64);
    // One idle frame goes by before the reuse. Borrowing again has to restart the idle count, or
    // this frame would be counted below and the texture would be gone at frame 5.
    m_Pool.GarbageCollect();
    EXPECT_EQ(id, BorrowAndReturn(64, 64));

    for (int frame = 1; frame <= 5; ++frame)
    {
        m_Pool.GarbageCollect();
        EXPECT_TRUE(Exists(id)) << "frame " << frame;
        EXPECT_TRUE(m_Pool.IsFree(id)) << "frame " << frame;
    }
    // The sixth collection in a row without a borrower destroys the texture and drops its entry
    // from the free list.
    m_Pool.GarbageCollect();
    EXPECT_FALSE(Exists(id));
    EXPECT_FALSE(m_Pool.IsFree(id));
    // The next request makes a new texture.
    EXPECT_NE(id, BorrowAndReturn(64, 64));
}

TEST_F(RenderBufferManagerTest, BorrowedTexturesAreNeverCollected)
{
    RenderTexture* texture = m_Pool.GetTempBuffer(16, 16, kRTDepth24, kRTFormatARGB32, false, false);
    const InstanceID id = texture->GetInstanceID();
    // Ten frames are well past the six that end a returned texture, so only being borrowed can
    // keep this one alive.
    for (int frame = 0; frame < 10; ++frame)
        m_Pool.GarbageCollect();
    EXPECT_TRUE(Exists(id));
    EXPECT_TRUE(m_Pool.IsBorrowed(id));
    // Cleanup destroys borrowed textures too, so a borrower must not hold on to its pointer beyond
    // this call.
    m_Pool.Cleanup();
    EXPECT_FALSE(Exists(id));
}

TEST_F(RenderBufferManagerTest, AllSixParametersMustMatchAndTheOldestReturnIsReusedFirst)
{
    struct Request
    {
        int width, height, depth, color;
        bool cube, powerOfTwo;
    };
    const Request base{32, 32, kRTDepth24, kRTFormatARGB32, false, true};
    // Each entry differs from base in exactly one parameter, so a pool that ignored that parameter
    // would hand out older or newer.
    const Request others[] = {
        {64, 32, kRTDepth24, kRTFormatARGB32, false, true}, {32, 64, kRTDepth24, kRTFormatARGB32, false, true},
        {32, 32, kRTDepth16, kRTFormatARGB32, false, true}, {32, 32, kRTDepth24, kRTFormatDepth, false, true},
        {32, 32, kRTDepth24, kRTFormatARGB32, true, true},  {32, 32, kRTDepth24, kRTFormatARGB32, false, false},
    };
    auto get = [this](const Request& r)
    { return m_Pool.GetTempBuffer(r.width, r.height, r.depth, r.color, r.cube, r.powerOfTwo); };

    RenderTexture* older = get(base);
    // The first texture is still borrowed, so an equal request has to make a second one.
    RenderTexture* newer = get(base);
    m_Pool.ReleaseTempBuffer(older);
    // The collection puts the two returns in different frames, which makes older the one that has
    // been idle longer.
    m_Pool.GarbageCollect();
    m_Pool.ReleaseTempBuffer(newer);
    // These are kept and not returned, so the free list holds just older and newer when base is
    // requested again.
    for (const Request& other : others)
    {
        RenderTexture* texture = get(other);
        ASSERT_NE(nullptr, texture);
        EXPECT_NE(older, texture);
        EXPECT_NE(newer, texture);
    }
    EXPECT_EQ(older, get(base));
    EXPECT_EQ(newer, get(base));
}

TEST_F(RenderBufferManagerTest, SizeCodesFollowTheCurrentCamera)
{
    // A negative size is a code relative to the camera, and with no camera there is nothing to
    // work it out from.
    EXPECT_EQ(nullptr, m_Pool.GetTempBuffer(-2, -2, kRTDepth24, kRTFormatARGB32, false, false));
    m_Camera.m_Camera = Rectf{10.0f, 20.0f, 801.9f, 600.0f};
    const struct
    {
        // A code of -n divides the camera size by n and drops the fraction. For the width of
        // 801.9, -1 gives 801, -2 gives 400 and -3 gives 267. The camera's position plays no part.
        int code, width, height;
    } cases[] = {{-1, 801, 600}, {-2, 400, 300}, {-3, 267, 200}, {-4, 200, 150}};
    for (const auto& c : cases)
    {
        RenderTexture* texture = m_Pool.GetTempBuffer(c.code, c.code, kRTDepth24, kRTFormatARGB32, false, false);
        ASSERT_NE(nullptr, texture) << c.code;
        EXPECT_EQ(c.width, texture->GetDataWidth()) << c.code;
        EXPECT_EQ(c.height, texture->GetDataHeight()) << c.code;
    }
    // A code of 0 stays 0: the texture cannot be created later.
    RenderTexture* empty = m_Pool.GetTempBuffer(0, 0, kRTDepth24, kRTFormatARGB32, false, false);
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(0, empty->GetDataWidth());
    // Cube maps take no size codes and must be square powers of two.
    EXPECT_EQ(nullptr, m_Pool.GetTempBuffer(-1, -1, kRTDepth24, kRTFormatARGB32, true, true));
    // 64 x 32 fails for not being square and 48 x 48 for not being a power of two. The 64 x 64
    // request after them shows that the other arguments are acceptable.
    EXPECT_EQ(nullptr, m_Pool.GetTempBuffer(64, 32, kRTDepth24, kRTFormatARGB32, true, true));
    EXPECT_EQ(nullptr, m_Pool.GetTempBuffer(48, 48, kRTDepth24, kRTFormatARGB32, true, true));
    EXPECT_NE(nullptr, m_Pool.GetTempBuffer(64, 64, kRTDepth24, kRTFormatARGB32, true, true));
}

TEST_F(RenderBufferManagerTest, ReturningATextureThatWasNotBorrowedIsReported)
{
    RenderTexture* texture = m_Pool.GetTempBuffer(16, 16, kRTDepth24, kRTFormatARGB32, false, false);
    // This return is valid and puts the texture on the free list, so the second one finds it no
    // longer borrowed.
    m_Pool.ReleaseTempBuffer(texture);
    {
        // The inner scope ends this capture before the next one starts, so the empty log expected
        // below concerns the null return alone.
        LogCapture log;
        m_Pool.ReleaseTempBuffer(texture);
        EXPECT_TRUE(log.Contains("Attempting to release RenderTexture that were not gotten as a temp buffer"))
            << log.GetText();
    }
    LogCapture log;
    // Returning null is accepted silently, so a caller can pass back the result of a refused
    // request.
    m_Pool.ReleaseTempBuffer(nullptr);
    EXPECT_EQ("", log.GetText());
    // Returned once only: one free entry, reused once.
    EXPECT_EQ(texture, m_Pool.GetTempBuffer(16, 16, kRTDepth24, kRTFormatARGB32, false, false));
    EXPECT_NE(texture, m_Pool.GetTempBuffer(16, 16, kRTDepth24, kRTFormatARGB32, false, false));
}

TEST_F(RenderBufferManagerTest, AFreeTextureDestroyedElsewhereIsSkipped)
{
    RenderTexture* first = m_Pool.GetTempBuffer(16, 16, kRTDepth24, kRTFormatARGB32, false, false);
    RenderTexture* second = m_Pool.GetTempBuffer(16, 16, kRTDepth24, kRTFormatARGB32, false, false);
    const InstanceID secondID = second->GetInstanceID();
    m_Pool.ReleaseTempBuffer(first);
    m_Pool.ReleaseTempBuffer(second);
    // The first texture was returned first and would be the next one handed out. Destroying it
    // behind the pool's back leaves an entry whose object is gone, and the request must move on to
    // the second.
    DestroyObject(first);
    RenderTexture* reused = m_Pool.GetTempBuffer(16, 16, kRTDepth24, kRTFormatARGB32, false, false);
    ASSERT_NE(nullptr, reused);
    EXPECT_EQ(secondID, reused->GetInstanceID());
    // The stale entry is dropped by the collection without harm.
    for (int frame = 0; frame < 6; ++frame)
        m_Pool.GarbageCollect();
}

TEST_F(RenderBufferManagerTest, ATextureInUseKeepsItsTargetUntilItIsCollected)
{
    RenderTexture* texture = m_Pool.GetTempBuffer(64, 64, kRTDepth24, kRTFormatARGB32, false, true);
    // Activating the texture is what creates its device target. Switching back to null takes it
    // out of use but leaves the target in place.
    RenderTexture::SetActive(texture);
    RenderTexture::SetActive(nullptr);
    EXPECT_TRUE(texture->IsCreated());
    m_Pool.ReleaseTempBuffer(texture);
    // Reuse hands back the same object with its target still made, which saves creating it again.
    EXPECT_EQ(texture, m_Pool.GetTempBuffer(64, 64, kRTDepth24, kRTFormatARGB32, false, true));
    EXPECT_TRUE(texture->IsCreated());
    // It has to be returned again, because collection passes over borrowed textures.
    m_Pool.ReleaseTempBuffer(texture);
    for (int frame = 0; frame < 6; ++frame)
        m_Pool.GarbageCollect();
    // Destroying the texture must also release its device target, so the device is left holding no
    // render texture memory.
    EXPECT_EQ(0, m_Device->GetRenderTextureBytes());
}
} // namespace
