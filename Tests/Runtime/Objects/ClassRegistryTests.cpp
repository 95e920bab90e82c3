/*
 * Checks class registration with a four-class hierarchy: derivation, lookup by name and ID, casts,
 * init callbacks and repeated registration. The implement macros supply the classes, and most
 * tests then query the process-wide registry. The tests that register an ID twice build a registry
 * of their own, so the shared one keeps its entries. The init callbacks write to a shared array
 * through a shared counter, which must be zeroed before a pass is checked.
 */
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Objects/BaseObject.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// A small hierarchy in ids no engine class uses, registered by the test main
// like every engine class: Base (abstract) <- Middle <- Leaf, Base <- Sibling.
class TestBase : public EditorExtension
{
    KORVA_CLASS(TestBase, EditorExtension, 1001)
public:
    // Being pure, this makes the class abstract, in line with the abstract implement macro used
    // for it below.
    virtual int Kind() const = 0;
};

class TestMiddle : public TestBase
{
    KORVA_CLASS(TestMiddle, TestBase, 1002)
public:
    int Kind() const override { return 2; }
};

// Overrides nothing, so Kind() gives the 2 inherited from TestMiddle.
class TestLeaf : public TestMiddle
{
    KORVA_CLASS(TestLeaf, TestMiddle, 1003)
};

class TestSibling : public TestBase
{
    KORVA_CLASS(TestSibling, TestBase, 1004)
public:
    int Kind() const override { return 4; }
};

// The callbacks append without checking the bound, so the four slots hold two passes of the two
// callbacks counted from zero.
int g_InitOrder[4];
int g_InitCalls = 0;
void InitMiddle()
{
    g_InitOrder[g_InitCalls++] = 1002;
}
void InitSibling()
{
    g_InitOrder[g_InitCalls++] = 1004;
}

// These lines run 1001, 1004, 1003, 1002, so a result in ascending order cannot simply repeat the
// order in which they stand.
KORVA_IMPLEMENT_ABSTRACT_CLASS(TestBase);
KORVA_IMPLEMENT_CLASS(TestSibling, &InitSibling);
KORVA_IMPLEMENT_CLASS(TestLeaf);
KORVA_IMPLEMENT_CLASS(TestMiddle, &InitMiddle, nullptr);

TEST(ClassRegistry, DerivationMatrixAgreesWithTheBaseChain)
{
    const ClassRegistry& registry = GetClassRegistry();
    std::vector<ClassID> all;
    // Passing false keeps abstract classes in the list, so they are tested both as base and as
    // derived class.
    registry.FindAllDerivedClasses(Object::kClassID, all, false);
    for (ClassID derived : all)
    {
        for (ClassID base : all)
        {
            bool onChain = false;
            // Walks from the class itself up to the root, whose base is null. For 1003 the walk
            // meets 1003, 1002 and 1001 but not 1004. Because it starts at the class itself, every
            // class counts as derived from itself.
            for (const ClassInfo* info = registry.GetClassInfo(derived); info != nullptr; info = info->base)
                onChain = onChain || info->classID == base;
            EXPECT_EQ(registry.DerivesFrom(derived, base), onChain) << derived << " from " << base;
        }
    }
    EXPECT_TRUE(registry.DerivesFrom(TestLeaf::kClassID, TestBase::kClassID));
    EXPECT_TRUE(registry.DerivesFrom(TestLeaf::kClassID, Object::kClassID));
    EXPECT_TRUE(registry.DerivesFrom(TestLeaf::kClassID, TestLeaf::kClassID));
    EXPECT_FALSE(registry.DerivesFrom(TestMiddle::kClassID, TestLeaf::kClassID));
    EXPECT_FALSE(registry.DerivesFrom(TestSibling::kClassID, TestMiddle::kClassID));
    // IDs that belong to no class, negative ones included, go through the variant that answers
    // false for them.
    EXPECT_FALSE(registry.IsKnownAndDerivesFrom(5000, Object::kClassID));
    EXPECT_FALSE(registry.IsKnownAndDerivesFrom(-1, Object::kClassID));
}

TEST(ClassRegistry, FindAllDerivedClassesListsAscendingAndCanSkipAbstract)
{
    std::vector<ClassID> concrete;
    GetClassRegistry().FindAllDerivedClasses(TestBase::kClassID, concrete, true);
    // The class asked about is part of its own result, so 1001 is missing here only because it is
    // abstract.
    EXPECT_EQ(concrete, (std::vector<ClassID>{1002, 1003, 1004}));
    std::vector<ClassID> all;
    GetClassRegistry().FindAllDerivedClasses(TestBase::kClassID, all, false);
    EXPECT_EQ(all, (std::vector<ClassID>{1001, 1002, 1003, 1004}));
}

