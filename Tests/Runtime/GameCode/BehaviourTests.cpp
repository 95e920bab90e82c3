/*
 * Tests how behaviours join and leave the update managers, and how a manager's run walks its
 * members. A test behaviour writes its label and the operation's name to one shared call log, so
 * expected logs check both who was called and in what order. The fixture puts fresh managers in
 * their slots and gives behaviours game objects of their own, while the tests change enabled
 * state, activation or lifetime before or in the middle of a run. The last tests cover how the
 * enabled flag is stored, read back and described in a type tree.
 */
#include "Runtime/GameCode/Behaviour.h"

#include "Runtime/GameCode/BehaviourManagers.h"
#include "Runtime/Serialize/MemoryBlockCache.h"
#include "Runtime/Serialize/MemoryStream.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Shared by the behaviours of a test and outlives it, so SetUp empties it, and a test clears it
// again before a run whose calls it compares.
std::vector<std::string> g_Calls;

// Joins all four update managers and records every call it gets; a test can
// hang an action on its Update.
class TestBehaviour : public Behaviour
{
    KORVA_CLASS(TestBehaviour, Behaviour, 1701)
public:
    void Update() override
    {
        // Logged before the action runs, so the caller's entry stands ahead of whatever its action
        // causes.
        g_Calls.push_back(label + " Update");
        if (onUpdate)
            onUpdate();
    }
    void FixedUpdate() override { g_Calls.push_back(label + " FixedUpdate"); }
    void LateUpdate() override { g_Calls.push_back(label + " LateUpdate"); }

    std::string label;
    // Runs inside the manager's walk, which is how tests change or destroy other members halfway
    // through a run.
    std::function<void()> onUpdate;
    // Counts calls of AddToManager, not managers: one join enters four managers but adds 1.
    // Together with leaves it shows whether a state change really moved the behaviour.
    int joins = 0;
    int leaves = 0;

protected:
    // Puts the behaviour in both managers that call Update, so running each of them would log
    // Update twice. RunUpdate therefore runs only one.
    void AddToManager() override
    {
        ++joins;
        for (BaseBehaviourManager* manager : Managers())
            manager->AddBehaviour(this);
    }
    void RemoveFromManager() override
    {
        ++leaves;
        for (BaseBehaviourManager* manager : Managers())
            manager->RemoveBehaviour(this);
    }

private:
    // Looks the managers up on each call rather than keeping them, because SetUp creates new ones
    // for each test.
    static std::vector<BaseBehaviourManager*> Managers()
    {
        return {GetBehaviourManager(), GetFixedBehaviourManager(), GetLateBehaviourManager(), GetUpdateManager()};
    }
};
KORVA_IMPLEMENT_CLASS(TestBehaviour);

// The same, called the way the script component is: through direct calls of
// its own operations rather than the virtual ones.
class DirectTestBehaviour final : public TestBehaviour
{
    KORVA_CLASS(DirectTestBehaviour, TestBehaviour, 1704)
public:
    // Instantiated with this class, so the calls handed to a manager reach the methods inherited
    // from TestBehaviour and log the same entries as the virtual path.
    BehaviourCall GetCall(BehaviourOperation operation) const override
    {
        return DirectBehaviourCalls<DirectTestBehaviour>::Get(operation);
    }
};
KORVA_IMPLEMENT_CLASS(DirectTestBehaviour);

