#pragma once

#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Math/Color.h"

#include <cstdint>

// A glowing disc around the game object's position, drawn by the level's
// halo manager. It has a record there exactly while it is enabled on an
// active game object, refreshed when its transform changes. Main thread only.
class Halo final : public Behaviour
{
    KORVA_SERIALIZED_CLASS(Halo, Behaviour)
public:
    static void InitClass();
    // Leaves the halo manager.
    ~Halo() override;

    void ResetToDefaults() override;
    void AfterLoad(AfterLoadMode mode) override;

    ColorRGBA32 GetColor() const { return m_Color; }
    float GetSize() const { return m_Size; }
    // Each stores the value and refreshes the record.
    void SetColor(ColorRGBA32 color);
    void SetSize(float size);
    // 0 while the halo has no record.
    int32_t GetHandle() const { return m_Handle; }

protected:
    void AddToManager() override;
    void RemoveFromManager() override;

private:
    void OnTransformChanged(int changeFlags);
    void UpdateHalo();

    ColorRGBA32 m_Color{128, 128, 128, 255};
    float m_Size = 5.0f;
    int32_t m_Handle = 0;
};
