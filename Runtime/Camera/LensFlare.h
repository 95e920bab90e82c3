#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>

class Flare;

// Puts a flare at the game object's position, or for a directional flare
// (a sun) in the direction opposite its forward axis, with a colour and a
// brightness. It has a record in the flare manager exactly while it is
// enabled on an active game object. Main thread only.
class LensFlare final : public Behaviour
{
    KORVA_SERIALIZED_CLASS(LensFlare, Behaviour)
public:
    using FlarePPtr = PPtr<Flare>;

    static void InitClass();
    // Leaves the flare manager.
    ~LensFlare() override;

    void ResetToDefaults() override;
    void AfterLoad(AfterLoadMode mode) override;

    Flare* GetFlare() const;
    InstanceID GetFlareID() const { return m_Flare.GetInstanceID(); }
    // These two refresh the record.
    void SetFlare(InstanceID flare);
    void SetBrightness(float brightness);
    float GetBrightness() const { return m_Brightness; }
    // Only stores the colour: the record takes it at its next refresh.
    void SetColor(const ColorRGBA& color);
    const ColorRGBA& GetColor() const { return m_Color; }
    bool GetDirectional() const { return m_Directional; }
    void SetDirectional(bool directional);
    // 0 while the flare has no record.
    int32_t GetHandle() const { return m_Handle; }

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void OnTransformChanged(int changeFlags);
    void UpdateFlare();

    FlarePPtr m_Flare;
    ColorRGBA m_Color{1.0f, 1.0f, 1.0f, 0.0f};
    float m_Brightness = 1.0f;
    bool m_Directional = false;
    int32_t m_Handle = 0;
};
