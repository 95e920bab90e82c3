/*
 * Registers listeners with a NotificationManager and checks who hears a notification about which
 * object, and in what order. Watch adds a Listener as user data for one message and one object;
 * Notify sends that message and returns the labels that Hear put in the shared g_Heard. A
 * listener's action runs inside the notification, so a test can add or remove receivers while it
 * is under way. The last test leaves the direct calls and goes through the manager table and the
 * engine's hook.
 */
#include "Runtime/GameCode/NotificationManager.h"

#include "Player/EngineSubsystems.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Cleared by SetUp and Notify only. A test that triggers a notification by another route sees its
// labels pile up.
std::vector<std::string> g_Heard;

// One receiver's user data: it records what it hears and may act on it.
struct Listener
{
    std::string label;
    std::function<void(Object*)> action;
};

// Records the label before the action, so a listener that removes itself is still on the list.
void Hear(Object* object, void* userData)
{
    Listener& listener = *static_cast<Listener*>(userData);
    g_Heard.push_back(listener.label);
    if (listener.action)
        listener.action(object);
}

class NotificationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Heard.clear();
        m_Manager = CreateObject<NotificationManager>();
        m_Watched = CreateObjectOfClass(GameObject::kClassID);
    }

    void TearDown() override
    {
        DestroyObject(m_Watched);
        DestroyObject(m_Manager);
    }

    // The manager gets the listener's address, so the listener must outlive any notification that
    // can reach it. Nothing prevents the same pair from being registered twice.
    void Watch(Listener& listener, Object* watched)
    {
        m_Manager->AddReceiver(EngineMessages::kOnDestroyedComponent, &Hear, &listener, watched);
    }

    std::vector<std::string> Notify(Object* object)
    {
        g_Heard.clear();
        m_Manager->Notify(EngineMessages::kOnDestroyedComponent, object);
        return g_Heard;
    }

    using Heard = std::vector<std::string>;
    NotificationManager* m_Manager = nullptr;
    Object* m_Watched = nullptr;
};

// An ordinary message carries the ID the message handler assigns to its name. The notification
// message is counted from 0 separately, so equal numbers in the two groups do not mean the same
// message.
TEST_F(NotificationTest, NotificationMessagesAreNumberedApartFromOrdinaryOnes)
{
    EXPECT_EQ(EngineMessages::kOnDestroyedComponent.messageID, 0);
    EXPECT_EQ(EngineMessages::kOnTransformChanged.messageID,
              GetMessageHandler().GetMessageID(EngineMessages::kOnTransformChanged.name));
    EXPECT_EQ(m_Manager->GetReceiverCount(EngineMessages::kOnDestroyedComponent), 0u);
}

// Registering "first" twice gives it two calls, at its first and third places. Watching null is a
// registration like the others, heard only when null is reported; it does not listen to every
// object.
TEST_F(NotificationTest, EveryRegistrationOfTheObjectIsCalledInRegistrationOrder)
{
    Object* unwatched = CreateObjectOfClass(GameObject::kClassID);
    Listener first{"first", nullptr};
    Listener second{"second", nullptr};
    Listener nobody{"null", nullptr};
    Watch(first, m_Watched);
    Watch(second, m_Watched);
    Watch(first, m_Watched);
    Watch(nobody, nullptr);
    EXPECT_EQ(Notify(m_Watched), (Heard{"first", "second", "first"}));
    EXPECT_EQ(Notify(unwatched), Heard{});
    EXPECT_EQ(Notify(nullptr), Heard{"null"});
    // Notify removes nothing.
    EXPECT_EQ(Notify(m_Watched), (Heard{"first", "second", "first"}));
    DestroyObject(unwatched);
}

