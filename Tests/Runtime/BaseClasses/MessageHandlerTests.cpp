/*
 * Checks how messages are numbered, matched to class handlers and delivered, using three classes
 * registered only here. Each InitClass registers handlers with the global MessageHandler; the
 * tests then query it by class id and message id, and deliver through CallHandler. Handlers append
 * to the shared g_Calls, so a test that compares the list clears it first. The last test adds
 * declarations to the program-wide list and must take them out again before the global handler is
 * initialized anew.
 */
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Tests/Support/EngineMessageNames.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/ObjectPtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
// A small component family in ids no engine class uses. The handlers record
// which class's handler ran, and with what.
std::vector<std::string> g_Calls;

// Gets the message only as an id, so it looks the name up again: a pause is recorded as "script
// OnApplicationPause".
void ScriptCatchAll(Object*, int messageID, MessageData&)
{
    g_Calls.push_back(std::string("script ") + GetMessageHandler().GetMessageNameAt(messageID));
}
// The answer ScriptCanHandle gives. It outlives a test, so whoever clears it has to set it back to
// true.
bool g_ScriptHasMethod = true;
// Ignores its arguments, which lets the catch-all tests pass a null receiver.
bool ScriptCanHandle(Object*, int, MessageData&)
{
    return g_ScriptHasMethod;
}

class MessageTestBase : public EditorExtension
{
    KORVA_CLASS(MessageTestBase, EditorExtension, 1201)
public:
    static void InitClass()
    {
        RegisterMessage<&MessageTestBase::OnLayersChanged>(EngineMessages::kOnLayersChanged);
        RegisterMessage<&MessageTestBase::OnForceRecreateCollider>(EngineMessages::kForceRecreateCollider);
        RegisterMessage<&MessageTestBase::OnJointBreak>(EngineMessages::kOnJointBreak);
    }

private:
    void OnLayersChanged() { g_Calls.push_back("base layers"); }
    void OnForceRecreateCollider() { g_Calls.push_back("base recreate"); }
    // std::to_string writes six decimals, so a force of 2.5 is recorded as "base joint break
    // 2.500000".
    void OnJointBreak(float force) { g_Calls.push_back("base joint break " + std::to_string(force)); }
};

// Covers three cases against its base: one handler replaced, one inherited untouched, and one
// registration that is refused.
class MessageTestDerived : public MessageTestBase
{
    KORVA_CLASS(MessageTestDerived, MessageTestBase, 1202)
public:
    static void InitClass()
    {
        RegisterMessage<&MessageTestDerived::OnForceRecreateCollider>(EngineMessages::kForceRecreateCollider);
        // Takes a parameter type the message does not carry: refused.
        RegisterMessage<&MessageTestDerived::OnJointBreakAsInt>(EngineMessages::kOnJointBreak);
    }

private:
    // Not virtual and private in both classes: the class id given to CallHandler picks this method
    // or the base's, not the receiver's type.
    void OnForceRecreateCollider() { g_Calls.push_back("derived recreate"); }
    void OnJointBreakAsInt(int) { g_Calls.push_back("wrong type"); }
};

class MessageTestScript : public EditorExtension
{
    KORVA_CLASS(MessageTestScript, EditorExtension, 1203)
public:
    // No typed handlers here: one function takes the messages and a second one says whether the
    // receiver can handle them.
    static void InitClass() { GetMessageHandler().RegisterCatchAllHandler(kClassID, ScriptCatchAll, ScriptCanHandle); }
};

// Abstract, so the tests create a MessageTestDerived even where they deliver under the base's
// class id.
KORVA_IMPLEMENT_ABSTRACT_CLASS(MessageTestBase, &MessageTestBase::InitClass);
KORVA_IMPLEMENT_CLASS(MessageTestDerived, &MessageTestDerived::InitClass);
KORVA_IMPLEMENT_CLASS(MessageTestScript, &MessageTestScript::InitClass);

