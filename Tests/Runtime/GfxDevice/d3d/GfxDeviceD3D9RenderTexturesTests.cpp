/*
 * Checks the life of render textures on the Direct3D 9 device: their byte count, refusal,
 * creation, activation as target, sampling, destruction and survival of a device reset. The
 * fixture creates targets through Create, which records each valid handle with its byte count, and
 * Destroy or TearDown hands both back to the device. Tests compare the recorded calls and then
 * read texels out of the in-memory runtime to see where drawing landed. A target has to stop being
 * active before it is bound for sampling, so the tests return to the back buffer first.
 */
#include "Runtime/GfxDevice/RenderTextureFormats.h"
#include "Tests/Runtime/GfxDevice/d3d/D3D9TextureTargetChecks.h"
#include "Tests/Runtime/GfxDevice/d3d/GfxDeviceD3D9Fixture.h"

#include <algorithm>
#include <cstring>

using namespace d3d9;

namespace
{
class GfxDeviceD3D9RenderTexturesTest : public GfxDeviceD3D9Test
{
protected:
    static constexpr TextureID kTarget{21};

    // Some drivers draw depth textures in a format of their own.
    void ConfigureAdapter(MemoryAdapter& adapter) override { adapter.depthFormats.push_back(kFormatDF16); }

    // Whatever a test left alive is destroyed while the device still exists, so the base TearDown
    // comes last. This also covers tests that end early on a failed ASSERT.
    void TearDown() override
    {
        for (Made& made : m_Made)
            m_Device->DestroyRenderTexture(made.handle, made.bytes);
        GfxDeviceD3D9Test::TearDown();
    }

    // The byte count is kept beside the handle because DestroyRenderTexture needs it to lower the
    // device's total by the amount creation added.
    struct Made
    {
        RenderTextureHandle handle;
        int bytes;
    };

    // Creates a target with the power-of-two flag set. The byte count starts at -1, so a test that
    // expects 0 in m_LastBytes after a failure also proves that the device wrote the value. Failed
    // creations are not recorded, as there is nothing to destroy.
    RenderTextureHandle Create(TextureID id, int width, int height, int depthFormat, bool cubeMap = false,
                               bool mipMaps = false, int colorFormat = kRTFormatARGB32)
    {
        int bytes = -1;
        const RenderTextureHandle handle =
            m_Device->CreateRenderTexture(id, width, height, depthFormat, true, cubeMap, mipMaps, colorFormat, bytes);
        if (handle.IsValid())
            m_Made.push_back({handle, bytes});
        m_LastBytes = bytes;
        return handle;
    }

    // The recorded handle is passed to the device, which clears it. The caller's own copy is not
    // touched and must not be used afterwards. The entry is erased last because found refers to it
    // until then.
    void Destroy(RenderTextureHandle handle)
    {
        const auto found =
            std::find_if(m_Made.begin(), m_Made.end(), [&](const Made& made) { return made.handle == handle; });
        ASSERT_NE(found, m_Made.end());
        m_Device->DestroyRenderTexture(found->handle, found->bytes);
        EXPECT_FALSE(found->handle.IsValid());
        m_Made.erase(found);
    }

    // The calls since the last look without the unbinding of units, which
    // activation sends for every unit whose binding is not known.
    std::vector<std::string> TargetCalls()
    {
        std::vector<std::string> calls = Calls();
        const std::string unbind = GetD3D9CallName(D3D9Call::kSetTexture);
        // The space after the name limits the match to SetTexture itself. Calls that bind a
        // texture are dropped as well, not just those that unbind one.
        std::erase_if(calls, [&](const std::string& line) { return line.starts_with(unbind + " "); });
        return calls;
    }

    // The colour of the top-left texel of a 32-bit level.
    static uint32_t FirstTexel(const MemoryTextureLevel& level)
    {
        uint32_t value = 0;
        // The level's memory is plain bytes, so it is copied instead of being read through a cast
        // pointer. For A8R8G8B8 the value reads as alpha, red, green, blue from the top byte down:
        // opaque red is 0xFFFF0000.
        std::memcpy(&value, level.bits, 4);
        return value;
    }

