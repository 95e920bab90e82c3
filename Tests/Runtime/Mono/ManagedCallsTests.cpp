/*
 * Calls script methods from the engine side against a live Mono runtime and checks what arrives,
 * what is refused and what is found. The tests run their bodies through RunInChildProcess and
 * build a ScriptingTestRuntime there first, because classes, boxed values and script objects come
 * from that runtime. Successful calls are judged by the text the script target leaves in its
 * "received" field, and refused ones by a null answer together with the captured log. The later
 * tests cover running a default constructor and looking methods up along a class's bases.
 */
#include "Runtime/Mono/ManagedCalls.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoManager.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
using namespace MonoAPI;

// One argument reaches a one-parameter method either directly or through
// the managed conversion; either way the method sees the value.
TEST(ManagedCalls, OneArgumentReachesTheMethodAsItsParameterType)
{
    RunInChildProcess(
        []
        {
            ScriptingTestRuntime runtime;
            const CommonScriptingClasses& classes = runtime.GetManager().GetCommonClasses();
            MonoDomain* domain = mono_domain_get();
            Object* texture = CreateObjectOfClass(ClassIDs::kTexture2D);
            // Boxing takes the address of a value and copies it into a new managed object, so the
            // inputs need to be named variables. 2.5 is exact in binary, so widening it to double
            // leaves its text unchanged.
            int32_t five = 5;
            float twoAndAHalf = 2.5f;
            float positive = 2.7f;
            float negative = -2.7f;
            Vector3f vector = {1, 2, 3};
            // Case stores bare character pointers, so this string has to outlive the table that
            // points into it.
            const std::string textureSeen = "texture " + std::to_string(texture->GetInstanceID());
            struct Case
            {
                const char* method;
                MonoObject* argument;
                const char* received;
            };
            // The signed pair tells truncation from flooring: 2.7 gives 2 either way, but -2.7
            // gives -2 where flooring would give -3. The vector's text shows the first and last
            // components, so {1, 2, 3} is received as "vector 1 3".
            const Case cases[] = {
                {"TakeInt", mono_value_box(domain, classes.int32, &five), "int 5"},
                {"TakeDouble", mono_value_box(domain, classes.single, &twoAndAHalf), "double 2.5"},
                {"TakeDouble", mono_value_box(domain, classes.int32, &five), "double 5"},
                // Numbers reach an int parameter truncated toward zero.
                {"TakeInt", mono_value_box(domain, classes.single, &positive), "int 2"},
                {"TakeInt", mono_value_box(domain, classes.single, &negative), "int -2"},
                {"TakeVector", mono_value_box(domain, classes.vector3, &vector), "vector 1 3"},
                {"TakeTexture", GetOrCreateManagedWrapper(texture), textureSeen.c_str()},
                {"TakeString", reinterpret_cast<MonoObject*>(NewManagedString("text")), "string text"},
                {"TakeObject", mono_value_box(domain, classes.int32, &five), "object 5"},
                {"TakeNothing", mono_value_box(domain, classes.int32, &five), "nothing"}, // argument ignored
            };
            // One capture spans the whole loop, so the check after it proves that none of the
            // conversions logged anything, including the dropped argument of TakeNothing.
            LogCapture log;
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.method);
                // A new target for each case keeps text received in an earlier case from
                // satisfying a later one.
                MonoObject* target = runtime.NewScriptObject("CallTarget");
                // A parameter count of -1 matches a method by name alone, whatever it takes.
                MonoMethod* method = mono_class_get_method_from_name(mono_object_get_class(target), c.method, -1);
                // The class may be null here because the methods are called on an instance; the
                // next test shows that a static method is refused without one.
                InvokeManagedMethodChecked(nullptr, target, method, c.argument, nullptr);
                EXPECT_EQ(runtime.ReadStringField(target, "received"), c.received);
            }
            EXPECT_EQ(log.GetText(), "");
            DestroyObject(texture);
        });
}

