/*
 * Defines the engine's shared message objects, each with its name, its delivery option and, where
 * it carries one, the kind of its parameter. Senders and handlers reach them through the extern
 * declarations in the header, so each message has a single object across the program. Changing a
 * parameter kind here changes what all senders of that message must pass.
 */
#include "Runtime/BaseClasses/EngineMessages.h"

namespace EngineMessages
{
using namespace MessageParameter;
// These short names have internal linkage and stay private to this source file, as does the using
// directive above.
constexpr uint32_t kScripts = MessageIdentifier::kSendToScripts;
constexpr uint32_t kEngineOnly = MessageIdentifier::kDontSendToScripts;

MessageIdentifier kForceRecreateCollider("ForceRecreateCollider", kEngineOnly);
MessageIdentifier kOnApplicationPause("OnApplicationPause", kScripts, kBool);
MessageIdentifier kOnApplicationQuit("OnApplicationQuit", kScripts);
MessageIdentifier kOnBecameInvisible("OnBecameInvisible", kScripts);
MessageIdentifier kOnBecameVisible("OnBecameVisible", kScripts);
// Enter, exit and stay share one parameter kind, so the three collision handlers take the same
// argument. The trigger messages do likewise with a collider pointer.
MessageIdentifier kOnCollisionEnter("OnCollisionEnter", kScripts, kCollisionPointer);
MessageIdentifier kOnCollisionExit("OnCollisionExit", kScripts, kCollisionPointer);
MessageIdentifier kOnCollisionStay("OnCollisionStay", kScripts, kCollisionPointer);
MessageIdentifier kOnConnectedToServer("OnConnectedToServer", kScripts);
MessageIdentifier kOnControllerColliderHit("OnControllerColliderHit", kScripts, kManagedObject);
MessageIdentifier kOnControllerControllerHit("OnControllerControllerHit", kScripts, kManagedObject);
MessageIdentifier kOnDidAddComponent("OnDidAddComponent", kEngineOnly, kComponentPointer);
// The four mesh messages carry no parameter; a receiver learns what changed from which message
// arrives.
MessageIdentifier kOnDidModifyMesh("OnDidModifyMesh", kEngineOnly);
MessageIdentifier kOnDidModifyMeshBounds("OnDidModifyMeshBounds", kEngineOnly);
MessageIdentifier kOnDidModifyMeshDelete("OnDidModifyMeshDelete", kEngineOnly);
MessageIdentifier kOnDidModifyMeshValidity("OnDidModifyMeshValidity", kEngineOnly);
MessageIdentifier kOnDidRemoveComponent("OnDidRemoveComponent", kEngineOnly, kComponentPointer);
// The parameter is declared as a plain int, and the extra string attaches a type name to it. The
// other messages with such a string work the same way, so the kind and the name have to be kept
// together.
MessageIdentifier kOnDisconnectedFromMasterServer("OnDisconnectedFromMasterServer", kScripts, kInt,
                                                  "NetworkDisconnection");
MessageIdentifier kOnDisconnectedFromServer("OnDisconnectedFromServer", kScripts, kInt, "NetworkDisconnection");
MessageIdentifier kOnFailedToConnect("OnFailedToConnect", kScripts, kInt, "NetworkConnectionError");
MessageIdentifier kOnFailedToConnectToMasterServer("OnFailedToConnectToMasterServer", kScripts, kInt,
                                                   "NetworkConnectionError");
MessageIdentifier kOnJointBreak("OnJointBreak", kScripts, kFloat);
MessageIdentifier kOnLayersChanged("OnLayersChanged", kEngineOnly);
MessageIdentifier kOnLevelWasLoaded("OnLevelWasLoaded", kScripts, kInt);
MessageIdentifier kOnMasterServerEvent("OnMasterServerEvent", kScripts, kInt, "MasterServerEvent");
MessageIdentifier kOnParticleCollision("OnParticleCollision", kScripts, kGameObjectPointer);
MessageIdentifier kOnPlayerConnected("OnPlayerConnected", kScripts, kInt, "NetworkPlayer");
MessageIdentifier kOnPlayerDisconnected("OnPlayerDisconnected", kScripts, kInt, "NetworkPlayer");
MessageIdentifier kOnPostRender("OnPostRender", kScripts);
MessageIdentifier kOnPreCull("OnPreCull", kScripts);
MessageIdentifier kOnPreRender("OnPreRender", kScripts);
MessageIdentifier kOnServerInitialized("OnServerInitialized", kScripts, kInt, "NetworkPlayer");
MessageIdentifier kOnTerrainChanged("OnTerrainChanged", kScripts, kInt, "TerrainChangedFlags");
// Also carries an int, but without a type name, and is kept from scripts.
MessageIdentifier kOnTransformChanged("OnTransformChanged", kEngineOnly, kInt);
MessageIdentifier kOnTriggerEnter("OnTriggerEnter", kScripts, kColliderPointer);
MessageIdentifier kOnTriggerExit("OnTriggerExit", kScripts, kColliderPointer);
MessageIdentifier kOnTriggerStay("OnTriggerStay", kScripts, kColliderPointer);
MessageIdentifier kOnWillRenderObject("OnWillRenderObject", kScripts);
// Takes neither of the two script options used above. It stands outside the name order of the
// list, which does not matter because ids follow the names and not the position.
MessageIdentifier kOnDestroyedComponent("OnDestroyedComponent", MessageIdentifier::kUseNotificationManager);
} // namespace EngineMessages
