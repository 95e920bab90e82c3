#pragma once

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/BitField.h"

#include <string>

class Material;

// Projects a material onto the renderers inside its frustum: when a
// camera's render loop reaches queue 2501 it draws every renderer inside
// both its frustum and the camera's once more with its own material, whose
// shader finds the vertex in the projector's texture space through three
// matrices. Registered with the render manager while enabled on an active
// game object. Main thread only.
class Projector final : public Behaviour
{
    KORVA_SERIALIZED_CLASS(Projector, Behaviour)
public:
    static constexpr int kRenderQueue = 2501;

    static void InitClass();
    // Leaves the render manager.
    ~Projector() override;

    void ResetToDefaults() override;

    float GetNearClipPlane() const { return m_NearClipPlane; }
    float GetFarClipPlane() const { return m_FarClipPlane; }
    float GetFieldOfView() const { return m_FieldOfView; }
    float GetAspectRatio() const { return m_AspectRatio; }
    bool GetOrthographic() const { return m_Orthographic; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers.m_Bits; }
    Material* GetMaterial() const;
    // Each stores the value and marks the projector changed.
    void SetNearClipPlane(float value);
    void SetFarClipPlane(float value);
    void SetFieldOfView(float value);
    void SetAspectRatio(float value);
    void SetOrthographic(bool value);
    void SetOrthographicSize(float value);
    void SetIgnoreLayers(uint32_t layers);
    void SetMaterial(InstanceID material);

    // Projector space (x right, y up, z forward) to clip space.
    Matrix4x4f GetProjectionMatrix() const;

    // Draws the receivers of the current camera with the material, under a
    // replacement shader (0: none) and its tag.
    void Render(InstanceID replacementShader, const std::string& replacementTag);

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    template <class TransferFunction> void TransferOldLayout(TransferFunction& transfer);

    class QueueHook final : public RenderQueueHook
    {
    public:
        explicit QueueHook(Projector& projector)
            : m_Projector(projector)
        {
        }
        void RenderQueue(int /*queue*/, InstanceID replacementShader, const std::string& replacementTag) override
        {
            m_Projector.Render(replacementShader, replacementTag);
        }
        void PreCull() override {}

    private:
        Projector& m_Projector;
    };

    float m_NearClipPlane = 0.1f;
    float m_FarClipPlane = 100.0f;
    float m_FieldOfView = 60.0f;
    float m_AspectRatio = 1.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 10.0f;
    PPtr<Material> m_Material;
    BitField m_IgnoreLayers{0};
    QueueHook m_Hook{*this};
};
