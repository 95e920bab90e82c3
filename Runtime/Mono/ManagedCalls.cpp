/*
 * Runs managed methods for the engine and, on its main call path, turns a thrown exception into a
 * log record plus a null result. InvokeManagedMethodChecked settles the target from the signature,
 * then picks a route: no argument, an argument DirectArgument can hand over as it is or after a
 * number conversion, or a managed helper that does the conversion. These routes and the static
 * calls end in InvokeLoggingException. RunDefaultConstructor stands apart and gives the exception
 * to its caller, while the Find functions walk from a class up through its bases.
 */
#include "Runtime/Mono/ManagedCalls.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Mono/ManagedExceptionLog.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/ManagedTypeCodes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Objects/DestructionWatch.h"
#include "Runtime/Utilities/LogAssert.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

using namespace MonoAPI;

namespace
{
int TypeCodeOfClass(MonoClass* klass)
{
    return mono_type_get_type(mono_class_get_type(klass));
}

// A null result is ambiguous, since a void method or one that returns null gives it too; outThrew
// is what tells a throw apart.
MonoObject* InvokeLoggingException(MonoMethod* method, void* instance, void** arguments, Object* context,
                                   bool* outThrew = nullptr)
{
    // The script may destroy the context object before it throws.
    const DestructionWatch watch(context);
    MonoObject* exception = nullptr;
    MonoObject* result = mono_runtime_invoke(method, instance, arguments, &exception);
    if (outThrew != nullptr)
        *outThrew = exception != nullptr;
    if (exception != nullptr)
    {
        LogManagedException(exception, watch.IsDestroyed() ? nullptr : context);
        return nullptr;
    }
    return result;
}

bool IsConvertibleNumberCode(int code)
{
    return code == kManagedTypeInt32 || code == kManagedTypeSingle || code == kManagedTypeDouble;
}

// The code must have passed IsConvertibleNumberCode: whatever is neither Int32 nor Single is read
// as a double. A double holds each Int32 and Single value exactly, so it loses nothing as the
// common type.
double UnboxNumber(MonoObject* value, int code)
{
    void* data = mono_object_unbox(value);
    if (code == kManagedTypeInt32)
    {
        int32_t number = 0;
        std::memcpy(&number, data, sizeof(number));
        return number;
    }
    if (code == kManagedTypeSingle)
    {
        float number = 0.0f;
        std::memcpy(&number, data, sizeof(number));
        return number;
    }
    double number = 0.0;
    std::memcpy(&number, data, sizeof(number));
    return number;
}

// How a single argument reaches a one-parameter method without the managed
// conversion: a pointer to the value inside the box, the object itself, or
// not at all (null).
void* DirectArgument(MonoType* parameterType, MonoObject* argument)
{
    const int parameterCode = mono_type_get_type(parameterType);
    MonoClass* argumentClass = mono_object_get_class(argument);
    const int argumentCode = TypeCodeOfClass(argumentClass);
    // A boxed Int32 7 for a Single parameter becomes a new box holding 7.0f, and the result points
    // at the value inside it. If the conversion gives null, the caller falls back to the managed
    // helper.
    if (argumentCode != parameterCode && IsConvertibleNumberCode(parameterCode) &&
        IsConvertibleNumberCode(argumentCode))
    {
        MonoObject* converted = ConvertBoxedNumber(argument, parameterCode);
        return converted != nullptr ? mono_object_unbox(converted) : nullptr;
    }
    // Relies on the primitive type codes forming one range from Boolean to Double. Equal codes
    // mean the bytes in the box already have the parameter's layout, so no copy is needed.
    if (parameterCode >= kManagedTypeBoolean && parameterCode <= kManagedTypeDouble && argumentCode == parameterCode)
        return mono_object_unbox(argument);
    // The type code only says that both are structs, so the classes must be identical before the
    // bytes are handed over.
    if (parameterCode == kManagedTypeValueType && argumentClass == mono_class_from_mono_type(parameterType))
        return mono_object_unbox(argument);
    // The final 0 leaves interfaces out of the subclass test, so an argument that merely
    // implements an interface parameter takes the managed route instead.
    if (parameterCode == kManagedTypeClass &&
        mono_class_is_subclass_of(argumentClass, mono_class_from_mono_type(parameterType), 0))
        return argument;
    if (parameterCode == kManagedTypeString && argumentCode == kManagedTypeString)
        return argument;
    if (parameterCode == kManagedTypeObject)
        return argument;
    return nullptr;
}

// When the manager or the helper method is missing, outThrew is left as it was, which is why
// InvokeManagedMethodChecked clears it first.
MonoObject* InvokeThroughManagedConversion(MonoClass* klass, MonoObject* instance, MonoMethod* method, bool isInstance,
                                           MonoObject* argument, Object* context, bool* outThrew)
{
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
        return nullptr;
    const CommonScriptingClasses& common = manager->GetCommonClasses();
    MonoMethod* conversion = isInstance ? common.invokeMember : common.invokeStatic;
    if (conversion == nullptr)
        return nullptr;
    MonoString* name = NewManagedString(mono_method_get_name(method));
    // A static method has no object to look it up on, so the helper gets the managed Type object
    // of the class instead.
    void* target = isInstance ? static_cast<void*>(instance)
                              : static_cast<void*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass)));
    void* arguments[] = {target, name, argument};
    return InvokeLoggingException(conversion, nullptr, arguments, context, outThrew);
}
} // namespace

