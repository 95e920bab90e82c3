#pragma once

#include <cstdint>
#include <vector>

// A named engine message, declared once as a static object. Ids are dense
// numbers in byte-wise name order, given at start-up; -1 until then (and
// always for notification messages, which the notification manager numbers).
class MessageIdentifier
{
public:
    enum Options : uint32_t
    {
        kDontSendToScripts = 0,
        kSendToScripts = 1,
        kUseNotificationManager = 2,
    };

    // parameterType and scriptParameterType are type-name texts with static
    // storage (null for none). Appends itself to the global list.
    MessageIdentifier(const char* name, uint32_t options, const char* parameterType = nullptr,
                      const char* scriptParameterType = nullptr);

    const char* name;
    const char* parameterType;
    const char* scriptParameterType;
    int32_t messageID = -1;
    uint32_t options;

    // Every declaration in construction order; created on first use.
    static std::vector<MessageIdentifier*>& GetAll();
    static void FreeAll();
};

// The type names that message parameters are compared by.
namespace MessageParameter
{
constexpr const char* kBool = "bool";
constexpr const char* kInt = "int";
constexpr const char* kFloat = "float";
constexpr const char* kManagedObject = "MonoObjectPtr";
// Pointers to engine classes are named after the class.
constexpr const char* kComponentPointer = "Component*";
constexpr const char* kGameObjectPointer = "GameObject*";
constexpr const char* kColliderPointer = "Collider*";
constexpr const char* kCollisionPointer = "Collision*";
} // namespace MessageParameter
