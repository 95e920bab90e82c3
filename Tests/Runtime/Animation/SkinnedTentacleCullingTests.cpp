/*
 * Checks that an animation named by a skinned renderer advances only while that renderer is
 * visible, unless the renderer is set to update off screen. Visibility calls on the renderer
 * change the animation's visible count, and the probe's glow shows how far the clip has been
 * sampled.
 */
#include "Runtime/Animation/Animation.h"

#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"
#include "Tests/Runtime/Animation/AnimationFixture.h"

#include <gtest/gtest.h>

namespace
{
constexpr ClassID kProbe = AnimatedProbe::kClassID;

class SkinnedTentacleCullingTest : public AnimationFixture
{
protected:
    // A tentacle whose clip ramps the probe's glow by one per second, with a
    // skinned renderer naming its animation, loaded as a level loads it.
    void MakeTentacle(bool updateWhenOffscreen)
    {
        Transform* root = MakeNode("Tentacle", nullptr, true);
        probe = ProbeOf(*root);
        animation = AddAnimation(*root, {ClipBuilder("Sway", 4.0f).Ramp("", kProbe, "m_Glow", 0.0f, 4.0f).Build()});
        renderer = CreateObject<SkinnedMeshRenderer>();
        // The animation and the off-screen setting are given before AfterLoad, as a loaded file
        // would have them in place by then.
        renderer->SetAnimationToCull(animation->GetInstanceID());
        renderer->SetUpdateWhenOffscreen(updateWhenOffscreen);
        root->GetGameObject().AttachComponent(*renderer);
        renderer->AfterLoad(kAfterLoadFromFile);
        animation->Play("Sway", Animation::kPlayLayer);
    }

    AnimatedProbe* probe = nullptr;
    Animation* animation = nullptr;
    SkinnedMeshRenderer* renderer = nullptr;
};

TEST_F(SkinnedTentacleCullingTest, TheAnimationStopsOffScreenAndCatchesUpAtOnceWhenSeen)
{
    MakeTentacle(false);
    EXPECT_EQ(animation->GetVisibleRendererCount(), 0);
    Frame(0.5);
    EXPECT_NEAR(probe->glow, 0.0f, 1e-4f) << "never seen: not updated";

    // The culler tells the renderer, and the animation is sampled at once.
    clock.Advance(0.25);
    renderer->BecameVisible();
    // Time went on while nothing was sampled: 0.5 s unseen plus 0.25 s gives 0.75, with no frame
    // run in between.
    EXPECT_NEAR(probe->glow, 0.75f, 1e-4f);
    Frame(0.25);
    EXPECT_NEAR(probe->glow, 1.0f, 1e-4f);

    renderer->BecameInvisible();
    Frame(0.5);
    EXPECT_NEAR(probe->glow, 1.0f, 1e-4f) << "off screen again: not updated";
    renderer->BecameVisible();
    EXPECT_NEAR(probe->glow, 1.5f, 1e-4f);
}

TEST_F(SkinnedTentacleCullingTest, ARendererUpdatedOffScreenLeavesTheAnimationRunning)
{
    MakeTentacle(true);
    // A count of -1 marks an animation that is not culled by visibility; 0 would stop it.
    EXPECT_EQ(animation->GetVisibleRendererCount(), -1);
    Frame(0.5);
    EXPECT_NEAR(probe->glow, 0.5f, 1e-4f);
    renderer->BecameVisible();
    renderer->BecameInvisible();
    // The visible and invisible calls must leave -1 untouched, or the animation would start to be
    // culled.
    EXPECT_EQ(animation->GetVisibleRendererCount(), -1);
    Frame(0.25);
    EXPECT_NEAR(probe->glow, 0.75f, 1e-4f);
}
} // namespace
