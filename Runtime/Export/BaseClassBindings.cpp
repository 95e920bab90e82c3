/*
 * Carries out script calls on objects, components, input, logging, delayed calls and coroutines. A
 * typical body turns the managed wrapper into a native object, gives up with null, false or no
 * action if there is none, calls the engine and wraps the result. Component calls for tags,
 * messages, activation and lookup first find the owning game object and then share the helpers
 * used by the game object calls. Errors are raised as managed exceptions or logged, and since
 * raising does not leave the native function, each helper also returns a value its callers must
 * test.
 */
#include "Runtime/Export/BaseClassBindings.gen.h"

#include "PlatformDependent/KeyCodes/KeyNames.h"
#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/SampleAnimationClip.h"
#include "Runtime/Export/BaseClassBindings.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/RotationBuilders.h"
#include "Runtime/Misc/BuiltinResources.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/DelayedInvoke.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptObjectOperations.h"
#include "Runtime/Mono/ScriptableObjectCreation.h"
#include "Runtime/Utilities/LogAssert.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The bodies of the BaseClass bindings that do more than forward, and the
// helpers the generated ones use.

namespace
{
constexpr const char* kSourceFile = "..\\..\\Runtime\\Export\\Generated\\BaseClass";
// The highest key code scripts may ask for; 0 is no key.
constexpr int kHighestScriptKeyCode = 529;

// Tag numbers by name; raises KorvaException "Tag: <name> is not defined!" and
// gives false for a name that no tag has.
bool TagNameToTagChecked(MonoString* managedName, uint32_t& outTag)
{
    const std::string name = ManagedStringToString(managedName);
    // The signed 64-bit result leaves room for a negative "not found" beside the unsigned 32-bit
    // tag numbers, so the sign has to be tested before the cast below.
    const int64_t tag = NameToTag(name);
    if (tag < 0)
    {
        RaiseKorvaException("Tag: " + name + " is not defined!");
        return false;
    }
    outTag = static_cast<uint32_t>(tag);
    return true;
}

// Goes from number to name. A number without a name raises, so a script never gets an empty tag
// back from here.
MonoString* GetTagOf(const GameObject& gameObject)
{
    const std::string name = TagToName(gameObject.GetTag());
    if (name.empty())
    {
        RaiseKorvaException("GameObject has undefined tag!");
        return nullptr;
    }
    return ToScriptingString(name);
}

// An unknown name raises and leaves the old tag in place. The number is cut to 16 bits to fit what
// the game object stores.
void SetTagOf(GameObject& gameObject, MonoString* managedName)
{
    uint32_t tag = 0;
    if (TagNameToTagChecked(managedName, tag))
        gameObject.SetTag(static_cast<uint16_t>(tag));
}

// A misspelt tag raises instead of just comparing as different. The name check must stay on the
// left of the &&: after a failed lookup tag is still 0 and would match an object whose tag number
// is 0.
ScriptingBool CompareTagOf(const GameObject& gameObject, MonoString* managedName)
{
    uint32_t tag = 0;
    return ToScriptingBool(TagNameToTagChecked(managedName, tag) && gameObject.GetTag() == tag);
}

// A key state test of the input manager; false without one.
template <class Test> ScriptingBool TestKey(KeyCode key, Test test)
{
    const InputManager* input = GetInputManager();
    return ToScriptingBool(input != nullptr && test(input->GetState(), key));
}

// Checks the range before the cast, so no number outside the key table becomes a KeyCode. 1 and
// 529 are accepted, 0 and 530 raise; this happens even when there is no input manager.
template <class Test> ScriptingBool TestKeyCode(int key, Test test)
{
    if (key < 1 || key > kHighestScriptKeyCode)
    {
        RaiseKorvaException("Invalid KeyCode enum.");
        return 0;
    }
    return TestKey(static_cast<KeyCode>(key), test);
}

// Looks the name up on each call and raises for an unknown one, so a typing error in a script
// shows up instead of reading as a key that is not pressed.
template <class Test> ScriptingBool TestKeyName(MonoString* managedName, Test test)
{
    const std::string name = ManagedStringToString(managedName);
    const KeyCode key = KeyNameToCode(name);
    if (key == kNoKey)
    {
        RaiseKorvaException("Input Key named: " + name + " is unknown");
        return 0;
    }
    return TestKey(key, test);
}

// Buttons past the last mouse button read as not pressed; a negative button
// would read before the key arrays and is refused.
template <class Test> ScriptingBool TestMouseButton(int button, Test test)
{
    if (button < 0)
    {
        RaiseKorvaException("Invalid mouse button.");
        return 0;
    }
    // Comes before MouseButtonKeyCode, so only buttons from 0 to kMouseButtonCount - 1 are turned
    // into key codes and a higher one cannot run on into the codes of other keys.
    if (button >= kMouseButtonCount)
        return 0;
    return TestKey(MouseButtonKeyCode(button), test);
}

// The built-in resource of that name and of the type's engine class, with
// the given hide flags; null unless its wrapper is of the type itself or
// derives from it, so a script never receives an object it cannot cast.
MonoObject* GetBuiltinResourceForScripting(MonoObject* systemType, MonoString* path, uint32_t hideFlags)
{
    MonoClass* klass = GetClassFromSystemType(systemType);
    if (klass == nullptr)
        return nullptr;
    // Finds the engine class behind the type. A type without one ends quietly in null, with no
    // exception raised here.
    const ClassID classID = QueryClassIDForManagedClass(klass);
    if (classID == kNoClassID)
        return nullptr;
    Object* resource = GetBuiltinResources().GetResource(classID, ManagedStringToString(path), hideFlags);
    MonoObject* wrapper = GetOrCreateManagedWrapper(resource);
    if (wrapper == nullptr)
        return nullptr;
    MonoClass* wrapperClass = MonoAPI::mono_object_get_class(wrapper);
    // The lookup went by engine class, which can be wider than the requested managed type, so the
    // wrapper's real class decides. The last argument, 0, leaves interfaces out of the test.
    return wrapperClass == klass || MonoAPI::mono_class_is_subclass_of(wrapperClass, klass, 0) ? wrapper : nullptr;
}

// The three tests differ only in which InputState query they make. They are passed to TestKey and
// its wrappers, so key codes, names and mouse buttons share one set of checks.
constexpr auto kKeyHeld = [](const InputState& state, KeyCode key) { return state.GetKey(key); };
constexpr auto kKeyWentDown = [](const InputState& state, KeyCode key) { return state.GetKeyDown(key); };
constexpr auto kKeyWentUp = [](const InputState& state, KeyCode key) { return state.GetKeyUp(key); };
} // namespace

