#pragma once

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Transform.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// Writes the camera messages its game object gets into a log as
// "<label> PreCull", "<label> PreRender" and "<label> PostRender", and runs
// the action set for an event when it arrives.
class CameraProbe : public Component
{
    KORVA_CLASS(CameraProbe, Component, 1962)
public:
    static void InitClass();

    std::vector<std::string>* log = nullptr;
    std::string label;
    std::map<std::string, std::function<void()>> actions;

private:
    void Record(const char* event);
    void OnPreCull() { Record("PreCull"); }
    void OnPreRender() { Record("PreRender"); }
    void OnPostRender() { Record("PostRender"); }
};

// A render manager in its slot for the test's lifetime (no other camera host
// installed; the engine's wiring makes it the host of render textures and
// passes), and cameras with a probe that all log into `log`. The
// cameras go before the manager.
class RenderManagerFixture
{
public:
    RenderManagerFixture();
    ~RenderManagerFixture();
    RenderManagerFixture(const RenderManagerFixture&) = delete;
    RenderManagerFixture& operator=(const RenderManagerFixture&) = delete;

    struct Shot
    {
        GameObject* gameObject;
        Transform* transform;
        Camera* camera;
        CameraProbe* probe;
        InstanceID cameraID;
    };
    // An enabled camera at the origin with that depth, added to the manager.
    Shot& Add(const std::string& label, float depth = 0.0f, bool enabled = true);
    Shot& Get(const std::string& label) { return m_Shots.at(label); }
    Camera& CameraOf(const std::string& label) { return *m_Shots.at(label).camera; }
    // A power-of-two render texture the fixture destroys.
    RenderTexture& MakeRenderTexture(int width, int height, bool cubeMap = false);
    void Destroy(const std::string& label);
    // The labels of the manager's screen or offscreen list.
    std::vector<std::string> Labels(const std::vector<InstanceID>& ids) const;

    RenderManager& manager;
    std::vector<std::string> log;

private:
    std::map<std::string, Shot> m_Shots;
    std::vector<RenderTexture*> m_Textures;
};