MonoObject* ConvertBoxedNumber(MonoObject* value, int targetTypeCode)
{
    if (value == nullptr)
        return nullptr;
    const int sourceCode = TypeCodeOfClass(mono_object_get_class(value));
    // Tested before the number checks, so a value of any type passes through unchanged when its
    // code is already the wanted one.
    if (sourceCode == targetTypeCode)
        return value;
    const MonoManager* manager = GetMonoManager();
    if (manager == nullptr || !IsConvertibleNumberCode(sourceCode) || !IsConvertibleNumberCode(targetTypeCode))
        return nullptr;
    const CommonScriptingClasses& common = manager->GetCommonClasses();
    const double number = UnboxNumber(value, sourceCode);
    MonoDomain* domain = mono_domain_get();
    if (targetTypeCode == kManagedTypeInt32)
    {
        // Out-of-range values saturate instead of being undefined.
        const double truncated = std::trunc(number);
        // The bounds are tested before the cast: 3.9 gives 3, -3.9 gives -3, 3e9 gives INT32_MAX
        // and NaN gives 0.
        int32_t converted = std::isnan(truncated)        ? 0
                            : truncated >= 2147483647.0  ? INT32_MAX
                            : truncated <= -2147483648.0 ? INT32_MIN
                                                         : static_cast<int32_t>(truncated);
        return common.int32 != nullptr ? mono_value_box(domain, common.int32, &converted) : nullptr;
    }
    if (targetTypeCode == kManagedTypeSingle)
    {
        float converted = static_cast<float>(number);
        return common.single != nullptr ? mono_value_box(domain, common.single, &converted) : nullptr;
    }
    double converted = number;
    return common.doubleClass != nullptr ? mono_value_box(domain, common.doubleClass, &converted) : nullptr;
}

MonoObject* InvokeManagedMethodChecked(MonoClass* klass, MonoObject* instance, MonoMethod* method, MonoObject* argument,
                                       Object* context, bool* outThrew)
{
    if (outThrew != nullptr)
        *outThrew = false;
    if (method == nullptr)
    {
        LogMessage("Failed to call function because it was null", 0, __FILE__, __LINE__, kLogError, context);
        return nullptr;
    }
    // The signature decides whether the method is static; which of klass and instance matters
    // follows from it.
    MonoMethodSignature* signature = mono_method_signature(method);
    const bool isInstance = mono_signature_is_instance(signature) != 0;
    const char* methodName = mono_method_get_name(method);
    if (isInstance)
    {
        if (instance == nullptr)
        {
            LogStringMessage(FormatString("Failed to call function %s because the instance was null", methodName), 0,
                             __FILE__, __LINE__, kLogError, context);
            return nullptr;
        }
        // The caller's class is replaced by the object's real one, which the managed conversion
        // and the log line below then use.
        klass = mono_object_get_class(instance);
    }
    else
    {
        if (klass == nullptr)
        {
            LogStringMessage(FormatString("Failed to call function %s because the class was null", methodName), 0,
                             __FILE__, __LINE__, kLogError, context);
            return nullptr;
        }
        // An instance passed along with a static method is ignored.
        instance = nullptr;
    }

    // With no parameters the method runs even if an argument was given, and the argument is
    // dropped without a log line.
    const uint32_t parameterCount = mono_signature_get_param_count(signature);
    if (parameterCount == 0)
        return InvokeLoggingException(method, instance, nullptr, context, outThrew);
    if (parameterCount == 1 && argument != nullptr)
    {
        void* iterator = nullptr;
        MonoType* parameterType = mono_signature_get_params(signature, &iterator);
        if (void* direct = DirectArgument(parameterType, argument))
        {
            void* arguments[] = {direct};
            return InvokeLoggingException(method, instance, arguments, context, outThrew);
        }
        return InvokeThroughManagedConversion(klass, instance, method, isInstance, argument, context, outThrew);
    }
    // Reached with two or more parameters, or with one parameter and a null argument. Null counts
    // as no argument at all, even where the parameter type would accept it.
    const char* given = argument != nullptr ? "1 parameter" : "no parameters";
    LogStringMessage(FormatString("Failed to call function %s of class %s\nCalling function %s with %s but the "
                                  "function requires %d.",
                                  methodName, mono_class_get_name(klass), methodName, given,
                                  static_cast<int>(parameterCount)),
                     0, __FILE__, __LINE__, kLogError, context);
    return nullptr;
}

