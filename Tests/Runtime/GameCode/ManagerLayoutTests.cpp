/*
 * Creates one object of each manager class and checks its serialized form from two sides. The type
 * tree must be a childless root named "Base" with the expected type, and writing the object must
 * produce zero bytes. A field added to the transfer of one of these managers would fail here.
 */
#include "Runtime/GameCode/BehaviourManagers.h"
#include "Runtime/GameCode/DelayedCallManager.h"
#include "Runtime/GameCode/NotificationManager.h"
#include "Runtime/Serialize/MemoryStream.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

namespace
{
// The managers store no fields: an empty root typed after the manager base
// of their kind, and no bytes.
TEST(ManagerLayout, ManagersStoreAnEmptyRootOfTheirBaseKind)
{
    // Object-related managers are typed "GameManager", while the delayed call and notification
    // managers are "GlobalGameManager". A new manager class needs its own row.
    const struct
    {
        ClassID classID;
        const char* rootType;
    } cases[] = {
        {BehaviourManager::kClassID, "GameManager"},         {FixedBehaviourManager::kClassID, "GameManager"},
        {LateBehaviourManager::kClassID, "GameManager"},     {UpdateManager::kClassID, "GameManager"},
        {DelayedCallManager::kClassID, "GlobalGameManager"}, {NotificationManager::kClassID, "GlobalGameManager"},
    };
    for (const auto& test : cases)
    {
        Object* manager = CreateObjectOfClass(test.classID);
        ASSERT_NE(manager, nullptr);
        // Has to follow the null check, since it asks the manager for its class name; the trace
        // then tells which row failed.
        SCOPED_TRACE(manager->GetClassName());
        TypeTree tree;
        BuildObjectTypeTree(*manager, tree, kTransferNoOptions);
        EXPECT_EQ(tree.m_Name, "Base");
        EXPECT_EQ(tree.m_Type, test.rootType);
        EXPECT_TRUE(tree.m_Children.empty());

        std::vector<uint8_t> bytes;
        MemoryStream stream(bytes);
        StreamWriteTransfer transfer;
        transfer.GetStream().BeginWrite(stream, 0);
        manager->WriteToStream(transfer);
        // End gives the size written, counted from the start at 0, so 0 means that nothing was
        // stored.
        EXPECT_EQ(transfer.GetStream().End(), 0);
        DestroyObject(manager);
    }
}
} // namespace