// The order is "drops all", "other", "drops all". The first call removes both of its own entries,
// so the third is never reached although it was registered when the notification began. "added"
// joins during the notification and is heard only in the next one.
TEST_F(NotificationTest, CallbacksSeeRemovalsMadeEarlierInTheSameNotification)
{
    Listener dropsAll{"drops all", nullptr};
    Listener other{"other", nullptr};
    Listener added{"added", nullptr};
    dropsAll.action = [&](Object* object)
    {
        EXPECT_EQ(object, m_Watched);
        // Drops every registration of its own, and adds one that must wait.
        EXPECT_TRUE(m_Manager->RemoveReceiversWithUserData(EngineMessages::kOnDestroyedComponent, &dropsAll));
        Watch(added, m_Watched);
    };
    Watch(dropsAll, m_Watched);
    Watch(other, m_Watched);
    Watch(dropsAll, m_Watched);
    EXPECT_EQ(Notify(m_Watched), (Heard{"drops all", "other"}));
    EXPECT_EQ(Notify(m_Watched), (Heard{"other", "added"}));
}

// The listener watches two objects under the same user data, and one removal takes both
// registrations. The second removal finds nothing and answers false, leaving just "other".
TEST_F(NotificationTest, RemovingByUserDataAnswersWhetherAnythingWent)
{
    Listener listener{"listener", nullptr};
    Listener other{"other", nullptr};
    Object* second = CreateObjectOfClass(GameObject::kClassID);
    Watch(listener, m_Watched);
    Watch(listener, second);
    Watch(other, second);
    EXPECT_TRUE(m_Manager->RemoveReceiversWithUserData(EngineMessages::kOnDestroyedComponent, &listener));
    EXPECT_FALSE(m_Manager->RemoveReceiversWithUserData(EngineMessages::kOnDestroyedComponent, &listener));
    EXPECT_EQ(m_Manager->GetReceiverCount(EngineMessages::kOnDestroyedComponent), 1u);
    EXPECT_EQ(Notify(second), Heard{"other"});
    DestroyObject(second);
}

// Adding, removing and notifying are all tried with an ordinary message. The add logs an error and
// stores nothing, the removal answers false, and the notification reaches no one.
TEST_F(NotificationTest, AnOrdinaryMessageIsRefused)
{
    Listener listener{"listener", nullptr};
    LogCapture log;
    m_Manager->AddReceiver(EngineMessages::kOnTransformChanged, &Hear, &listener, m_Watched);
    EXPECT_TRUE(log.Contains("'OnTransformChanged' is not a notification message"));
    EXPECT_EQ(m_Manager->GetReceiverCount(EngineMessages::kOnDestroyedComponent), 0u);
    EXPECT_FALSE(m_Manager->RemoveReceiversWithUserData(EngineMessages::kOnTransformChanged, &listener));
    m_Manager->Notify(EngineMessages::kOnTransformChanged, m_Watched);
    EXPECT_TRUE(g_Heard.empty());
}

// Covers the three stages of a component's report: no manager in the slot, a manager in the slot,
// and a real destruction through the installed hook.
TEST_F(NotificationTest, ADyingComponentIsReportedThroughTheManagerInItsSlot)
{
    Component* component = CreateObject<Component>();
    Listener listener{"listener", nullptr};
    listener.action = [&](Object* object) { EXPECT_EQ(object, component); };
    Watch(listener, component);
    NotifyComponentDestroyed(component);
    // The manager and the registration already exist, but the report looks in the slot, which is
    // still empty.
    EXPECT_TRUE(g_Heard.empty());

    GetManagerTable().managers[kNotificationManagerSlot] = m_Manager;
    EXPECT_EQ(GetNotificationManager(), m_Manager);
    NotifyComponentDestroyed(component);
    EXPECT_EQ(g_Heard, Heard{"listener"});
    // Destroying the component reports it through the engine's hook.
    const EngineSubsystem& hook = GetEngineSubsystem(EngineLink::kComponentDestroyed);
    // The hook is installed just around the destruction and removed again, so it does not stay
    // active for later tests.
    hook.install();
    DestroyObject(component);
    hook.uninstall();
    // g_Heard was not cleared in between, so the two entries are the direct report and the one
    // made by the destruction.
    EXPECT_EQ(g_Heard, (Heard{"listener", "listener"}));
}
} // namespace
