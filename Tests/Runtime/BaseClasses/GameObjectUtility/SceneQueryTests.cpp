#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/SceneQueries.h"
#include "Tests/Runtime/BaseClasses/GameObjectUtility/GameObjectUtilityTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
std::vector<std::string> g_Received;

// Records "OnApplicationQuit" with its game object's name; may destroy
// another game object when it gets it.
class QuitRecorder : public Component
{
    KORVA_CLASS(QuitRecorder, Component, 1401)
public:
    static void InitClass() { RegisterMessage<&QuitRecorder::OnQuit>(EngineMessages::kOnApplicationQuit); }

    InstanceID destroyOnQuit = 0;

private:
    void OnQuit()
    {
        g_Received.push_back(GetName());
        DestroyObject(FindObjectByInstanceID(destroyOnQuit));
    }
};
KORVA_IMPLEMENT_CLASS(QuitRecorder, &QuitRecorder::InitClass);

class SceneQueryTest : public GameObjectUtilityTest
{
protected:
    GameObject& Tagged(const char* name, uint16_t tag)
    {
        GameObject& gameObject = NewGameObject(name);
        gameObject.SetTag(tag);
        return gameObject;
    }
};

TEST_F(SceneQueryTest, TagQueriesSeeOnlyActiveGameObjectsInActivationOrder)
{
    GameObject& untagged = NewGameObject("Untagged");
    GameObject& first = Tagged("First", 5);
    Tagged("Other", 6);
    GameObject& second = Tagged("Second", 5);
    GameObject& hidden = Tagged("Hidden", 5);
    hidden.Deactivate();

    EXPECT_EQ(FindGameObjectWithTag(5), &first);
    std::vector<GameObject*> found{&untagged};
    FindGameObjectsWithTag(5, found);
    EXPECT_EQ(found, (std::vector<GameObject*>{&first, &second}));

    // Reactivation moves a game object to the end of the list.
    first.Deactivate();
    first.Activate();
    EXPECT_EQ(FindGameObjectWithTag(5), &second);

    EXPECT_EQ(FindGameObjectWithTag(0), nullptr);
    FindGameObjectsWithTag(0, found);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(FindGameObjectWithTag(7), nullptr);
    EXPECT_EQ(FindGameObjectWithTag(0x10005), nullptr);
}

TEST_F(SceneQueryTest, MessageToAllReachesActiveGameObjectsAndSkipsOnesDestroyedOnTheWay)
{
    g_Received.clear();
    GameObject& a = NewGameObject("A");
    GameObject& b = NewGameObject("B");
    GameObject& sleeping = NewGameObject("Sleeping");
    auto& recorderA = static_cast<QuitRecorder&>(Attach(a, QuitRecorder::kClassID));
    Attach(b, QuitRecorder::kClassID);
    Attach(sleeping, QuitRecorder::kClassID);
    sleeping.Deactivate();
    // Whichever of the two is reached first takes the other one down.
    auto& recorderB = static_cast<QuitRecorder&>(*b.GetComponentAtIndex(0));
    recorderA.destroyOnQuit = b.GetInstanceID();
    recorderB.destroyOnQuit = a.GetInstanceID();
    ASSERT_LT(b.GetInstanceID(), a.GetInstanceID());

    SendMessageToAllGameObjects(EngineMessages::kOnApplicationQuit);
    // Run-time ids count down: B, made after A, has the lower id and is
    // reached first.
    EXPECT_EQ(g_Received, (std::vector<std::string>{"B"}));
}

TEST_F(SceneQueryTest, MessageToAllGoesInAscendingInstanceIDOrder)
{
    g_Received.clear();
    // Ids given out of order, far apart, so no hash order can pass for it.
    const std::vector<std::pair<InstanceID, const char*>> made = {
        {900010, "Ninth"}, {200004, "Second"}, {700000, "Seventh"}, {100002, "First"}, {500008, "Fifth"}};
    for (const auto& [id, name] : made)
    {
        auto* gameObject = CreateObject<GameObject>(id);
        gameObject->SetName(name);
        Attach(*gameObject, QuitRecorder::kClassID);
    }
    SendMessageToAllGameObjects(EngineMessages::kOnApplicationQuit);
    EXPECT_EQ(g_Received, (std::vector<std::string>{"First", "Second", "Fifth", "Seventh", "Ninth"}));
    for (const auto& entry : made)
        DestroyObject(FindObjectByInstanceID(entry.first));
}
} // namespace
