/*
 * Turns an error found in C++ code into a managed exception for the script that called it. The
 * entry points that take a message choose an image and a class name, and Raise then makes sure the
 * class exists, builds the exception and leaves it pending. The overload that takes a finished
 * exception object skips the lookup and sets it directly. Both paths first ask whether a script is
 * calling, and write to the log instead when none is.
 */
#include "Runtime/Mono/ScriptExceptions.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <string>

using namespace MonoAPI;

namespace
{
// The order of the tests matters: the last managed method is looked up on the current thread's
// stack, so the domain and the attached thread are checked before it.
bool IsCalledFromScript()
{
    return mono_domain_get() != nullptr && mono_thread_current() != nullptr &&
           mono_method_get_last_managed() != nullptr;
}

void Raise(MonoImage* image, const char* nameSpace, const char* name, std::string_view message)
{
    if (!IsCalledFromScript())
    {
        ErrorString(FormatString("%s.%s raised outside a script call: ", nameSpace, name) + std::string(message));
        return;
    }
    // Building an exception of a class the image lacks would end the
    // process inside the runtime, so the class is looked up first.
    if (image == nullptr || mono_class_from_name(image, nameSpace, name) == nullptr)
    {
        image = mono_get_corlib();
        nameSpace = "System";
        name = "Exception";
    }
    // A string_view need not end in a zero byte, so the text is copied before it goes to the
    // runtime as a C string.
    const std::string text(message);
    // The 0 tells the runtime not to overwrite an exception that is already pending.
    mono_runtime_set_pending_exception(mono_exception_from_name_msg(image, nameSpace, name, text.c_str()), 0);
}
} // namespace

void RaiseNullReferenceException()
{
    Raise(mono_get_corlib(), "System", "NullReferenceException", "");
}

void RaiseNullReferenceExceptionWithMessage(std::string_view message)
{
    Raise(mono_get_corlib(), "System", "NullReferenceException", message);
}

void RaiseIndexOutOfRangeException(std::string_view message)
{
    Raise(mono_get_corlib(), "System", "IndexOutOfRangeException", message);
}

void RaiseKorvaException(std::string_view message)
{
    // Without a manager the image is null, and Raise falls back to System.Exception with the same
    // message.
    MonoManager* manager = GetMonoManager();
    Raise(manager != nullptr ? manager->GetAssemblyImage(0) : nullptr, "KorvaEngine", "KorvaException", message);
}

void RaiseManagedException(const char* nameSpace, const char* className, std::string_view message)
{
    MonoImage* image = mono_get_corlib();
    if (mono_class_from_name(image, nameSpace, className) == nullptr)
    {
        // FindClass takes the class name before the namespace, the reverse of this function. A
        // class found nowhere leaves the image null, which Raise accepts.
        MonoManager* manager = GetMonoManager();
        MonoClass* klass = manager != nullptr ? manager->FindClass(className, nameSpace) : nullptr;
        image = klass != nullptr ? mono_class_get_image(klass) : nullptr;
    }
    Raise(image, nameSpace, className, message);
}

void RaiseManagedException(MonoException* exception)
{
    if (exception == nullptr)
        return;
    if (!IsCalledFromScript())
    {
        ErrorString("A script exception was raised outside a script call");
        return;
    }
    mono_runtime_set_pending_exception(exception, 0);
}
