/*
 * Numbers the engine's messages, gathers the handlers classes register for them, and turns both
 * into per-class tables plus a bit matrix that tells whether a class takes a message. The order
 * matters: Initialize hands out the IDs, registration stores functions under those IDs in
 * m_Registrations, and BuildAll adds inherited handlers and publishes the result as m_Classes and
 * m_Handles. After that, CallHandler and HasHandler read the finished tables, and
 * SetMessageEnabled flips single bits. A message ID indexes m_Messages, the handler vectors and
 * the rows of the matrix alike, so renumbering makes earlier registrations invalid.
 */
#include "Runtime/BaseClasses/MessageHandler.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cstring>

namespace
{
bool SameTypeName(const char* a, const char* b)
{
    // strcmp must not get a null pointer. Null means no parameter, so it equals only another null.
    if (a == nullptr || b == nullptr)
        return a == b;
    return strcmp(a, b) == 0;
}

void ReportConflict(const std::string& text, int line)
{
    LogStringMessage(text, 0, "..\\..\\Runtime\\BaseClasses\\MessageIdentifier", line, kLogError, nullptr);
}
} // namespace

MessageHandler& GetMessageHandler()
{
    // Constructed on the first call, so code running during static initialisation can use it
    // whatever the order of the source files.
    static MessageHandler handler;
    return handler;
}

void MessageHandler::Initialize()
{
    // Byte-wise name order; the first definition of a name wins.
    std::map<std::string, MessageIdentifier*> sorted;
    for (MessageIdentifier* identifier : MessageIdentifier::GetAll())
    {
        // These identifiers get no number here, and therefore no row in the tables.
        if (identifier->options & MessageIdentifier::kUseNotificationManager)
            continue;
        auto [it, inserted] = sorted.emplace(identifier->name, identifier);
        if (inserted)
            continue;
        // A conflict is only logged. The descriptor built below still takes its types and options
        // from the first definition.
        const MessageIdentifier& first = *it->second;
        const std::string conflict = std::string("There are conflicting definitions of the message: ") +
                                     identifier->name +
                                     ". The parameter of one message has to be the same across all definitions of "
                                     "that message.";
        if (!SameTypeName(first.parameterType, identifier->parameterType))
            ReportConflict(conflict, 55);
        if (!SameTypeName(first.scriptParameterType, identifier->scriptParameterType))
            ReportConflict(conflict, 63);
        if (first.options != identifier->options)
            ReportConflict(std::string("There are conflicting options of the message: ") + identifier->name, 70);
    }

    m_MessageIDs.clear();
    m_Messages.assign(sorted.size(), MessageDescriptor());
    int counter = 0;
    // The map iterates in name order, so IDs depend on the set of names and not on the order of
    // definition: "Awake", "Start" and "Update" alone would become 0, 1 and 2.
    for (const auto& [name, identifier] : sorted)
    {
        m_MessageIDs[name] = counter;
        MessageDescriptor& descriptor = m_Messages[static_cast<size_t>(counter)];
        descriptor.name = identifier->name;
        descriptor.parameterType = identifier->parameterType;
        descriptor.scriptParameterType = identifier->scriptParameterType;
        descriptor.options = identifier->options;
        descriptor.messageID = counter;
        ++counter;
    }
    // The sorted map kept one identifier per name, so this second pass gives duplicates the same
    // number. The options are tested again because a skipped identifier can share its name with a
    // numbered one.
    for (MessageIdentifier* identifier : MessageIdentifier::GetAll())
    {
        auto it = m_MessageIDs.find(identifier->name);
        if (it != m_MessageIDs.end() && !(identifier->options & MessageIdentifier::kUseNotificationManager))
            identifier->messageID = it->second;
    }
    m_MessageCount = m_Messages.size();
}

int MessageHandler::GetMessageID(const std::string& name) const
{
    auto it = m_MessageIDs.find(name);
    return it != m_MessageIDs.end() ? it->second : -1;
}

// Keeps both vectors equally long, so an index valid in one is valid in the other. Never shrinks;
// new slots are null, meaning no handler.
void MessageHandler::GrowEntry(ClassEntry& entry, size_t size)
{
    if (entry.handlers.size() < size)
    {
        entry.handlers.resize(size, nullptr);
        entry.parameterTypes.resize(size, nullptr);
    }
}

