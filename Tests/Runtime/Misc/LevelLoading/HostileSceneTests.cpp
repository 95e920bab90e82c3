/*
 * Writes scene files whose stored links are broken, unusual or very large, loads them additively,
 * and checks what the loader makes of them. A table pairs each small scene with the log text it
 * must cause and the state it must end in; separate tests build files for child order, wide
 * fathers and deep chains. A round writes a file, loads it under a log capture, inspects the live
 * objects, then destroys them and unloads the file. That order matters: rounds reuse file names
 * and find objects by name or class, so leftovers would disturb the next one.
 */
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Misc/PlayerLoadLevel.h"
#include "Tests/Runtime/Misc/LevelLoading/LevelTestData.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/SceneFileWriter/SceneFileWriter.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
using HostileSceneTest = LevelDataTest;

// Derived classes count as well, so asking for Component also returns transforms. The result is a
// snapshot of raw pointers, good only until the level's objects are destroyed.
std::vector<Object*> LiveObjectsOfClass(ClassID classID)
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(classID, &objects);
    return objects;
}

// What a game queries of a scene: world values of every transform (each
// walking its fathers), a message to every game object and to each whole
// hierarchy, the components by class and each component's game object.
void QueryEverything(bool everyTransform)
{
    const std::vector<Object*> transforms = LiveObjectsOfClass(Transform::kClassID);
    // World values walk the fathers, so visiting every node of a very deep scene costs nodes times
    // depth. The sampled pass takes indices 0, 997, 1994 and so on: 101 of 100000 transforms, or 6
    // of 5000.
    for (size_t i = 0; i < transforms.size(); i += everyTransform ? 1 : 997)
    {
        auto& transform = static_cast<Transform&>(*transforms[i]);
        (void)transform.GetPosition();
        (void)transform.GetLocalToWorldMatrix();
        (void)transform.GetWorldToLocalMatrix();
        (void)transform.InverseTransformPoint(Vector3f{1.0f, 2.0f, 3.0f});
        (void)transform.GetGameObjectOrNull();
        // Broadcasting from roots alone reaches each hierarchy once instead of once per node. In
        // the sampled pass a root that the stride skips gets no broadcast.
        if (transform.GetFather() == nullptr)
        {
            transform.SetLocalPosition(Vector3f{0.0f, 0.5f, 0.0f});
            transform.BroadcastMessage(EngineMessages::kOnLayersChanged);
        }
    }
    for (Object* object : LiveObjectsOfClass(GameObject::kClassID))
    {
        auto& gameObject = static_cast<GameObject&>(*object);
        gameObject.SendMessage(EngineMessages::kOnLayersChanged);
        // The class name shows that the lookup by type returned a real transform and not some
        // other object that was listed under a transform's entry.
        if (Transform* transform = gameObject.GetComponent<Transform>())
        {
            EXPECT_EQ(transform->GetClassName(), "Transform");
        }
    }
    for (Object* object : LiveObjectsOfClass(Component::kClassID))
    {
        auto& component = static_cast<Component&>(*object);
        // A component may have lost its game object, as the pedestal's stored transform does
        // below. If it still names one, the link must hold in both directions: the owner has to
        // list it, at index 0 or above.
        if (GameObject* owner = component.GetGameObjectOrNull())
        {
            EXPECT_GE(owner->GetComponentIndex(&component), 0) << component.GetClassName();
        }
    }
}

// The first frame's work on the renderers: each takes its place in a scene,
// with its bounds from its transform.
void PlaceRenderers()
{
    Scene* scene = CreateObject<Scene>();
    // UpdateAllSceneNodes takes no scene argument, so the new scene has to be in its manager slot
    // before the call.
    GetManagerTable().managers[kSceneSlot] = scene;
    Renderer::UpdateAllSceneNodes();
    DestroyObject(scene);
}

