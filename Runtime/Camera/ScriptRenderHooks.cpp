#include "Runtime/Camera/ScriptRenderHooks.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptRenderAttachment.h"

#include <memory>
#include <string>

namespace
{
// The render-queue hook of one script component. It lives as long as the
// component, so the render loop never reaches a component that is gone.
class ScriptRenderHooks final : public ScriptRenderAttachment, public RenderQueueHook
{
public:
    explicit ScriptRenderHooks(MonoBehaviour& behaviour)
        : m_Behaviour(behaviour)
    {
    }
    ~ScriptRenderHooks() override { RemoveQueueCallbacks(); }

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
    void AddImageFilter() override {}
    void RemoveImageFilter() override {}

    void RenderQueue(int queue, InstanceID /*replacementShader*/, const std::string& /*replacementTag*/) override
    {
        m_Behaviour.CallOnRenderObject(queue);
    }
    void PreCull() override { m_Behaviour.CallOnPreCullObject(); }

private:
    MonoBehaviour& m_Behaviour;
};

std::unique_ptr<ScriptRenderAttachment> CreateScriptRenderHooks(MonoBehaviour& behaviour)
{
    return std::make_unique<ScriptRenderHooks>(behaviour);
}
} // namespace

void InstallScriptRenderHooks()
{
    SetScriptRenderAttachmentFactory(&CreateScriptRenderHooks);
}
