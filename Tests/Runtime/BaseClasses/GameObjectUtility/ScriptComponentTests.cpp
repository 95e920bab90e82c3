/*
 * Tests how script components are added, refused, found and removed when their requirements come
 * from managed classes. The fixture fills a fake host with a few related classes and their
 * scripts, and AddComponent and its companions then consult that host for what a script is and
 * needs. Order matters throughout: required components are expected ahead of the one that asked
 * for them, and the event list of a script component shows the steps it went through.
 */
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/ScriptComponentHost.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Runtime/BaseClasses/GameObjectUtility/FakeScriptComponentHost.h"
#include "Tests/Runtime/BaseClasses/GameObjectUtility/GameObjectUtilityTest.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Names = std::vector<std::string>;
using StandIn::MonoBehaviour;

class ScriptComponentTest : public GameObjectUtilityTest
{
protected:
    // The references are bound to records inside m_Host, which is why the host is declared, and
    // therefore constructed, ahead of them.
    ScriptComponentTest()
        : m_EngineRigidbody(m_Host.AddClass("KorvaEngine", "Rigidbody"))
        , m_Leader(m_Host.AddClass("", "Leader"))
        , m_SubLeader(m_Host.AddClass("", "SubLeader", &m_Leader))
        , m_Follower(m_Host.AddClass("Game", "Follower"))
        , m_Mover(m_Host.AddClass("", "Mover"))
    {
        // Links the managed Rigidbody class to the engine's class ID; without it the host would
        // have no managed class to report for a rigid body component.
        m_Host.MapEngineClass(Rigidbody::kClassID, m_EngineRigidbody);
        m_Follower.requiredComponents = {&m_Leader};
        // The leading null shows that an unresolvable requirement is passed over and does not stop
        // the ones after it.
        m_Mover.requiredComponents = {nullptr, &m_EngineRigidbody};
        m_LeaderScript = m_Host.AddScript(m_Leader);
        m_SubLeaderScript = m_Host.AddScript(m_SubLeader);
        m_FollowerScript = m_Host.AddScript(m_Follower);
        m_MoverScript = m_Host.AddScript(m_Mover);
    }

    // A refusal is recorded as a failure but does not end the test, so callers assert on the
    // returned pointer before they use it.
    MonoBehaviour* AddScript(GameObject& gameObject, MonoScript* script)
    {
        const Result<Component*> added = AddComponent(gameObject, MonoBehaviour::kClassID, script);
        EXPECT_TRUE(added) << added.Error();
        return static_cast<MonoBehaviour*>(added.Value());
    }

    // Script names in list order; "-" for engine components.
    Names ScriptNames(GameObject& gameObject)
    {
        Names names;
        for (int i = 0; i < gameObject.GetComponentCount(); ++i)
        {
            Component* component = gameObject.GetComponentAtIndex(i);
            names.push_back(ToMonoBehaviour(component) != nullptr ? GetComponentDisplayName(*component) : "-");
        }
        return names;
    }

    // TearDown runs before the fixture's members are destroyed, so game objects still find the
    // host installed while they are being taken down.
    FakeScriptComponentHost m_Host;
    FakeManagedClass& m_EngineRigidbody;
    FakeManagedClass& m_Leader;
    FakeManagedClass& m_SubLeader;
    FakeManagedClass& m_Follower;
    FakeManagedClass& m_Mover;
    MonoScript* m_LeaderScript;
    MonoScript* m_SubLeaderScript;
    MonoScript* m_FollowerScript;
    MonoScript* m_MoverScript;
};

