#pragma once

#include "Runtime/Camera/RenderLayerHook.h"
#include "Runtime/GameCode/Behaviour.h"

class Camera;

// A component beside a camera that adds drawing to the camera's render,
// before the scene, after it, or both. While the layer is enabled on an
// active game object its hook is in the camera's list (appended, so a layer
// that comes back goes last); the list refers to the hook, whose identity
// is the layer's. Layers the camera looks up by class instead (the skybox,
// the GUI layer) keep out of the list. Main thread only.
class RenderLayer : public Behaviour
{
    KORVA_CLASS(RenderLayer, Behaviour)
public:
    RenderLayerHook& GetHook() { return m_Hook; }

protected:
    // What the layer draws around the scene; nothing by default.
    virtual void RenderBeforeScene(InstanceID /*replacementShader*/, const std::string& /*replacementTag*/) {}
    virtual void RenderAfterScene(InstanceID /*replacementShader*/, const std::string& /*replacementTag*/) {}

    // Attach to and detach from the camera of the game object; nothing
    // without one.
    void AddToManager() override;
    void RemoveFromManager() override;
    // The camera of the game object, null without one.
    Camera* GetCamera();

private:
    class Hook final : public RenderLayerHook
    {
    public:
        explicit Hook(RenderLayer& layer)
            : m_Layer(layer)
        {
        }
        void BeforeScene(InstanceID replacementShader, const std::string& replacementTag) override
        {
            m_Layer.RenderBeforeScene(replacementShader, replacementTag);
        }
        void AfterScene(InstanceID replacementShader, const std::string& replacementTag) override
        {
            m_Layer.RenderAfterScene(replacementShader, replacementTag);
        }

    private:
        RenderLayer& m_Layer;
    };

    Hook m_Hook{*this};
};

// Marks a camera whose halos show; halos are drawn for every camera by the
// halo manager, so the layer itself draws nothing.
class HaloLayer : public RenderLayer
{
    KORVA_CLASS(HaloLayer, RenderLayer)
};

// Makes a camera show lens flares: while it is enabled on an active game
// object its camera has a visibility list in the flare manager (starting
// with every flare hidden) and the manager draws after the scene.
class FlareLayer : public RenderLayer
{
    KORVA_CLASS(FlareLayer, RenderLayer)

protected:
    void RenderAfterScene(InstanceID replacementShader, const std::string& replacementTag) override;
    void AddToManager() override;
    void RemoveFromManager() override;
};