// The common first step of the Component calls below. Null means the exception has been raised
// already, so callers just stop and raise nothing more.
GameObject* GetComponentGameObjectChecked(Component& component)
{
    GameObject* gameObject = component.GetGameObjectOrNull();
    if (gameObject == nullptr)
        RaiseKorvaException("The component is not attached to any game object!");
    return gameObject;
}

// Null has two meanings: the component has no game object, with an exception raised, or the game
// object has no component of that class, with none.
Component* GetOwnerComponentOfClass(Component& component, ClassID classID)
{
    GameObject* gameObject = GetComponentGameObjectChecked(component);
    return gameObject != nullptr ? gameObject->GetComponentOfClass(classID) : nullptr;
}

// The request is kept in the input state; without an input manager it is dropped.
void SetScriptQuitRequest(bool quit)
{
    if (InputManager* input = GetInputManager())
        input->GetState().SetQuitRequested(quit);
}

bool CanStreamedLevelByNameBeLoaded(std::string_view name)
{
    const BuildSettings* settings = GetBuildSettings();
    // Index 0 is a valid level, hence >= 0. Only a name missing from the build's own list, or a
    // missing list, goes on to the streamed level check.
    if (settings != nullptr && settings->GetLevelIndexByName(name) >= 0)
        return true;
    return CanStreamedLevelBeLoaded(name);
}

void SetRunInBackgroundFromScript(bool runInBackground)
{
    if (PlayerSettings* settings = GetPlayerSettings())
    {
        settings->SetRunInBackground(runInBackground);
        // Marks the settings as changed after the new value is in; without settings neither step
        // happens.
        settings->SetDirty();
    }
}

