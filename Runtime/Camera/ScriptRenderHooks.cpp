#include "Runtime/Camera/ScriptRenderHooks.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptRenderAttachment.h"

#include <memory>
#include <string>

namespace
{
// The render-queue hook and the image filter of one script component. They
// live as long as the component, so neither the render loop nor a camera
// reaches a component that is gone.
class ScriptRenderHooks final : public ScriptRenderAttachment, public RenderQueueHook, public ImageFilter
{
public:
    explicit ScriptRenderHooks(MonoBehaviour& behaviour)
        : m_Behaviour(behaviour)
    {
    }
    ~ScriptRenderHooks() override
    {
        RemoveQueueCallbacks();
        RemoveImageFilter();
    }

    void AddQueueCallback(int queue) override
    {
        if (RenderManager* manager = GetRenderManager())
            manager->AddQueueCallback(*this, queue);
    }
    void RemoveQueueCallbacks() override
    {
        if (RenderManager* manager = GetRenderManager())
            manager->RemoveQueueCallbacks(*this);
    }
    void AddImageFilter() override
    {
        GameObject* gameObject = m_Behaviour.GetGameObjectOrNull();
        Camera* camera = gameObject != nullptr ? gameObject->GetComponent<Camera>() : nullptr;
        if (camera == nullptr || m_FilteredCamera != 0)
            return;
        camera->GetImageFilters().AddFilter(*this);
        m_FilteredCamera = camera->GetInstanceID();
    }
    void RemoveImageFilter() override
    {
        // The camera may have gone first, taking its chain with it.
        if (auto* camera = ObjectCast<Camera>(FindObjectByInstanceID(m_FilteredCamera)))
            camera->GetImageFilters().RemoveFilter(*this);
        m_FilteredCamera = 0;
    }

    void RenderQueue(int queue, InstanceID /*replacementShader*/, const std::string& /*replacementTag*/) override
    {
        m_Behaviour.CallOnRenderObject(queue);
    }
    void PreCull() override { m_Behaviour.CallOnPreCullObject(); }

    void RenderImage(RenderTexture* source, RenderTexture* destination) override
    {
        m_Behaviour.CallOnRenderImage(source, destination);
    }
    int GetFilterOrder() const override { return m_Behaviour.GetFilterOrder(); }

private:
    MonoBehaviour& m_Behaviour;
    // The camera whose chain holds the filter, 0 for none.
    InstanceID m_FilteredCamera = 0;
};
} // namespace

std::unique_ptr<ScriptRenderAttachment> CreateScriptRenderHooks(MonoBehaviour& behaviour)
{
    return std::make_unique<ScriptRenderHooks>(behaviour);
}
