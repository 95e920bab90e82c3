#pragma once

#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Utilities/DynamicBitSet.h"

#include <map>
#include <string>
#include <vector>

class Object;

// Handlers receive the component the message is delivered to.
using MessageHandlerFunction = void (*)(Object* receiver, int messageID, MessageData& data);
using CanHandleMessageFunction = bool (*)(Object* receiver, int messageID, MessageData& data);

struct MessageDescriptor
{
    const char* name = nullptr;
    const char* parameterType = nullptr;
    const char* scriptParameterType = nullptr;
    int32_t messageID = -1;
    uint32_t options = MessageIdentifier::kSendToScripts;
};

// Per-class message handlers with inheritance, and the message x class bit
// matrix that decides delivery with one test. Filled once at start-up:
// Initialize numbers the messages, class init functions register handlers,
// BuildAll builds the tables. Main thread only.
class MessageHandler
{
public:
    void Initialize();
    void RegisterHandler(ClassID classID, const MessageIdentifier& message, MessageHandlerFunction handler,
                         const char* parameterType);
    void RegisterCatchAllHandler(ClassID classID, MessageHandlerFunction handler, CanHandleMessageFunction canHandle);
    void BuildAll();

    // True when the class takes the message (false for unnumbered ids and
    // classes outside the table).
    bool HasMessageCallback(int messageID, ClassID classID) const
    {
        if (messageID < 0 || classID < 0 || static_cast<size_t>(messageID) >= m_MessageCount ||
            static_cast<size_t>(classID) >= m_ClassCount)
            return false;
        return m_Handles.Test(static_cast<size_t>(messageID) * m_ClassCount + static_cast<size_t>(classID));
    }
    // Switches delivery of one message to one class on or off.
    void SetMessageEnabled(ClassID classID, int messageID, bool enabled);

    void CallHandler(Object* receiver, ClassID classID, int messageID, MessageData& data) const;
    bool HasHandler(Object* receiver, ClassID classID, int messageID) const;

    size_t GetMessageCount() const { return m_MessageCount; }
    size_t GetClassCount() const { return m_ClassCount; }
    // -1 for an unknown name.
    int GetMessageID(const std::string& name) const;
    const char* GetMessageNameAt(int messageID) const { return m_Messages[static_cast<size_t>(messageID)].name; }
    const char* GetMessageParameterAt(int messageID) const
    {
        return m_Messages[static_cast<size_t>(messageID)].parameterType;
    }
    const MessageDescriptor& GetMessageAt(int messageID) const { return m_Messages[static_cast<size_t>(messageID)]; }

private:
    struct ClassEntry
    {
        std::vector<MessageHandlerFunction> handlers;
        std::vector<const char*> parameterTypes;
        MessageHandlerFunction catchAll = nullptr;
        CanHandleMessageFunction canHandle = nullptr;
    };

    ClassEntry& GetRegistrationEntry(ClassID classID);
    static void GrowEntry(ClassEntry& entry, size_t size);

    std::vector<MessageDescriptor> m_Messages;
    std::map<std::string, int> m_MessageIDs;
    std::vector<ClassEntry> m_Classes;
    std::vector<ClassEntry> m_Registrations;
    int m_HighestComponentClassID = -1;
    size_t m_MessageCount = 0;
    size_t m_ClassCount = 0;
    DynamicBitSet m_Handles;
};

MessageHandler& GetMessageHandler();
