#include "Runtime/Mono/ManagedExceptionLog.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <string>

using namespace MonoAPI;

namespace
{
std::string DescribeException(MonoObject* exception)
{
    MonoManager* manager = GetMonoManager();
    MonoMethod* extract = manager != nullptr ? manager->GetCommonClasses().extractStringFromException : nullptr;
    if (extract != nullptr)
    {
        void* parameters[] = {exception};
        MonoObject* nested = nullptr;
        MonoObject* text = mono_runtime_invoke(extract, nullptr, parameters, &nested);
        if (nested == nullptr && text != nullptr)
        {
            char* utf8 = mono_string_to_utf8(reinterpret_cast<MonoString*>(text));
            if (utf8 != nullptr)
            {
                std::string description(utf8);
                g_free(utf8);
                return description;
            }
        }
    }
    MonoClass* klass = mono_object_get_class(exception);
    return std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass);
}
} // namespace

void LogManagedException(MonoObject* exception, Object* context)
{
    if (exception == nullptr)
        return;
    LogStringMessage(DescribeException(exception), 0, "", 0, kLogError | kLogScriptException | kLogNoStackTrace,
                     context);
}