// Owns the managers and the game objects of one test. Behaviours made by AddBehaviour hang on
// listed game objects, so a test rarely has to clean up after itself.
class BehaviourTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Calls.clear();
        const std::pair<ClassID, ManagerSlot> managers[] = {
            {BehaviourManager::kClassID, kBehaviourManagerSlot},
            {FixedBehaviourManager::kClassID, kFixedBehaviourManagerSlot},
            {LateBehaviourManager::kClassID, kLateBehaviourManagerSlot},
            {UpdateManager::kClassID, kUpdateManagerSlot},
        };
        for (const auto& [classID, slot] : managers)
            GetManagerTable().managers[slot] = static_cast<GameManager*>(CreateObjectOfClass(classID));
    }

    // Game objects go first: destroying one makes its behaviours leave, and RemoveFromManager
    // still calls into the managers. The second loop walks the slot numbers from the first
    // constant to the last, so it relies on the four slots lying within that range.
    void TearDown() override
    {
        for (GameObject* gameObject : m_GameObjects)
            DestroyObject(gameObject);
        for (int slot = kBehaviourManagerSlot; slot <= kUpdateManagerSlot; ++slot)
            DestroyObject(GetManager(slot));
    }

    // A behaviour on a game object of its own; id 0 takes a run-time id.
    template <class BehaviourClass = TestBehaviour>
    TestBehaviour& AddBehaviour(const std::string& label, bool activeGameObject = true, InstanceID id = 0)
    {
        GameObject* gameObject = CreateObject<GameObject>();
        m_GameObjects.push_back(gameObject);
        // Done before the behaviour is attached, so that attaching meets an inactive game object
        // and no join happens.
        if (!activeGameObject)
            gameObject->Deactivate();
        TestBehaviour* behaviour = CreateObject<BehaviourClass>(id);
        behaviour->label = label;
        gameObject->AttachComponent(*behaviour);
        return *behaviour;
    }

    // Runs the BehaviourManager alone and returns a copy of what this run logged. Earlier entries
    // are dropped first, so runs can be compared one by one.
    static std::vector<std::string> RunUpdate()
    {
        g_Calls.clear();
        GetBehaviourManager()->Update();
        return g_Calls;
    }

    using Calls = std::vector<std::string>;
    // Destroyed in TearDown. A test that destroys one itself must take it out first, or it would
    // be destroyed twice. The newest is at the back.
    std::vector<GameObject*> m_GameObjects;
};

TEST_F(BehaviourTest, EachManagerCallsItsOwnOperationOnEveryMember)
{
    // One through the virtual operations, one through direct calls.
    AddBehaviour("a");
    AddBehaviour<DirectTestBehaviour>("b");
    const struct
    {
        // A getter rather than a manager pointer, so the table works with whichever manager sits
        // in the slot when the case runs.
        BaseBehaviourManager* (*manager)();
        const char* operation;
    } cases[] = {
        {&GetBehaviourManager, "Update"},
        {&GetFixedBehaviourManager, "FixedUpdate"},
        {&GetLateBehaviourManager, "LateUpdate"},
        {&GetUpdateManager, "Update"},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.operation);
        g_Calls.clear();
        test.manager()->Update();
        // Both are run-time objects: the later one has the lower id.
        EXPECT_EQ(g_Calls, (Calls{std::string("b ") + test.operation, std::string("a ") + test.operation}));
    }
}

TEST_F(BehaviourTest, RunTimeBehavioursRunBeforeLoadedOnesThenByAscendingID)
{
    // Creation order is deliberately mixed. The two run-time behaviours come out newest first
    // because the later one has the lower id; the loaded ones follow as 200002, then 200008.
    AddBehaviour("loaded 8", true, 200008);
    AddBehaviour("run-time first");
    AddBehaviour("loaded 2", true, 200002);
    AddBehaviour("run-time second");
    EXPECT_EQ(RunUpdate(),
              (Calls{"run-time second Update", "run-time first Update", "loaded 2 Update", "loaded 8 Update"}));
}

TEST_F(BehaviourTest, ChangesMadeDuringAWalkTakeEffectInTheNextRun)
{
    TestBehaviour& first = AddBehaviour("first");   // higher id: runs second
    TestBehaviour& runner = AddBehaviour("runner"); // runs first
    TestBehaviour& late = AddBehaviour("late");     // created last: runs before runner
    late.SetEnabled(false);
    runner.onUpdate = [&]
    {
        // The walk has already passed late's place, so it is first called in the next run, where
        // its lower id puts it ahead of runner.
        late.SetEnabled(true);
        first.SetEnabled(false);
    };
    // Ids: late < runner < first. First has left before its turn comes.
    EXPECT_EQ(RunUpdate(), (Calls{"runner Update"}));
    runner.onUpdate = nullptr;
    EXPECT_EQ(RunUpdate(), (Calls{"late Update", "runner Update"}));
}

TEST_F(BehaviourTest, BehaviourEnabledDuringTheWalkAheadOfItIsNotCalledUntilTheNextRun)
{
    TestBehaviour& enabler = AddBehaviour("enabler");
    TestBehaviour& sleeper = AddBehaviour("sleeper"); // lower id, but enabled later
    sleeper.SetEnabled(false);
    // A complete run while sleeper is out, so that enabling it later is a join from outside and
    // not a leave and rejoin of a listed member.
    RunUpdate();
    TestBehaviour& runsFirst = AddBehaviour("runs first");
    // Ids: runs first < sleeper < enabler. Sleeper's turn would still lie ahead when it joins, yet
    // the walk keeps to the members it started with.
    runsFirst.onUpdate = [&] { sleeper.SetEnabled(true); };
    (void)enabler;
    EXPECT_EQ(RunUpdate(), (Calls{"runs first Update", "enabler Update"}));
    runsFirst.onUpdate = nullptr;
    EXPECT_EQ(RunUpdate(), (Calls{"runs first Update", "sleeper Update", "enabler Update"}));
}

