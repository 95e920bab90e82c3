/*
 * Checks how a game object attaches, activates, messages, detaches and destroys its components.
 * RecordingComponent appends a line to the shared g_Events list from its callbacks, and the tests
 * compare that list with the exact sequence they expect, so the order of calls is part of what is
 * checked. The fixture clears the list before each test, and tests clear it again once their setup
 * is done to drop the setup's own events. Tests destroy their game objects themselves, which also
 * takes the attached components with them.
 */
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Global rather than a member of the component, because the destructor writes to it and the tests
// read it after the component is gone.
std::vector<std::string> g_Events;

// Records what the game object tells it; can be told to deactivate its own
// game object when activated.
class RecordingComponent : public Component
{
    KORVA_CLASS(RecordingComponent, Component, 1301)
public:
    ~RecordingComponent() override
    {
        // Looking at the owner from the destructor shows whether the game object let go of the
        // component before destroying it.
        g_Events.push_back(label + " destroyed" + (GetGameObjectOrNull() == nullptr ? " detached" : " attached"));
    }

    void Activate(ActivationMode) override
    {
        g_Events.push_back(label + " activate");
        // Re-enters the game object while its own activation is still going through the
        // components.
        if (deactivateOwnerOnActivate)
            GetGameObject().Deactivate();
    }
    void Deactivate(ActivationMode) override { g_Events.push_back(label + " deactivate"); }
    int GetFeatureMask() const override { return featureMask; }
    void OnFeatureMaskChanged(int mask) override { g_Events.push_back(label + " mask " + std::to_string(mask)); }

    static void InitClass()
    {
        // A class receives only the messages registered here, so HasReceiverFor and SendMessage
        // treat RecordingComponent differently from SilentComponent.
        RegisterMessage<&RecordingComponent::OnLayersChanged>(EngineMessages::kOnLayersChanged);
        RegisterMessage<&RecordingComponent::OnDidAddComponent>(EngineMessages::kOnDidAddComponent);
    }

    std::string label;
    bool deactivateOwnerOnActivate = false;
    int featureMask = 0;

private:
    void OnLayersChanged() { g_Events.push_back(label + " layers"); }
    void OnDidAddComponent(Component* added)
    {
        // The cast holds only if the added component is a RecordingComponent. The one test that
        // mixes classes attaches its SilentComponent first, before there is a recorder to hear of
        // it.
        g_Events.push_back(label + " saw add of " + static_cast<RecordingComponent*>(added)->label);
    }
};
KORVA_IMPLEMENT_CLASS(RecordingComponent, &RecordingComponent::InitClass);

// A component class that takes no message at all.
class SilentComponent : public Component
{
    KORVA_CLASS(SilentComponent, Component, 1302)
};
KORVA_IMPLEMENT_CLASS(SilentComponent);

class GameObjectTest : public testing::Test
{
protected:
    void SetUp() override { g_Events.clear(); }

    GameObject* NewGameObject(const char* name)
    {
        GameObject* gameObject = CreateObject<GameObject>();
        gameObject->SetName(name);
        return gameObject;
    }

    RecordingComponent* Add(GameObject& gameObject, const char* label, int featureMask = 0)
    {
        RecordingComponent* component = CreateObject<RecordingComponent>();
        // The label and mask must be set before attaching, since attaching already activates the
        // component and records events under its label.
        component->label = label;
        component->featureMask = featureMask;
        gameObject.AttachComponent(*component);
        return component;
    }

    static bool IsInList(IntrusiveList<GameObject>& list, const GameObject* gameObject)
    {
        bool found = false;
        list.ForEach([&](GameObject& each) { found = found || &each == gameObject; });
        return found;
    }
};

TEST_F(GameObjectTest, AttachingTellsTheNewComponentAndTheOthers)
{
    GameObject* gameObject = NewGameObject("Player");
    RecordingComponent* a = Add(*gameObject, "a");
    g_Events.clear();
    RecordingComponent* b = Add(*gameObject, "b");
    // Activation comes first, then the message about the addition goes to the components in order,
    // the new one included.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"b activate", "a saw add of b", "b saw add of b"}));
    EXPECT_EQ(gameObject->GetComponentIndex(b), 1);
    EXPECT_EQ(a->GetGameObjectOrNull(), gameObject);
    EXPECT_EQ(a->GetName(), "Player");
    // A component has no name of its own while attached: reading and writing go through to the
    // game object.
    a->SetName("Hero");
    EXPECT_EQ(gameObject->GetName(), "Hero");
    // With two components of the class, the first attached is returned. The count below goes by
    // derivation, so both recorders count as Component.
    EXPECT_EQ(gameObject->GetComponent<RecordingComponent>(), a);
    EXPECT_EQ(gameObject->CountComponentsOfClass(Component::kClassID), 2);
    DestroyObject(gameObject);
}

