#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TagManager.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // The engine's start-up order for every class linked into this program:
    // register the classes, number the messages, set the manager slots, reset tags and layers, run
    // the class init functions (handlers, renames), build the message tables.
    GetClassRegistry().RegisterAllClasses();
    GetMessageHandler().Initialize();
    GetManagerTable().Init();
    ResetTagsAndLayers();
    GetClassRegistry().InitAllClasses();
    GetMessageHandler().BuildAll();
    return RUN_ALL_TESTS();
}
