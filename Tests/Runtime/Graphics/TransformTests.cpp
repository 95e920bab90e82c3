/*
 * Exercises transform hierarchies: world values computed from local ones, change messages,
 * reparenting, path lookup, destruction and the pools the objects come from. The fixture builds
 * named game objects with a transform and, on request, a listener. Change flags gather in that
 * listener and destruction order in a global log, and tests compare both with exact lists. Linking
 * a child already sends a message, so tests clear the listeners before the change they measure.
 * Teardown destroys what is still a root, and the subtrees go with it.
 */
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace
{
// Filled by listener destructors, so teardown writes to it as well. SetUp has to empty it, or a
// test would see the objects of the one before.
std::vector<std::string> g_Log;

// Listens to "OnTransformChanged" and records the flags it got.
class TransformListener : public Component
{
    KORVA_CLASS(TransformListener, Component, 1401)
public:
    ~TransformListener() override { g_Log.push_back("destroyed " + label); }
    // Handed to KORVA_IMPLEMENT_CLASS below, so the handler is registered for the class and not
    // for each object.
    static void InitClass()
    {
        RegisterMessage<&TransformListener::OnTransformChanged>(EngineMessages::kOnTransformChanged);
    }
    // One entry per message, in order of arrival. Several changes are never merged here, so tests
    // can count messages as well as compare their flags.
    std::vector<int> flags;
    std::string label;

private:
    void OnTransformChanged(int changed) { flags.push_back(changed); }
};
KORVA_IMPLEMENT_CLASS(TransformListener, &TransformListener::InitClass);

class TransformTest : public testing::Test
{
protected:
    void SetUp() override { g_Log.clear(); }
    void TearDown() override
    {
        // Destroying the roots that are still roots takes every subtree along.
        for (InstanceID id : m_Roots)
        {
            GameObject* root = static_cast<GameObject*>(FindObjectByInstanceID(id));
            // Ids are looked up again because a test may have destroyed the root itself, which
            // would leave a kept pointer dangling. A root that was given a father later, such as
            // "Loose" in the reparenting test, is skipped, as its father takes it along.
            if (root != nullptr && root->GetComponent<Transform>()->GetFather() == nullptr)
                DestroyObject(root);
        }
    }

    // A game object with a transform under `father` (a root when null).
    Transform* Make(const char* name, Transform* father = nullptr, bool withListener = false)
    {
        GameObject* gameObject = CreateObject<GameObject>();
        gameObject->SetName(name);
        Transform* transform = CreateObject<Transform>();
        transform->ResetToDefaults();
        gameObject->AttachComponent(*transform);
        // The listener is attached before the father is set, so it hears that change too: a child
        // made with a listener starts with 11 in its flags.
        if (withListener)
        {
            TransformListener* listener = CreateObject<TransformListener>();
            listener->label = name;
            gameObject->AttachComponent(*listener);
        }
        // Passing false keeps the local values, so a new child sits at its defaults relative to
        // the father. Only objects made without a father are noted for teardown.
        if (father != nullptr)
            transform->SetParent(father, false);
        else
            m_Roots.push_back(gameObject->GetInstanceID());
        return transform;
    }

    // Meant for transforms made with `withListener` set; the callers use the result without a null
    // check.
    static TransformListener* Listener(Transform* transform)
    {
        return transform->GetGameObject().GetComponent<TransformListener>();
    }

    std::vector<InstanceID> m_Roots;
};

// The tolerance is absolute and holds for each component alone, which suits the small coordinates
// used here.
void ExpectNear(const Vector3f& a, const Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}

TEST_F(TransformTest, ScaleFlagsClassifyTheLocalScale)
{
    // A scale within rounding of one still counts as unit scale. Negative scales carry the bit 8
    // on top of their kind: 10 is 8 + 2 for a uniform scale and 12 is 8 + 4 for a non-uniform one.
    struct Case
    {
        Vector3f scale;
        int flags;
    } cases[] = {
        {{1, 1, 1.0000005f}, kUnitScale}, {{2, 2, 2}, kUniformScale}, {{-2, -2, -2}, 10},
        {{1, 2, 1}, kNonUniformScale},    {{1, -2, 1}, 12},           {{0.5f, 0.5f, 0.5f}, kUniformScale},
    };
    Transform* transform = Make("Scaled");
    for (const Case& c : cases)
    {
        transform->SetLocalScale(c.scale);
        EXPECT_EQ(transform->GetScaleFlags(), c.flags) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
}

TEST_F(TransformTest, MirrorBitSurvivesOnlyAnOddNumberOfMirroredAxes)
{
    // Two negative axes amount to a half turn, {1, -1, -1} being one about x, so handedness stays
    // as it was. One or three negative axes flip it.
    struct Case
    {
        Vector3f scale;
        bool mirrored;
    } cases[] = {{{1, -1, -1}, false}, {{-1, 1, 1}, true}, {{-1, -1, -1}, true}, {{2, 3, 4}, false}};
    Transform* transform = Make("Mirror");
    for (const Case& c : cases)
    {
        transform->SetLocalScale(c.scale);
        Matrix4x4f matrix;
        const int flags = transform->GetLocalToWorldMatrixAndFlags(matrix);
        EXPECT_EQ((flags & kMirrorScale) != 0, c.mirrored) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
}

// A father's mirror bit reaches the world flags below it only while the
// father's own world axes are mirrored an odd number of times.
TEST_F(TransformTest, FathersPassOnTheMirrorBitOnlyForAnOddNumberOfMirroredWorldAxes)
{
    // The leaf is never scaled, so `mirrored` is the parity of the negative factors in the two
    // scales. {-1, 1, 1} over {-1, -1, -1} has four and is not mirrored; {2, -1, 3} over {-1, -1,
    // 1} has three and is.
    struct Case
    {
        Vector3f rootScale;
        Vector3f middleScale;
        bool mirrored;
    } cases[] = {
        {{1, 1, 1}, {1, 1, 1}, false},   {{-1, 1, 1}, {1, 1, 1}, true},   {{-1, -1, 1}, {1, 1, 1}, false},
        {{-1, 1, 1}, {1, -1, 1}, false}, {{1, 1, 1}, {1, 1, -1}, true},   {{-1, 1, 1}, {-1, -1, -1}, false},
        {{2, -1, 3}, {-1, -1, 1}, true}, {{-2, -2, -2}, {1, 1, 1}, true},
    };
    Transform* root = Make("Root");
    Transform* middle = Make("Middle", root);
    Transform* leaf = Make("Leaf", middle);
    for (const Case& c : cases)
    {
        root->SetLocalScale(c.rootScale);
        middle->SetLocalScale(c.middleScale);
        Matrix4x4f byType, byFlags;
        const int type = leaf->GetLocalToWorldMatrixAndType(byType);
        const int flags = leaf->GetLocalToWorldMatrixAndFlags(byFlags);
        EXPECT_EQ((type & kMirrorScale) != 0, c.mirrored) << c.rootScale.x << " " << c.middleScale.x;
        EXPECT_EQ((flags & kMirrorScale) != 0, c.mirrored) << c.rootScale.x << " " << c.middleScale.x;
        // Apart from the mirror bit the kinds are simply gathered with OR, so the bit is masked
        // out on both sides: mirrored fathers can cancel each other, scaled ones cannot.
        EXPECT_EQ(type & ~kMirrorScale, (root->GetScaleFlags() | middle->GetScaleFlags()) & ~kMirrorScale);
        // Both calls must build the very same matrix, so no tolerance is given.
        EXPECT_EQ(byType, byFlags);
    }
}

TEST_F(TransformTest, WorldValuesWalkTheFathers)
{
    Transform* root = Make("Root");
    root->SetLocalPosition({10, 0, 0});
    root->SetLocalRotation(AxisAngleToQuaternion({0, 1, 0}, 3.14159265f / 2));
    root->SetLocalScale({2, 2, 2});
    Transform* child = Make("Child", root);
    child->SetLocalPosition({1, 0, 0});

    // (1,0,0) scaled by 2, turned a quarter about y, moved by 10.
    ExpectNear(child->GetPosition(), {10, 0, -2});
    ExpectNear(child->InverseTransformPoint(child->GetPosition()), {0, 0, 0});
    // The same steps backwards: taking off 10 leaves (0,0,-2), turning back gives (2,0,0) and
    // halving gives (1,0,0).
    ExpectNear(root->InverseTransformPoint({10, 0, -2}), {1, 0, 0});
    ExpectNear(child->GetLocalToWorldMatrix().TransformPoint({0, 0, 0}), {10, 0, -2});
    ExpectNear(child->GetWorldToLocalMatrix().TransformPoint({10, 0, -2}), {0, 0, 0});
    ExpectNear(child->GetWorldScale(), {2, 2, 2});
    // Depth counts the fathers above, so a root has depth 0.
    EXPECT_EQ(child->GetDepth(), 1);
    EXPECT_EQ(&child->GetRoot(), root);
    EXPECT_TRUE(child->IsChildOf(*root));
    EXPECT_FALSE(root->IsChildOf(*child));
}

// Every level's world matrix is the product of the local T·R·S matrices from
// the root down, to the last bit, whatever mix of plain, scaled and mirrored
// levels the chain has; the flags gather each level's scale kind.
TEST_F(TransformTest, WorldMatricesAreTheLocalMatricesMultipliedFromTheRootDown)
{
    struct Level
    {
        Vector3f position;
        Quaternionf rotation;
        Vector3f scale;
    } levels[] = {
        {{10, -4, 2.5f}, Normalize(Quaternionf{0.3f, -0.5f, 0.2f, 0.8f}), {1, 1, 1}},
        {{-1.25f, 3, 0.5f}, Normalize(Quaternionf{-0.7f, 0.1f, 0.6f, -0.2f}), {2, 2, 2}},
        {{0.1f, 0.2f, -7}, kIdentityQuaternionf, {1, 1, 1}},
        {{4, 0, -0.75f}, Normalize(Quaternionf{0.1f, 0.9f, -0.3f, 0.3f}), {1, 3, 0.5f}},
        {{-2, 6, 1}, Normalize(Quaternionf{0.5f, 0.5f, -0.5f, 0.5f}), {1, -1, 1}},
    };
    Transform* father = nullptr;
    Matrix4x4f expected = kIdentityMatrix4x4f;
    int expectedFlags = 0;
    for (const Level& level : levels)
    {
        Transform* transform = Make("Level", father);
        transform->SetLocalPositionRotationScale(level.position, level.rotation, level.scale);
        Matrix4x4f local;
        local.SetTRS(level.position, level.rotation, level.scale);
        // The father's product stands on the left, so a point passes through the local matrix
        // first. Float products depend on their grouping, and the comparison below is exact, so
        // this must multiply from the root down, as in ((A·B)·C), to match.
        expected = father == nullptr ? local : MultiplyMatrices4x4(expected, local);
        // Plain OR is right for the mirror bit too, because only the last level mirrors, so the
        // number of mirrored axes never becomes even.
        expectedFlags |= transform->GetScaleFlags();

        Matrix4x4f actual;
        EXPECT_EQ(transform->GetLocalToWorldMatrixAndType(actual), expectedFlags);
        EXPECT_EQ(expected, actual) << "depth " << transform->GetDepth();
        father = transform;
    }
    EXPECT_EQ(expectedFlags, kUniformScale | kNonUniformScale | kMirrorScale);
}

// The world scale matrix is the scale alone, in the object's own axes: a
// mesh scaled by it and drawn with the unscaled local-to-world matrix lands
// where the scaled object is, wherever the object stands.
TEST_F(TransformTest, TheWorldScaleMatrixIsTheScaleAloneWhereverTheObjectStands)
{
    struct Case
    {
        const char* name;
        Vector3f rootPosition;
        Vector3f rootScale;
        Vector3f childPosition;
        Vector3f childScale;
    };
    // In the last row a non-uniform father sits over a turned child, which shears the child. The
    // scale matrix then needs entries off its diagonal, and three scale factors alone would not
    // pass.
    const Case cases[] = {
        {"uniform, at the origin", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0.5f, 0.5f, 0.5f}},
        {"uniform, away from the origin", {0, 0, 0}, {1, 1, 1}, {3, 2.5f, 0}, {0.5f, 0.5f, 0.5f}},
        {"non-uniform, away from the origin", {0, 0, 0}, {1, 1, 1}, {-5, 1, 3}, {4, 0.5f, 4}},
        {"under a moved, turned and scaled father", {10, 0, 0}, {2, 3, 4}, {1, 2, 0}, {0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Transform* root = Make("Root");
        root->SetLocalPosition(c.rootPosition);
        root->SetLocalRotation(AxisAngleToQuaternion({0, 1, 0}, 0.6f));
        root->SetLocalScale(c.rootScale);
        Transform* child = Make("Child", root);
        child->SetLocalPosition(c.childPosition);
        child->SetLocalRotation(AxisAngleToQuaternion({1, 0, 0}, 0.3f));
        child->SetLocalScale(c.childScale);

        Matrix4x4f scale;
        const int flags = child->GetWorldScaleMatrix(scale);
        EXPECT_NE(flags & (kUniformScale | kNonUniformScale), 0);
        // The origin must stay put: a child at (-5,1,3) must not leak its position into the scale
        // matrix, or the position would be applied twice below.
        ExpectNear(scale.TransformPoint({0, 0, 0}), {0, 0, 0});
        const Matrix4x4f noScale = child->GetLocalToWorldMatrixNoScale();
        const Matrix4x4f full = child->GetLocalToWorldMatrix();
        // Scaling first and placing afterwards must equal the full matrix. The points lie off the
        // axes as well, so shear and wrong axes show up.
        for (const Vector3f& point : {Vector3f{0, 0, 0}, Vector3f{1, -2, 0.5f}, Vector3f{0.5f, 0.5f, 0.5f}})
            ExpectNear(noScale.TransformPoint(scale.TransformPoint(point)), full.TransformPoint(point));
        DestroyObject(&root->GetGameObject());
    }
}

TEST_F(TransformTest, ReparentingKeepsTheWorldPose)
{
    Transform* father = Make("Father");
    father->SetLocalPosition({1, 2, 3});
    father->SetLocalRotation(AxisAngleToQuaternion(Normalize(Vector3f{1, 1, 0}), 0.7f));
    father->SetLocalScale({3, 3, 3});
    Transform* child = Make("Loose");
    child->SetLocalPosition({-4, 5, 6});
    child->SetLocalRotation(AxisAngleToQuaternion({0, 0, 1}, 1.1f));
    child->SetLocalScale({2, 2, 2});

    const Vector3f position = child->GetPosition();
    const Quaternionf rotation = child->GetRotation();
    // Without a second argument SetParent keeps the world pose, unlike the call in Make. The
    // father is scaled uniformly, so a turned child can keep its world scale of 2 without shear;
    // its local scale becomes 2/3.
    ASSERT_TRUE(child->SetParent(father));
    ExpectNear(child->GetPosition(), position);
    const Quaternionf after = child->GetRotation();
    // A quaternion and its negative are the same rotation, so a dot product of -1 is as good as 1.
    EXPECT_NEAR(std::fabs(Dot(after, rotation)), 1.0f, 1e-5f);
    ExpectNear(child->GetWorldScale(), {2, 2, 2});
    EXPECT_EQ(father->GetChildrenCount(), 1);
}

TEST_F(TransformTest, ACycleIsRefusedAndChangesNothing)
{
    Transform* root = Make("A");
    Transform* middle = Make("B", root);
    Transform* leaf = Make("C", middle);
    // The leaf hangs below the root, so this link would close a loop and any walk up the fathers
    // would never end. Being one's own father is refused in the same way.
    EXPECT_FALSE(root->SetParent(leaf));
    EXPECT_FALSE(root->SetParent(root));
    EXPECT_EQ(root->GetFather(), nullptr);
    EXPECT_EQ(leaf->GetFather(), middle);
    EXPECT_EQ(middle->GetChildrenCount(), 1);
}

TEST_F(TransformTest, ChangesNotifyTheSubtreeWithThePositionBitAdded)
{
    Transform* father = Make("Father", nullptr, true);
    Transform* child = Make("Child", father, true);
    Transform* grandchild = Make("Grandchild", child, true);
    // Make has already left entries from linking the children.
    Listener(father)->flags.clear();
    Listener(child)->flags.clear();
    Listener(grandchild)->flags.clear();

    father->SetLocalRotation(AxisAngleToQuaternion({0, 1, 0}, 0.5f));
    father->SetLocalScale({2, 2, 2});
    father->SetPositionAndRotationSilently({1, 1, 1}, kIdentityQuaternionf);
    father->SetLocalPosition({0, 0, 1});
    // Four changes give three entries, because the silent setter sends nothing to any level.
    // Turning the father sends it 2, but its descendants get 3, since they are carried around by
    // the turn. Scaling sends 11, which already holds the position bit, so it goes down unchanged.
    EXPECT_EQ(Listener(father)->flags, (std::vector<int>{2, 11, 1}));
    EXPECT_EQ(Listener(child)->flags, (std::vector<int>{3, 11, 1}));
    EXPECT_EQ(Listener(grandchild)->flags, (std::vector<int>{3, 11, 1}));
}

TEST_F(TransformTest, EverySetterSendsItsChangeFlags)
{
    // Each row runs on a new transform at its defaults. `flags` lists the messages in order, and
    // an empty list means that none may arrive. The second transform matters only to the two
    // parent rows.
    struct Case
    {
        const char* name;
        std::function<void(Transform&, Transform&)> change;
        std::vector<int> flags;
    } cases[] = {
        {"local position",
         [](Transform& t, Transform&) {
             t.SetLocalPosition({1, 0, 0});
         },
         {1}},
        {"local rotation",
         [](Transform& t, Transform&) {
             t.SetLocalRotation({0, 0.6f, 0, 0.8f});
         },
         {2}},
        {"local scale",
         [](Transform& t, Transform&) {
             t.SetLocalScale({2, 2, 2});
         },
         {11}},
        {"position",
         [](Transform& t, Transform&) {
             t.SetPosition({0, 3, 0});
         },
         {1}},
        {"rotation",
         [](Transform& t, Transform&) {
             t.SetRotation({0, 0.6f, 0, 0.8f});
         },
         {2}},
        {"rotation normalised",
         [](Transform& t, Transform&) {
             // This quaternion has length √2, so the setter has to normalise it. The plain
             // rotation rows use (0, 0.6, 0, 0.8), whose length is already 1.
             t.SetRotationNormalized({0, 1, 0, 1});
         },
         {2}},
        {"position and rotation",
         [](Transform& t, Transform&) {
             t.SetPositionAndRotation({1, 1, 1}, kIdentityQuaternionf);
         },
         {3}},
        {"silently",
         [](Transform& t, Transform&) {
             t.SetPositionAndRotationSilently({1, 1, 1}, kIdentityQuaternionf);
         },
         {}},
        {"position silently",
         [](Transform& t, Transform&) {
             t.SetPositionSilently({2, 2, 2});
         },
         {}},
        {"local values at once",
         [](Transform& t, Transform&) {
             // One message covers all three values, and it is 11 even though only the position
             // differs from the defaults.
             t.SetLocalPositionRotationScale({1, 0, 0}, kIdentityQuaternionf, {1, 1, 1});
         },
         {11}},
        {"world scale matrix", [](Transform& t, Transform&) { t.SetWorldScaleMatrix(kIdentityMatrix3x3f); }, {11}},
        {"rotate in parent space",
         [](Transform& t, Transform&) {
             t.RotateInParentSpace({0, 1, 0}, 0.5f);
         },
         {2}},
        {"rotate about a local axis",
         [](Transform& t, Transform&) {
             // The axis has length 2 on purpose: it gives a direction and need not be normalised
             // by the caller.
             t.RotateAroundLocalAxis({0, 0, 2}, 0.5f);
         },
         {2}},
        {"rotate about a null axis",
         [](Transform& t, Transform&) {
             // A null axis has no direction to turn about, so the call must change nothing and
             // send nothing.
             t.RotateAroundLocalAxis({0, 0, 0}, 0.5f);
         },
         {}},
        {"rotate about a world axis",
         [](Transform& t, Transform&) {
             t.RotateAroundWorldAxis({1, 0, 0}, 0.5f);
         },
         {2}},
        {"parent keeping the pose", [](Transform& t, Transform& other) { t.SetParent(&other, true); }, {2, 1, 11}},
        {"parent keeping local values", [](Transform& t, Transform& other) { t.SetParent(&other, false); }, {11}},
    };
    for (const Case& c : cases)
    {
        Transform* transform = Make("Changed", nullptr, true);
        Transform* other = Make("Other");
        // Moving the other transform away makes the two parent rows differ. Keeping the pose sets
        // rotation, position and scale in turn and sends 2, 1 and 11; keeping the local values
        // sends a single 11.
        other->SetLocalPosition({5, 0, 0});
        Listener(transform)->flags.clear();
        c.change(*transform, *other);
        EXPECT_EQ(Listener(transform)->flags, c.flags) << c.name;
    }
}

TEST_F(TransformTest, WorldMatricesFollowEveryChangeOfLocalValues)
{
    // The world matrix is read before each change, so a local matrix kept
    // from before the change would show in the one read after it.
    const struct
    {
        const char* name;
        std::function<void(Transform&)> change;
    } cases[] = {
        {"local position",
         [](Transform& t) {
             t.SetLocalPosition({1, 2, 3});
         }},
        {"local rotation",
         [](Transform& t) {
             t.SetLocalRotation({0, 0.6f, 0, 0.8f});
         }},
        {"local scale",
         [](Transform& t) {
             t.SetLocalScale({2, 3, 4});
         }},
        {"back to unit scale",
         [](Transform& t) {
             // Rows run one after the other on the same child, so this one starts from the scale
             // (2,3,4) and checks the way back from a scaled matrix to an unscaled one.
             t.SetLocalScale({1, 1, 1});
         }},
        {"position",
         [](Transform& t) {
             t.SetPosition({0, 3, 0});
         }},
        {"rotation",
         [](Transform& t) {
             t.SetRotation({0.6f, 0, 0, 0.8f});
         }},
        {"rotation normalised",
         [](Transform& t) {
             t.SetRotationNormalized({0, 1, 0, 1});
         }},
        {"position and rotation",
         [](Transform& t) {
             t.SetPositionAndRotation({1, 1, 1}, {0, 0, 0.6f, 0.8f});
         }},
        {"silently",
         [](Transform& t) {
             // Silent means without a message only. The world matrix has to follow all the same,
             // and since no listener hears of the change, only a later read can show it.
             t.SetPositionAndRotationSilently({4, 1, 1}, {0, 0.6f, 0, 0.8f});
         }},
        {"position silently",
         [](Transform& t) {
             t.SetPositionSilently({2, 2, 2});
         }},
        {"local values at once",
         [](Transform& t) {
             t.SetLocalPositionRotationScale({1, 0, 0}, {0.6f, 0, 0, 0.8f}, {3, 3, 3});
         }},
        {"world scale matrix", [](Transform& t) { t.SetWorldScaleMatrix(kIdentityMatrix3x3f); }},
        {"rotate in parent space",
         [](Transform& t) {
             t.RotateInParentSpace({0, 1, 0}, 0.5f);
         }},
        {"rotate about a local axis",
         [](Transform& t) {
             t.RotateAroundLocalAxis({0, 0, 2}, 0.5f);
         }},
        {"rotate about a world axis",
         [](Transform& t) {
             t.RotateAroundWorldAxis({1, 0, 0}, 0.5f);
         }},
        {"reset", [](Transform& t) { t.ResetToDefaults(); }},
    };
    Transform* father = Make("Father");
    // The father is moved, turned and scaled, so setters that take world values must convert them
    // to local ones; under a plain father a mix-up would pass unnoticed.
    father->SetLocalPositionRotationScale({5, 0, 0}, {0, 0.6f, 0, 0.8f}, {2, 2, 2});
    Transform* child = Make("Child", father);
    child->SetLocalPosition({0, 1, 0});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Matrix4x4f before;
        child->GetLocalToWorldMatrixAndFlags(before);
        c.change(*child);

        Matrix4x4f local;
        // The expectation is built from the getters, not from the numbers in the table, so this
        // checks that matrix and local values agree, not that a setter stored the right value.
        local.SetTRS(child->GetLocalPosition(), child->GetLocalRotation(), child->GetLocalScale());
        const Matrix4x4f expected = MultiplyMatrices4x4(father->GetLocalToWorldMatrix(), local);
        const Matrix4x4f actual = child->GetLocalToWorldMatrix();
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(expected.data[i], actual.data[i], 1e-5f) << "element " << i;
        // The position is also computed without the matrix being asked for, so both results are
        // held against each other.
        ExpectNear(child->GetLocalToWorldMatrix().TransformPoint({0, 0, 0}), child->GetPosition());
    }
}

TEST_F(TransformTest, PathLookups)
{
    Transform* root = Make("Root");
    Transform* a = Make("A", root);
    Transform* b = Make("B", root);
    Transform* deep = Make("Deep", a);
    // A ".." step goes to the father, and the walk then goes down again by name.
    EXPECT_EQ(a->Find("../B"), b);
    EXPECT_EQ(root->Find("A/Deep"), deep);
    // Names are compared with case, and each step looks only at direct children.
    EXPECT_EQ(root->Find("A/deep"), nullptr);
    EXPECT_EQ(root->Find("B/Deep"), nullptr);
    // A root has no father to step to, so the lookup fails and does not stay at the root.
    EXPECT_EQ(root->Find(".."), nullptr);
    EXPECT_EQ(deep->Find("../.."), root);
    // Only a step that is exactly ".." goes up. This one is an ordinary name, and no child has it.
    EXPECT_EQ(root->Find("..A"), nullptr);

    EXPECT_EQ(FindActiveGameObjectByPath("/Root/A/Deep"), deep);
    EXPECT_EQ(FindActiveGameObjectByPath("/A"), nullptr); // anchored: A has a father
    // Without a leading slash the path may begin at any depth, so A is found although it is not a
    // root.
    EXPECT_EQ(FindActiveGameObjectByPath("A/Deep"), deep);
    // A leading slash makes Find begin at the roots and ignore the transform it is called on.
    EXPECT_EQ(a->Find("/Root/B"), b);
    deep->GetGameObject().Deactivate();
    EXPECT_EQ(FindActiveGameObjectByPath("A/Deep"), nullptr);
    EXPECT_EQ(FindActiveGameObjectByPath(""), nullptr);
}

TEST_F(TransformTest, DestroyingARootDestroysTheSubtreeLastChildFirst)
{
    Transform* root = Make("Root", nullptr, true);
    Transform* first = Make("First", root, true);
    Make("FirstChild", first, true);
    Make("Second", root, true);
    const InstanceID firstID = first->GetInstanceID();
    // A listener logs its label as it dies, so the log gives the order in which game objects lose
    // their components. "Second" comes before "First" as the later child, and "FirstChild" comes
    // last because it goes only with the transform of "First".
    DestroyObject(&root->GetGameObject());
    // Each game object loses its other components before its transform takes
    // the children down, last child first, each with its whole subtree.
    EXPECT_EQ(g_Log, (std::vector<std::string>{"destroyed Root", "destroyed Second", "destroyed First",
                                               "destroyed FirstChild"}));
    EXPECT_EQ(FindObjectByInstanceID(firstID), nullptr);
}

TEST_F(TransformTest, DestroyingAChildRemovesItFromItsFather)
{
    Transform* root = Make("Root");
    Transform* a = Make("A", root);
    Transform* b = Make("B", root);
    DestroyObject(&a->GetGameObject());
    // Stops the test here on failure, as GetChild(0) needs a child to return. B moves from index 1
    // to 0 once A has left the list.
    ASSERT_EQ(root->GetChildrenCount(), 1);
    EXPECT_EQ(root->GetChild(0), b);
}

TEST_F(TransformTest, UnresolvableChildLinksAreDroppedOnDestruction)
{
    Transform* root = Make("Root");
    LazyObjectRef<Transform> dangling;
    dangling.SetUnresolved(123456);
    // The link is pushed straight into the list, since SetParent could not make one without an
    // object. A destruction that repeats until the list is empty would spin forever if it skipped
    // such a link without removing it.
    root->GetChildrenInternal().push_back(dangling);
    DestroyObject(&root->GetGameObject()); // must terminate
    SUCCEED();
}
} // namespace

namespace
{
// Walks up and down a hierarchy deeper than any call stack holds recursion
// for: world values, notifications, a broadcast and the destruction.
TEST_F(TransformTest, WalksOverAVeryDeepChainDoNotRecurse)
{
    constexpr int kLength = 100000;
    Transform* root = Make("Root", nullptr, true);
    Transform* leaf = root;
    for (int i = 1; i < kLength; ++i)
    {
        // Linked directly: SetParent would walk the whole chain each time.
        Transform* next = Make("Link");
        // Make noted the link as a root because it got no father. It is about to get one, so only
        // the real root stays on the list.
        m_Roots.pop_back();
        LazyObjectRef<Transform> link;
        link.Set(next);
        // Both directions have to be set by hand: walks down use the child list, and walks up use
        // the father.
        leaf->GetChildrenInternal().push_back(link);
        next->GetFatherInternal().Set(leaf);
        next->SetLocalPosition({0, 1, 0});
        leaf = next;
    }
    // A single SetParent over the long chain is affordable, and it runs the real linking code at
    // full depth.
    Transform* listened = Make("Last", leaf, true);

    EXPECT_EQ(listened->GetDepth(), kLength);
    // The 99,999 links each add 1 to y and "Last" adds nothing, so y is 99,999 at depth 100,000.
    // Whole numbers of this size are exact in a float, which is why these lines compare without a
    // tolerance.
    EXPECT_EQ(listened->GetPosition(), (Vector3f{0, kLength - 1, 0}));
    EXPECT_EQ(listened->GetLocalToWorldMatrix().TransformPoint(Vector3f{0, 0, 0}), (Vector3f{0, kLength - 1, 0}));
    EXPECT_EQ(listened->GetWorldToLocalMatrix().TransformPoint(Vector3f{0, kLength - 1, 0}), (Vector3f{0, 0, 0}));
    EXPECT_EQ(listened->InverseTransformPoint(Vector3f{0, kLength, 0}), (Vector3f{0, 1, 0}));
    Listener(listened)->flags.clear();
    // The scale was one already, yet the message is still sent and has to reach the bottom of the
    // chain.
    root->SetLocalScale({1, 1, 1});
    EXPECT_EQ(Listener(listened)->flags, (std::vector<int>{kAllTransformChanged}));
    // A broadcast hands its value on unchanged, so the listener sees 4 and no position bit is
    // added.
    root->BroadcastMessage(EngineMessages::kOnTransformChanged, MessageData::FromInt(MessageParameter::kInt, 4));
    EXPECT_EQ(Listener(listened)->flags, (std::vector<int>{kAllTransformChanged, 4}));

    const InstanceID lastID = listened->GetInstanceID();
    DestroyObject(&root->GetGameObject());
    EXPECT_EQ(FindObjectByInstanceID(lastID), nullptr);
    // The links in between have no listener, so only the two ends show up in the log.
    EXPECT_EQ(g_Log, (std::vector<std::string>{"destroyed Root", "destroyed Last"}));
}
} // namespace

namespace
{
// Game objects and transforms come from pools of their own: survivors keep
// their values while many others are destroyed and made around them, across
// many pool blocks.
TEST_F(TransformTest, ManyObjectsMadeAndDestroyedAroundSurvivors)
{
    constexpr int kRoots = 400;
    std::vector<Transform*> roots;
    // Captures `roots` by reference and appends to it, so the list must already be cut down to the
    // survivors when a later round calls this.
    auto makeRound = [&](int round)
    {
        for (int i = 0; i < kRoots; ++i)
        {
            Transform* root = Make("Root");
            root->SetLocalPosition({static_cast<float>(i), static_cast<float>(round), 0.0f});
            Make("Child", root)->SetLocalPosition({0.0f, 0.0f, 1.0f});
            roots.push_back(root);
        }
    };
    makeRound(0);
    for (int round = 1; round <= 3; ++round)
    {
        // Every other root of what is there goes, with its child; as many
        // new ones come.
        std::vector<Transform*> kept;
        for (size_t i = 0; i < roots.size(); ++i)
        {
            if (i % 2 == 0)
            {
                // The id is read first, because the pointer is dead after the destruction.
                const InstanceID id = roots[i]->GetInstanceID();
                DestroyObject(&roots[i]->GetGameObject());
                EXPECT_EQ(FindObjectByInstanceID(id), nullptr);
            }
            else
                kept.push_back(roots[i]);
        }
        // Drops the pointers to destroyed roots before new ones are added. The list goes from 400
        // to 200 + 400 = 600, then 300 + 400 = 700, then 350 + 400 = 750.
        roots = kept;
        makeRound(round);
    }
    // Two live roots at one address would mean that a pool gave out an element still in use; the
    // set would then be smaller than the list.
    std::set<Transform*> distinct(roots.begin(), roots.end());
    EXPECT_EQ(distinct.size(), roots.size());
    for (Transform* root : roots)
    {
        ASSERT_EQ(root->GetChildrenCount(), 1);
        Transform* child = root->GetChild(0);
        EXPECT_EQ(child->GetFather(), root);
        EXPECT_EQ(root->GetGameObject().GetName(), "Root");
        EXPECT_EQ(child->GetGameObject().GetName(), "Child");
        // The first component must still point back to its own game object, which a mixed-up pool
        // element would break.
        EXPECT_EQ(&root->GetGameObject().GetComponentAtIndex(0)->GetGameObject(), &root->GetGameObject());
        // The roots are neither turned nor scaled, so the child's offset of 1 along z is simply
        // added.
        const Vector3f expected = root->GetLocalPosition() + Vector3f{0.0f, 0.0f, 1.0f};
        ExpectNear(child->GetPosition(), expected);
    }
}

// Derived classes with members of their own: each object comes from and
// goes back to the global heap (in the sanitizer build, writing the extra
// members inside a pool element, or freeing a pool element to the heap, is
// reported).
class WideTransform : public Transform
{
    KORVA_CLASS(WideTransform, Transform, 1402)
public:
    // Makes the class clearly larger than its base, so an element sized for a plain Transform
    // could not hold it.
    char extra[200] = {};
};
KORVA_IMPLEMENT_CLASS(WideTransform);

class WideGameObject : public GameObject
{
    KORVA_CLASS(WideGameObject, GameObject, 1403)
public:
    char extra[200] = {};
};
KORVA_IMPLEMENT_CLASS(WideGameObject);

TEST_F(TransformTest, LargerDerivedObjectsComeFromTheHeap)
{
    for (int i = 0; i < 3; ++i)
    {
        // Made by hand because Make creates only the plain classes. Nothing is noted for teardown,
        // so each round has to destroy its own objects.
        WideGameObject* gameObject = CreateObject<WideGameObject>();
        WideTransform* transform = CreateObject<WideTransform>();
        transform->ResetToDefaults();
        gameObject->AttachComponent(*transform);
        // Fills the members to their last byte with 1, 2 or 3, depending on the round, so
        // leftovers of an earlier round cannot pass for the right value.
        std::memset(gameObject->extra, i + 1, sizeof(gameObject->extra));
        std::memset(transform->extra, i + 1, sizeof(transform->extra));
        Transform* neighbour = Make("Neighbour", transform);
        EXPECT_EQ(neighbour->GetFather(), transform);
        // Creating the neighbour in between must not have touched the end of the larger object.
        EXPECT_EQ(gameObject->extra[sizeof(gameObject->extra) - 1], i + 1);
        // Takes the neighbour along as a child, and lets the next round start with the storage
        // given back.
        DestroyObject(gameObject);
    }
}
} // namespace
