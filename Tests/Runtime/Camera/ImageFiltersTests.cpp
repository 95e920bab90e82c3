/*
 * Checks how a chain of image filters is ordered and which textures its steps draw into. The
 * ordering tests add small named filters to a chain and read the result back as a string of names,
 * or as addresses where the built-in final copy filter takes part. The last test sets up graphics
 * caps, a recording device and a camera host, prepares a chain of two filters for a target, and
 * asks for the texture of each step from 0, the scene, to 2, the end of the chain. That global
 * state must be put back before the test ends.
 */
#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureHost.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/ObjectPtr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class NamedFilter : public ImageFilter
{
public:
    NamedFilter(std::string name, int order)
        : name(std::move(name))
        , order(order)
    {
    }
    void RenderImage(RenderTexture* /*source*/, RenderTexture* /*destination*/) override {}
    int GetFilterOrder() const override { return order; }

    std::string name;
    int order;
};

// The cast is unchecked, so the chain may hold only NamedFilters. The test with the final copy
// filter compares addresses instead.
std::string Names(const ImageFilters& filters)
{
    std::string names;
    for (const ImageFilter* filter : filters.GetFilters())
        names += (names.empty() ? "" : " ") + static_cast<const NamedFilter*>(filter)->name;
    return names;
}

TEST(ImageFilters, FiltersRunByOrderAndEqualOrdersKeepTheOrderTheyCameIn)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, int>> added;
        const char* expected;
    };
    const Case cases[] = {
        {"ascending", {{"a", 1}, {"b", 2}, {"c", 3}}, "a b c"},
        {"descending", {{"c", 3}, {"b", 2}, {"a", 1}}, "a b c"},
        {"equal orders", {{"first", 5}, {"second", 5}, {"third", 5}}, "first second third"},
        {"between equals", {{"x1", 2}, {"y", 4}, {"x2", 2}, {"low", 0}}, "low x1 x2 y"},
        {"negative order", {{"on", 0}, {"none", -1}}, "none on"},
    };
    for (const Case& testCase : cases)
    {
        std::vector<NamedFilter> filters;
        // The chain keeps pointers to the filters. Without the reserve, a growing vector would
        // move its elements and leave the chain with dangling pointers.
        filters.reserve(testCase.added.size());
        ImageFilters chain;
        for (const auto& [name, order] : testCase.added)
            chain.AddFilter(filters.emplace_back(name, order));
        EXPECT_EQ(Names(chain), testCase.expected) << testCase.what;
    }
}

TEST(ImageFilters, RemovingTakesOnlyThatFilterAndAnUnknownOneChangesNothing)
{
    NamedFilter a("a", 1);
    NamedFilter b("b", 2);
    // Shares its order with a, so removal has to go by the filter itself and not by its order.
    NamedFilter stranger("stranger", 1);
    ImageFilters chain;
    chain.AddFilter(a);
    chain.AddFilter(b);
    chain.RemoveFilter(stranger);
    EXPECT_EQ(Names(chain), "a b");
    chain.RemoveFilter(a);
    EXPECT_EQ(Names(chain), "b");
}

TEST(ImageFilters, AFilterOrderedLikeTheFinalCopyRunsAfterIt)
{
    // Takes the order from the final copy at run time, so the two are equal whatever that value
    // is. Equal orders run as added, which puts this one second.
    NamedFilter late("late", GetFinalCopyFilter().GetFilterOrder());
    ImageFilters chain;
    chain.AddFilter(GetFinalCopyFilter());
    chain.AddFilter(late);
    ASSERT_EQ(chain.GetFilters().size(), 2u);
    EXPECT_EQ(chain.GetFilters()[0], &GetFinalCopyFilter());
    EXPECT_EQ(chain.GetFilters()[1], &late);
}

// A camera of 128 by 128 pixels being rendered.
class RenderingCamera final : public RenderTextureHost
{
public:
    std::optional<Rectf> GetCurrentCameraPixelRect() const override { return Rectf{0.0f, 0.0f, 128.0f, 128.0f}; }
    RectInt GetScreenViewport() const override { return {0, 0, 256, 256}; }
    bool GetScreenInvertProjection() const override { return false; }
};

// A chain of two filters into a rectangle texture: the texture itself holds
// the scene for the first filter when the camera fills it; a camera drawing
// into part of it gets two temporaries, and only the last filter draws into
// the texture.
TEST(ImageFilters, ARectangleTargetHoldsAStepOfTheChainOnlyWhenTheCameraFillsIt)
{
    // A copy of the process-wide caps, written back at the end so that later tests do not see the
    // values set here.
    const GraphicsCaps saved = GetGraphicsCaps();
    GetGraphicsCaps().hasRenderToTexture = true;
    GetGraphicsCaps().hasRenderToRectTexture = true;
    GetGraphicsCaps().maxRenderTextureSize = 2048;
    ScopedRecordingDevice device;
    RenderingCamera camera;
    SetRenderTextureHost(&camera);
    {
        // The inner scope destroys the target before the render buffers are cleaned up and the
        // host is taken away.
        ObjectPtr<RenderTexture> target = CreateOwnedObject<RenderTexture>();
        target->SetWidth(128);
        target->SetHeight(128);
        NamedFilter first("first", 0);
        NamedFilter second("second", 1);
        ImageFilters chain;
        chain.AddFilter(first);
        chain.AddFilter(second);

        // The flag says that the camera fills the target. Step 0 and step 2 then share the target,
        // and only step 1 needs a temporary.
        chain.Prepare(target.get(), true);
        EXPECT_EQ(target.get(), chain.GetTarget(0, target.get()));
        EXPECT_NE(target.get(), chain.GetTarget(1, target.get()));
        EXPECT_EQ(target.get(), chain.GetTarget(2, target.get()));

        chain.Prepare(target.get(), false);
        RenderTexture* scene = chain.GetTarget(0, target.get());
        RenderTexture* between = chain.GetTarget(1, target.get());
        EXPECT_NE(nullptr, scene);
        EXPECT_NE(nullptr, between);
        // The second filter reads one of these while the first writes it from the other, so they
        // must be two textures.
        EXPECT_NE(scene, between);
        EXPECT_NE(target.get(), scene);
        EXPECT_NE(target.get(), between);
        EXPECT_EQ(target.get(), chain.GetTarget(2, target.get()));
        // Hands the temporaries back before the manager that lent them is cleaned up below.
        chain.ReleaseTemporaries();
    }
    GetRenderBufferManager().Cleanup();
    SetRenderTextureHost(nullptr);
    GetGraphicsCaps() = saved;
}
} // namespace
