/*
 * Compares what the linked engine has registered with two reference lists. Classes are checked
 * from the registry towards kClassTable, so a table row with no registered class is not reported.
 * Messages are checked for both count and position, so an added, missing or reordered name fails.
 */
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Tests/Support/EngineMessageNames.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace
{
TEST(WholeEngine, EveryRegisteredEngineClassMatchesTheClassTable)
{
    std::map<ClassID, const ClassTableRow*> rows;
    // The map points at the table's own rows; if two shared an id, the later would win.
    for (const ClassTableRow& row : kClassTable)
        rows[row.classID] = &row;

    const ClassRegistry& registry = GetClassRegistry();
    std::vector<ClassID> registered;
    registry.FindAllDerivedClasses(ClassIDs::kObject, registered, false);
    // The program links the whole engine: classes from every folder are here.
    for (ClassID linked :
         {ClassIDs::kTransform, ClassIDs::kTimeManager, ClassIDs::kInputManager, ClassIDs::kDelayedCallManager,
          ClassIDs::kMonoManager, ClassIDs::kPlayerSettings, ClassIDs::kResourceManager})
        EXPECT_NE(registry.GetClassInfo(linked), nullptr) << linked;
    for (ClassID classID : registered)
    {
        SCOPED_TRACE(classID);
        auto it = rows.find(classID);
        // Fatal, since the iterator is dereferenced next.
        ASSERT_NE(it, rows.end()) << registry.ClassIDToName(classID) << " has an id the table does not assign";
        const ClassTableRow& row = *it->second;
        const ClassInfo* info = registry.GetClassInfo(classID);
        EXPECT_EQ(info->name, row.name);
        EXPECT_EQ(info->isAbstract, row.isAbstract) << row.name;
        // A class without a base compares as an empty name.
        EXPECT_EQ(info->base != nullptr ? info->base->name : std::string(), row.baseName) << row.name;
        // Looks the name up in reverse: two ids sharing one name could not both pass.
        EXPECT_EQ(registry.ClassIDFromName(row.name), classID);
    }
}

TEST(WholeEngine, MessagesAreNumberedInNameOrderWithTheEngineIDs)
{
    const auto& kNames = kEngineMessageNamesInIDOrder;
    const MessageHandler& handler = GetMessageHandler();
    // Equal counts keep each id in the loop valid for both lists.
    ASSERT_EQ(handler.GetMessageCount(), std::size(kNames));
    for (size_t id = 0; id < std::size(kNames); ++id)
        EXPECT_STREQ(handler.GetMessageNameAt(static_cast<int>(id)), kNames[id]) << id;
}
} // namespace