TEST_F(ScriptComponentTest, ScriptsThatCannotBeAttachedAreRefusedWithTheirReason)
{
    // Abstractness is a property of the managed class, so the rows that need it pass this one
    // class, while the other rows pass a null class.
    FakeManagedClass& abstractClass = m_Host.AddClass("", "Bad");
    abstractClass.isAbstract = true;
    MonoClass* abstractMono = FakeScriptComponentHost::ToMono(&abstractClass);
    struct Case
    {
        ScriptDescription script; // name "Bad" throughout
        bool noScript;
        bool compileErrors;
        int32_t contentVersion;
        const char* refusal; // null when accepted
    };
    const int32_t kNew = kAbstractScriptRefusalVersion;
    // One below the threshold, the nearest version at which an abstract class is still accepted.
    const int32_t kOld = kAbstractScriptRefusalVersion - 1;
    // Neighbouring rows often differ in one input to show what decides the message. The two rows
    // with 0 and a null class differ in the compile error flag alone: set, the advice is to
    // compile first; clear, it is to derive from MonoBehaviour. The last two rows differ in
    // content version alone, and the older one accepts the abstract class.
    const Case cases[] = {
        {{}, true, false, kNew, "Can't add script behaviour because the script couldn't be found."},
        {{4, false, nullptr, "Bad"},
         false,
         true,
         kNew,
         "Can't add script behaviour Bad. You need to fix all compile errors in all scripts first!"},
        {{4, true, abstractMono, "Bad"},
         false,
         false,
         kNew,
         "Can't add script behaviour Bad. The scripts file name does not match the name of the class defined in the "
         "script!"},
        {{-1, true, nullptr, "Bad"},
         false,
         false,
         kNew,
         "Can't add script behaviour Bad because it is an editor script. To attach a script it needs to be outside "
         "the 'Editor' folder."},
        {{-1, false, nullptr, "Bad"},
         false,
         true,
         kNew,
         "Script Bad has not finished compilation yet. Please wait until compilation of the script has finished and "
         "try again."},
        {{7, false, nullptr, "Bad"},
         false,
         false,
         kNew,
         "Can't add script behaviour Bad. The script needs to derive from MonoBehaviour!"},
        {{0, false, nullptr, "Bad"},
         false,
         true,
         kNew,
         "Can't add script behaviour 'Bad'. All scripts need to successfully compile first!"},
        {{0, false, nullptr, "Bad"},
         false,
         false,
         kNew,
         "Can't add script behaviour 'Bad'. The script needs to derive from MonoBehaviour!"},
        {{0, false, abstractMono, "Bad"},
         false,
         false,
         kNew,
         "Can't add script behaviour 'Bad'. The script class can't be abstract!"},
        {{0, false, abstractMono, "Bad"}, false, false, kOld, nullptr},
    };
    for (const Case& c : cases)
    {
        // The row's refusal is null when acceptance is expected, so a fixed word labels that
        // trace.
        SCOPED_TRACE(c.refusal != nullptr ? c.refusal : "accepted");
        m_Host.compileErrors = c.compileErrors;
        m_Host.contentVersion = c.contentVersion;
        // Each row's script stays in the host for the rest of the test, so later rows run with the
        // earlier ones still registered.
        MonoScript* script = c.noScript ? nullptr : m_Host.AddScript(c.script);
        GameObject& gameObject = NewGameObject("Scripted");
        // Counts live objects of all classes derived from Component, after the game object exists
        // and before the attempt. An unchanged count afterwards shows that a refusal leaves no
        // half-made component behind, attached or not.
        const size_t liveBefore = CountLiveObjects(Component::kClassID);

        const Result<Component*> added = AddComponent(gameObject, MonoBehaviour::kClassID, script);
        if (c.refusal != nullptr)
        {
            EXPECT_FALSE(added);
            EXPECT_EQ(added.Error(), c.refusal);
            EXPECT_EQ(CountLiveObjects(Component::kClassID), liveBefore);
        }
        else
        {
            // Must end the test on failure, because the value is dereferenced next.
            ASSERT_TRUE(added) << added.Error();
            EXPECT_EQ(static_cast<MonoBehaviour*>(added.Value())->script, script);
        }
    }
}

TEST_F(ScriptComponentTest, ScriptComponentGetsItsRequirementsThenItsScriptThenAwake)
{
    GameObject& gameObject = NewGameObject("Walker");
    MonoBehaviour* mover = AddScript(gameObject, m_MoverScript);
    ASSERT_NE(mover, nullptr);
    // Requirements resolve depth first: Mover asks for Rigidbody, Rigidbody asks for Transform, so
    // Transform comes first and the script last.
    EXPECT_EQ(ComponentNames(gameObject), (Names{"Transform", "Rigidbody", "MonoBehaviour"}));
    // The script is set before awake, and the after-load step follows both, so neither of the
    // later steps runs on a component without its script.
    EXPECT_EQ(mover->events, (Names{"set script Mover", "awake", "after load"}));

    // Several script components may share a game object.
    ASSERT_NE(AddScript(gameObject, m_MoverScript), nullptr);
    // The second Mover finds the rigid body already there and adds only itself, giving four
    // entries rather than six.
    EXPECT_EQ(ScriptNames(gameObject), (Names{"-", "-", "Mover (Script)", "Mover (Script)"}));
}