TEST(ClassRegistry, NamesAndIds)
{
    const ClassRegistry& registry = GetClassRegistry();
    EXPECT_EQ(registry.ClassIDFromName("TestLeaf"), 1003);
    EXPECT_EQ(registry.ClassIDFromTypeName("TestLeaf"), 1003);
    // Failed lookups do not report an error: an unknown name gives kNoClassID and an unknown ID
    // gives an empty name.
    EXPECT_EQ(registry.ClassIDFromName("NoSuchClass"), kNoClassID);
    EXPECT_EQ(registry.ClassIDToName(1004), "TestSibling");
    EXPECT_EQ(registry.ClassIDToName(999), "");
    EXPECT_EQ(registry.GetBaseClassID(TestLeaf::kClassID), TestMiddle::kClassID);
    // The root has no base, which is reported as 0.
    EXPECT_EQ(registry.GetBaseClassID(Object::kClassID), 0);
    EXPECT_EQ(registry.GetBaseClassID(EditorExtension::kClassID), Object::kClassID);
    const ClassInfo* base = registry.GetClassInfo(TestBase::kClassID);
    ASSERT_NE(base, nullptr);
    EXPECT_TRUE(base->isAbstract);
    EXPECT_EQ(registry.GetClassInfo(TestLeaf::kClassID)->size, sizeof(TestLeaf));
    EXPECT_TRUE(registry.GetClassInfo(NamedObject::kClassID)->isAbstract);
    EXPECT_FALSE(registry.GetClassInfo(EditorExtension::kClassID)->isAbstract);
}

TEST(ClassRegistry, CastsGoThroughTheMatrix)
{
    Object* leaf = CreateObjectOfClass(TestLeaf::kClassID);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(ObjectCast<TestMiddle>(leaf), leaf);
    EXPECT_EQ(ObjectCast<TestBase>(leaf)->Kind(), 2);
    // Both classes derive from TestBase, but neither from the other, so a cast across the branches
    // gives null.
    EXPECT_EQ(ObjectCast<TestSibling>(leaf), nullptr);
    EXPECT_EQ(ObjectCast<TestSibling>(static_cast<Object*>(nullptr)), nullptr);
    EXPECT_TRUE(leaf->IsDerivedFromClass(EditorExtension::kClassID));
    DestroyObject(leaf);
}

TEST(ClassRegistry, InitFunctionsRunInAscendingIDOrder)
{
    // Drops whatever an earlier pass recorded, so this pass fills the array from index 0.
    g_InitCalls = 0;
    GetClassRegistry().InitAllClasses();
    ASSERT_EQ(g_InitCalls, 2);
    EXPECT_EQ(g_InitOrder[0], 1002);
    EXPECT_EQ(g_InitOrder[1], 1004);
}

// This function and the next do nothing. Only their addresses count, as they show which
// registration was kept.
void RegisterNothing()
{
}
void RegisterAgain()
{
}

TEST(ClassRegistry, SecondCallbacksForOneIDAreReportedAndWin)
{
    ClassRegistry registry;
    LogCapture capture;
    registry.AddClassCallbacks(7, &RegisterNothing, nullptr, nullptr);
    EXPECT_EQ(capture.GetText(), "");
    registry.AddClassCallbacks(7, &RegisterAgain, nullptr, nullptr);
    // The whole message is compared, including the file name and line number inside it.
    EXPECT_EQ(capture.GetText(), "ClassID: 7 is already registered. ClassID's have to be unique "
                                 "(Filename: ..\\..\\Runtime\\BaseClasses\\BaseObject Line: 736)\n");
    // The report does not stop the registration: the later callback replaces the earlier one.
    EXPECT_EQ((*registry.GetCallbacks())[7].registerClass, &RegisterAgain);
}

// Here the first entry wins, unlike with callbacks.
TEST(ClassRegistry, AddClassIgnoresAnIDAlreadyThere)
{
    ClassRegistry registry;
    registry.AddClass(3, kNoClassID, "First", "First", 8, nullptr, true);
    registry.AddClass(3, kNoClassID, "Second", "Second", 8, nullptr, false);
    EXPECT_EQ(registry.ClassIDToName(3), "First");
    // The refused entry leaves no trace in the lookup by name either.
    EXPECT_EQ(registry.ClassIDFromName("Second"), kNoClassID);
}
} // namespace