// One row of the table: write fills an empty writer, and check runs after the load, the queries
// and the renderer update, while the objects are still alive.
struct HostileScene
{
    const char* what;
    std::function<void(SceneFileWriter&)> write;
    // Looked for as a part of everything logged during the load, the queries and the renderer
    // update, so it needs to hold just the telling words of the message.
    const char* expectedLog;
    // What must hold once the scene is loaded.
    std::function<void()> check;
};

// Without a match, at(0) throws and the test ends there, so no caller gets a reference to nothing.
// With several matches the failure is recorded and the first one is returned.
GameObject& OnlyGameObject(const char* name)
{
    std::vector<GameObject*> found = FindGameObjects(name);
    EXPECT_EQ(found.size(), 1u) << name;
    return *found.at(0);
}

// Numbers in the writer calls are local ids within the file. AddGameObject takes its id, name and
// component entries of class and id; AddComponent takes id, class and game object; AddTransform
// takes id, game object, father (0 for none) and the ids of its children. Most rows break one of
// these links and keep the rest consistent.
const HostileScene kHostileScenes[] = {
    {"a plain component listed as a transform",
     [](SceneFileWriter& w)
     {
         // The entry promises a transform at id 2, but the object stored there is a plain
         // component.
         w.AddGameObject(1, "Holder", {{Transform::kClassID, 2}});
         w.AddComponent(2, Component::kClassID, 1);
     },
     "lists the Component",
     []
     {
         GameObject& holder = OnlyGameObject("Holder");
         // The count stays at 1 because the refused entry is dropped and the added transform is
         // all that remains, at index 0.
         ASSERT_EQ(holder.GetComponentCount(), 1);
         EXPECT_EQ(holder.GetComponent<Transform>(), holder.GetComponentAtIndex(0));
     }},
    {"a transform entry that cannot be loaded beside a renderer that needs it",
     [](SceneFileWriter& w)
     {
         // Nothing is stored at id 9. The transform at id 2 does name the pedestal as its game
         // object, but the pedestal does not list it.
         w.AddGameObject(1, "Pedestal",
                         {{Transform::kClassID, 9}, {MeshFilter::kClassID, 3}, {MeshRenderer::kClassID, 4}});
         w.AddTransform(2, 1, 0, {5});
         w.AddComponent(3, MeshFilter::kClassID, 1);
         w.AddComponent(4, MeshRenderer::kClassID, 1);
         w.AddGameObject(6, "Child", {{Transform::kClassID, 5}});
         // The links between transforms 2 and 5 agree on both sides, so they have to survive
         // although 2 loses its game object.
         w.AddTransform(5, 6, 2, {});
     },
     "has no transform after loading; a new one at the origin is added",
     []
     {
         // A new transform at the origin, first in the list; the stored
         // one, which the pedestal no longer lists, keeps its child.
         GameObject& pedestal = OnlyGameObject("Pedestal");
         // Three are the new transform, the mesh filter and the mesh renderer; the entry for id 9
         // is gone.
         ASSERT_EQ(pedestal.GetComponentCount(), 3);
         Transform* transform = pedestal.GetComponent<Transform>();
         ASSERT_NE(transform, nullptr);
         EXPECT_EQ(pedestal.GetComponentAtIndex(0), transform);
         EXPECT_EQ(transform->GetGameObjectOrNull(), &pedestal);
         EXPECT_EQ(transform->GetChildrenCount(), 0);
         Transform* stored = TransformOf(OnlyGameObject("Child")).GetFather();
         ASSERT_NE(stored, nullptr);
         EXPECT_NE(stored, transform);
         EXPECT_EQ(stored->GetGameObjectOrNull(), nullptr);
         EXPECT_NE(pedestal.GetComponent<MeshRenderer>(), nullptr);
     }},
    {"a game object stored without any transform",
     [](SceneFileWriter& w)
     {
         w.AddGameObject(1, "Bare", {{MeshRenderer::kClassID, 2}});
         w.AddComponent(2, MeshRenderer::kClassID, 1);
     },
     "has no transform after loading; a new one at the origin is added",
     [] { EXPECT_NE(OnlyGameObject("Bare").GetComponent<Transform>(), nullptr); }},
    {"a transform listed under its base class",
     [](SceneFileWriter& w)
     {
         // The entry gives the base class, while the object stored at id 2 is a transform. The
         // load has to go by what the object is, or it would add a second transform.
         w.AddGameObject(1, "Based", {{Component::kClassID, 2}, {MeshRenderer::kClassID, 3}});
         w.AddTransform(2, 1, 0, {});
         w.AddComponent(3, MeshRenderer::kClassID, 1);
     },
     "",
     []
     {
         // Found by its own class: the stored one, not a new one.
         GameObject& based = OnlyGameObject("Based");
         // A needless new transform would make this 3.
         EXPECT_EQ(based.GetComponentCount(), 2);
         EXPECT_EQ(based.GetComponent<Transform>(), based.GetComponentAtIndex(0));
     }},
    {"one component listed by two game objects",
     [](SceneFileWriter& w)
     {
         // Both game objects list transform 3, and the transform names game object 1, which
         // settles who owns it.
         w.AddGameObject(1, "Owner", {{Transform::kClassID, 3}});
         w.AddGameObject(2, "Stranger", {{Transform::kClassID, 3}});
         w.AddTransform(3, 1, 0, {});
     },
     "it belongs to another game object",
     []
     {
         Transform& owners = TransformOf(OnlyGameObject("Owner"));
         EXPECT_EQ(OnlyGameObject("Owner").GetComponentCount(), 1);
         // The stranger loses the shared entry and gets a transform of its own, so it too ends
         // with one component.
         EXPECT_EQ(OnlyGameObject("Stranger").GetComponentCount(), 1);
         EXPECT_NE(&TransformOf(OnlyGameObject("Stranger")), &owners);
     }},
    {"one component listed twice by its game object",
     [](SceneFileWriter& w)
     {
         w.AddGameObject(1, "Twice", {{Transform::kClassID, 2}, {Transform::kClassID, 2}});
         w.AddTransform(2, 1, 0, {});
     },
     "an earlier entry lists it already", [] { EXPECT_EQ(OnlyGameObject("Twice").GetComponentCount(), 1); }},
    {"a component naming a game object that does not list it",
     [](SceneFileWriter& w)
     {
         // The game object lists nothing, so transform 2 names an owner that does not know it. The
         // check is empty because the test itself already verifies that each game object ends up
         // with a transform.
         w.AddGameObject(1, "Unaware", {});
         w.AddTransform(2, 1, 0, {});
     },
     "does not list it; the link is cut", [] {}},
    {"a transform that is its own father",
     [](SceneFileWriter& w)
     {
         w.AddGameObject(1, "Loop", {{Transform::kClassID, 2}});
         // The child list is left empty here and the father is 0 in the next row, so each row
         // tests one direction of the self link.
         w.AddTransform(2, 1, 2, {});
     },
     "it is its own father", [] { EXPECT_EQ(TransformOf(OnlyGameObject("Loop")).GetFather(), nullptr); }},
    {"a transform that is its own child",
     [](SceneFileWriter& w)
     {
         w.AddGameObject(1, "Loop", {{Transform::kClassID, 2}});
         w.AddTransform(2, 1, 0, {2});
     },
     "it is its own child", [] { EXPECT_EQ(TransformOf(OnlyGameObject("Loop")).GetChildrenCount(), 0); }},
    {"two transforms each the father of the other",
     [](SceneFileWriter& w)
     {
         w.AddGameObject(1, "A", {{Transform::kClassID, 2}});
         // Each transform both names and lists the other, so comparing father with child finds
         // nothing wrong; the fault shows only on following the fathers around.
         w.AddTransform(2, 1, 4, {4});
         w.AddGameObject(3, "B", {{Transform::kClassID, 4}});
         w.AddTransform(4, 3, 2, {2});
     },
     "its fathers form a cycle",
     []
     {
         Transform& a = TransformOf(OnlyGameObject("A"));
         Transform& b = TransformOf(OnlyGameObject("B"));
         // Either link may be the one that is cut, so both outcomes pass. A sum of 1 means that
         // one link is left and the other is gone from its father's list: if A becomes the root, A
         // has one child and B none.
         EXPECT_TRUE(a.GetFather() == nullptr || b.GetFather() == nullptr);
         EXPECT_EQ(a.GetChildrenCount() + b.GetChildrenCount(), 1);
     }},
    {"a father that does not list its child",
     [](SceneFileWriter& w)
     {
         w.AddGameObject(1, "Father", {{Transform::kClassID, 2}});
         w.AddTransform(2, 1, 0, {});
         w.AddGameObject(3, "Child", {{Transform::kClassID, 4}});
         w.AddTransform(4, 3, 2, {});
     },
     "its father does not list it as a child",
     [] { EXPECT_EQ(TransformOf(OnlyGameObject("Child")).GetFather(), nullptr); }},
    {"a father that lists a sibling but not this child",
     [](SceneFileWriter& w)
     {
         w.AddGameObject(1, "Father", {{Transform::kClassID, 2}});
         // Unlike the row before, the list is not empty: 4 is in it and 6 is not. Cutting 6 must
         // leave the link to 4 alone.
         w.AddTransform(2, 1, 0, {4});
         w.AddGameObject(3, "Listed", {{Transform::kClassID, 4}});
         w.AddTransform(4, 3, 2, {});
         w.AddGameObject(5, "Unlisted", {{Transform::kClassID, 6}});
         w.AddTransform(6, 5, 2, {});
     },
     "its father does not list it as a child",
     []
     {
         EXPECT_EQ(TransformOf(OnlyGameObject("Listed")).GetFather(), &TransformOf(OnlyGameObject("Father")));
         EXPECT_EQ(TransformOf(OnlyGameObject("Unlisted")).GetFather(), nullptr);
         EXPECT_EQ(TransformOf(OnlyGameObject("Father")).GetChildrenCount(), 1);
     }},
    {"a father that lists one child twice among others",
     [](SceneFileWriter& w)
     {
         w.AddGameObject(1, "Father", {{Transform::kClassID, 2}});
         // Child 4 fills the first and third places with 6 between them. Dropping the repeat turns
         // three entries into two and must not cost 6 its link.
         w.AddTransform(2, 1, 0, {4, 6, 4});
         w.AddGameObject(3, "Twice", {{Transform::kClassID, 4}});
         w.AddTransform(4, 3, 2, {});
         w.AddGameObject(5, "Once", {{Transform::kClassID, 6}});
         w.AddTransform(6, 5, 2, {});
     },
     "a child is listed twice",
     []
     {
         EXPECT_EQ(TransformOf(OnlyGameObject("Father")).GetChildrenCount(), 2);
         EXPECT_EQ(TransformOf(OnlyGameObject("Once")).GetFather(), &TransformOf(OnlyGameObject("Father")));
     }},
};

