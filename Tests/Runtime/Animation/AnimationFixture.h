#pragma once

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationManager.h"
#include "Runtime/GameCode/NotificationManager.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Runtime/Animation/AnimatedProbe.h"
#include "Tests/Runtime/Animation/AnimationCurveTestSupport.h"
#include "Tests/Support/GameCode/FakeGameClock.h"
#include "Tests/Support/ManagersInSlots.h"
#include "Tests/Support/ObjectPtr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

inline Quaternionf RotationAboutZ(float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    return {0.0f, 0.0f, std::sin(half), std::cos(half)};
}

inline Quaternionf RotationAboutX(float degrees)
{
    const float half = degrees * 3.14159265f / 360.0f;
    return {std::sin(half), 0.0f, 0.0f, std::cos(half)};
}

// Clips written curve by curve, each curve holding its value from 0 to
// length.
class ClipBuilder
{
public:
    explicit ClipBuilder(const char* name, float length = 1.0f)
        : m_Clip(CreateObject<AnimationClip>())
        , m_Length(length)
    {
        m_Clip->SetName(name);
    }
    ClipBuilder& Rotation(const char* path, Quaternionf value)
    {
        const float components[] = {value.x, value.y, value.z, value.w};
        const char* names[] = {"m_LocalRotation.x", "m_LocalRotation.y", "m_LocalRotation.z", "m_LocalRotation.w"};
        for (int i = 0; i < 4; ++i)
            Constant(path, ClassIDs::kTransform, names[i], components[i]);
        return *this;
    }
    ClipBuilder& Position(const char* path, Vector3f value)
    {
        Constant(path, ClassIDs::kTransform, "m_LocalPosition.x", value.x);
        Constant(path, ClassIDs::kTransform, "m_LocalPosition.y", value.y);
        Constant(path, ClassIDs::kTransform, "m_LocalPosition.z", value.z);
        return *this;
    }
    // A straight line from `from` at 0 to `to` at the clip's length.
    ClipBuilder& Ramp(const char* path, ClassID classID, const char* attribute, float from, float to)
    {
        const float slope = (to - from) / m_Length;
        const AnimationCurve<float> curve = MakeCurve({{0.0f, from, slope, slope}, {m_Length, to, slope, slope}});
        m_Clip->SetCurve(path, classID, 0, attribute, &curve);
        return *this;
    }
    ClipBuilder& Constant(const char* path, ClassID classID, const char* attribute, float value)
    {
        const AnimationCurve<float> curve = MakeCurve({{0.0f, value}, {m_Length, value}});
        m_Clip->SetCurve(path, classID, 0, attribute, &curve);
        return *this;
    }
    ClipBuilder& Event(float time, const char* functionName)
    {
        AnimationEvent event;
        event.time = time;
        event.functionName = functionName;
        m_Clip->AddEvent(event);
        return *this;
    }
    AnimationClip* Build() { return m_Clip; }

private:
    AnimationClip* m_Clip;
    float m_Length;
};

// A hierarchy under one root with an animation component, the managers it
// needs in their slots, the clips' changed function and the component
// destroyed notification wired as the player wires them, and a clock the
// test moves.
class AnimationFixture : public ::testing::Test
{
protected:
    AnimationFixture();
    ~AnimationFixture() override;

    // A game object with a transform (and a probe) under father, or a root.
    Transform* MakeNode(const char* name, Transform* father = nullptr, bool withProbe = false);
    // An animation component on the node's game object, playing nothing,
    // with these clips attached (the first one its default).
    Animation* AddAnimation(Transform& node, const std::vector<AnimationClip*>& clips);
    AnimatedProbe* ProbeOf(Transform& node) { return node.GetGameObject().GetComponent<AnimatedProbe>(); }
    // A frame: the clock moves on and the manager walks the normal list.
    void Frame(double seconds);

    FakeGameClock clock;
    std::vector<InstanceID> roots;
    std::vector<InstanceID> clips;

private:
    ManagersInSlots m_Managers;
};

inline void ExpectRotationNear(const Quaternionf& actual, const Quaternionf& expected, float tolerance = 1e-4f)
{
    // q and -q are the same rotation.
    const float sign =
        actual.x * expected.x + actual.y * expected.y + actual.z * expected.z + actual.w * expected.w < 0.0f ? -1.0f
                                                                                                             : 1.0f;
    EXPECT_NEAR(actual.x * sign, expected.x, tolerance);
    EXPECT_NEAR(actual.y * sign, expected.y, tolerance);
    EXPECT_NEAR(actual.z * sign, expected.z, tolerance);
    EXPECT_NEAR(actual.w * sign, expected.w, tolerance);
}
