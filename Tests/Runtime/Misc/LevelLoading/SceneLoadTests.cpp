/*
 * Checks that a scene written to a file comes back with the same structure. A hierarchy is built
 * in memory, turned into one line of text, written and destroyed, then loaded and turned into text
 * again for comparison. Positions, the active state and a pointer between two objects of the scene
 * are checked separately, since the text does not show them.
 */
#include "Runtime/Graphics/Transform.h"
#include "Tests/Runtime/Misc/LevelLoading/LevelTestClasses.h"
#include "Tests/Runtime/Misc/LevelLoading/LevelTestData.h"

namespace
{
using SceneLoadTest = LevelDataTest;

// "Name(Component,Component)[child child]" for a whole hierarchy, with the
// check that each component and child points back at its owner.
std::string Describe(GameObject& gameObject)
{
    // Returns early with the fault named in the text, so a broken link makes the comparison fail
    // and the output shows how far the walk got.
    std::string text = gameObject.GetName() + "(";
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Component* component = gameObject.GetComponentAtIndex(i);
        if (component == nullptr)
            return text + "missing component)";
        if (component->GetGameObjectOrNull() != &gameObject)
            return text + "component of another game object)";
        text += (i == 0 ? "" : ",") + component->GetClassName();
    }
    text += ")";
    Transform& transform = TransformOf(gameObject);
    // A game object without children gets no brackets, as in "Hand(Transform)".
    if (transform.GetChildrenCount() == 0)
        return text;
    text += "[";
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        Transform* child = transform.GetChild(i);
        if (child == nullptr || child->GetFather() != &transform)
            return text + "broken child]";
        // Recurses only after the child's link to its father has been checked; siblings are
        // separated by a space.
        text += (i == 0 ? "" : " ") + Describe(child->GetGameObject());
    }
    return text + "]";
}

TEST_F(SceneLoadTest, HierarchyWrittenByTheWriterLoadsWithParentsChildrenAndComponents)
{
    GameObject& root = MakeGameObject("Root", {LevelListener::kClassID});
    GameObject& arm = MakeGameObject("Arm", {AssetHolder::kClassID, LevelListener::kClassID});
    GameObject& hand = MakeGameObject("Hand");
    GameObject& leg = MakeGameObject("Leg");
    TransformOf(arm).SetParent(&TransformOf(root), false);
    TransformOf(hand).SetParent(&TransformOf(arm), false);
    TransformOf(leg).SetParent(&TransformOf(root), false);
    TransformOf(root).SetLocalPosition({1, 0, 0});
    TransformOf(arm).SetLocalPosition({0, 2, 0});
    TransformOf(hand).SetLocalPosition({0, 0, 3});
    // The holder points at a game object of the same scene.
    arm.GetComponent<AssetHolder>()->m_Asset.AssignObject(&leg);
    hand.Deactivate();
    // Has to be taken before Write, which destroys the hierarchy.
    const std::string written = Describe(root);
    FileBuilder builder;
    builder.AddHierarchy(root, 1);
    builder.Write(PathInFolder("scene"));

    ASSERT_EQ(m_FileManager->LoadObjectsOfFile("scene", nullptr), 0);
    ASSERT_EQ(FindGameObjects("Root").size(), 1u);
    GameObject& loaded = *FindGameObjects("Root")[0];
    EXPECT_EQ(Describe(loaded), written);
    // Comparing with fixed text as well guards against both descriptions being wrong in the same
    // way.
    EXPECT_EQ(written, "Root(Transform,LevelListener)[Arm(Transform,AssetHolder,LevelListener)[Hand(Transform)] "
                       "Leg(Transform)]");

    // The first child of "Root" is "Arm", whose first child is "Hand".
    Transform* handTransform = TransformOf(loaded).GetChild(0)->GetChild(0);
    // Without rotation or scale the local offsets add up: (1, 0, 0) + (0, 2, 0) + (0, 0, 3) = (1,
    // 2, 3).
    EXPECT_EQ(handTransform->GetPosition(), (Vector3f{1, 2, 3}));
    EXPECT_FALSE(handTransform->GetGameObject().IsActive());
    EXPECT_TRUE(loaded.IsActive());
    GameObject& loadedArm = TransformOf(loaded).GetChild(0)->GetGameObject();
    // "Leg" is the second child of "Root". Its id is a new one after the load, so the pointer must
    // have been resolved through the file.
    EXPECT_EQ(loadedArm.GetComponent<AssetHolder>()->m_Asset.GetInstanceID(),
              TransformOf(loaded).GetChild(1)->GetGameObject().GetInstanceID());
}
} // namespace