// Finds the class's slot, growing the table when needed. The returned reference points into
// m_Registrations and is good only until a later call resizes it.
MessageHandler::ClassEntry& MessageHandler::GetRegistrationEntry(ClassID classID)
{
    // Looked up once. Sizing the table for the component classes up front spares a resize for each
    // newly seen class.
    if (m_HighestComponentClassID < 0)
    {
        std::vector<ClassID> components;
        GetClassRegistry().FindAllDerivedClasses(ClassIDs::kComponent, components, false);
        m_HighestComponentClassID = components.empty() ? 0 : components.back();
    }
    size_t size = static_cast<size_t>(m_HighestComponentClassID) + 1;
    if (size <= static_cast<size_t>(classID))
        size = static_cast<size_t>(classID) + 1;
    if (m_Registrations.size() < size)
        m_Registrations.resize(size);
    return m_Registrations[static_cast<size_t>(classID)];
}

void MessageHandler::RegisterHandler(ClassID classID, const MessageIdentifier& message, MessageHandlerFunction handler,
                                     const char* parameterType)
{
    // A negative messageID means Initialize has not numbered the message, and it would become a
    // huge index after the cast.
    if (classID < 0 || message.messageID < 0)
    {
        ErrorString(std::string("Cannot register a handler for the unnumbered message ") + message.name);
        return;
    }
    ClassEntry& entry = GetRegistrationEntry(classID);
    GrowEntry(entry, static_cast<size_t>(message.messageID) + 1);
    // Registering the same class and message again replaces the earlier handler.
    entry.handlers[static_cast<size_t>(message.messageID)] = handler;
    entry.parameterTypes[static_cast<size_t>(message.messageID)] = parameterType;
}

void MessageHandler::RegisterCatchAllHandler(ClassID classID, MessageHandlerFunction handler,
                                             CanHandleMessageFunction canHandle)
{
    if (classID < 0)
        return;
    ClassEntry& entry = GetRegistrationEntry(classID);
    entry.catchAll = handler;
    entry.canHandle = canHandle;
}

void MessageHandler::BuildAll()
{
    const ClassRegistry& registry = GetClassRegistry();

    // Inheritance: nearer bases are copied first, so they win.
    std::vector<ClassID> concrete;
    registry.FindAllDerivedClasses(ClassIDs::kObject, concrete, true);
    // IDs index the table directly, so a last ID of 120 needs 121 slots. Using back() relies on
    // the list being in ascending ID order.
    const size_t tableSize = concrete.empty() ? 0 : static_cast<size_t>(concrete.back()) + 1;
    if (m_Registrations.size() < tableSize)
        m_Registrations.resize(tableSize);
    for (size_t i = 0; i < m_Registrations.size(); ++i)
    {
        const ClassInfo* info = registry.GetClassInfo(static_cast<ClassID>(i));
        if (info == nullptr)
            continue;
        ClassEntry& entry = m_Registrations[i];
        // Entries are filled in place, and the order of class IDs does not change the result: a
        // base visited earlier already holds its own nearest handlers. If C derives from B and B
        // from A, and both bases handle message 3, C's slot is taken by B's handler before A is
        // reached.
        for (const ClassInfo* base = info->base; base != nullptr && base->classID != 0; base = base->base)
        {
            if (static_cast<size_t>(base->classID) >= m_Registrations.size())
                continue;
            ClassEntry& baseEntry = m_Registrations[static_cast<size_t>(base->classID)];
            const size_t length =
                entry.handlers.size() > baseEntry.handlers.size() ? entry.handlers.size() : baseEntry.handlers.size();
            GrowEntry(entry, length);
            GrowEntry(baseEntry, length);
            for (size_t message = 0; message < length; ++message)
            {
                if (entry.handlers[message] == nullptr && baseEntry.handlers[message] != nullptr)
                {
                    entry.handlers[message] = baseEntry.handlers[message];
                    entry.parameterTypes[message] = baseEntry.parameterTypes[message];
                }
            }
            // The two catch-all functions travel as a pair, so canHandle always belongs to the
            // catchAll beside it.
            if (entry.catchAll == nullptr)
            {
                entry.catchAll = baseEntry.catchAll;
                entry.canHandle = baseEntry.canHandle;
            }
        }
    }

    m_Classes = m_Registrations;
    m_ClassCount = m_Classes.size();
    m_MessageCount = m_MessageIDs.size();
    // Emptied first so that no bit of an earlier build survives; the mismatch branch below relies
    // on its bit already being false.
    m_Handles.Resize(0, false);
    m_Handles.Resize(m_ClassCount * m_MessageCount, false);
    for (size_t classIndex = 0; classIndex < m_ClassCount; ++classIndex)
    {
        const ClassEntry& entry = m_Classes[classIndex];
        for (size_t message = 0; message < m_MessageCount; ++message)
        {
            const bool hasHandler = message < entry.handlers.size() && entry.handlers[message] != nullptr;
            // A catch-all makes the class take every script message. Whether a particular receiver
            // responds is left to canHandle in HasHandler.
            const bool takes = hasHandler || (entry.catchAll != nullptr &&
                                              (m_Messages[message].options & MessageIdentifier::kSendToScripts));
            const char* handlerType = hasHandler ? entry.parameterTypes[message] : nullptr;
            if (hasHandler && handlerType != nullptr && !SameTypeName(handlerType, m_Messages[message].parameterType))
            {
                LogStringMessage(FormatString("The message: %s in the class with classID: %d uses a parameter type "
                                              "that is different from the messages parameter type.",
                                              m_Messages[message].name, static_cast<int>(classIndex)),
                                 0, "..\\..\\Runtime\\BaseClasses\\MessageHandler", 148, kLogError, nullptr);
                continue;
            }
            // One row per message, one column per class: with 300 classes, message 2 and class 5
            // use bit 2 * 300 + 5 = 605. HasMessageCallback and SetMessageEnabled must use the
            // same formula.
            m_Handles.Assign(message * m_ClassCount + classIndex, takes);
        }
    }
    // Another BuildAll would start from only what was registered after this point.
    m_Registrations.clear();
}