TEST_F(BehaviourTest, AMemberChangedDuringTheWalkIsCalledAsItStandsAtItsTurn)
{
    // The manager keeps each member's call after its first run; a change made
    // by an earlier member during a later run decides all the same.
    const struct
    {
        const char* name;
        void (*change)(TestBehaviour& target);
        bool called;
    } cases[] = {
        {"disabled", [](TestBehaviour& target) { target.SetEnabled(false); }, false},
        {"disabled and enabled again",
         [](TestBehaviour& target)
         {
             target.SetEnabled(false);
             target.SetEnabled(true);
         },
         true},
        {"its game object deactivated", [](TestBehaviour& target) { target.GetGameObject().Deactivate(); }, false},
        {"its game object deactivated and activated again",
         [](TestBehaviour& target)
         {
             target.GetGameObject().Deactivate();
             target.GetGameObject().Activate();
         },
         true},
    };
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.name);
        TestBehaviour& target = AddBehaviour<DirectTestBehaviour>("target");
        TestBehaviour& runner = AddBehaviour("runner"); // the lower id: runs first
        // This first run gives the manager the chance to keep target's call, so the next run tests
        // a change against an already kept one.
        EXPECT_EQ(RunUpdate(), (Calls{"runner Update", "target Update"}));
        runner.onUpdate = [&] { test.change(target); };
        // Runner is logged either way; only target's entry depends on the case. Leaving and coming
        // back within the walk still counts, since target was listed when the walk began.
        const Calls expected = test.called ? Calls{"runner Update", "target Update"} : Calls{"runner Update"};
        EXPECT_EQ(RunUpdate(), expected);
        runner.onUpdate = nullptr;
        // Both leave so that the next case's run logs only its own pair; their game objects live
        // on until TearDown.
        runner.SetEnabled(false);
        target.SetEnabled(false);
    }
}

TEST_F(BehaviourTest, AListedMemberTheWalkFoundNotAddedIsCalledOnceItJoins)
{
    // Listed by hand without a game object: the walk finds it not added.
    TestBehaviour* loose = CreateObject<TestBehaviour>();
    loose->label = "loose";
    // Lists the id without going through AddToManager, so the behaviour is a member of this
    // manager while IsAddedToManager stays false.
    GetBehaviourManager()->AddBehaviour(loose);
    TestBehaviour& runner = AddBehaviour("runner"); // the lower id: runs first
    EXPECT_EQ(RunUpdate(), (Calls{"runner Update"}));

    // Joining during a later walk, ahead of its turn.
    GameObject* gameObject = CreateObject<GameObject>();
    m_GameObjects.push_back(gameObject);
    // Attaching makes loose join, which lists it a second time in this manager. The single "loose
    // Update" in this run and the next shows that the double entry does not lead to a double call.
    runner.onUpdate = [&] { gameObject->AttachComponent(*loose); };
    EXPECT_EQ(RunUpdate(), (Calls{"runner Update", "loose Update"}));
    runner.onUpdate = nullptr;
    EXPECT_EQ(RunUpdate(), (Calls{"runner Update", "loose Update"}));
}

TEST_F(BehaviourTest, LeavingAndRejoiningBeforeARunLeavesOneMembership)
{
    TestBehaviour& behaviour = AddBehaviour("a");
    RunUpdate();
    behaviour.SetEnabled(false);
    behaviour.SetEnabled(true);
    EXPECT_EQ(RunUpdate(), (Calls{"a Update"}));
    // Leave, join, leave: the last change wins, so the run calls nobody and the id is gone from
    // the members afterwards.
    behaviour.SetEnabled(false);
    behaviour.SetEnabled(true);
    behaviour.SetEnabled(false);
    EXPECT_EQ(RunUpdate(), Calls{});
    EXPECT_FALSE(GetBehaviourManager()->GetMembers().Contains(behaviour.GetInstanceID()));
}