TEST(EngineMessages, NumberedInByteWiseNameOrder)
{
    // The ids every engine build gives its own declarations.
    const auto& kExpected = kEngineMessageNamesInIDOrder;
    const MessageHandler& handler = GetMessageHandler();
    // Has to stop the test on a mismatch, because the loop uses one index for both tables.
    ASSERT_EQ(handler.GetMessageCount(), std::size(kExpected));
    for (size_t id = 0; id < std::size(kExpected); ++id)
    {
        EXPECT_STREQ(handler.GetMessageNameAt(static_cast<int>(id)), kExpected[id]);
        EXPECT_EQ(handler.GetMessageID(kExpected[id]), static_cast<int>(id));
    }
    // An id is the position in the sorted names, so a new declaration sorting before this one
    // would shift it off 33.
    EXPECT_EQ(EngineMessages::kOnTransformChanged.messageID, 33);
    // A declaration can stay without a number; its id is then -1, the same answer a lookup by name
    // gives.
    EXPECT_EQ(EngineMessages::kOnDestroyedComponent.messageID, -1);
    EXPECT_EQ(handler.GetMessageID("OnDestroyedComponent"), -1);
    EXPECT_STREQ(handler.GetMessageParameterAt(EngineMessages::kOnJointBreak.messageID), MessageParameter::kFloat);
}

TEST(MessageHandler, HandlersAreInheritedAndADerivedHandlerWins)
{
    MessageHandler& handler = GetMessageHandler();
    const int layers = EngineMessages::kOnLayersChanged.messageID;
    const int recreate = EngineMessages::kForceRecreateCollider.messageID;
    // The base alone registers the layers message, both classes register recreate, and neither
    // registers the transform message.
    EXPECT_TRUE(handler.HasMessageCallback(layers, MessageTestDerived::kClassID));
    EXPECT_TRUE(handler.HasMessageCallback(recreate, MessageTestDerived::kClassID));
    EXPECT_FALSE(
        handler.HasMessageCallback(EngineMessages::kOnTransformChanged.messageID, MessageTestDerived::kClassID));

    g_Calls.clear();
    ObjectPtr<MessageTestDerived> receiver = CreateOwnedObject<MessageTestDerived>();
    MessageData none;
    handler.CallHandler(receiver.get(), MessageTestDerived::kClassID, layers, none);
    handler.CallHandler(receiver.get(), MessageTestDerived::kClassID, recreate, none);
    // Same receiver as the line before, but the base's class id brings the base's handler back.
    handler.CallHandler(receiver.get(), MessageTestBase::kClassID, recreate, none);
    EXPECT_EQ(g_Calls, (std::vector<std::string>{"base layers", "derived recreate", "base recreate"}));
}

TEST(MessageHandler, TypedHandlerGetsTheMessageParameter)
{
    g_Calls.clear();
    ObjectPtr<MessageTestDerived> receiver = CreateOwnedObject<MessageTestDerived>();
    MessageData force = MessageData::FromFloat(MessageParameter::kFloat, 2.5f);
    // Delivered under the base's class id, since the derived class has no callback for this
    // message.
    GetMessageHandler().CallHandler(receiver.get(), MessageTestBase::kClassID, EngineMessages::kOnJointBreak.messageID,
                                    force);
    EXPECT_EQ(g_Calls, std::vector<std::string>{"base joint break " + std::to_string(2.5f)});
}

// The refused registration also costs the derived class the handler it would have inherited: the
// base takes OnJointBreak, the derived class does not.
TEST(MessageHandler, MismatchedParameterTypeLeavesTheBitClear)
{
    // The build reported the mismatch at start-up; the class does not take it.
    EXPECT_FALSE(
        GetMessageHandler().HasMessageCallback(EngineMessages::kOnJointBreak.messageID, MessageTestDerived::kClassID));
}