TEST(ManagedCalls, CallsThatCannotBeMadeAreLoggedAndAnswerNull)
{
    RunInChildProcess(
        []
        {
            ScriptingTestRuntime runtime;
            // The refused calls that have an instance share this target, so one look at its field
            // after the loop shows whether one of them ran after all.
            MonoObject* target = runtime.NewScriptObject("CallTarget");
            MonoClass* klass = runtime.GetScriptClass("CallTarget");
            int32_t five = 5;
            MonoObject* boxed = mono_value_box(mono_domain_get(), runtime.GetManager().GetCommonClasses().int32, &five);
            // The case lambdas capture this helper and the locals by reference, so they must be
            // called before this scope ends.
            auto method = [&](const char* name) { return mono_class_get_method_from_name(klass, name, -1); };
            struct Case
            {
                const char* what;
                // A callable lets three different entry points share one table, and delays the
                // call until a log capture is in place.
                std::function<MonoObject*()> call;
                const char* logged;
            };
            // A null argument counts as passing no parameters, so TakeInt is refused with
            // "requires 1", while one boxed value for TakeTwo is refused with "requires 2". The
            // static case has neither class nor instance and complains about the class, since a
            // static method needs no instance. A null static method has no name to print, which
            // leaves two spaces in its message.
            const Case cases[] = {
                {"null method", [&] { return InvokeManagedMethodChecked(klass, target, nullptr, nullptr, nullptr); },
                 "Failed to call function because it was null"},
                {"instance method without instance",
                 [&] { return InvokeManagedMethodChecked(klass, nullptr, method("TakeNothing"), nullptr, nullptr); },
                 "Failed to call function TakeNothing because the instance was null"},
                {"static method without class",
                 [&]
                 { return InvokeManagedMethodChecked(nullptr, nullptr, method("StaticNothing"), nullptr, nullptr); },
                 "Failed to call function StaticNothing because the class was null"},
                {"missing argument",
                 [&] { return InvokeManagedMethodChecked(klass, target, method("TakeInt"), nullptr, nullptr); },
                 "Failed to call function TakeInt of class CallTarget\nCalling function TakeInt with no parameters "
                 "but the function requires 1."},
                {"two parameters",
                 [&] { return InvokeManagedMethodChecked(klass, target, method("TakeTwo"), boxed, nullptr); },
                 "Failed to call function TakeTwo of class CallTarget\nCalling function TakeTwo with 1 parameter but "
                 "the function requires 2."},
                {"missing class", [&] { return CallStaticMethodByName("NoSuchClass", "Run", nullptr); },
                 "Couldn't call method Run because the class NoSuchClass couldn't be found."},
                {"missing method", [&] { return CallStaticMethodByName("StackTraceUtility", "NoSuchMethod", nullptr); },
                 "Couldn't call method NoSuchMethod in class StackTraceUtility because it wasn't found."},
                {"null static method", [&] { return InvokeStaticMethod(nullptr, nullptr); },
                 "Couldn't call method  because it wasn't found."},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.what);
                // The capture starts afresh for each case, so a message from an earlier refusal
                // cannot match.
                LogCapture log;
                EXPECT_EQ(c.call(), nullptr);
                EXPECT_TRUE(log.Contains(c.logged)) << log.GetText();
            }
            // TakeNothing would have left "nothing" here had its refused call reached the method.
            EXPECT_EQ(runtime.ReadStringField(target, "received"), "");

            // Calls that work answer the method's result; a static method
            // ignores an argument it does not declare.
            EXPECT_NE(CallStaticMethodByName("StackTraceUtility", "ExtractStackTrace", nullptr), nullptr);
            // A static call takes its class from the first parameter and needs no instance.
            // StaticNothing declares no parameters, so the boxed five is dropped and the call
            // still goes through.
            EXPECT_EQ(ManagedStringToString(reinterpret_cast<MonoString*>(
                          InvokeManagedMethodChecked(klass, nullptr, method("StaticNothing"), boxed, nullptr))),
                      "static nothing");
        });
}

