/*
 * Carries script calls on cameras over to the native Camera and the RenderManager. Each call
 * unwraps its managed objects first; textures and shaders that the camera keeps or renders with
 * travel on as instance IDs, while cubemap targets go as pointers. Lookups ending in OrNull let an
 * absent object through as a meaningful value, whereas a null from the checked ones ends the call
 * without touching a camera.
 */
#include "Runtime/Export/GraphicsBindings.gen.h"

#include "Runtime/Export/GraphicsBindings.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <string>

// The bodies of the Camera bindings that take other engine objects or
// build arrays. Arguments are resolved before `this`, so a call with a bad
// argument and a bad camera reports the argument.

namespace
{
// Zero stands for no object, so clearing a target texture or a replacement shader takes the same
// path as setting one.
InstanceID GetInstanceIDOrZero(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}
} // namespace

namespace ScriptBindings
{
void Camera_set_targetTexture(MonoObject* self, MonoObject* value)
{
    const RenderTexture* texture = GetWrappedObjectOrNull<RenderTexture>(value);
    if (Camera* camera = GetWrappedObjectChecked<Camera>(self))
        camera->SetTargetTexture(GetInstanceIDOrZero(texture));
}

// The cameras that draw to the screen, in the order they render; a camera
// that vanished since it joined the list is a null element.
MonoArray* Camera_get_allCameras()
{
    // There are three outcomes: null when the managed camera class is unknown, an empty array
    // without a render manager, and otherwise one slot for each listed camera.
    const MonoManager* mono = GetMonoManager();
    MonoClass* cameraClass = mono != nullptr ? mono->GetCommonClasses().camera : nullptr;
    if (cameraClass == nullptr)
        return nullptr;
    const RenderManager* manager = GetRenderManager();
    if (manager == nullptr)
        return NewManagedObjectArray(cameraClass, 0);
    const std::vector<InstanceID>& cameras = manager->GetScreenCameras();
    MonoArray* array = NewManagedObjectArray(cameraClass, cameras.size());
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < cameras.size(); ++i)
    {
        // The list holds IDs, so each one must be resolved before it is wrapped. Skipping a failed
        // one leaves its slot in place: IDs A, B, C with B gone give A, null, C and a length of 3.
        if (ObjectCast<Camera>(LoadObjectByInstanceID(cameras[i])) != nullptr)
            SetManagedArrayElement(array, i, GetOrCreateManagedWrapperByID(cameras[i]));
    }
    return array;
}

// The shader and tag are arguments of this one render; Camera_SetReplacementShader hands them to
// the camera itself instead.
void Camera_RenderWithShader(MonoObject* self, MonoObject* shader, MonoString* replacementTag)
{
    const std::string tag = ManagedStringToString(replacementTag);
    const Shader* replacement = GetWrappedObjectOrNull<Shader>(shader);
    if (Camera* camera = GetWrappedObjectChecked<Camera>(self))
        Camera::StandaloneRender(*camera, false, GetInstanceIDOrZero(replacement), tag);
}

void Camera_SetReplacementShader(MonoObject* self, MonoObject* shader, MonoString* replacementTag)
{
    const std::string tag = ManagedStringToString(replacementTag);
    const Shader* replacement = GetWrappedObjectOrNull<Shader>(shader);
    if (Camera* camera = GetWrappedObjectChecked<Camera>(self))
        camera->SetReplacementShader(GetInstanceIDOrZero(replacement), tag);
}

// Without a live camera nothing is current and drawing goes to the screen.
void Camera_SetupCurrent(MonoObject* cur)
{
    if (Camera* camera = GetWrappedObjectOrNull<Camera>(cur))
    {
        camera->SetupCurrent();
        return;
    }
    // The render texture is reset even when there is no render manager, so the two resets do not
    // depend on each other.
    if (RenderManager* manager = GetRenderManager())
        manager->SetCurrentCamera(nullptr);
    RenderTexture::SetActive(nullptr);
}

// A null cubemap is logged and answered with false before the camera is looked up, so a script
// gets a result to test.
ScriptingBool Camera_Internal_RenderToCubemapRT(MonoObject* self, MonoObject* cubemap, int faceMask)
{
    RenderTexture* texture = GetWrappedObjectOrNull<RenderTexture>(cubemap);
    if (texture == nullptr)
    {
        ErrorString("Cubemap must not be null");
        return ToScriptingBool(false);
    }
    Camera* camera = GetWrappedObjectChecked<Camera>(self);
    return ToScriptingBool(camera != nullptr && camera->RenderToCubemapRT(texture, faceMask));
}

ScriptingBool Camera_Internal_RenderToCubemapTexture(MonoObject* self, MonoObject* cubemap, int faceMask)
{
    Cubemap* texture = GetWrappedObjectOrNull<Cubemap>(cubemap);
    if (texture == nullptr)
    {
        ErrorString("Cubemap must not be null");
        return ToScriptingBool(false);
    }
    Camera* camera = GetWrappedObjectChecked<Camera>(self);
    return ToScriptingBool(camera != nullptr && camera->RenderToCubemap(texture, faceMask));
}

void Camera_CopyFrom(MonoObject* self, MonoObject* other)
{
    // The source is a required argument here, unlike the textures and shaders above, since there
    // is nothing to copy from a null camera.
    Camera* source = GetWrappedObjectChecked<Camera>(other);
    if (source == nullptr)
        return;
    if (Camera* camera = GetWrappedObjectChecked<Camera>(self))
        camera->CopyFrom(*source);
}
} // namespace ScriptBindings
