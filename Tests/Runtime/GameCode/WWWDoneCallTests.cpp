/*
 * Checks that a wait on a web request ends in one callback and one cleanup, or in the cleanup
 * alone when the wait is dropped. CallWhenDone leaves the wait with the delayed-call manager,
 * which the fixture puts in the manager table first, and update passes then look whether the
 * request is done. Frames advance only through the fake clock, so a test decides which frame a
 * pass belongs to. The wait holds its own reference to the request beside the fixture's.
 */
#include "Runtime/GameCode/WWWDoneCall.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Tests/Support/GameCode/FakeGameClock.h"
#include "Tests/Support/WebRequest/FakeWebRequest.h"

#include <gtest/gtest.h>

namespace
{
// What the waiting side saw.
struct Waiter
{
    int calls = 0;
    int cleanups = 0;
    Object* calledWith = nullptr;
};

void CountCall(Object* object, void* userData)
{
    auto* waiter = static_cast<Waiter*>(userData);
    ++waiter->calls;
    waiter->calledWith = object;
}

void CountCleanup(void* userData)
{
    ++static_cast<Waiter*>(userData)->cleanups;
}

class WWWDoneCallTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = CreateObject<DelayedCallManager>();
        GetManagerTable().managers[kDelayedCallManagerSlot] = m_Manager;
        m_Target = CreateObjectOfClass(GameObject::kClassID);
        m_Request = new FakeWebRequest(&m_RequestDeleted);
        // The fixture's own reference keeps the request alive when a wait lets go: the count is 2
        // while waiting and 1 afterwards.
        m_Request->Retain();
        m_Clock.SetFrameCount(5);
    }

    void TearDown() override
    {
        // The slot is emptied before the manager is destroyed, so that the table never points at a
        // dead object.
        GetManagerTable().managers[kDelayedCallManagerSlot] = nullptr;
        DestroyObject(m_Manager);
        if (m_Target != nullptr)
            DestroyObject(m_Target);
        // A test may have dropped the last reference already, and a second release would touch a
        // deleted request.
        if (!m_RequestDeleted)
            m_Request->Release();
    }

    void UpdatePass() { m_Manager->Update(kDelayedCallUpdatePass); }

    FakeGameClock m_Clock;
    DelayedCallManager* m_Manager = nullptr;
    Object* m_Target = nullptr;
    FakeWebRequest* m_Request = nullptr;
    bool m_RequestDeleted = false;
    Waiter m_Waiter;
};

TEST_F(WWWDoneCallTest, TheCallbackRunsOnceInTheFirstUpdatePassAfterTheRequestIsDone)
{
    m_Request->done = true;
    m_Request->CallWhenDone(&CountCall, m_Target, &m_Waiter, &CountCleanup);
    EXPECT_EQ(m_Request->references, 2);
    // Never in the frame it was asked in, never in another pass.
    UpdatePass();
    EXPECT_EQ(m_Waiter.calls, 0);
    m_Clock.NextFrame();
    m_Manager->Update(kDelayedCallFixedPass | kDelayedCallEndOfFramePass);
    EXPECT_EQ(m_Waiter.calls, 0);

    UpdatePass();
    EXPECT_EQ(m_Waiter.calls, 1);
    EXPECT_EQ(m_Waiter.calledWith, m_Target);
    EXPECT_EQ(m_Waiter.cleanups, 1);
    EXPECT_EQ(m_Request->references, 1);
    m_Clock.NextFrame();
    UpdatePass();
    EXPECT_EQ(m_Waiter.calls, 1);
    EXPECT_EQ(m_Manager->GetCallCount(), 0u);
}

TEST_F(WWWDoneCallTest, ARequestThatFinishesLaterIsSeenInTheNextFramesUpdatePass)
{
    m_Request->CallWhenDone(&CountCall, m_Target, &m_Waiter, &CountCleanup);
    for (int frame = 0; frame < 3; ++frame)
    {
        m_Clock.NextFrame();
        UpdatePass();
    }
    EXPECT_EQ(m_Waiter.calls, 0);
    m_Request->done = true;
    // The earlier pass put the next look off to the following frame, so a second pass in this
    // frame does not notice the change.
    UpdatePass();
    EXPECT_EQ(m_Waiter.calls, 0) << "this frame's pass has looked already";
    m_Clock.NextFrame();
    UpdatePass();
    EXPECT_EQ(m_Waiter.calls, 1);
}

TEST_F(WWWDoneCallTest, AWaitThatGoesAwayUndoneReleasesTheRequestWithoutCalling)
{
    // The order matters: the second case destroys the target, which the first one still needs.
    const struct
    {
        const char* what;
        bool destroyObject;
    } cases[] = {
        {"cancelled as coroutines stop", false},
        {"object destroyed", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Waiter waiter;
        m_Request->CallWhenDone(&CountCall, m_Target, &waiter, &CountCleanup);
        if (c.destroyObject)
        {
            DestroyObject(m_Target);
            m_Target = nullptr;
            // With the request done, only the missing object can keep the callback from running.
            m_Request->done = true;
            m_Clock.NextFrame();
            UpdatePass();
        }
        else
        {
            // Cancelling picks the wait by the object's ID and the step function together.
            m_Manager->CancelCalls(m_Target->GetInstanceID(), &WWWDoneCallStep);
        }
        EXPECT_EQ(waiter.calls, 0);
        EXPECT_EQ(waiter.cleanups, 1);
        EXPECT_EQ(m_Request->references, 1);
    }
    m_Request->Release();
    EXPECT_TRUE(m_RequestDeleted);
}
} // namespace
