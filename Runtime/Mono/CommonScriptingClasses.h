/*
 * Gathers handles to the scripting runtime's metadata in one plain table without behaviour of its
 * own. Engine code reads it to recognise a managed object by comparing class pointers, or to
 * create one, without looking names up each time. The handles are borrowed from the loaded
 * assemblies, so a copy must not be kept across an assembly load.
 */
#pragma once

// Pointers are all the table holds, so declarations suffice and users of this header don't pull in
// the runtime's own.
struct MonoClass;
struct MonoMethod;

// The managed classes and methods the engine itself uses, looked up once per
// assembly load (MonoManager::CacheCommonClasses). Every entry is null until
// then, and again after a load without the engine assembly; code that finds
// a null entry must not call into the runtime with it.
struct CommonScriptingClasses
{
    MonoClass* monoBehaviour = nullptr;
    MonoClass* component = nullptr;
    MonoClass* scriptableObject = nullptr;
    MonoClass* vector2 = nullptr;
    MonoClass* vector3 = nullptr;
    MonoClass* vector4 = nullptr;
    MonoClass* rect = nullptr;
    MonoClass* quaternion = nullptr;
    MonoClass* matrix4x4 = nullptr;
    MonoClass* resolution = nullptr;
    MonoClass* particle = nullptr;
    MonoClass* color = nullptr;
    MonoClass* raycastHit = nullptr;
    MonoClass* animationState = nullptr;
    MonoClass* refCounted = nullptr;
    MonoClass* collider = nullptr;
    MonoClass* camera = nullptr;
    MonoClass* renderTexture = nullptr;
    MonoClass* layerMask = nullptr;

    // `enum` is a C++ keyword and can't name a member; the same goes for `double` below.
    MonoClass* enumClass = nullptr;
    MonoClass* iEnumerator = nullptr;
    MonoClass* uInt16 = nullptr;
    MonoClass* uInt32 = nullptr;
    MonoClass* int16 = nullptr;
    MonoClass* int32 = nullptr;
    MonoClass* byteClass = nullptr;
    MonoClass* string = nullptr;
    MonoClass* single = nullptr;
    MonoClass* doubleClass = nullptr;

    MonoClass* waitForSeconds = nullptr;
    MonoClass* waitForFixedUpdate = nullptr;
    MonoClass* waitForEndOfFrame = nullptr;
    MonoClass* www = nullptr;
    MonoClass* mesh = nullptr;
    // Serves both to create the object a script gets for a started coroutine and to recognise one
    // it yields. While it is null, a coroutine still runs but the script receives null for it.
    MonoClass* coroutine = nullptr;
    MonoClass* collision = nullptr;
    MonoClass* contactPoint = nullptr;
    MonoClass* controllerColliderHit = nullptr;
    MonoClass* controllerControllerHit = nullptr;
    MonoClass* event = nullptr;
    MonoClass* object = nullptr;
    MonoClass* hideInInspector = nullptr;
    MonoClass* serializePrivateVariables = nullptr;
    MonoClass* rpc = nullptr;
    MonoClass* hostData = nullptr;
    MonoClass* bitStream = nullptr;
    MonoClass* guiStyle = nullptr;
    MonoClass* networkPlayer = nullptr;
    MonoClass* networkViewID = nullptr;
    MonoClass* networkMessageInfo = nullptr;
    MonoClass* animationCurve = nullptr;
    MonoClass* boneWeight = nullptr;

    MonoMethod* invokeMember = nullptr;
    MonoMethod* invokeStatic = nullptr;
    MonoMethod* getRequiredComponents = nullptr;
    MonoMethod* checkIsEditorScript = nullptr;
    MonoMethod* extractStackTrace = nullptr;
    MonoMethod* extractStringFromException = nullptr;

    MonoMethod* beginGUI = nullptr;
    MonoMethod* endGUI = nullptr;
    MonoMethod* endGUIFromException = nullptr;
    MonoMethod* beginWindows = nullptr;
    MonoMethod* endWindows = nullptr;
    MonoMethod* forgetScriptLayout = nullptr;
    MonoMethod* cullAllTerrains = nullptr;
    MonoMethod* cullAllTerrainsShadowCaster = nullptr;
    MonoMethod* doSendMouseEvents = nullptr;

    MonoClass* detailPrototype = nullptr;
    MonoClass* treePrototype = nullptr;
    MonoClass* treeInstance = nullptr;
    MonoClass* splatPrototype = nullptr;
    MonoClass* renderBeforeQueues = nullptr;
    MonoClass* animationEvent = nullptr;
    MonoClass* keyframe = nullptr;
    MonoClass* idList = nullptr;
};
