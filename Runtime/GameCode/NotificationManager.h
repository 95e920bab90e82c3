#pragma once

#include "Runtime/BaseClasses/GameManager.h"

#include <cstdint>
#include <map>
#include <vector>

class Component;
class MessageIdentifier;

// Called with the object the notification is about and the registration's
// user data.
using NotificationCallback = void (*)(Object* object, void* userData);

// Lets an object be told when another object sends a notification about
// itself: per notification message, a multimap from the watched object's
// instance id to registrations {user data, callback}, kept in registration
// order. The engine sends one notification, "OnDestroyedComponent", from
// every component while it is destroyed, so holders of raw pointers to
// components can drop them. Global manager; main thread only.
class NotificationManager final : public GlobalGameManager
{
    KORVA_CLASS(NotificationManager, GlobalGameManager)
public:
    // Numbers the notification messages (by name, from 0) and makes one
    // empty receiver map for each.
    explicit NotificationManager(ObjectCreationMode mode);

    // Adds a registration under the object's id (0 for null); registering
    // again adds another. A message that is not a notification message is
    // refused with an error.
    void AddReceiver(const MessageIdentifier& message, NotificationCallback callback, void* userData, Object* watched);
    // Erases every registration of the message with this user data; true
    // when there was one.
    bool RemoveReceiversWithUserData(const MessageIdentifier& message, void* userData);
    // Calls every registration for the object, in registration order, over a
    // snapshot: registrations added meanwhile wait for the next notification,
    // and one removed by an earlier callback is not called.
    void Notify(const MessageIdentifier& message, Object* object);

    size_t GetReceiverCount(const MessageIdentifier& message) const;

private:
    struct Registration
    {
        void* userData;
        NotificationCallback callback;
        // Tells a registration apart from a later one with the same values.
        uint64_t serial;
    };
    using ReceiverMap = std::multimap<InstanceID, Registration>;

    // -1 for a message that is not a numbered notification message.
    int GetReceiverMapIndex(const MessageIdentifier& message) const;
    ReceiverMap* GetReceiverMap(const MessageIdentifier& message);
    bool IsRegistered(const ReceiverMap& receivers, InstanceID id, uint64_t serial) const;

    std::vector<ReceiverMap> m_Receivers;
    uint64_t m_NextSerial = 0;
};

NotificationManager* GetNotificationManager();

// Sends "OnDestroyedComponent" about a dying component; nothing when no
// notification manager is loaded. Called from the component's destructor.
void NotifyComponentDestroyed(Component* component);