void MessageHandler::SetMessageEnabled(ClassID classID, int messageID, bool enabled)
{
    if (messageID < 0 || classID < 0 || static_cast<size_t>(messageID) >= m_MessageCount ||
        static_cast<size_t>(classID) >= m_ClassCount)
        return;
    // Affects this class alone; derived classes have their own bits. Enabling adds no handler, so
    // CallHandler does nothing if the class has neither a handler nor a catch-all.
    m_Handles.Assign(static_cast<size_t>(messageID) * m_ClassCount + static_cast<size_t>(classID), enabled);
}

// A specific handler, own or inherited, goes before the catch-all. The bit matrix is not consulted
// here; HasMessageCallback is the test for that.
void MessageHandler::CallHandler(Object* receiver, ClassID classID, int messageID, MessageData& data) const
{
    if (classID < 0 || static_cast<size_t>(classID) >= m_Classes.size() || messageID < 0)
        return;
    const ClassEntry& entry = m_Classes[static_cast<size_t>(classID)];
    if (static_cast<size_t>(messageID) < entry.handlers.size() && entry.handlers[static_cast<size_t>(messageID)])
        entry.handlers[static_cast<size_t>(messageID)](receiver, messageID, data);
    else if (entry.catchAll != nullptr)
        entry.catchAll(receiver, messageID, data);
}

// Unlike the class-wide bit, this can depend on the receiver: without a specific handler,
// canHandle is asked about that object, with an empty argument because nothing is being delivered.
// A catch-all without canHandle counts as not handling the message.
bool MessageHandler::HasHandler(Object* receiver, ClassID classID, int messageID) const
{
    if (classID < 0 || static_cast<size_t>(classID) >= m_Classes.size() || messageID < 0 ||
        static_cast<size_t>(messageID) >= m_MessageCount)
        return false;
    const ClassEntry& entry = m_Classes[static_cast<size_t>(classID)];
    if (static_cast<size_t>(messageID) < entry.handlers.size() && entry.handlers[static_cast<size_t>(messageID)])
        return true;
    if (entry.catchAll != nullptr &&
        (m_Messages[static_cast<size_t>(messageID)].options & MessageIdentifier::kSendToScripts))
    {
        MessageData empty;
        return entry.canHandle != nullptr && entry.canHandle(receiver, messageID, empty);
    }
    return false;
}
