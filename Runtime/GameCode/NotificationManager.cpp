/*
 * Routes a notification to the callbacks registered for one object. The constructor writes an
 * index into each notification message's messageID and sizes m_Receivers to match; registering,
 * removing, sending and counting all find their map through that index. The manager must therefore
 * exist before a message can be used here. Serials from m_NextSerial let a running Notify check
 * its snapshot against the live map.
 */
#include "Runtime/GameCode/NotificationManager.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Utilities/LogAssert.h"

#include <cstring>
#include <string>

KORVA_IMPLEMENT_CLASS(NotificationManager);

NotificationManager::NotificationManager(ObjectCreationMode mode)
    : GlobalGameManager(mode)
{
    // Byte-wise name order, duplicates merged; independent of the numbering
    // of ordinary messages.
    std::map<std::string, int32_t> numbers;
    for (const MessageIdentifier* identifier : MessageIdentifier::GetAll())
    {
        if ((identifier->options & MessageIdentifier::kUseNotificationManager) != 0)
            numbers.emplace(identifier->name, 0);
    }
    // Numbers are handed out only once all names are in, because a later name could still sort
    // ahead. Identifiers named B, A, B give A 0 and B 1; both B identifiers then receive 1 and
    // share one of the two maps.
    int32_t next = 0;
    for (auto& [name, number] : numbers)
        number = next++;
    for (MessageIdentifier* identifier : MessageIdentifier::GetAll())
    {
        if ((identifier->options & MessageIdentifier::kUseNotificationManager) != 0)
            identifier->messageID = numbers[identifier->name];
    }
    m_Receivers.resize(numbers.size());
}

int NotificationManager::GetReceiverMapIndex(const MessageIdentifier& message) const
{
    // The option bit is tested besides the range, since an ordinary message's ID may be equal to a
    // valid receiver index.
    if ((message.options & MessageIdentifier::kUseNotificationManager) == 0 || message.messageID < 0 ||
        static_cast<size_t>(message.messageID) >= m_Receivers.size())
        return -1;
    return message.messageID;
}

NotificationManager::ReceiverMap* NotificationManager::GetReceiverMap(const MessageIdentifier& message)
{
    const int index = GetReceiverMapIndex(message);
    return index >= 0 ? &m_Receivers[static_cast<size_t>(index)] : nullptr;
}

void NotificationManager::AddReceiver(const MessageIdentifier& message, NotificationCallback callback, void* userData,
                                      Object* watched)
{
    ReceiverMap* receivers = GetReceiverMap(message);
    if (receivers == nullptr)
    {
        ErrorString(FormatString("'%s' is not a notification message; the receiver is not added.", message.name));
        return;
    }
    // Registrations made with a null object sit under id 0 and are reached by Notify with a null
    // object, not by notifications about other ids.
    const InstanceID id = watched != nullptr ? watched->GetInstanceID() : 0;
    // A multimap inserts after every equal key: registration order holds.
    receivers->emplace(id, Registration{userData, callback, m_NextSerial++});
}

bool NotificationManager::RemoveReceiversWithUserData(const MessageIdentifier& message, void* userData)
{
    ReceiverMap* receivers = GetReceiverMap(message);
    if (receivers == nullptr)
        return false;
    const size_t before = receivers->size();
    // Only the user data is compared, so one call drops the holder's registrations for every
    // object it watches, whatever their callback.
    std::erase_if(*receivers, [userData](const auto& entry) { return entry.second.userData == userData; });
    return receivers->size() != before;
}

// Searches the map afresh on each call, since a callback may have erased entries and left older
// iterators invalid. Comparing serials keeps a registration that was removed and added again
// during Notify from passing as the one in the snapshot.
bool NotificationManager::IsRegistered(const ReceiverMap& receivers, InstanceID id, uint64_t serial) const
{
    auto [first, last] = receivers.equal_range(id);
    for (auto it = first; it != last; ++it)
    {
        if (it->second.serial == serial)
            return true;
    }
    return false;
}

void NotificationManager::Notify(const MessageIdentifier& message, Object* object)
{
    ReceiverMap* receivers = GetReceiverMap(message);
    if (receivers == nullptr)
        return;
    const InstanceID id = object != nullptr ? object->GetInstanceID() : 0;
    auto [first, last] = receivers->equal_range(id);
    if (first == last)
        return;
    // Callbacks remove registrations (their own and others'), so walk a copy
    // and skip what has gone meanwhile.
    std::vector<Registration> snapshot;
    for (auto it = first; it != last; ++it)
        snapshot.push_back(it->second);
    // The receivers pointer stays valid across callbacks because m_Receivers is sized only in the
    // constructor. The id was read beforehand, so the checks between callbacks do not touch the
    // object.
    for (const Registration& registration : snapshot)
    {
        if (IsRegistered(*receivers, id, registration.serial))
            registration.callback(object, registration.userData);
    }
}

size_t NotificationManager::GetReceiverCount(const MessageIdentifier& message) const
{
    const int index = GetReceiverMapIndex(message);
    return index >= 0 ? m_Receivers[static_cast<size_t>(index)].size() : 0;
}

NotificationManager* GetNotificationManager()
{
    return ObjectCast<NotificationManager>(GetManager(kNotificationManagerSlot));
}

void NotifyComponentDestroyed(Component* component)
{
    if (NotificationManager* manager = GetNotificationManager())
        manager->Notify(EngineMessages::kOnDestroyedComponent, component);
}
