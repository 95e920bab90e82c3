#pragma once

#include "Runtime/Shaders/ScriptPassHost.h"

#include <optional>
#include <string>

struct MonoClass;
struct MonoClassField;

// The two reference fields a script pass fills in its script's instance.
struct PassScriptFields
{
    MonoClassField* material = nullptr;
    MonoClassField* renderer = nullptr;
};

// The first two instance fields that passBase declares, when the first can
// hold a Material wrapper and the second a Renderer wrapper (object
// references whose class is that class or a base of it). Anything else is
// refused with the reason in outError: writing wrappers into fields of
// other kinds would corrupt the script's instance.
std::optional<PassScriptFields> FindPassScriptFields(MonoClass* passBase, MonoClass* materialClass,
                                                     MonoClass* rendererClass, std::string& outError);

// Script passes backed by the scripting runtime: a script pass's class must
// derive from the engine assembly's KorvaEngine.PassScript, whose fields
// "material" and "renderer" are filled before each call. Main thread only.
class RuntimeScriptPassHost final : public ScriptPassHost
{
public:
    InstanceID CreateScriptObject(std::string_view className) override;
    bool PrepareScriptObject(InstanceID scriptObject) override;
    std::optional<bool> CallScriptMethod(InstanceID scriptObject, const char* methodName) override;
};