TEST(ManagedCalls, DefaultConstructorRunsOnlyWhenTheClassDeclaresOne)
{
    RunInChildProcess(
        []
        {
            ScriptingTestRuntime runtime;
            // mono_object_new allocates zeroed memory and runs no constructor, so fields read as
            // zero until one runs.
            auto newUninitialised = [&](const char* name)
            { return mono_object_new(mono_domain_get(), runtime.GetScriptClass(name)); };
            auto readValue = [](MonoObject* object)
            {
                int32_t value = 0;
                mono_field_get_value(object, mono_class_get_field_from_name(mono_object_get_class(object), "value"),
                                     &value);
                return value;
            };
            // The start value is a deliberately invalid non-null pointer: finding null after the
            // first call proves that success clears the output as well as failure setting it.
            MonoObject* exception = reinterpret_cast<MonoObject*>(1);

            MonoObject* with = newUninitialised("WithConstructor");
            RunDefaultConstructor(with, &exception);
            EXPECT_EQ(exception, nullptr);
            // Fresh memory would read 0, so 5 can only come from the constructor having run.
            EXPECT_EQ(readValue(with), 5);

            MonoObject* without = newUninitialised("WithoutDefaultConstructor");
            RunDefaultConstructor(without, &exception);
            EXPECT_EQ(exception, nullptr);
            EXPECT_EQ(readValue(without), 0); // no field initialiser ran either

            RunDefaultConstructor(newUninitialised("ThrowingConstructor"), &exception);
            // The next check reads the exception's class, so the test has to stop here if there is
            // none.
            ASSERT_NE(exception, nullptr);
            EXPECT_STREQ(mono_class_get_name(mono_object_get_class(exception)), "ArgumentException");
        });
}

TEST(ManagedCalls, MethodsAreFoundInTheClassOrItsBases)
{
    RunInChildProcess(
        []
        {
            ScriptingTestRuntime runtime;
            MonoClass* derived = runtime.GetScriptClass("DerivedFinder");
            MonoClass* base = runtime.GetScriptClass("BaseFinder");
            // Turns a search result into the class that declares it, and passes "not found"
            // through as null because Mono must not be asked for the class of a null method.
            auto declaringClass = [](MonoMethod* method)
            { return method != nullptr ? mono_method_get_class(method) : nullptr; };

            EXPECT_EQ(declaringClass(FindMethodInClassHierarchy(derived, "OnlyInBase", false)), base);
            // With the last argument true an instance method does not count, although the line
            // above finds it by the same name; the static one below does.
            EXPECT_EQ(FindMethodInClassHierarchy(derived, "OnlyInBase", true), nullptr);
            EXPECT_EQ(declaringClass(FindMethodInClassHierarchy(derived, "StaticShared", true)), base);
            EXPECT_EQ(FindMethodInClassHierarchy(derived, "Missing", false), nullptr);
            // The derived class's own overload is found first.
            EXPECT_EQ(declaringClass(FindMethodInClassHierarchy(derived, "WithArgument", false)), derived);

            EXPECT_EQ(declaringClass(FindParameterlessInstanceMethod(derived, "WithArgument")), derived);
            // Searching from the base alone finds nothing under this name, so the match above has
            // to be the derived class's own overload.
            EXPECT_EQ(FindParameterlessInstanceMethod(base, "WithArgument"), nullptr);
            // StaticShared was found by the general search above; this one passes over it because
            // it is static.
            EXPECT_EQ(FindParameterlessInstanceMethod(derived, "StaticShared"), nullptr);
            EXPECT_EQ(declaringClass(FindParameterlessInstanceMethod(derived, "Shared")), base);
        });
}
} // namespace