MonoObject* CallStaticMethodByName(const char* className, const char* methodName, void** arguments)
{
    MonoManager* manager = GetMonoManager();
    MonoClass* klass = nullptr;
    if (manager != nullptr)
    {
        klass = manager->FindClass(className, "KorvaEngine");
        if (klass == nullptr)
            klass = manager->FindClass(className, "KorvaEditor");
    }
    if (klass == nullptr)
    {
        ErrorString(
            FormatString("Couldn't call method %s because the class %s couldn't be found.", methodName, className));
        return nullptr;
    }
    // The -1 accepts any parameter count, so overloads are not told apart and the arguments must
    // suit the method that is found.
    MonoMethod* method = mono_class_get_method_from_name(klass, methodName, -1);
    if (method == nullptr)
    {
        ErrorString(
            FormatString("Couldn't call method %s in class %s because it wasn't found.", methodName, className));
        return nullptr;
    }
    return InvokeLoggingException(method, nullptr, arguments, nullptr);
}

MonoObject* InvokeStaticMethod(MonoMethod* method, void** arguments)
{
    if (method == nullptr)
    {
        LogMessage("Couldn't call method  because it wasn't found.", 0, __FILE__, __LINE__, kLogNotice, nullptr);
        return nullptr;
    }
    return InvokeLoggingException(method, nullptr, arguments, nullptr);
}

// Invokes the constructor directly instead of through InvokeLoggingException, so nothing is logged
// here and the exception is left to the caller. outException must not be null, because it is
// cleared at once; it stays cleared when no constructor matches.
void RunDefaultConstructor(MonoObject* object, MonoObject** outException)
{
    *outException = nullptr;
    MonoClass* klass = mono_object_get_class(object);
    void* iterator = nullptr;
    while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
    {
        // The runtime names instance constructors .ctor and static ones .cctor, so a static
        // constructor does not match.
        if (std::strcmp(mono_method_get_name(method), ".ctor") != 0 ||
            mono_signature_get_param_count(mono_method_signature(method)) != 0)
            continue;
        mono_runtime_invoke(method, object, nullptr, outException);
        return;
    }
}

// Parameters are not compared, so among overloads of the same static-ness the first one the
// runtime lists is returned. A class is searched in full before its base, which lets an override
// win.
MonoMethod* FindMethodInClassHierarchy(MonoClass* klass, const char* name, bool wantStatic)
{
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        // The runtime lists only the methods a class declares itself, so each step up the
        // hierarchy needs a fresh iterator.
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(current, &iterator))
        {
            const bool isStatic = mono_signature_is_instance(mono_method_signature(method)) == 0;
            if (isStatic == wantStatic && std::strcmp(mono_method_get_name(method), name) == 0)
                return method;
        }
    }
    return nullptr;
}

// An overload with parameters does not end the search: a class that declares only Tick(int) still
// lets a parameterless Tick of its base be found.
MonoMethod* FindParameterlessInstanceMethod(MonoClass* klass, const char* name)
{
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(current, &iterator))
        {
            MonoMethodSignature* signature = mono_method_signature(method);
            if (mono_signature_is_instance(signature) && mono_signature_get_param_count(signature) == 0 &&
                std::strcmp(mono_method_get_name(method), name) == 0)
                return method;
        }
    }
    return nullptr;
}