TEST_F(HostileSceneTest, BadLinksAreCutWithTheirReasonAndTheSceneQueriesAndUnloadsCleanly)
{
    for (const HostileScene& scene : kHostileScenes)
    {
        SCOPED_TRACE(scene.what);
        SceneFileWriter writer;
        scene.write(writer);
        ASSERT_TRUE(writer.WriteFile(PathInFolder("scene")));
        {
            LogCapture log;
            LoadLevelAdditive("scene");
            // Runs inside the capture, so on a failure the printed text also shows what the
            // queries logged.
            QueryEverything(true);
            PlaceRenderers();
            EXPECT_TRUE(log.Contains(scene.expectedLog)) << log.GetText();
        }
        // Every game object keeps a transform, whatever was refused.
        for (Object* object : LiveObjectsOfClass(GameObject::kClassID))
            EXPECT_NE(static_cast<GameObject*>(object)->GetComponent<Transform>(), nullptr) << object->GetName();
        // An ASSERT that fails inside the check returns from that function alone, so the clean-up
        // below still runs and the next row starts from an empty scene.
        scene.check();
        DestroyLevelObjects();
        // Searching by class instead of by name or hierarchy can also find objects that no link
        // reaches any more.
        EXPECT_TRUE(LiveObjectsOfClass(EditorExtension::kClassID).empty());
        m_FileManager->UnloadFile("scene");
    }
}