namespace ScriptBindings
{
// ---- Object

ScriptingBool Object_CompareBaseObjects(MonoObject* a, MonoObject* b)
{
    // Hands over the wrappers unresolved, so the comparison itself decides how to treat a null or
    // a wrapper whose native object is gone.
    return ToScriptingBool(CompareManagedObjects(a, b));
}

// Copies the native object, then returns the copy's own wrapper; the source wrapper is only used
// to find what to copy.
MonoObject* Object_Internal_CloneSingle(MonoObject* data)
{
    Object* source = GetWrappedObjectChecked<Object>(data);
    return source != nullptr ? GetOrCreateManagedWrapper(CloneObjectForScript(source)) : nullptr;
}

// Passes the pose along with the clone request, so the copy does not have to be moved in a
// separate step afterwards.
MonoObject* Object_Internal_InstantiateSingle(MonoObject* data, Vector3f pos, Quaternionf rot)
{
    Object* source = GetWrappedObjectChecked<Object>(data);
    return source != nullptr ? GetOrCreateManagedWrapper(CloneObjectAtForScript(source, pos, rot)) : nullptr;
}

void Object_DontDestroyOnLoad(MonoObject* target)
{
    // The lenient lookup is used here: with no native object behind the wrapper the call does
    // nothing.
    if (Object* object = GetWrappedObjectOrNull<Object>(target))
        DontDestroyOnLoad(object);
}

// ---- GameObject

void GameObject_Internal_CreateGameObject(MonoObject* mono, MonoString* name)
{
    // Only a null name gets the default; any other string is used as it is.
    const std::string text = name != nullptr ? ManagedStringToString(name) : std::string("New Game Object");
    // Every game object made by a script starts with a Transform.
    GameObject& gameObject = CreateGameObjectWithComponents(text, {"Transform"});
    // The wrapper is already there, since the script is constructing it, so it is tied to the new
    // object instead of a second one being created.
    ConnectManagedWrapper(mono, gameObject);
}

void ScriptableObject_ctor(MonoObject* self)
{
    CreateScriptableObjectFromManaged(self);
}

MonoObject* ScriptableObject_CreateInstance(MonoString* className)
{
    return CreateScriptableObjectInstance(className);
}

void ScriptableObject_SetDirty(MonoObject* self)
{
    if (Object* object = GetWrappedObjectChecked<Object>(self))
        object->SetDirty();
}

// ---- Resources

// Built-in resources reach scripts hidden and never saved with a scene, as
// they reach every other user.
MonoObject* Resources_GetBuiltinResource(MonoObject* type, MonoString* path)
{
    return GetBuiltinResourceForScripting(type, path, kBuiltinResourceHideFlags);
}

MonoObject* GameObject_AddComponent(MonoObject* self, MonoString* className)
{
    GameObject* gameObject = GetWrappedObjectChecked<GameObject>(self);
    if (gameObject == nullptr)
        return nullptr;
    // The result holds either the component or an error text. The failure is logged with the game
    // object as context and the script gets null, without an exception from here.
    const Result<Component*> added = AddComponentByName(*gameObject, ManagedStringToString(className));
    if (!added)
    {
        LogStringMessage(added.Error(), 0, kSourceFile, 0, kLogError, gameObject);
        return nullptr;
    }
    return GetOrCreateManagedWrapper(added.Value());
}

MonoString* GameObject_get_tag(MonoObject* self)
{
    GameObject* gameObject = GetWrappedObjectChecked<GameObject>(self);
    return gameObject != nullptr ? GetTagOf(*gameObject) : nullptr;
}

void GameObject_set_tag(MonoObject* self, MonoString* value)
{
    if (GameObject* gameObject = GetWrappedObjectChecked<GameObject>(self))
        SetTagOf(*gameObject, value);
}

// False covers three cases: the tags differ, the name is undefined (raised in CompareTagOf), or
// there is no native object.
ScriptingBool GameObject_CompareTag(MonoObject* self, MonoString* tag)
{
    GameObject* gameObject = GetWrappedObjectChecked<GameObject>(self);
    return gameObject != nullptr ? CompareTagOf(*gameObject, tag) : 0;
}

// Poses the hierarchy as the clip has it at that time; the clip is resolved
// before the game object.
void GameObject_SampleAnimation(MonoObject* self, MonoObject* animation, float time)
{
    AnimationClip* clip = GetWrappedObjectChecked<AnimationClip>(animation);
    if (clip == nullptr)
        return;
    if (GameObject* gameObject = GetWrappedObjectChecked<GameObject>(self))
        SampleAnimationClip(*gameObject, *clip, time, kWrapModeDefault);
}

void GameObject_PlayAnimation(MonoObject* /*self*/, MonoObject* /*animation*/)
{
    LogMessage("gameObject.PlayAnimation(); is not supported anymore. Use animation.Stop();", 0, kSourceFile, 0,
               kLogError, nullptr);
}

// Only logs an error. The wrapper is not even resolved, so the message is the same whatever the
// object's state.
void GameObject_StopAnimation(MonoObject* /*self*/)
{
    LogMessage("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();", 0, kSourceFile, 0,
               kLogError, nullptr);
}

// An undefined tag raises before any search, so a script can tell a wrong name from a search that
// found nothing.
MonoObject* GameObject_FindGameObjectWithTag(MonoString* tag)
{
    uint32_t number = 0;
    if (!TagNameToTagChecked(tag, number))
        return nullptr;
    return GetOrCreateManagedWrapper(FindGameObjectWithTag(number));
}

MonoArray* GameObject_FindGameObjectsWithTag(MonoString* tag)
{
    uint32_t number = 0;
    if (!TagNameToTagChecked(tag, number))
        return nullptr;
    // A local list: wrapping can run managed code that calls here again.
    std::vector<GameObject*> found;
    // The search finishes before the first wrapper is made, so managed code that runs during
    // wrapping cannot disturb it.
    FindGameObjectsWithTag(number, found);
    MonoManager* manager = GetMonoManager();
    if (manager == nullptr)
        return nullptr;
    // Sized from the finished list, so each match has its slot: three matches fill indices 0 to 2.
    // No matches ask for an array of length 0, not null.
    MonoArray* array = NewManagedObjectArray(manager->GetClassForClassID(GameObject::kClassID), found.size());
    // The array test in the loop condition skips the filling when the array could not be created,
    // and null is returned.
    for (size_t i = 0; i < found.size() && array != nullptr; ++i)
        SetManagedArrayElement(array, i, GetOrCreateManagedWrapper(found[i]));
    return array;
}

// The search yields a transform, so the result is taken one step further to its game object.
MonoObject* GameObject_Find(MonoString* name)
{
    Transform* transform = FindActiveGameObjectByPath(ManagedStringToString(name));
    return transform != nullptr ? GetOrCreateManagedWrapper(transform->GetGameObjectOrNull()) : nullptr;
}

// Goes through the player instead of setting the state on the object directly;
// Component_set_active takes the same route, so both behave alike.
void GameObject_set_active(MonoObject* self, ScriptingBool value)
{
    if (GameObject* gameObject = GetWrappedObjectChecked<GameObject>(self))
        GetPlayer().SetActiveByScript(*gameObject, value != 0);
}

// ---- Component

void Component_set_active(MonoObject* self, ScriptingBool value)
{
    Component* component = GetWrappedObjectChecked<Component>(self);
    GameObject* gameObject = component != nullptr ? GetComponentGameObjectChecked(*component) : nullptr;
    // Switches the whole game object, not just this component, so the other components on it are
    // affected too.
    if (gameObject != nullptr)
        GetPlayer().SetActiveByScript(*gameObject, value != 0);
}

// A component has no tag of its own: this and the two calls below work on its game object's, so
// components on one object share it.
MonoString* Component_get_tag(MonoObject* self)
{
    Component* component = GetWrappedObjectChecked<Component>(self);
    GameObject* gameObject = component != nullptr ? GetComponentGameObjectChecked(*component) : nullptr;
    return gameObject != nullptr ? GetTagOf(*gameObject) : nullptr;
}

void Component_set_tag(MonoObject* self, MonoString* value)
{
    Component* component = GetWrappedObjectChecked<Component>(self);
    if (GameObject* gameObject = component != nullptr ? GetComponentGameObjectChecked(*component) : nullptr)
        SetTagOf(*gameObject, value);
}

ScriptingBool Component_CompareTag(MonoObject* self, MonoString* tag)
{
    Component* component = GetWrappedObjectChecked<Component>(self);
    GameObject* gameObject = component != nullptr ? GetComponentGameObjectChecked(*component) : nullptr;
    return gameObject != nullptr ? CompareTagOf(*gameObject, tag) : 0;
}

// ---- AudioSource

void AudioSource_set_clip(MonoObject* self, MonoObject* value)
{
    // The clip may be null while the source may not: a null clip is passed on to SetClip, which
    // lets a script clear it. PlayOneShot resolves its arguments the same way.
    AudioClip* clip = GetWrappedObjectOrNull<AudioClip>(value);
    if (AudioSource* source = GetWrappedObjectChecked<AudioSource>(self))
        source->SetClip(clip);
}

void AudioSource_PlayOneShot(MonoObject* self, MonoObject* clip, float volumeScale)
{
    AudioClip* played = GetWrappedObjectOrNull<AudioClip>(clip);
    if (AudioSource* source = GetWrappedObjectChecked<AudioSource>(self))
        source->PlayOneShot(played, volumeScale);
}

// ---- Transform

void Transform_set_parent(MonoObject* self, MonoObject* value)
{
    // A null parent is a valid request and detaches the transform, just as
    // Transform_DetachChildren does with each child.
    Transform* parent = GetWrappedObjectOrNull<Transform>(value);
    if (Transform* transform = GetWrappedObjectChecked<Transform>(self))
        transform->SetParent(parent, true);
}

MonoObject* Transform_GetChild(MonoObject* self, int index)
{
    Transform* transform = GetWrappedObjectChecked<Transform>(self);
    if (transform == nullptr)
        return nullptr;
    // The valid range is 0 to count - 1: with three children, 2 is accepted while 3 and -1 raise.
    if (index < 0 || index >= transform->GetChildrenCount())
    {
        RaiseKorvaException("Transform child out of bounds");
        return nullptr;
    }
    return GetOrCreateManagedWrapper(transform->GetChild(index));
}

void Transform_DetachChildren(MonoObject* self)
{
    Transform* transform = GetWrappedObjectChecked<Transform>(self);
    if (transform == nullptr)
        return;
    // A child that cannot leave (it belongs to a prefab) stays; the walk
    // moves past it instead of asking again forever.
    int kept = 0;
    // A detached child leaves the list and the next one moves into its place, so the index only
    // advances past a child that stays. With A, B and C where B cannot leave: A goes, B fails at
    // index 0 and kept becomes 1, C goes from index 1, and the loop ends with one child left.
    while (kept < transform->GetChildrenCount())
    {
        Transform* child = transform->GetChild(kept);
        if (child == nullptr || !child->SetParent(nullptr, true))
            ++kept;
    }
}

ScriptingBool Transform_IsChildOf(MonoObject* self, MonoObject* parent)
{
    // The possible parent is resolved before the transform itself, so if both are missing, it is
    // the parent that is dealt with first.
    Transform* candidate = GetWrappedObjectChecked<Transform>(parent);
    if (candidate == nullptr)
        return 0;
    Transform* transform = GetWrappedObjectChecked<Transform>(self);
    return transform != nullptr ? ToScriptingBool(transform->IsChildOf(*candidate)) : 0;
}

void Transform_LookAt(MonoObject* self, Vector3f worldPosition, Vector3f worldUp)
{
    Transform* transform = GetWrappedObjectChecked<Transform>(self);
    if (transform == nullptr)
        return;
    const Vector3f direction = worldPosition - transform->GetPosition();
    Quaternionf rotation;
    // The usual case. It fails when direction and up do not define a rotation, as when the target
    // lies straight along the up vector; the code below then drops the up vector.
    if (LookRotation(direction, worldUp, rotation))
    {
        transform->SetRotationNormalized(rotation);
        return;
    }
    const float length = Magnitude(direction);
    // Guards the division below. A target at the transform's own position gives no direction, so
    // the rotation is left unchanged.
    if (length > 0.00001f)
    {
        Matrix3x3f matrix;
        // Turns the forward axis (0, 0, 1) straight onto the unit direction. For a target 5 units
        // above, (0, 5, 0) / 5 gives (0, 1, 0), so forward ends up pointing up and the roll is
        // whatever that turn produces.
        matrix.SetFromToRotation(Vector3f{0.0f, 0.0f, 1.0f}, direction / length);
        transform->SetRotationNormalized(Matrix3x3ToQuaternion(matrix));
    }
}

// ---- Input

ScriptingBool Input_GetKeyInt(int key)
{
    // The nine key and button calls pair one way of naming the key with one of the three tests;
    // all validation is in the helpers.
    return TestKeyCode(key, kKeyHeld);
}

ScriptingBool Input_GetKeyDownInt(int key)
{
    return TestKeyCode(key, kKeyWentDown);
}

ScriptingBool Input_GetKeyUpInt(int key)
{
    return TestKeyCode(key, kKeyWentUp);
}

// Takes the key's name, which has to be known to KeyNameToCode; an unknown name raises.
ScriptingBool Input_GetKeyString(MonoString* name)
{
    return TestKeyName(name, kKeyHeld);
}

ScriptingBool Input_GetKeyDownString(MonoString* name)
{
    return TestKeyName(name, kKeyWentDown);
}

ScriptingBool Input_GetKeyUpString(MonoString* name)
{
    return TestKeyName(name, kKeyWentUp);
}

// Button 0 is the first one. Negative numbers raise, while numbers past the last button simply
// give false.
ScriptingBool Input_GetMouseButton(int button)
{
    return TestMouseButton(button, kKeyHeld);
}

ScriptingBool Input_GetMouseButtonDown(int button)
{
    return TestMouseButton(button, kKeyWentDown);
}

ScriptingBool Input_GetMouseButtonUp(int button)
{
    return TestMouseButton(button, kKeyWentUp);
}

// ---- Application

void Application_Internal_ExternalCall(MonoString* script)
{
    // A stand-alone player has no hosting page to hand the call to.
    LogStringMessage("External Call: " + ManagedStringToString(script), 0, kSourceFile, 0, kLogNotice, nullptr);
}

// Brings the player down on purpose, in the way the mode selects, so that crash handling can be
// tried out. Modes other than 0, 1 and 2 do nothing.
void Application_CommitSuicide(int mode)
{
    switch (mode)
    {
    case 0:
        std::fputs("Committing suicide -- Intentionally Dereferencing NULL pointer\n", stdout);
        // Flushed before the signal, because a process killed by it would lose text still in the
        // output buffer.
        std::fflush(stdout);
        std::raise(SIGSEGV);
        break;
    case 1:
        LogMessage("Intentionally caused fatal error", 0, kSourceFile, 0, kLogFatal, nullptr);
        break;
    case 2:
        // Needs no break, since abort() does not return.
        std::abort();
    default:
        break;
    }
}

// ---- SystemInfo

// RenderTexture.enabled registers this function too.
ScriptingBool SystemInfo_get_supportsRenderTextures()
{
    return ToScriptingBool(RenderTexture::IsSupported());
}

// Shadow maps are drawn into depth render textures by fragment programs.
ScriptingBool SystemInfo_get_supportsShadows()
{
    // All three conditions are needed: render textures at all, fragment programs, and the depth
    // format in particular.
    const GraphicsCaps& caps = GetGraphicsCaps();
    return ToScriptingBool(RenderTexture::IsSupported() && caps.hasFragmentPrograms &&
                           caps.supportsRenderTextureFormat[kRTFormatDepth]);
}

// Image effects render the screen at its own size into rectangle textures.
ScriptingBool SystemInfo_get_supportsImageEffects()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return ToScriptingBool(RenderTexture::IsSupported() && caps.hasRenderToRectTexture && caps.hasRectTextures);
}

