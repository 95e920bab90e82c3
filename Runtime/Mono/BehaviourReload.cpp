#include "Runtime/Mono/BehaviourReload.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Utilities/LogAssert.h"

#include <vector>

void ReloadIncorrectlyUnloadedBehaviours()
{
    std::vector<Object*> behaviours;
    if (GetClassRegistry().GetClassInfo(MonoBehaviour::kClassID) != nullptr)
        Object::FindAllDerivedObjectPointers(MonoBehaviour::kClassID, &behaviours);
    for (Object* object : behaviours)
    {
        auto* behaviour = static_cast<MonoBehaviour*>(object);
        if (behaviour->GetInstance() == nullptr)
            continue;
        if (behaviour->GetScriptObject() != nullptr)
        {
            behaviour->AdoptCachedWrapper();
            continue;
        }
        LogString("Incorrectly unloaded behaviour, forcing reload: " + behaviour->GetName());
        behaviour->ReleaseInstance();
        if (behaviour->IsPersistent())
        {
            // Unloaded, not destroyed: the file must keep the object for it
            // to be read again. Its game object then finds it by id.
            const InstanceID id = behaviour->GetInstanceID();
            if (GameObject* gameObject = behaviour->GetGameObjectOrNull())
            {
                for (auto& entry : gameObject->GetComponentContainerInternal())
                {
                    if (entry.second.GetInstanceID() == id)
                        entry.second.SetUnresolved(id);
                }
            }
            delete behaviour;
            LoadObjectByInstanceID(id);
        }
        else
        {
            // Nothing to load it from: a new instance of the same script.
            behaviour->RebuildInstanceInManagers();
        }
    }
}