TEST_F(BehaviourTest, SettingTheStoredValueChangesNothing)
{
    TestBehaviour& behaviour = AddBehaviour("a");
    const struct
    {
        bool value;
        bool expectChanged;
    } cases[] = {{true, false}, {false, true}, {false, false}, {true, true}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(test.value);
        behaviour.ClearDirtyAfterRead();
        const int joins = behaviour.joins;
        const int leaves = behaviour.leaves;
        behaviour.SetEnabled(test.value);
        // Bit 0 of the flags is cleared by ClearDirtyAfterRead above, so finding it set means this
        // SetEnabled marked the object as changed.
        EXPECT_EQ((behaviour.GetFlags() & 1u) != 0, test.expectChanged);
        // The sum of both counters grows by exactly one for a real change, whether it was a join
        // or a leave.
        EXPECT_EQ(behaviour.joins + behaviour.leaves - joins - leaves, test.expectChanged ? 1 : 0);
        EXPECT_EQ(behaviour.IsAddedToManager(), test.value);
    }
}

TEST_F(BehaviourTest, ActivationOfTheGameObjectDecidesMembershipWithTheFlag)
{
    TestBehaviour& behaviour = AddBehaviour("a", false);
    GameObject& gameObject = behaviour.GetGameObject();
    EXPECT_FALSE(behaviour.IsAddedToManager());
    // Switching the flag off and on under an inactive game object must move only the flag; joins
    // stays at 0.
    behaviour.SetEnabled(false);
    behaviour.SetEnabled(true);
    EXPECT_TRUE(behaviour.GetEnabled());
    EXPECT_FALSE(behaviour.IsAddedToManager());
    EXPECT_EQ(behaviour.joins, 0);

    gameObject.Activate();
    EXPECT_TRUE(behaviour.IsAddedToManager());
    EXPECT_EQ(RunUpdate(), (Calls{"a Update"}));

    // Leaves although it stays enabled.
    gameObject.Deactivate();
    EXPECT_TRUE(behaviour.GetEnabled());
    EXPECT_FALSE(behaviour.IsAddedToManager());
    EXPECT_EQ(RunUpdate(), Calls{});

    // A disabled behaviour stays out when its game object comes back.
    behaviour.SetEnabled(false);
    gameObject.Activate();
    EXPECT_FALSE(behaviour.IsAddedToManager());
    // One join and one leave in total, both from the first activation and deactivation; the second
    // activation added nothing.
    EXPECT_EQ(behaviour.joins, 1);
    EXPECT_EQ(behaviour.leaves, 1);
}

TEST_F(BehaviourTest, AfterLoadBringsMembershipInLine)
{
    // Without a game object there is nothing to be a member of.
    TestBehaviour* loose = CreateObject<TestBehaviour>();
    loose->AfterLoad(kAfterLoadFromFile);
    EXPECT_FALSE(loose->IsAddedToManager());
    DestroyObject(loose);

    TestBehaviour& behaviour = AddBehaviour("a");
    behaviour.AfterLoad(kAfterLoadFromFile);
    // The behaviour already joined when it was attached, so AfterLoad must not join again: the
    // count stays at 1.
    EXPECT_EQ(behaviour.joins, 1);
}

TEST_F(BehaviourTest, IDsWhoseObjectIsGoneAreSkipped)
{
    TestBehaviour& kept = AddBehaviour("kept");
    TestBehaviour* gone = CreateObject<TestBehaviour>();
    // Listed by hand, so destroying it does not take its id out and the walk meets an id without
    // an object. The null added next must not produce a call either.
    GetBehaviourManager()->AddBehaviour(gone);
    GetBehaviourManager()->AddBehaviour(nullptr);
    DestroyObject(gone);
    EXPECT_EQ(RunUpdate(), (Calls{"kept Update"}));
    (void)kept;
}

TEST_F(BehaviourTest, DestroyingTheGameObjectMakesItsBehavioursLeave)
{
    TestBehaviour& behaviour = AddBehaviour("a");
    // Taken now because the reference is dead once the game object is destroyed, while the
    // membership check still needs the id.
    const InstanceID id = behaviour.GetInstanceID();
    RunUpdate();
    GameObject* gameObject = m_GameObjects.back();
    m_GameObjects.pop_back();
    DestroyObject(gameObject);
    EXPECT_EQ(RunUpdate(), Calls{});
    EXPECT_FALSE(GetBehaviourManager()->GetMembers().Contains(id));
}