TEST_F(ScriptComponentTest, ScriptRequirementsAreMatchedByClassAndNamespace)
{
    // The namespace differs from KorvaEngine in letter case only and is still expected to match
    // the engine's collider.
    FakeManagedClass& lowerCaseNamespace = m_Host.AddClass("korvaengine", "SphereCollider");
    FakeManagedClass& notRegistered = m_Host.AddClass("KorvaEngine", "Animation");
    FakeManagedClass& notAComponent = m_Host.AddClass("KorvaEngine", "Material");
    // This class gets no script in the host, so the lookup by class finds nothing to attach for
    // it.
    FakeManagedClass& noScript = m_Host.AddClass("", "Orphan");
    FakeManagedClass& needy = m_Host.AddClass("", "Needy");
    // Five requirements yield two: the first three lead to no component, SphereCollider brings its
    // Transform along, and Leader is added as a script. The usable ones stand last to show that
    // those passed over do not end the loop.
    needy.requiredComponents = {&notRegistered, &notAComponent, &noScript, &lowerCaseNamespace, &m_Leader};

    // Capturing starts before the script is added, so the empty text expected below shows that
    // requirements are passed over silently.
    LogCapture log;
    GameObject& gameObject = NewGameObject("Needy");
    ASSERT_NE(AddScript(gameObject, m_Host.AddScript(needy)), nullptr);
    EXPECT_EQ(ComponentNames(gameObject), (Names{"Transform", "SphereCollider", "MonoBehaviour", "MonoBehaviour"}));
    EXPECT_EQ(ScriptNames(gameObject), (Names{"-", "-", "Leader (Script)", "Needy (Script)"}));
    EXPECT_EQ(log.GetText(), "");

    // A script of a derived class satisfies a requirement of its base.
    GameObject& led = NewGameObject("Led");
    ASSERT_NE(AddScript(led, m_SubLeaderScript), nullptr);
    ASSERT_NE(AddScript(led, m_FollowerScript), nullptr);
    // Follower asks for Leader, and SubLeader has Leader as its base, so no separate Leader
    // appears. There is no Transform either, as none of these scripts requires one.
    EXPECT_EQ(ScriptNames(led), (Names{"SubLeader (Script)", "Follower (Script)"}));
}

TEST_F(ScriptComponentTest, ScriptsRequiringEachOtherAreAddedOnce)
{
    FakeManagedClass& ping = m_Host.AddClass("", "Ping");
    FakeManagedClass& pong = m_Host.AddClass("", "Pong");
    ping.requiredComponents = {&pong};
    pong.requiredComponents = {&ping};
    MonoScript* pingScript = m_Host.AddScript(ping);
    // The returned pointer is not needed, but the script must be registered: otherwise Ping's
    // requirement would find no script and the cycle would never be entered.
    m_Host.AddScript(pong);

    GameObject& gameObject = NewGameObject("Rally");
    ASSERT_NE(AddScript(gameObject, pingScript), nullptr);
    // Adding Ping first brings in Pong, whose own requirement is the Ping already under way. That
    // one is not added again, so the recursion ends with Pong in the list ahead of Ping.
    EXPECT_EQ(ScriptNames(gameObject), (Names{"Pong (Script)", "Ping (Script)"}));
}

TEST_F(ScriptComponentTest, AddingByScriptClassName)
{
    GameObject& gameObject = NewGameObject("Named");
    const Result<Component*> leader = AddComponentByName(gameObject, "Leader");
    ASSERT_TRUE(leader) << leader.Error();
    EXPECT_EQ(GetComponentDisplayName(*leader.Value()), "Leader (Script)");
    // Script class names are compared with letter case, so the lower-case form finds neither a
    // script nor an engine class.
    EXPECT_EQ(AddComponentByName(gameObject, "leader").Error(),
              "Can't add component because class 'leader' doesn't exist!");
    // Naming the script component class itself is a different failure: the class exists, but no
    // script comes with it, so the message is the one for a null script.
    EXPECT_EQ(AddComponentByName(gameObject, "MonoBehaviour").Error(),
              "Can't add script behaviour because the script couldn't be found.");
}

