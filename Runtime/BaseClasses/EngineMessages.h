/*
 * Gives all engine code access to the same message objects, so that a sender and a handler refer
 * to one identity instead of each creating their own. Every declaration needs a matching
 * definition in EngineMessages.cpp, where the delivery option and parameter kind are set. The ids
 * are not usable before RegisterEngineClasses has run.
 */
#pragma once

#include "Runtime/BaseClasses/MessageIdentifier.h"

// Every engine message, declared once. Ids are given at start-up in
// byte-wise name order (MessageHandler::Initialize).
namespace EngineMessages
{
extern MessageIdentifier kForceRecreateCollider;
extern MessageIdentifier kOnApplicationPause;
extern MessageIdentifier kOnApplicationQuit;
extern MessageIdentifier kOnBecameInvisible;
extern MessageIdentifier kOnBecameVisible;
extern MessageIdentifier kOnCollisionEnter;
extern MessageIdentifier kOnCollisionExit;
extern MessageIdentifier kOnCollisionStay;
extern MessageIdentifier kOnConnectedToServer;
extern MessageIdentifier kOnControllerColliderHit;
extern MessageIdentifier kOnControllerControllerHit;
// Defined for engine code only, with a component pointer as its parameter; kOnDidRemoveComponent
// is its counterpart with the same kind.
extern MessageIdentifier kOnDidAddComponent;
extern MessageIdentifier kOnDidModifyMesh;
extern MessageIdentifier kOnDidModifyMeshBounds;
extern MessageIdentifier kOnDidModifyMeshDelete;
extern MessageIdentifier kOnDidModifyMeshValidity;
extern MessageIdentifier kOnDidRemoveComponent;
extern MessageIdentifier kOnDisconnectedFromMasterServer;
extern MessageIdentifier kOnDisconnectedFromServer;
extern MessageIdentifier kOnFailedToConnect;
extern MessageIdentifier kOnFailedToConnectToMasterServer;
extern MessageIdentifier kOnJointBreak;
extern MessageIdentifier kOnLayersChanged;
extern MessageIdentifier kOnLevelWasLoaded;
extern MessageIdentifier kOnMasterServerEvent;
extern MessageIdentifier kOnParticleCollision;
extern MessageIdentifier kOnPlayerConnected;
extern MessageIdentifier kOnPlayerDisconnected;
extern MessageIdentifier kOnPostRender;
extern MessageIdentifier kOnPreCull;
extern MessageIdentifier kOnPreRender;
extern MessageIdentifier kOnServerInitialized;
extern MessageIdentifier kOnTerrainChanged;
// Kept from scripts, unlike kOnTerrainChanged before it, though both carry an int.
extern MessageIdentifier kOnTransformChanged;
extern MessageIdentifier kOnTriggerEnter;
extern MessageIdentifier kOnTriggerExit;
extern MessageIdentifier kOnTriggerStay;
extern MessageIdentifier kOnWillRenderObject;
// Delivered per receiver by the notification manager, never by class.
extern MessageIdentifier kOnDestroyedComponent;
} // namespace EngineMessages