// Children stored one after another are linked whatever order their father
// lists them in, with the children of two fathers stored in turns.
TEST_F(HostileSceneTest, ChildrenLinkToTheirFatherInAnyListedOrder)
{
    // Objects load in local id order: the fathers' transforms 2 and 4, then
    // the children's 6, 10 (of the first father) and 8, 12 (of the second)
    // in turns.
    const std::vector<int32_t> orders[][2] = {
        {{6, 10}, {8, 12}},
        {{10, 6}, {12, 8}},
        {{10, 6}, {8, 12}},
    };
    // order[0] is the child list of transform 2 and order[1] that of transform 4. The third row
    // mixes a reversed list with one in stored order.
    for (const auto& order : orders)
    {
        SCOPED_TRACE(order[0][0]);
        SceneFileWriter writer;
        writer.AddGameObject(1, "First", {{Transform::kClassID, 2}});
        writer.AddTransform(2, 1, 0, order[0]);
        writer.AddGameObject(3, "Second", {{Transform::kClassID, 4}});
        writer.AddTransform(4, 3, 0, order[1]);
        const std::pair<int32_t, int32_t> children[] = {{6, 2}, {8, 4}, {10, 2}, {12, 4}};
        // A game object takes the id just below its transform, so transform 6 belongs to game
        // object 5 and transform 8 to 7, and the file alternates between the two fathers'
        // children.
        for (const auto& [transform, father] : children)
        {
            writer.AddGameObject(transform - 1, "Child", {{Transform::kClassID, transform}});
            writer.AddTransform(transform, transform - 1, father, {});
        }
        ASSERT_TRUE(writer.WriteFile(PathInFolder("order")));
        {
            LogCapture log;
            LoadLevelAdditive("order");
            EXPECT_EQ(log.GetText(), "");
        }
        for (const char* name : {"First", "Second"})
        {
            Transform& father = TransformOf(OnlyGameObject(name));
            // Only the number of children and their link back are checked here; the listed order
            // itself is checked in the next test.
            ASSERT_EQ(father.GetChildrenCount(), 2) << name;
            for (int i = 0; i < 2; ++i)
                EXPECT_EQ(father.GetChild(i)->GetFather(), &father) << name;
        }
        DestroyLevelObjects();
        m_FileManager->UnloadFile("order");
    }
}

