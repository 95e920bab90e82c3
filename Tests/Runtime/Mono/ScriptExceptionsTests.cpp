/*
 * Checks how exceptions raised by engine code reach scripts. RaiseFromEngine is registered as an
 * internal call, and the script method CallAndCatch calls it with a RaiseKind and returns text
 * saying what it saw. One test compares that text for each kind and counts destructor runs; the
 * other raises with no script running and expects a log entry instead. Both finish with a call
 * that raises nothing, to show that no exception was left behind.
 */
#include "Runtime/Mono/ScriptExceptions.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Tests/Runtime/Mono/ScriptingTestRuntime.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace MonoAPI;

// Shared by the internal call and the test that reads it, so the test resets it before each case.
int s_DestructorsRun = 0;

struct DestructorCounter
{
    ~DestructorCounter() { ++s_DestructorsRun; }
};

enum RaiseKind : int32_t
{
    kRaiseNothing = 0,
    kRaiseNullReference,
    kRaiseNullReferenceWithMessage,
    kRaiseIndexOutOfRange,
    kRaiseKorvaException,
};

// An internal call as bindings write them: it raises and returns a default
// at once, with a local whose destructor must still run.
int32_t RaiseFromEngine(int32_t kind)
{
    // Declared before the raise so that it is alive when the exception is set. If raising jumped
    // straight out of this frame, the destructor would be skipped and the count would stay 0.
    DestructorCounter counter;
    switch (kind)
    {
    case kRaiseNullReference:
        RaiseNullReferenceException();
        return 0;
    case kRaiseNullReferenceWithMessage:
        RaiseNullReferenceExceptionWithMessage("The object was destroyed");
        return 0;
    case kRaiseIndexOutOfRange:
        RaiseIndexOutOfRangeException("Index 7 is out of range");
        return 0;
    case kRaiseKorvaException:
        RaiseKorvaException("Invoke repeat rate has to be larger than 0.00001F)");
        return 0;
    // kRaiseNothing lands here. The 42 differs from the 0 returned after a raise, so "returned 42"
    // proves that the value itself came back to the script.
    default:
        return 42;
    }
}

TEST(ScriptExceptions, ScriptCatchesWhatAnInternalCallRaisesAndDestructorsRun)
{
    RunInChildProcess(
        []
        {
            ScriptingTestRuntime runtime;
            mono_add_internal_call("EngineCalls::RaiseFromEngine", reinterpret_cast<const void*>(&RaiseFromEngine));
            struct Case
            {
                RaiseKind kind;
                const char* seen;
            };
            // The expected text is the exception's type name, a colon and a space, then the
            // message. With kRaiseNullReference the message is empty, so the text ends after the
            // space.
            const Case cases[] = {
                {kRaiseNothing, "returned 42"},
                {kRaiseNullReference, "NullReferenceException: "},
                {kRaiseNullReferenceWithMessage, "NullReferenceException: The object was destroyed"},
                {kRaiseIndexOutOfRange, "IndexOutOfRangeException: Index 7 is out of range"},
                {kRaiseKorvaException, "KorvaException: Invoke repeat rate has to be larger than 0.00001F)"},
            };
            for (const Case& c : cases)
            {
                SCOPED_TRACE(c.seen);
                s_DestructorsRun = 0;
                // Mono takes value type arguments by address, so the enum is copied into a plain
                // int32_t whose address goes into the array.
                int32_t kind = c.kind;
                void* arguments[] = {&kind};
                EXPECT_EQ(runtime.CallStaticForString("EngineCalls", "CallAndCatch", arguments), c.seen);
                EXPECT_EQ(s_DestructorsRun, 1);
            }
            // Nothing stays pending for the next call into scripts.
            int32_t nothing = kRaiseNothing;
            void* arguments[] = {&nothing};
            EXPECT_EQ(runtime.CallStaticForString("EngineCalls", "CallAndCatch", arguments), "returned 42");
        });
}

// Outside a script call there is nobody to catch the exception: it is
// reported instead and never surfaces in a later, unrelated call.
TEST(ScriptExceptions, RaisingOutsideAScriptCallIsOnlyLogged)
{
    RunInChildProcess(
        []
        {
            ScriptingTestRuntime runtime;
            mono_add_internal_call("EngineCalls::RaiseFromEngine", reinterpret_cast<const void*>(&RaiseFromEngine));
            LogCapture log;
            RaiseKorvaException("no script is running");
            EXPECT_TRUE(log.Contains("KorvaEngine.KorvaException raised outside a script call: no script is running"))
                << log.GetText();
            // A script call that raises nothing must still return 42; an exception kept from the
            // raise above would surface here instead.
            int32_t nothing = kRaiseNothing;
            void* arguments[] = {&nothing};
            EXPECT_EQ(runtime.CallStaticForString("EngineCalls", "CallAndCatch", arguments), "returned 42");
        });
}
} // namespace