// A format the capability table has no row for is not supported.
ScriptingBool SystemInfo_SupportsRenderTextureFormat(int format)
{
    // Must come before the table lookup below, because the number comes straight from the script
    // and is used as an array index.
    if (format < 0 || format >= kRenderTextureFormatCount)
        return 0;
    return ToScriptingBool(RenderTexture::IsSupported() && GetGraphicsCaps().supportsRenderTextureFormat[format]);
}

// ---- Debug

void Debug_Internal_Log(int level, MonoString* message, MonoObject* context)
{
    // Level 0 gives 0x400 and level 1 gives 0x200; every other number, negative ones included,
    // falls to 0x100, so no level is refused.
    const uint32_t kind = level == 0 ? 0x400 : level == 1 ? 0x200 : 0x100;
    // The context object is optional, hence the lenient lookup: a message without one is still
    // logged.
    LogStringMessage(ManagedStringToString(message), 0, kSourceFile, 0, kLogStackTraceOnly | kind,
                     GetWrappedObjectOrNull<Object>(context));
}

// The same path as MonoBehaviour_InvokeRepeating with a repeat rate of 0, so a script that passes
// 0 there gets exactly this call.
void MonoBehaviour_Invoke(MonoObject* self, MonoString* methodName, float time)
{
    if (MonoBehaviour* behaviour = GetWrappedObjectChecked<MonoBehaviour>(self))
        InvokeDelayed(*behaviour, methodName, time, 0.0f);
}