TEST(MessageHandler, CatchAllTakesOnlyScriptVisibleMessagesItCanHandle)
{
    MessageHandler& handler = GetMessageHandler();
    const int pause = EngineMessages::kOnApplicationPause.messageID;
    const int transform = EngineMessages::kOnTransformChanged.messageID;
    // HasMessageCallback answers for the class as a whole, without asking ScriptCanHandle;
    // HasHandler below also depends on that function's answer for the receiver.
    EXPECT_TRUE(handler.HasMessageCallback(pause, MessageTestScript::kClassID));
    EXPECT_FALSE(handler.HasMessageCallback(transform, MessageTestScript::kClassID));

    g_ScriptHasMethod = true;
    EXPECT_TRUE(handler.HasHandler(nullptr, MessageTestScript::kClassID, pause));
    g_ScriptHasMethod = false;
    EXPECT_FALSE(handler.HasHandler(nullptr, MessageTestScript::kClassID, pause));
    EXPECT_FALSE(handler.HasHandler(nullptr, MessageTestScript::kClassID, transform));
    g_ScriptHasMethod = true;

    g_Calls.clear();
    // A bool parameter travels as an int, here 1 for true.
    MessageData data = MessageData::FromInt(MessageParameter::kBool, 1);
    handler.CallHandler(nullptr, MessageTestScript::kClassID, pause, data);
    EXPECT_EQ(g_Calls, std::vector<std::string>{"script OnApplicationPause"});
}

TEST(MessageHandler, DeliveryCanBeSwitchedOffAndOnPerClass)
{
    MessageHandler& handler = GetMessageHandler();
    const int layers = EngineMessages::kOnLayersChanged.messageID;
    handler.SetMessageEnabled(MessageTestDerived::kClassID, layers, false);
    EXPECT_FALSE(handler.HasMessageCallback(layers, MessageTestDerived::kClassID));
    // Switching it on again is also the cleanup: the handler is global, and the inheritance test
    // needs this message delivered.
    handler.SetMessageEnabled(MessageTestDerived::kClassID, layers, true);
    EXPECT_TRUE(handler.HasMessageCallback(layers, MessageTestDerived::kClassID));
    // The id of an unnumbered message is a valid question and gets the answer false.
    EXPECT_FALSE(handler.HasMessageCallback(-1, MessageTestDerived::kClassID));
}

TEST(MessageIdentifier, ConflictingDeclarationsAreReportedAndTheFirstWins)
{
    // Constructing an identifier enters it in the list that Initialize reads, so all three must
    // exist before that call. This one repeats a known name with an int parameter where the
    // message carries a bool.
    MessageIdentifier renamed("OnApplicationPause", MessageIdentifier::kSendToScripts, MessageParameter::kInt);
    // Conflicts in its options only: the first declaration sends OnPreCull to scripts.
    MessageIdentifier otherOptions("OnPreCull", MessageIdentifier::kDontSendToScripts);
    MessageIdentifier fresh("AaaFirstOfAll", MessageIdentifier::kDontSendToScripts);
    MessageHandler handler;
    // Must be in place before Initialize, which is where the conflicts are logged.
    LogCapture capture;
    handler.Initialize();
    EXPECT_TRUE(capture.Contains("There are conflicting definitions of the message: OnApplicationPause. The parameter "
                                 "of one message has to be the same across all definitions of that message."));
    EXPECT_TRUE(capture.Contains("There are conflicting options of the message: OnPreCull"));
    EXPECT_EQ(handler.GetMessageAt(handler.GetMessageID("OnPreCull")).options, MessageIdentifier::kSendToScripts);
    // A new name renumbers everything after it.
    EXPECT_EQ(handler.GetMessageID("AaaFirstOfAll"), 0);
    // It was 0 until "AaaFirstOfAll" sorted in front of it. The two repeated names add no entries
    // of their own.
    EXPECT_EQ(handler.GetMessageID("ForceRecreateCollider"), 1);

    // The list holds plain pointers to these local objects. Left in, they would be numbered by the
    // Initialize below and dangle once the test returns.
    std::vector<MessageIdentifier*>& all = MessageIdentifier::GetAll();
    for (MessageIdentifier* added : {&renamed, &otherOptions, &fresh})
        all.erase(std::remove(all.begin(), all.end(), added), all.end());
    // The global handler is untouched; restore the ids the test just changed.
    GetMessageHandler().Initialize();
}
} // namespace