TEST_F(ScriptComponentTest, RemovalCheckWithScripts)
{
    struct Case
    {
        const char* description;
        std::vector<MonoScript*> scripts; // null adds a rigid body (with its transform)
        int removed;
        const char* refusal;
    };
    // Indices count the components that requirements bring in. Mover alone gives Transform at 0,
    // Rigidbody at 1 and Mover at 2, so index 1 is the rigid body. Leader and Follower need no
    // engine component, so index 0 is already a script. With two Leaders the second still serves
    // Follower, and the first may go.
    const Case cases[] = {
        {"rigid body a script requires",
         {m_MoverScript},
         1,
         "Can't remove Rigidbody because Mover (Script) depends on it"},
        {"script another script requires",
         {m_LeaderScript, m_FollowerScript},
         0,
         "Can't remove Leader (Script) because Follower (Script) depends on it"},
        {"derived script another script requires",
         {m_SubLeaderScript, m_FollowerScript},
         0,
         "Can't remove SubLeader (Script) because Follower (Script) depends on it"},
        {"one of two required scripts", {m_LeaderScript, m_LeaderScript, m_FollowerScript}, 0, nullptr},
        {"script nothing requires", {m_LeaderScript, m_FollowerScript}, 1, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.description);
        GameObject& gameObject = NewGameObject("Scripted");
        for (MonoScript* script : c.scripts)
            ASSERT_NE(AddScript(gameObject, script), nullptr);
        // Read after all scripts are added, since requirements can make the count larger than the
        // number of scripts in the row.
        const int before = gameObject.GetComponentCount();
        Component& removed = *gameObject.GetComponentAtIndex(c.removed);

        const Result<> detached = DetachComponentChecked(removed);
        EXPECT_EQ(detached.Ok(), c.refusal == nullptr);
        EXPECT_EQ(detached.Error(), c.refusal != nullptr ? c.refusal : "");
        EXPECT_EQ(gameObject.GetComponentCount(), detached ? before - 1 : before);
        // A detached component is no longer reached through its game object, so it is destroyed
        // here; a refused one stays with its owner.
        if (detached)
            DestroyObject(&removed);
    }
}

TEST_F(ScriptComponentTest, FindingAScriptComponentByItsScriptClass)
{
    GameObject& gameObject = NewGameObject("Finder");
    MonoBehaviour* withoutInstance = AddScript(gameObject, m_SubLeaderScript);
    // Cleared after the component was added, which leaves its script set but makes the host report
    // no instance class for it.
    withoutInstance->hasInstance = false;
    MonoBehaviour* follower = AddScript(gameObject, m_FollowerScript);
    MonoBehaviour* subLeader = AddScript(gameObject, m_SubLeaderScript);
    Component* rigidbody = AddComponent(gameObject, Rigidbody::kClassID).Value();

    // A script that is known but has no managed class, so there is nothing to compare components
    // with.
    MonoScript* uncompiled = m_Host.AddScript({kScriptBehaviour, false, nullptr, "Uncompiled"});
    // Searching for Leader passes over the first SubLeader, which has no instance, and Follower,
    // which is unrelated. It ends at the second SubLeader, which matches through its base class.
    EXPECT_EQ(GetComponentOfClassOrScript(gameObject, MonoBehaviour::kClassID, m_LeaderScript), subLeader);
    EXPECT_EQ(GetComponentOfClassOrScript(gameObject, MonoBehaviour::kClassID, m_FollowerScript), follower);
    EXPECT_EQ(GetComponentOfClassOrScript(gameObject, MonoBehaviour::kClassID, m_MoverScript), nullptr);
    EXPECT_EQ(GetComponentOfClassOrScript(gameObject, MonoBehaviour::kClassID, uncompiled), nullptr);
    // For script components a null script matches nothing, rather than the first script component;
    // for an engine class, as in the next check, the class ID alone decides.
    EXPECT_EQ(GetComponentOfClassOrScript(gameObject, MonoBehaviour::kClassID, nullptr), nullptr);
    EXPECT_EQ(GetComponentOfClassOrScript(gameObject, Rigidbody::kClassID, nullptr), rigidbody);

    EXPECT_TRUE(IsScriptOfClass(*subLeader, FakeScriptComponentHost::ToMono(&m_Leader)));
    EXPECT_FALSE(IsScriptOfClass(*follower, FakeScriptComponentHost::ToMono(&m_Leader)));
    // An engine component is matched through the managed class mapped to its class ID in the
    // fixture's constructor.
    EXPECT_TRUE(IsScriptOfClass(*rigidbody, FakeScriptComponentHost::ToMono(&m_EngineRigidbody)));
    EXPECT_FALSE(IsScriptOfClass(*rigidbody, nullptr));
    EXPECT_EQ(GetComponentDisplayName(*rigidbody), "Rigidbody");
    // The conversion yields null for an engine component and for null itself, so callers can use
    // it as a test, as ScriptNames does.
    EXPECT_EQ(ToMonoBehaviour(rigidbody), nullptr);
    EXPECT_EQ(ToMonoBehaviour(subLeader), subLeader);
    EXPECT_EQ(ToMonoBehaviour(nullptr), nullptr);
}
} // namespace