// A father of thousands of children, stored before them or after them, and
// listing them in their stored order or the reverse: every child is linked
// to it once, in the listed order, and nothing is cut.
TEST_F(HostileSceneTest, AWideFatherKeepsEveryChildOnceInItsListedOrder)
{
    constexpr int32_t kChildCount = 10000;
    struct WideCase
    {
        const char* what;
        bool fatherLast;
        bool listedReversed;
    };
    const WideCase cases[] = {
        {"father first, stored order", false, false},
        {"father first, reversed", false, true},
        {"father last, stored order", true, false},
        {"father last, reversed", true, true},
    };
    for (const WideCase& wide : cases)
    {
        SCOPED_TRACE(wide.what);
        // Children at local ids 2k + 1 (game object) and 2k + 2 (transform)
        // from k = 0 or 1; the father takes the two ids left over.
        const int32_t fatherObject = wide.fatherLast ? 2 * kChildCount + 1 : 1;
        // With the father first he takes ids 1 and 2, and the children's game objects run from 3
        // to 20001. With the father last the children start at 1, their transforms end at 20000,
        // and he takes 20001 and 20002.
        const int32_t firstChild = wide.fatherLast ? 1 : 3;
        std::vector<int32_t> listed;
        for (int32_t k = 0; k < kChildCount; ++k)
            listed.push_back(firstChild + 2 * k + 1);
        // Reverses the father's list alone; the children are still stored in ascending order. With
        // the father first the list then starts at 20002 and ends at 4.
        if (wide.listedReversed)
            std::reverse(listed.begin(), listed.end());
        SceneFileWriter writer;
        writer.AddGameObject(fatherObject, "Father", {{Transform::kClassID, fatherObject + 1}});
        writer.AddTransform(fatherObject + 1, fatherObject, 0, listed);
        for (int32_t k = 0; k < kChildCount; ++k)
        {
            const int32_t child = firstChild + 2 * k;
            // The name carries the transform's id, so the game object at id 3 is "Child4". This
            // lets the loop below match a loaded child to its place in the list.
            writer.AddGameObject(child, "Child" + std::to_string(child + 1), {{Transform::kClassID, child + 1}});
            writer.AddTransform(child + 1, child, fatherObject + 1, {});
        }
        ASSERT_TRUE(writer.WriteFile(PathInFolder("wide")));
        {
            LogCapture log;
            LoadLevelAdditive("wide");
            EXPECT_EQ(log.GetText(), "");
        }
        Transform& father = TransformOf(OnlyGameObject("Father"));
        ASSERT_EQ(father.GetChildrenCount(), kChildCount);
        // Mismatches are counted instead of checked one by one, so a broken load reports two
        // totals and not up to 20000 failures.
        int wrongFathers = 0;
        int wrongPlaces = 0;
        for (int i = 0; i < kChildCount; ++i)
        {
            Transform* child = father.GetChild(i);
            ASSERT_NE(child, nullptr) << i;
            wrongFathers += child->GetFather() != &father;
            // For the reversed list with the father first, place 0 must hold "Child20002".
            wrongPlaces += child->GetGameObject().GetName() != "Child" + std::to_string(listed[size_t(i)]);
        }
        EXPECT_EQ(wrongFathers, 0);
        EXPECT_EQ(wrongPlaces, 0);
        DestroyLevelObjects();
        m_FileManager->UnloadFile("wide");
    }
}

