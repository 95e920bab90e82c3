/*
 * Runs the object system's start-up and shutdown steps by calling the shared registry, message
 * handler and manager table in turn.
 */
#include "Runtime/BaseClasses/EngineClassInitialization.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Objects/ClassRegistry.h"

void RegisterEngineClasses()
{
    GetClassRegistry().RegisterAllClasses();
    GetMessageHandler().Initialize();
    // Looks slot classes up by name, so RegisterAllClasses must come first.
    GetManagerTable().Init();
    ResetTagsAndLayers();
}

void InitializeEngineClasses()
{
    GetClassRegistry().InitAllClasses();
    GetMessageHandler().BuildAll();
}

void CleanupEngineClasses()
{
    MessageIdentifier::FreeAll();
    GetClassRegistry().CleanupAllClasses();
}