    std::vector<Made> m_Made;
    int m_LastBytes = 0;
};

// The size is checked in three places that must agree: the estimate made before creation, the
// count creation reports, and the change in the device's running total. If they differed, the
// total would drift with each target created and destroyed.
TEST_F(GfxDeviceD3D9RenderTexturesTest, BytesCountWhatEachTargetTakesAndCreationCountsTheSame)
{
    struct Case
    {
        const char* what;
        int width, height, depthFormat;
        bool cubeMap, mipMaps;
        int colorFormat;
        bool autoMipMaps;
        int expected;
        bool df16 = false;
    };
    // Colour takes 4 bytes a texel, 24-bit depth 4 and 16-bit depth 2, so 256 x 256 gives 262144
    // for each of the first two. A mip chain adds a third, rounded down: 262144 * 4 / 3 = 349525.
    // A cube has six colour faces but one depth surface, hence 32 * 32 * 2 in the last cube case.
    // The driver depth texture ignores both the requested depth and the mips.
    const Case cases[] = {
        {"colour with 24-bit depth", 256, 256, kRTDepth24, false, false, kRTFormatARGB32, true, 262144 + 262144},
        {"automatic mips add a third", 256, 256, kRTDepth24, false, true, kRTFormatARGB32, true, 349525 + 262144},
        {"mips without automatic generation add nothing", 256, 256, kRTDepthNone, false, true, kRTFormatARGB32, false,
         262144},
        {"16-bit depth", 128, 64, kRTDepth16, false, false, kRTFormatARGB32, true, 32768 + 16384},
        {"cube: six square faces", 64, 64, kRTDepthNone, true, false, kRTFormatARGB32, true, 64 * 64 * 6 * 4},
        {"cube with depth", 32, 32, kRTDepth16, true, false, kRTFormatARGB32, true, 32 * 32 * 6 * 4 + 32 * 32 * 2},
        {"depth texture as 32-bit float", 128, 128, kRTDepthNone, false, false, kRTFormatDepth, true, 65536},
        {"driver depth texture: 16-bit depth and colour, no depth surface", 128, 128, kRTDepth24, false, true,
         kRTFormatDepth, true, 2 * 16384 + 2 * 16384, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both capabilities are written in every pass, so no case inherits the setting of the one
        // before it.
        GetGraphicsCaps().hasAutoMipMapGeneration = c.autoMipMaps;
        GetGraphicsCaps().useDF16DepthTextures = c.df16;
        EXPECT_EQ(c.expected, m_Device->GetRenderTextureMemorySize(c.width, c.height, c.depthFormat, c.cubeMap,
                                                                   c.mipMaps, c.colorFormat));
        const int64_t before = m_Device->GetRenderTextureBytes();
        const RenderTextureHandle handle =
            Create(kTarget, c.width, c.height, c.depthFormat, c.cubeMap, c.mipMaps, c.colorFormat);
        ASSERT_TRUE(handle.IsValid());
        EXPECT_EQ(c.expected, m_LastBytes);
        EXPECT_EQ(before + c.expected, m_Device->GetRenderTextureBytes());
        Destroy(handle);
        EXPECT_EQ(before, m_Device->GetRenderTextureBytes());
    }
}

// A refusal has to leave nothing behind: an invalid handle, a byte count of 0, an unchanged total
// and no call to the runtime. The device is asked directly instead of through Create, because
// Create cannot pass a false power-of-two flag.
TEST_F(GfxDeviceD3D9RenderTexturesTest, TargetsTheDeviceCannotDrawIntoAreRefusedBeforeAnyCall)
{
    struct Case
    {
        const char* what;
        void (*change)(GraphicsCaps&);
        bool powerOfTwo, cubeMap;
        int depthFormat, colorFormat;
    };
    // Each case spoils one condition of an otherwise acceptable 64 x 64 target. In the second case
    // the size is still a power of two, so it is the flag that decides and not the dimensions.
    const Case cases[] = {
        {"no render to texture", [](GraphicsCaps& caps) { caps.hasRenderToTexture = false; }, true, false, 0, 0},
        {"any size without rectangle textures", [](GraphicsCaps& caps) { caps.hasRectTextures = false; }, false, false,
         0, 0},
        {"a cube of depth", [](GraphicsCaps&) {}, true, true, 0, kRTFormatDepth},
        {"a cube without render to cube maps", [](GraphicsCaps& caps) { caps.hasRenderToCubeMap = false; }, true, true,
         0, 0},
        {"a colour format the device lacks",
         [](GraphicsCaps& caps) { caps.supportsRenderTextureFormat[kRTFormatDepth] = false; }, true, false, 0,
         kRTFormatDepth},
        {"an unknown depth format", [](GraphicsCaps&) {}, true, false, 3, 0},
        {"an unknown colour format", [](GraphicsCaps&) {}, true, false, 0, 2},
    };
    const GraphicsCaps saved = GetGraphicsCaps();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from the saved capabilities, so a refusal has a single cause. The last
        // case changes none of them, which leaves the saved values in place after the loop.
        GetGraphicsCaps() = saved;
        c.change(GetGraphicsCaps());
        int bytes = -1;
        RenderTextureHandle handle = m_Device->CreateRenderTexture(kTarget, 64, 64, c.depthFormat, c.powerOfTwo,
                                                                   c.cubeMap, false, c.colorFormat, bytes);
        EXPECT_FALSE(handle.IsValid());
        EXPECT_EQ(0, bytes);
        EXPECT_EQ(0, m_Device->GetRenderTextureBytes());
        EXPECT_TRUE(Calls().empty());
    }
}

TEST_F(GfxDeviceD3D9RenderTexturesTest, CreationMakesTheTargetsInVideoMemoryAndAFailureKeepsNothing)
{
    GetGraphicsCaps().hasAutoMipMapGeneration = true;
    ASSERT_TRUE(Create(kTarget, 128, 64, kRTDepth24, false, true).IsValid());
    // The colour texture is made before the depth surface, and the failure case further down
    // relies on that order. The texture is requested with one level although mips are wanted, as
    // the device generates them.
    EXPECT_EQ((std::vector<std::string>{Line(D3D9Call::kCreateTexture, 128, 64, 1),
                                        Line(D3D9Call::kCreateDepthStencilSurface, 128, 64, D3DFMT_D24S8)}),
              Calls());
    // Sampled under its id like any texture, drawn into with mips kept up by the device.
    m_Device->SetTexture(0, kTarget, kTexDim2D, false);
    MemoryTextureLevel level = {};
    ASSERT_TRUE(ViewMemoryTextureLevel(State().samplerTextures[0], 0, level));
    EXPECT_EQ(D3DFMT_A8R8G8B8, level.desc.Format);
    EXPECT_EQ(D3DPOOL_DEFAULT, level.desc.Pool);
    EXPECT_EQ(D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP, level.desc.Usage);
    Calls();

    ASSERT_TRUE(Create(TextureID{22}, 32, 32, kRTDepth16, true).IsValid());
    // One depth surface of the face size serves all six faces.
    EXPECT_EQ((std::vector<std::string>{Line(D3D9Call::kCreateCubeTexture, 32, 1, D3DFMT_A8R8G8B8),
                                        Line(D3D9Call::kCreateDepthStencilSurface, 32, 32, D3DFMT_D16)}),
              Calls());

    const int live = m_Runtime.GetLiveObjectCount();
    LogCapture log;
    // The colour texture is created successfully and the depth surface then fails. The count of
    // live objects, taken just before, shows that the texture is freed again, and the id must not
    // be left registered.
    m_Runtime.InjectResult(D3D9Call::kCreateDepthStencilSurface, D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_FALSE(Create(TextureID{23}, 64, 64, kRTDepth24).IsValid());
    EXPECT_EQ(0, m_LastBytes);
    EXPECT_TRUE(log.Contains("RenderTexture creation error: CreateDepthStencilSurface failed"));
    EXPECT_EQ(live, m_Runtime.GetLiveObjectCount()) << "the texture made first is given back";
    EXPECT_FALSE(m_Device->IsTexture(TextureID{23}));
}

// Direct3D 9 does not allow a texture to be sampled while it is being drawn into, so the device
// has to take the target off its units before setting it. The steps cover a binding held in the
// cache, one the cache has lost, and a different target, which must leave the binding alone.
TEST_F(GfxDeviceD3D9RenderTexturesTest, ActivationUnbindsTheTextureAndDrawsIntoItUntilTheBackBufferReturns)
{
    const RenderTextureHandle target = Create(kTarget, 32, 16, kRTDepth24);
    const RenderTextureHandle other = Create(TextureID{22}, 32, 16, kRTDepthNone);
    struct Step
    {
        const char* what;
        RenderTextureHandle activate;
        int unit;
        bool forget;
    };
    // Each step binds the target on a unit, then makes it (or the other) the target.
    const Step steps[] = {
        {"a unit the cache knows", target, 2, false},
        {"a unit the cache forgot", target, 5, true},
        {"another target leaves it bound", other, 3, false},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        // Going back to the back buffer makes the next activation a real change. Activating the
        // target that is already active sends nothing, and the search below would then find no
        // call.
        m_Device->SetActiveRenderTexture(RenderTextureHandle{}, -1);
        m_Device->SetTexture(step.unit, kTarget, kTexDim2D, false);
        if (step.forget)
            m_Device->InvalidateState();
        Calls();
        m_Device->SetActiveRenderTexture(step.activate, -1);
        const std::vector<std::string> calls = Calls();
        const auto unbind = std::find(calls.begin(), calls.end(), Line(D3D9Call::kSetTexture, DWORD(step.unit), 0));
        const auto set = std::find(calls.begin(), calls.end(), Line(D3D9Call::kSetRenderTarget, 0, 0));
        ASSERT_NE(set, calls.end());
        // When no unbinding was sent, find returns end(), which is never before set. One
        // comparison therefore covers both outcomes: unbound in time, or not unbound at all.
        EXPECT_EQ(step.activate == target, unbind < set) << "unbound before it becomes the target";
        EXPECT_EQ(step.activate == target, State().samplerTextures[step.unit] == nullptr);
        EXPECT_EQ(step.activate, m_Device->GetActiveRenderTexture());
    }
    m_Device->SetActiveRenderTexture(target, -1);
    // The height and depth format come from the active target: 16 rows and D24S8 here, and the
    // back buffer's kSize again after the switch back.
    EXPECT_EQ(16, GetD3DRenderTargetHeight());
    EXPECT_EQ(D3DFMT_D24S8, GetD3DDepthFormat());

    // The same target again changes nothing.
    Calls();
    m_Device->SetActiveRenderTexture(target, -1);
    EXPECT_TRUE(Calls().empty());

    m_Device->Clear(true, true, ColorRGBA{1.0f, 0.0f, 0.0f, 1.0f}, 1.0f);
    m_Device->SetActiveRenderTexture(RenderTextureHandle{}, -1);
    EXPECT_EQ(kSize, GetD3DRenderTargetHeight());
    EXPECT_FALSE(m_Device->GetActiveRenderTexture().IsValid());
    // Sampling it now reads what was drawn.
    m_Device->SetTexture(2, kTarget, kTexDim2D, false);
    MemoryTextureLevel level = {};
    ASSERT_TRUE(ViewMemoryTextureLevel(State().samplerTextures[2], 0, level));
    // The clear to opaque red went into the texture and not into the back buffer.
    EXPECT_EQ(0xFFFF0000u, FirstTexel(level));
}

// With a driver depth texture the roles are swapped: the texture holds depth and the colour buffer
// is a plain surface that cannot be sampled. The texture's level 0 is fetched at creation to act
// as the depth surface, so no separate depth surface appears in the call list.
TEST_F(GfxDeviceD3D9RenderTexturesTest, ADriverDepthTextureIsTheDepthSurfaceBesideAColourSurface)
{
    GetGraphicsCaps().useDF16DepthTextures = true;
    const RenderTextureHandle target = Create(kTarget, 16, 16, kRTDepth24, false, false, kRTFormatDepth);
    ASSERT_TRUE(target.IsValid());
    EXPECT_EQ(
        (std::vector<std::string>{Line(D3D9Call::kCreateTexture, 16, 16, 1), Line(D3D9Call::kGetSurfaceLevel, 0, 0),
                                  Line(D3D9Call::kCreateRenderTarget, 16, 16)}),
        Calls());
    m_Device->SetActiveRenderTexture(target, -1);
    EXPECT_EQ(
        (std::vector<std::string>{Line(D3D9Call::kSetRenderTarget, 0, 0), Line(D3D9Call::kSetDepthStencilSurface)}),
        TargetCalls());
    EXPECT_EQ(kFormatDF16, GetD3DDepthFormat());
    // Depth drawn here lands in the texture that is sampled.
    m_Device->Clear(false, true, ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f}, 1.0f);
    m_Device->SetActiveRenderTexture(RenderTextureHandle{}, -1);
    MemoryTextureLevel level = {};
    m_Device->SetTexture(0, kTarget, kTexDim2D, false);
    ASSERT_TRUE(ViewMemoryTextureLevel(State().samplerTextures[0], 0, level));
    // A depth of 1.0 is stored in 16 bits with every bit set, so the first byte reads 0xFF.
    EXPECT_EQ(0xFF, level.bits[0]);
}

// The active target is a handle together with a face. The second activation passes the same cube,
// so comparing handles alone would skip it and the blue clear would overwrite the green face.
TEST_F(GfxDeviceD3D9RenderTexturesTest, EachCubeFaceIsATargetOfItsOwn)
{
    const RenderTextureHandle cube = Create(kTarget, 16, 16, kRTDepthNone, true);
    Calls();
    m_Device->SetActiveRenderTexture(cube, D3DCUBEMAP_FACE_NEGATIVE_Y);
    EXPECT_EQ(
        (std::vector<std::string>{Line(D3D9Call::kGetCubeMapSurface, D3DCUBEMAP_FACE_NEGATIVE_Y, 0),
                                  Line(D3D9Call::kSetRenderTarget, 0, 0), Line(D3D9Call::kSetDepthStencilSurface)}),
        TargetCalls());
    // The cube was made without depth, so activation also takes the previous depth surface off the
    // device.
    EXPECT_FALSE(HasD3DDepthBuffer());
    m_Device->Clear(true, false, ColorRGBA{0.0f, 1.0f, 0.0f, 1.0f}, 1.0f);
    // Another face of the same cube is another target.
    m_Device->SetActiveRenderTexture(cube, D3DCUBEMAP_FACE_POSITIVE_Z);
    EXPECT_EQ(D3DCUBEMAP_FACE_POSITIVE_Z, m_Device->GetActiveCubeFace());
    m_Device->Clear(true, false, ColorRGBA{0.0f, 0.0f, 1.0f, 1.0f}, 1.0f);
    m_Device->SetActiveRenderTexture(RenderTextureHandle{}, -1);

    m_Device->SetTexture(0, kTarget, kTexDimCube, false);
    // The first face was never drawn into and stays 0, which shows that the clears did not spill
    // over. The other two hold opaque green and opaque blue.
    const struct
    {
        D3DCUBEMAP_FACES face;
        uint32_t expected;
    } faces[] = {{D3DCUBEMAP_FACE_POSITIVE_X, 0},
                 {D3DCUBEMAP_FACE_NEGATIVE_Y, 0xFF00FF00u},
                 {D3DCUBEMAP_FACE_POSITIVE_Z, 0xFF0000FFu}};
    for (const auto& f : faces)
    {
        MemoryTextureLevel level = {};
        ASSERT_TRUE(ViewMemoryCubeFaceLevel(State().samplerTextures[0], f.face, 0, level));
        EXPECT_EQ(f.expected, FirstTexel(level)) << "face " << f.face;
    }
}

// The device must let go of the target before freeing it, so it warns, returns to the back buffer
// and then drops the texture. A default pool count of 0 shows that neither the colour nor the
// depth surface is still held.
TEST_F(GfxDeviceD3D9RenderTexturesTest, DestroyingTheActiveTargetWarnsOnceAndReturnsToTheBackBuffer)
{
    const RenderTextureHandle target = Create(kTarget, 32, 32, kRTDepth16);
    m_Device->SetActiveRenderTexture(target, -1);
    LogCapture log;
    Destroy(target);
    const std::string warning = "RenderTexture warning: Destroying active render texture. Switching to main context.";
    const std::string& text = log.GetText();
    ASSERT_NE(std::string::npos, text.find(warning));
    EXPECT_EQ(std::string::npos, text.find(warning, text.find(warning) + 1)) << "logged once";
    EXPECT_FALSE(m_Device->GetActiveRenderTexture().IsValid());
    EXPECT_EQ(kSize, GetD3DRenderTargetHeight());
    EXPECT_FALSE(m_Device->IsTexture(kTarget));
    EXPECT_EQ(0, m_Device->GetRenderTextureBytes());
    EXPECT_EQ(0, m_Runtime.GetDefaultPoolObjectCount());

    // A target that is not active goes without a word.
    const RenderTextureHandle other = Create(kTarget, 32, 32, kRTDepth16);
    // Clears the earlier warning so that the empty log below speaks for this destruction alone.
    // The target reuses the id freed above.
    log.Clear();
    Destroy(other);
    EXPECT_EQ("", log.GetText());
}

// Direct3D 9 refuses a reset while objects in the default pool exist. Render textures live there,
// so they are released and later made again under the same handle, while managed textures are kept
// across the reset by the runtime.
TEST_F(GfxDeviceD3D9RenderTexturesTest, AResetTakesRenderTexturesWhichComeBackWhenNextDrawnIntoAndKeepsTextures)
{
    constexpr TextureID kManaged{30};
    const uint8_t pixels[16 * 4] = {};
    m_Device->UploadTexture2D(kManaged, kTexDim2D, pixels, 4, 4, kTexFormatARGB32, 1, true, 0);
    const RenderTextureHandle target = Create(kTarget, 32, 32, kRTDepth24);
    m_Device->SetTextureParams(kTarget, kTexDim2D, kTexFilterBilinear, kTexWrapRepeat, 1, false);
    m_Device->SetTexture(1, kTarget, kTexDim2D, false);
    m_Device->SetTexture(3, kManaged, kTexDim2D, false);
    // The target is both bound and active when the device is lost, so the reset has to clear the
    // active target as well as free its surfaces.
    m_Device->SetActiveRenderTexture(target, -1);
    const int64_t bytes = m_Device->GetRenderTextureBytes();

    // The device is lost, may be reset, and is.
    m_Runtime.LoseDevices();
    m_Device->PresentFrame();
    m_Runtime.AllowReset();
    // This call performs the reset and reports that the frame cannot be drawn; the next BeginFrame
    // succeeds.
    EXPECT_FALSE(m_Device->BeginFrame());
    // The records are searched directly because the result of the call is needed, not just its
    // text. The search stops at the first Reset, so an earlier attempt that failed would be caught
    // too.
    const auto reset = std::find_if(m_Runtime.GetCalls().begin(), m_Runtime.GetCalls().end(),
                                    [](const D3D9CallRecord& record) { return record.call == D3D9Call::kReset; });
    ASSERT_NE(reset, m_Runtime.GetCalls().end());
    EXPECT_EQ(D3D_OK, reset->result) << "nothing in video memory outlives the reset";
    EXPECT_FALSE(m_Device->GetActiveRenderTexture().IsValid());
    EXPECT_TRUE(m_Device->IsTexture(kManaged)) << "managed textures stay";
    EXPECT_EQ(bytes, m_Device->GetRenderTextureBytes()) << "still counted: its owner still has it";
    ASSERT_TRUE(m_Device->BeginFrame());
    // Empties the record, so the count of CreateTexture calls below covers the rebinding and
    // nothing earlier.
    Calls();
    m_Device->SetTexture(3, kManaged, kTexDim2D, false);
    EXPECT_EQ(0u, m_Runtime.CountCalls(D3D9Call::kCreateTexture)) << "the managed texture is bound as it was";
    MemoryTextureLevel level = {};
    ASSERT_TRUE(ViewMemoryTextureLevel(State().samplerTextures[3], 0, level));
    EXPECT_EQ(D3DPOOL_MANAGED, level.desc.Pool);

    Calls();
    // Activation is what brings the target back: the texture and then the depth surface are
    // created with their old size and format before it is set. The handle the test holds stays
    // valid throughout.
    m_Device->SetActiveRenderTexture(target, -1);
    const std::vector<std::string> calls = Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(Line(D3D9Call::kCreateTexture, 32, 32, 1), calls[0]);
    EXPECT_EQ(Line(D3D9Call::kCreateDepthStencilSurface, 32, 32, D3DFMT_D24S8), calls[1]);
    EXPECT_EQ(target, m_Device->GetActiveRenderTexture());
    m_Device->SetActiveRenderTexture(RenderTextureHandle{}, -1);
    // Sampled again with the filtering and wrapping set before the reset.
    m_Device->SetTexture(1, kTarget, kTexDim2D, false);
    ASSERT_NE(nullptr, State().samplerTextures[1]);
    EXPECT_EQ(D3DTADDRESS_WRAP, State().samplerStates[1][D3DSAMP_ADDRESSU]);
    EXPECT_EQ(D3DTEXF_LINEAR, State().samplerStates[1][D3DSAMP_MINFILTER]);
    m_Device->EndFrame();

    // Destroyed after a reset took it (as the screen manager does), it leaves no entry behind.
    ResetD3DDevice();
    Destroy(target);
    EXPECT_FALSE(m_Device->IsTexture(kTarget));
}

// The same checks run on the installed runtime under Wine.
TEST_F(GfxDeviceD3D9Test, TextureTargetsDrawResetAndLockAsTheRuntimeDoes)
{
    LogCapture log;
    d3d9_checks::CheckTextureTargets();
    EXPECT_EQ(0, m_Runtime.GetDefaultPoolObjectCount());
}
} // namespace
