#pragma once

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Utilities/DynamicBitSet.h"

#include <map>
#include <string>
#include <type_traits>
#include <vector>

class Collider;
class Component;
class GameObject;
class Object;
struct Collision;
struct ManagedObject;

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
    // Per-message handlers are registered with RegisterMessage (below).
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
    template <auto Handler> friend void RegisterMessage(const MessageIdentifier& message);

    // parameterType null: the handler takes no parameter and is not checked.
    void RegisterHandler(ClassID classID, const MessageIdentifier& message, MessageHandlerFunction handler,
                         const char* parameterType);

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

// How a handler's parameter travels in MessageData, and the type name that
// messages are compared by. A new parameter type gets its specialisation
// here; enumerations travel as int.
template <class T> struct MessageParameterTraits;

template <> struct MessageParameterTraits<bool>
{
    static constexpr const char* kTypeName = MessageParameter::kBool;
    static bool Get(const MessageData& data) { return data.GetBool(); }
};

template <> struct MessageParameterTraits<int>
{
    static constexpr const char* kTypeName = MessageParameter::kInt;
    static int Get(const MessageData& data) { return data.GetInt(); }
};

template <class T>
requires std::is_enum_v<T>
struct MessageParameterTraits<T>
{
    static constexpr const char* kTypeName = MessageParameter::kInt;
    static T Get(const MessageData& data) { return static_cast<T>(data.GetInt()); }
};

template <> struct MessageParameterTraits<float>
{
    static constexpr const char* kTypeName = MessageParameter::kFloat;
    static float Get(const MessageData& data) { return data.GetFloat(); }
};

template <class T> struct MessagePointerParameter
{
    static T* Get(const MessageData& data) { return data.GetPointer<T>(); }
};

template <> struct MessageParameterTraits<Component*> : MessagePointerParameter<Component>
{
    static constexpr const char* kTypeName = MessageParameter::kComponentPointer;
};

template <> struct MessageParameterTraits<GameObject*> : MessagePointerParameter<GameObject>
{
    static constexpr const char* kTypeName = MessageParameter::kGameObjectPointer;
};

template <> struct MessageParameterTraits<Collider*> : MessagePointerParameter<Collider>
{
    static constexpr const char* kTypeName = MessageParameter::kColliderPointer;
};

template <> struct MessageParameterTraits<Collision*> : MessagePointerParameter<Collision>
{
    static constexpr const char* kTypeName = MessageParameter::kCollisionPointer;
};

template <> struct MessageParameterTraits<ManagedObject*> : MessagePointerParameter<ManagedObject>
{
    static constexpr const char* kTypeName = MessageParameter::kManagedObject;
};

// The class and parameter of a handler, a member function of an engine class
// taking nothing or one parameter.
template <class Function> struct MessageHandlerTraits;

template <class Class_> struct MessageHandlerTraits<void (Class_::*)()>
{
    using Class = Class_;
    static constexpr const char* kParameterType = nullptr;
    template <auto Handler> static void Call(Object* receiver, int /*messageID*/, MessageData& /*data*/)
    {
        (static_cast<Class*>(receiver)->*Handler)();
    }
};

template <class Class_, class Parameter> struct MessageHandlerTraits<void (Class_::*)(Parameter)>
{
    using Class = Class_;
    using Traits = MessageParameterTraits<std::remove_cv_t<Parameter>>;
    static constexpr const char* kParameterType = Traits::kTypeName;
    template <auto Handler> static void Call(Object* receiver, int /*messageID*/, MessageData& data)
    {
        (static_cast<Class*>(receiver)->*Handler)(Traits::Get(data));
    }
};

// Registers a member function as the handler of one message for the class
// that declares it and every class derived from it, in a class init function:
//   RegisterMessage<&Rigidbody::OnCollisionEnter>(EngineMessages::kOnCollisionEnter);
// A handler taking a parameter is refused, with a logged error, when the
// tables are built if the message carries another type.
template <auto Handler> void RegisterMessage(const MessageIdentifier& message)
{
    using Traits = MessageHandlerTraits<decltype(Handler)>;
    using Class = typename Traits::Class;
    static_assert(std::is_same_v<typename Class::ThisType, Class>,
                  "a message handler is a member function of the engine class that declares it");
    GetMessageHandler().RegisterHandler(Class::kClassID, message, &Traits::template Call<Handler>,
                                        Traits::kParameterType);
}
