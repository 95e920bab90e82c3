/*
 * Starts Mono from the data folder beside the program, then creates a scripting manager, puts it
 * in the global manager table and has it load its assemblies. The order matters: the manager needs
 * a running runtime, and its script entry must be set before AfterLoad.
 */
#include "Tests/Fuzz/ScriptFuzzRuntime.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "PlatformDependent/RuntimeLibraries/LoadMono.h"
#include "Player/PlayerStartup.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Utilities/PathNameUtility.h"

#include <string>

namespace
{
// Index 1 is never loaded by the player; script assemblies start after it.
constexpr size_t kScriptAssemblyIndex = 2;
} // namespace

bool StartFuzzScriptRuntime(const char* scriptAssembly)
{
    const std::string application = GetApplicationFolder();
    const std::string data = AppendPathName(application, "Data");
    if (!LoadMono(application, application, AppendPathName(data, "korva/mono-1-vc.dll"),
                  AppendPathName(data, "output_log.txt"), &StartScriptingRuntime))
        return false;
    MonoManager* manager = CreateObject<MonoManager>();
    GetManagerTable().managers[kMonoManagerSlot] = manager;
    manager->SetAssemblyEntry(kScriptAssemblyIndex, AppendPathName(GetAssemblyFolder(), scriptAssembly),
                              scriptAssembly);
    manager->AfterLoad(kAfterLoadFromFile);
    // Success is judged by the loaded images at indices 0 and 2. On failure the manager stays in
    // the table.
    return manager->GetAssemblyImage(0) != nullptr && manager->GetAssemblyImage(kScriptAssemblyIndex) != nullptr;
}
