/*
 * Links a player file manager's wiring row in and out around one object's lifetime.
 * LoadObjectOfBuiltFile uses such a short-lived manager to load a file from memory, find one
 * object through its instance id and unbind it.
 */
#include "Tests/Support/Serialize/InstalledFileManager.h"

#include "Player/EngineSubsystems.h"
#include "Runtime/Objects/BaseObject.h"

InstalledFileManager::InstalledFileManager()
{
    GetEngineSubsystem(EngineLink::kFileManager).install();
}

InstalledFileManager::~InstalledFileManager()
{
    // A manager made to replace this one has linked itself already.
    if (GetPersistentObjectSource() == this)
        GetEngineSubsystem(EngineLink::kFileManager).uninstall();
}

Object* LoadObjectOfBuiltFile(const std::vector<uint8_t>& file, int32_t localID)
{
    InstalledFileManager manager;
    if (!manager.AddMemoryFile("built", file.data(), static_cast<int>(file.size())))
        return nullptr;
    manager.LoadObjectsOfFile("built", nullptr);
    const InstanceID id = manager.PathAndLocalIDToInstanceID("built", localID);
    Object* object = FindObjectByInstanceID(id);
    // The unbinding has to happen here, while the manager still exists.
    if (object != nullptr)
        manager.ForgetObject(id, 0);
    return object;
}