void MonoBehaviour_InvokeRepeating(MonoObject* self, MonoString* methodName, float time, float repeatRate)
{
    if (MonoBehaviour* behaviour = GetWrappedObjectChecked<MonoBehaviour>(self))
        InvokeDelayed(*behaviour, methodName, time, repeatRate);
}

// Removes delayed calls by method name, whereas MonoBehaviour_Internal_CancelInvokeAll takes no
// name and covers all of this behaviour's.
void MonoBehaviour_CancelInvoke(MonoObject* self, MonoString* methodName)
{
    if (MonoBehaviour* behaviour = GetWrappedObjectChecked<MonoBehaviour>(self))
        CancelInvokeByName(*behaviour, methodName);
}

void MonoBehaviour_Internal_CancelInvokeAll(MonoObject* self)
{
    if (MonoBehaviour* behaviour = GetWrappedObjectChecked<MonoBehaviour>(self))
        CancelInvokeAll(*behaviour);
}

// A behaviour without a native object counts as having nothing pending and gives false.
ScriptingBool MonoBehaviour_IsInvoking(MonoObject* self, MonoString* methodName)
{
    const MonoBehaviour* behaviour = GetWrappedObjectChecked<MonoBehaviour>(self);
    return ToScriptingBool(behaviour != nullptr && IsInvokingByName(*behaviour, methodName));
}