// A chain far deeper than any game needs: it is cut into pieces no deeper
// than the limit whichever end loads first (stored root first, the walk up
// finds it; stored deepest first, the walk down), and nothing walks it by
// recursion. The deepest-first chain only needs to pass the limit a few
// times over.
TEST_F(HostileSceneTest, VeryDeepChainIsCutToTheDepthLimit)
{
    for (const auto& [length, deepestFirst] : {std::pair{100000, false}, std::pair{5000, true}})
    {
        SCOPED_TRACE(deepestFirst ? "deepest first" : "root first");
        ASSERT_TRUE(WriteTransformChain(length, deepestFirst).WriteFile(PathInFolder("chain")));
        {
            LogCapture log;
            LoadLevelAdditive("chain");
            EXPECT_TRUE(log.Contains("its hierarchy is too deep"));
        }
        const std::vector<Object*> transforms = LiveObjectsOfClass(Transform::kClassID);
        // Cutting the chain removes links and no objects, so every stored transform must still be
        // alive.
        ASSERT_EQ(transforms.size(), size_t(length));
        int deepest = 0;
        // Every seventh transform is measured, so the result is the deepest of the sample, which
        // for 5000 transforms means 715 of them.
        for (size_t i = 0; i < transforms.size(); i += 7)
            deepest = std::max(deepest, static_cast<Transform*>(transforms[i])->GetDepth());
        EXPECT_LE(deepest, Transform::kMaxLoadedDepth);
        // Guards against a loader that meets the limit by cutting every link, which would leave
        // all transforms at depth 0.
        EXPECT_GT(deepest, 0);
        QueryEverything(false);
        DestroyLevelObjects();
        EXPECT_TRUE(LiveObjectsOfClass(EditorExtension::kClassID).empty());
        m_FileManager->UnloadFile("chain");
    }
}
} // namespace
