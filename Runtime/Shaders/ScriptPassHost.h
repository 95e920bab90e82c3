#pragma once

#include "Runtime/Objects/PersistentObjectSource.h"

#include <optional>
#include <string_view>

// What a script pass needs from the scripting host, which is built on top
// of the shaders: making the script object its shader text names, filling
// it before each call and calling its methods. The engine's wiring installs
// the runtime's; without one no script pass can run. Main thread only.
class ScriptPassHost
{
public:
    virtual ~ScriptPassHost() = default;
    // A new script object (hide flags 13) of the class with that name; 0 with
    // the reason logged when there is no such script or its class is not
    // one a script pass can fill.
    virtual InstanceID CreateScriptObject(std::string_view className) = 0;
    // Hands the script the material of the last set pass and the renderer
    // component being drawn (or none); false when the object has no script
    // instance or no longer has a class a script pass can fill.
    virtual bool PrepareScriptObject(InstanceID scriptObject) = 0;
    // Calls the script's parameterless method of that name: nothing when the
    // script has none, else whether it answered true (an exception is logged
    // and answers false).
    virtual std::optional<bool> CallScriptMethod(InstanceID scriptObject, const char* methodName) = 0;
};

// Not owned; null uninstalls.
void SetScriptPassHost(ScriptPassHost* host);
ScriptPassHost* GetScriptPassHost();
