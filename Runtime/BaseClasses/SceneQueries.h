#pragma once

#include "Runtime/BaseClasses/MessageData.h"

#include <cstdint>
#include <vector>

class GameObject;
class MessageIdentifier;

// Queries and messages over every active game object of the scene. Main
// thread only.

// Active game objects with this tag, in activation order. Tag 0 finds none.
GameObject* FindGameObjectWithTag(uint32_t tag);
// Empties `out`, then fills it.
void FindGameObjectsWithTag(uint32_t tag, std::vector<GameObject*>& out);
// Sends to every active game object; game objects destroyed by an earlier
// receiver are skipped.
void SendMessageToAllGameObjects(const MessageIdentifier& message, MessageData data = MessageData());
