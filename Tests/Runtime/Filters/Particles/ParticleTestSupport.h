#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Filters/Particles/ParticleEmitter.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Tests/Support/GameCode/FakeGameClock.h"
#include "Tests/Support/SceneTestSupport.h"

#include <gtest/gtest.h>

// A game object "Sparks" at the origin to put particle components on, the
// particle generators back at their start, a fake clock and a delayed-call
// manager in its slot (autodestruction goes through it).
class ParticleSystemTest : public testing::Test
{
protected:
    ParticleSystemTest()
    {
        GetParticleRandomStates() = {};
        m_Calls = CreateObject<DelayedCallManager>();
        GetManagerTable().managers[kDelayedCallManagerSlot] = m_Calls;
        gameObject = MakeGameObjectWithTransform("Sparks");
        m_GameObject = gameObject->GetInstanceID();
        transform = gameObject->GetComponent<Transform>();
    }
    ~ParticleSystemTest() override
    {
        DestroyObject(FindObjectByInstanceID(m_GameObject));
        GetManagerTable().managers[kDelayedCallManagerSlot] = nullptr;
        DestroyObject(m_Calls);
    }

    template <class T> T* Add()
    {
        T* component = CreateObject<T>();
        component->ResetToDefaults();
        gameObject->AttachComponent(*component);
        return component;
    }

    // One frame of dt seconds: the walk over every emitter, then the
    // delayed calls.
    void Frame(float dt)
    {
        clock.SetDeltaTime(dt);
        clock.Advance(dt);
        ParticleEmitter::UpdateAllParticleEmitters();
        m_Calls->Update(kDelayedCallUpdatePass);
    }

    bool GameObjectAlive() const { return FindObjectByInstanceID(m_GameObject) != nullptr; }

    FakeGameClock clock;
    GameObject* gameObject = nullptr;
    Transform* transform = nullptr;

private:
    DelayedCallManager* m_Calls = nullptr;
    InstanceID m_GameObject = 0;
};
