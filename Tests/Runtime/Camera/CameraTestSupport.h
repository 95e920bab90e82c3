#pragma once

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/RendererMaterialHooks.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Support/ObjectPtr.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

// What the renderers of one test heard, in order ("near Visible").
using EventLog = std::vector<std::string>;

// A renderer with a unit box around its origin and nothing to draw; it can
// record its scene-node refreshes and link itself again while refreshed.
class FakeRenderer : public Renderer
{
    KORVA_CLASS(FakeRenderer, Renderer, 1960)
public:
    void Render(int /*subMeshIndex*/) override {}
    AABB GetLocalAABB() override { return localBounds; }
    void UpdateSceneNode() override;

    AABB localBounds{{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
    EventLog* refreshLog = nullptr;
    bool relinkWhileRefreshed = false;
    std::function<void()> onRefresh;
};

// Writes the visibility messages its game object gets into a log as
// "<label> Visible", "<label> Invisible" and "<label> WillRender", and runs
// an optional action on each.
class VisibilityProbe : public Component
{
    KORVA_CLASS(VisibilityProbe, Component, 1961)
public:
    static void InitClass();
    int GetFeatureMask() const override { return wantsWillRender ? kFeatureWillRenderObject : 0; }

    EventLog* log = nullptr;
    std::string label;
    bool wantsWillRender = false;
    std::function<void(const std::string& event)> onEvent;

private:
    void Record(const char* event);
    void OnBecameVisible() { Record("Visible"); }
    void OnBecameInvisible() { Record("Invisible"); }
    void OnWillRenderObject() { Record("WillRender"); }
};

// A one-frame renderer: its own node and slot, a fixed layer mask.
class FakeIntermediateRenderer : public BaseRenderer
{
public:
    FakeIntermediateRenderer(const AABB& bounds, uint32_t layerMask);

    void Render(int /*subMeshIndex*/) override {}
    WorldMatrixAndInverse GetWorldMatrixAndInverse() override { return {kIdentityMatrix4x4f, kIdentityMatrix4x4f}; }
    Matrix4x4f GetWorldMatrix() override { return kIdentityMatrix4x4f; }
    AABB GetWorldAABB() override { return m_Node.worldAABB; }
    AABB GetLocalAABB() override { return m_Node.worldAABB; }
    void FillSceneSlot(SceneNode& /*node*/, SceneSlot& /*slot*/, int /*flags*/) override {}
    uint32_t GetLayerMask() override { return m_LayerMask; }
    bool IsIntermediate() const override { return true; }
    int GetMaterialCount() const override { return 1; }
    InstanceID GetMaterial(int /*index*/) const override { return 0; }

    SceneSlot& GetSlot() { return m_Slot; }

private:
    SceneNode m_Node;
    SceneSlot m_Slot{};
    uint32_t m_LayerMask;
};

// Materials by instance id: which want visibility notifications, which
// read the screen; notifications go into the log as "material <id> Visible".
class FakeMaterialHooks : public RendererMaterialHooks
{
public:
    bool WantsVisibilityNotifications(InstanceID material) override { return notified.count(material) != 0; }
    void NotifyBecameVisible(InstanceID material) override;
    void NotifyBecameInvisible(InstanceID material) override;
    bool HasGrabPass(InstanceID material) override { return grabbing.count(material) != 0; }

    EventLog* log = nullptr;
    std::set<InstanceID> notified;
    std::set<InstanceID> grabbing;
};

// A level scene in its manager slot for the test's lifetime, and game
// objects with a transform, a fake renderer and a probe that all write into
// one log. The objects go before the scene.
class SceneFixture
{
public:
    SceneFixture();
    ~SceneFixture();
    SceneFixture(const SceneFixture&) = delete;
    SceneFixture& operator=(const SceneFixture&) = delete;

    struct Shown
    {
        GameObject* gameObject;
        FakeRenderer* renderer;
        VisibilityProbe* probe;
        Transform* transform;
    };
    // Active, at `position`, on `layer`; its node comes at the next drain.
    Shown& Add(const std::string& label, const Vector3f& position, uint32_t layer = 0, bool enabled = true);
    Shown& Get(const std::string& label) { return m_Shown.at(label); }
    void Destroy(const std::string& label);

    Scene& GetScene() { return *m_Scene; }
    EventLog log;

private:
    Scene* m_Scene;
    std::map<std::string, Shown> m_Shown;
};

// A cull matrix whose volume is the box from -10 to 10 on every axis.
Matrix4x4f MakeBoxCullMatrix();