ScriptingBool MonoBehaviour_Internal_IsInvokingAll(MonoObject* self)
{
    const MonoBehaviour* behaviour = GetWrappedObjectChecked<MonoBehaviour>(self);
    return ToScriptingBool(behaviour != nullptr && IsInvokingAny(*behaviour));
}

// Starts from an enumerator the script has already created; MonoBehaviour_StartCoroutine below
// gets a method name and one argument instead.
MonoObject* MonoBehaviour_StartCoroutine_Auto(MonoObject* self, MonoObject* routine)
{
    MonoBehaviour* behaviour = GetWrappedObjectChecked<MonoBehaviour>(self);
    return behaviour != nullptr ? behaviour->StartCoroutineFromEnumerator(routine) : nullptr;
}

MonoObject* MonoBehaviour_StartCoroutine(MonoObject* self, MonoString* methodName, MonoObject* value)
{
    MonoBehaviour* behaviour = GetWrappedObjectChecked<MonoBehaviour>(self);
    // The converted name is a temporary that lives until the end of this statement, so the pointer
    // from c_str() is good for the duration of the call only. The same holds for the message calls
    // further down.
    return behaviour != nullptr ? behaviour->StartCoroutineByName(ManagedStringToString(methodName).c_str(), value)
                                : nullptr;
}