TEST_F(GameObjectTest, ActivationIsIdempotentAndMovesBetweenLists)
{
    GameObject* gameObject = NewGameObject("Lamp");
    Add(*gameObject, "a");
    g_Events.clear();
    // The game object is already active after creation, so this call must not activate the
    // component a second time.
    gameObject->Activate();
    EXPECT_TRUE(g_Events.empty());
    gameObject->Deactivate();
    gameObject->Deactivate();
    EXPECT_EQ(g_Events, std::vector<std::string>{"a deactivate"});
    EXPECT_FALSE(IsInList(GameObject::GetUntaggedActiveList(), gameObject));

    gameObject->SetTag(5); // inactive: no list
    EXPECT_FALSE(IsInList(GameObject::GetTaggedActiveList(), gameObject));
    gameObject->Activate();
    EXPECT_TRUE(IsInList(GameObject::GetTaggedActiveList(), gameObject));
    // While the game object is active, a change of tag moves it between the two lists at once;
    // zero means untagged.
    gameObject->SetTag(0);
    EXPECT_FALSE(IsInList(GameObject::GetTaggedActiveList(), gameObject));
    EXPECT_TRUE(IsInList(GameObject::GetUntaggedActiveList(), gameObject));
    DestroyObject(gameObject);
    EXPECT_FALSE(IsInList(GameObject::GetUntaggedActiveList(), gameObject));
}

TEST_F(GameObjectTest, AComponentThatDeactivatesItsOwnerDuringActivation)
{
    GameObject* gameObject = NewGameObject("Trap");
    RecordingComponent* first = Add(*gameObject, "first");
    Add(*gameObject, "second");
    gameObject->Deactivate();
    first->deactivateOwnerOnActivate = true;
    g_Events.clear();
    gameObject->Activate();
    // The outer activation reaches "first", which deactivates the owner; that nested call runs
    // over both components. The outer loop then carries on and still activates "second", although
    // the game object is inactive by now. What counts at the end is the owner's own state and its
    // absence from the active list.
    EXPECT_EQ(g_Events,
              (std::vector<std::string>{"first activate", "first deactivate", "second deactivate", "second activate"}));
    EXPECT_FALSE(gameObject->IsActive());
    EXPECT_FALSE(IsInList(GameObject::GetUntaggedActiveList(), gameObject));
    first->deactivateOwnerOnActivate = false;
    DestroyObject(gameObject);
}

TEST_F(GameObjectTest, LayersOutsideTheRangeAreRefused)
{
    GameObject* gameObject = NewGameObject("Layered");
    Add(*gameObject, "a");
    g_Events.clear();
    LogCapture capture;
    // 32 is the first number refused and 31, used below, the last one accepted. A refused layer
    // leaves the old value in place and sends no message.
    gameObject->SetLayer(32);
    EXPECT_TRUE(
        capture.Contains("A game object can only be in one layer. The layer needs to be in the range [0...32]"));
    EXPECT_EQ(gameObject->GetLayer(), 0u);
    EXPECT_TRUE(g_Events.empty());
    gameObject->SetLayer(31);
    EXPECT_EQ(gameObject->GetLayer(), 31u);
    EXPECT_EQ(g_Events, std::vector<std::string>{"a layers"});
    DestroyObject(gameObject);
}

TEST_F(GameObjectTest, DestructionDeactivatesAndDetachesComponentsLastToFirst)
{
    GameObject* gameObject = NewGameObject("Doomed");
    RecordingComponent* a = Add(*gameObject, "a");
    Add(*gameObject, "b");
    // Taken before the destruction, because the pointer must not be used afterwards; the ID can
    // still be looked up safely.
    const InstanceID componentID = a->GetInstanceID();
    g_Events.clear();
    DestroyObject(gameObject);
    // Each component is finished completely, deactivated, detached and then destroyed, before the
    // one in front of it is touched.
    EXPECT_EQ(g_Events, (std::vector<std::string>{"b deactivate", "b destroyed detached", "a deactivate",
                                                  "a destroyed detached"}));
    EXPECT_EQ(FindObjectByInstanceID(componentID), nullptr);
}