TEST_F(BehaviourTest, AMemberDestroyedBetweenRunsOrDuringTheWalkIsSkipped)
{
    // One member dies with its game object (it leaves, but a started walk
    // still lists it); another, listed by hand, dies alone and stays listed.
    // Neither dead object may be reached, whenever it dies.
    for (const bool duringWalk : {false, true})
    {
        SCOPED_TRACE(duringWalk ? "during the walk" : "between runs");
        AddBehaviour("victim"); // the highest id: runs last
        GameObject* victimObject = m_GameObjects.back();
        m_GameObjects.pop_back();
        // Its id lies between runner's and victim's, so during the walk both deaths happen ahead
        // of their turns. It is never logged, not even alive, because it has not been added.
        TestBehaviour* loose = CreateObject<TestBehaviour>();
        GetBehaviourManager()->AddBehaviour(loose);
        TestBehaviour& runner = AddBehaviour("runner");
        EXPECT_EQ(RunUpdate(), (Calls{"runner Update", "victim Update"}));

        auto destroy = [&]
        {
            DestroyObject(victimObject);
            DestroyObject(loose);
        };
        if (duringWalk)
            runner.onUpdate = destroy;
        else
            destroy();
        EXPECT_EQ(RunUpdate(), (Calls{"runner Update"}));
        // The action must not run twice: it would destroy objects that are already gone, and it
        // refers to locals of this loop pass.
        runner.onUpdate = nullptr;
        EXPECT_EQ(RunUpdate(), (Calls{"runner Update"}));
        runner.SetEnabled(false);
    }
}

// Transfer of "m_Enabled", without the component's link to its game object.

std::vector<uint8_t> WriteBehaviour(Behaviour& behaviour)
{
    std::vector<uint8_t> bytes;
    MemoryStream stream(bytes);
    StreamWriteTransfer transfer(kTransferSkipHierarchyLinks);
    transfer.GetStream().BeginWrite(stream, 0);
    behaviour.WriteToStream(transfer);
    transfer.GetStream().End();
    return bytes;
}

// Reads the whole block from offset 0 and only stores the values. A caller that wants membership
// to follow the flag has to call AfterLoad itself.
void ReadBehaviour(Behaviour& behaviour, const std::vector<uint8_t>& bytes)
{
    MemoryBlockCache cache(bytes.data(), int(bytes.size()));
    StreamReadTransfer transfer(kTransferSkipHierarchyLinks);
    transfer.GetStream().BeginRead(cache, 0, int(bytes.size()));
    behaviour.ReadFromStream(transfer);
    transfer.GetStream().End();
}

TEST_F(BehaviourTest, EnabledIsOneByteAlignedToFourAndAnyNonZeroByteReadsAsOn)
{
    TestBehaviour& behaviour = AddBehaviour("a");
    // One byte for the flag and three of padding up to the next multiple of four.
    EXPECT_EQ(WriteBehaviour(behaviour), (std::vector<uint8_t>{1, 0, 0, 0}));
    behaviour.SetEnabled(false);
    EXPECT_EQ(WriteBehaviour(behaviour), (std::vector<uint8_t>{0, 0, 0, 0}));

    const struct
    {
        uint8_t stored;
        bool enabled;
    } cases[] = {{0, false}, {1, true}, {2, true}, {0xff, true}};
    for (const auto& test : cases)
    {
        SCOPED_TRACE(int(test.stored));
        ReadBehaviour(behaviour, {test.stored, 0, 0, 0});
        EXPECT_EQ(behaviour.GetEnabled(), test.enabled);
        // Reading stores the value; membership follows at AfterLoad.
        behaviour.AfterLoad(kAfterLoadFromFile);
        EXPECT_EQ(behaviour.IsAddedToManager(), test.enabled);
        // Writing gives back 0 or 1, not the byte that was read: 2 and 0xff both come out as 1.
        EXPECT_EQ(WriteBehaviour(behaviour), (std::vector<uint8_t>{uint8_t(test.enabled ? 1 : 0), 0, 0, 0}));
    }
}

TEST_F(BehaviourTest, TypeTreeRootIsBehaviourWithAnAlignedHiddenBool)
{
    TestBehaviour& behaviour = AddBehaviour("a");
    TypeTree tree;
    // Built without the option that skips hierarchy links, so the game object link appears as the
    // first of the two children, unlike in the four-byte streams above.
    BuildObjectTypeTree(behaviour, tree, kTransferNoOptions);
    EXPECT_EQ(tree.m_Type, "Behaviour");
    ASSERT_EQ(tree.m_Children.size(), 2u);
    EXPECT_EQ(tree.m_Children.front().m_Name, "m_GameObject");
    const TypeTree* enabled = FindTypeTreeNodeByPath(tree, "m_Enabled");
    ASSERT_NE(enabled, nullptr);
    EXPECT_EQ(enabled->m_Type, "bool");
    // The size is that of the bool alone; the padding shows only in the align flag checked below.
    EXPECT_EQ(enabled->m_ByteSize, 1);
    EXPECT_EQ(enabled->m_MetaFlag, uint32_t(kFieldFlagHidden | kFieldFlagAlignAfter));
}
} // namespace
