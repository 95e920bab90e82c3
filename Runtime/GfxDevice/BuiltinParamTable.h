#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

// One program parameter whose value is only known once a texture is bound
// (a texture's scale and offset); sent by BeforeDrawCall.
struct ProgramParamRecord
{
    GpuProgramKind kind;
    // ARB local parameter number or GLSL uniform location.
    int32_t index;
    // The property name index the value comes from.
    int32_t builtinID;
    float value[4];
};

// The queue of program parameters the device sends before each draw. Fixed
// capacity: a record beyond it is dropped without a message. Emptied by
// SetShaders.
class BuiltinParamTable
{
public:
    static constexpr int kCapacity = 16;

    // False (and nothing queued) when the queue is full.
    bool Add(const ProgramParamRecord& record);
    void Clear() { m_Count = 0; }

    // Overwrites the value of every queued record with this builtinID; an id
    // of -1 or one no record carries changes nothing.
    void SetVector(int builtinID, const float value[4]);

    int GetCount() const { return m_Count; }
    const ProgramParamRecord& Get(int i) const { return m_Records[i]; }

private:
    ProgramParamRecord m_Records[kCapacity] = {};
    int m_Count = 0;
};