// Works by method name, so it is the counterpart of starting a coroutine by name.
void MonoBehaviour_StopCoroutine(MonoObject* self, MonoString* methodName)
{
    if (MonoBehaviour* behaviour = GetWrappedObjectChecked<MonoBehaviour>(self))
        behaviour->StopCoroutine(ManagedStringToString(methodName).c_str());
}

void MonoBehaviour_StopAllCoroutines(MonoObject* self)
{
    if (MonoBehaviour* behaviour = GetWrappedObjectChecked<MonoBehaviour>(self))
        behaviour->StopAllCoroutines();
}

// The finaliser of a managed Coroutine: on the runtime's finaliser thread,
// so the release is only queued for the main thread.
void Coroutine_ReleaseCoroutine(MonoObject* self)
{
    Coroutine::QueueReleaseFromManaged(GetCoroutineFromManaged(self));
}

// The finaliser of a reference-counted wrapper (an animation state's) runs on
// the finaliser thread too: the main thread owns the record.
void RefCounted_Internal_ReleaseRefCounted(MonoObject* self)
{
    // The cast is unchecked, so each wrapper whose finaliser ends here has to hold an
    // AnimationState record. A second reference-counted type would need a way to tell the two
    // apart.
    AnimationState::QueueScriptReleaseFromFinalizer(static_cast<AnimationState*>(GetRefCountedRecord(self)));
}
// The four searches differ only in the scope they pass. This one and Object_FindSceneObjectsOfType
// use the same scope and give the same result.
MonoArray* Object_FindObjectsOfType(MonoObject* type)
{
    return FindObjectsOfTypeForScripting(type, kFindObjectsInScene);
}

MonoArray* Object_FindSceneObjectsOfType(MonoObject* type)
{
    return FindObjectsOfTypeForScripting(type, kFindObjectsInScene);
}

// Widens the search beyond the scene to assets; Object_FindObjectsOfTypeAll below uses the widest
// scope.
MonoArray* Object_FindObjectsOfTypeIncludingAssets(MonoObject* type)
{
    return FindObjectsOfTypeForScripting(type, kFindObjectsIncludingAssets);
}

MonoArray* Object_FindObjectsOfTypeAll(MonoObject* type)
{
    return FindObjectsOfTypeForScripting(type, kFindAllObjects);
}

// Passes the instance ID, not a native pointer, so the destruction with delay t does not depend on
// an address that may go stale in the meantime. Object_DestroyObject does exactly the same.
void Object_Destroy(MonoObject* obj, float t)
{
    ScriptDestroyObject(GetInstanceIDFromManagedWrapper(obj), t);
}

void Object_DestroyObject(MonoObject* obj, float t)
{
    ScriptDestroyObject(GetInstanceIDFromManagedWrapper(obj), t);
}