TEST_F(GameObjectTest, DetachingSendsRemovalAndLeavesTheComponentAlone)
{
    GameObject* gameObject = NewGameObject("Split");
    RecordingComponent* a = Add(*gameObject, "a");
    RecordingComponent* b = Add(*gameObject, "b");
    g_Events.clear();
    gameObject->DetachComponent(*a);
    EXPECT_EQ(g_Events, std::vector<std::string>{"a deactivate"});
    EXPECT_EQ(a->GetGameObjectOrNull(), nullptr);
    // The later component moves up, from index 1 to 0, so an index must not be kept across a
    // detach.
    EXPECT_EQ(gameObject->GetComponentIndex(b), 0);
    // Without a game object to ask, the name falls back to that of the class.
    EXPECT_EQ(a->GetName(), "RecordingComponent");
    // The detached component is no longer destroyed along with the game object, so the test has to
    // do it.
    DestroyObject(a);
    DestroyObject(gameObject);
}

TEST_F(GameObjectTest, FeatureMaskCombinesComponentsAndTellsThemOfChanges)
{
    GameObject* gameObject = NewGameObject("Features");
    Add(*gameObject, "a", kFeatureCollisionStay);
    g_Events.clear();
    Add(*gameObject, "b", kFeatureWillRenderObject);
    // The game object's mask is the bitwise OR of its components' masks. Adding "b" changes it,
    // and the last event shows that the new component is told the combined value, not just its own
    // bit.
    const int combined = kFeatureCollisionStay | kFeatureWillRenderObject;
    EXPECT_EQ(gameObject->GetSupportedFeatureMask(), combined);
    EXPECT_EQ(g_Events.back(), "b mask " + std::to_string(combined));

    gameObject->Deactivate();
    gameObject->RefreshFeatureMask();
    EXPECT_EQ(gameObject->GetSupportedFeatureMask(), combined); // recomputed on demand
    DestroyObject(gameObject);
}

TEST_F(GameObjectTest, MessagesReachOnlyClassesThatTakeThem)
{
    GameObject* empty = NewGameObject("Empty");
    EXPECT_FALSE(empty->HasReceiverFor(EngineMessages::kOnLayersChanged));
    DestroyObject(empty);

    GameObject* gameObject = NewGameObject("Mixed");
    SilentComponent* silent = CreateObject<SilentComponent>();
    gameObject->AttachComponent(*silent);
    EXPECT_FALSE(gameObject->HasReceiverFor(EngineMessages::kOnLayersChanged));
    RecordingComponent* a = Add(*gameObject, "a");
    Add(*gameObject, "b");
    EXPECT_TRUE(gameObject->HasReceiverFor(EngineMessages::kOnLayersChanged));
    g_Events.clear();
    // Sending through a component addresses the whole game object, so both recorders hear it
    // although the sender takes no message itself.
    silent->SendMessage(EngineMessages::kOnLayersChanged);
    gameObject->SendMessage(EngineMessages::kOnDestroyedComponent); // a notification: never by class
    EXPECT_EQ(g_Events, (std::vector<std::string>{"a layers", "b layers"}));

    // To one component only, and only when its class takes the message.
    g_Events.clear();
    SendMessageToComponent(*a, EngineMessages::kOnLayersChanged);
    SendMessageToComponent(*silent, EngineMessages::kOnLayersChanged);
    SendMessageToComponent(*a, EngineMessages::kOnDestroyedComponent);
    EXPECT_EQ(g_Events, std::vector<std::string>{"a layers"});
    DestroyObject(gameObject);
}

TEST_F(GameObjectTest, ReferenceOfTheWrongClassResolvesToNull)
{
    GameObject* gameObject = NewGameObject("Confused");
    GameObject* notAComponent = NewGameObject("Other");
    // Builds an entry by hand whose class ID promises a RecordingComponent while its reference
    // leads to a game object. AttachComponent accepts only a Component, so it cannot produce this
    // state. The lookup must check the resolved object's class, log the mismatch and return null.
    GameObject::ComponentPair entry(RecordingComponent::kClassID, LazyObjectRef<Component>());
    entry.second.SetUnresolved(notAComponent->GetInstanceID());
    gameObject->GetComponentContainerInternal().push_back(entry);
    LogCapture capture;
    EXPECT_EQ(gameObject->GetComponentOfClass(RecordingComponent::kClassID), nullptr);
    EXPECT_TRUE(capture.Contains("is referenced where a Component is expected"));
    // The false entry is taken out before the destruction, which would otherwise run into it while
    // going through the components.
    gameObject->GetComponentContainerInternal().clear();
    DestroyObject(gameObject);
    DestroyObject(notAComponent);
}
} // namespace