// The player does not ask for permission to destroy assets.
void Object_DestroyImmediate(MonoObject* obj, ScriptingBool /*allowDestroyingAssets*/)
{
    // Takes no delay, unlike the two calls above, and goes by instance ID as they do.
    ScriptDestroyObjectImmediate(GetInstanceIDFromManagedWrapper(obj));
}

MonoObject* GameObject_GetComponent(MonoObject* self, MonoObject* type)
{
    GameObject* gameObject = GetWrappedObjectChecked<GameObject>(self);
    return gameObject != nullptr ? GetComponentByType(*gameObject, type) : nullptr;
}

// Same lookup as GameObject_GetComponent, but by class name in text form, so no managed type
// object is needed.
MonoObject* GameObject_GetComponentByName(MonoObject* self, MonoString* type)
{
    GameObject* gameObject = GetWrappedObjectChecked<GameObject>(self);
    return gameObject != nullptr ? GetComponentByName(*gameObject, ManagedStringToString(type)) : nullptr;
}

MonoArray* GameObject_GetComponents(MonoObject* self, MonoObject* type)
{
    GameObject* gameObject = GetWrappedObjectChecked<GameObject>(self);
    return gameObject != nullptr ? GetComponentsByType(*gameObject, type) : nullptr;
}

// The options have no effect: a message no script takes is dropped silently.
void GameObject_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int /*options*/)
{
    // A null value is passed on as it is; whether the method takes an argument is not checked
    // here.
    if (GameObject* gameObject = GetWrappedObjectChecked<GameObject>(self))
        SendScriptMessage(*gameObject, ManagedStringToString(methodName).c_str(), value);
}

// Differs from GameObject_SendMessage in where the message goes: up through the parents as well,
// while GameObject_BroadcastMessage goes down through the children.
void GameObject_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int /*options*/)
{
    if (GameObject* gameObject = GetWrappedObjectChecked<GameObject>(self))
        SendScriptMessageUpwards(*gameObject, ManagedStringToString(methodName).c_str(), value);
}

void GameObject_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int /*options*/)
{
    if (GameObject* gameObject = GetWrappedObjectChecked<GameObject>(self))
        BroadcastScriptMessage(*gameObject, ManagedStringToString(methodName).c_str(), value);
}

// Searches the component's game object, so it finds the components beside this one, and possibly
// the component itself.
MonoObject* Component_GetComponent(MonoObject* self, MonoObject* type)
{
    Component* component = GetWrappedObjectChecked<Component>(self);
    GameObject* gameObject = component != nullptr ? GetComponentGameObjectChecked(*component) : nullptr;
    return gameObject != nullptr ? GetComponentByType(*gameObject, type) : nullptr;
}

MonoArray* Component_GetComponents(MonoObject* self, MonoObject* type)
{
    Component* component = GetWrappedObjectChecked<Component>(self);
    // An unattached component raises here and the script gets null, not an empty array.
    GameObject* gameObject = component != nullptr ? GetComponentGameObjectChecked(*component) : nullptr;
    return gameObject != nullptr ? GetComponentsByType(*gameObject, type) : nullptr;
}

// The message goes to the whole game object, not to this component alone, so other scripts on it
// can receive it too.
void Component_SendMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int /*options*/)
{
    Component* component = GetWrappedObjectChecked<Component>(self);
    if (GameObject* gameObject = component != nullptr ? GetComponentGameObjectChecked(*component) : nullptr)
        SendScriptMessage(*gameObject, ManagedStringToString(methodName).c_str(), value);
}

// Starts at the component's own game object, exactly as if the script had called it on that
// object.
void Component_SendMessageUpwards(MonoObject* self, MonoString* methodName, MonoObject* value, int /*options*/)
{
    Component* component = GetWrappedObjectChecked<Component>(self);
    if (GameObject* gameObject = component != nullptr ? GetComponentGameObjectChecked(*component) : nullptr)
        SendScriptMessageUpwards(*gameObject, ManagedStringToString(methodName).c_str(), value);
}

void Component_BroadcastMessage(MonoObject* self, MonoString* methodName, MonoObject* value, int /*options*/)
{
    Component* component = GetWrappedObjectChecked<Component>(self);
    // Without a game object the exception has been raised and nothing is sent, neither to this
    // object nor to its children.
    if (GameObject* gameObject = component != nullptr ? GetComponentGameObjectChecked(*component) : nullptr)
        BroadcastScriptMessage(*gameObject, ManagedStringToString(methodName).c_str(), value);
}
} // namespace ScriptBindings
