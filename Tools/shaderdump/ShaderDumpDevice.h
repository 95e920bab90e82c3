#pragma once

#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"

// What shader texts are parsed against outside the player: a recording
// device with every capability a pass can ask for, on which every program
// text of a known kind compiles (no program is run). The ATI text fragment
// kind stays without a program, as on Mesa. The capabilities and the program
// factory are restored when it goes.
class ShaderDumpDevice
{
public:
    ShaderDumpDevice();
    ~ShaderDumpDevice();
    ShaderDumpDevice(const ShaderDumpDevice&) = delete;
    ShaderDumpDevice& operator=(const ShaderDumpDevice&) = delete;

    RecordingGfxDevice& GetDevice() const { return *m_Device; }

private:
    ScopedRecordingDevice m_Device;
    const GraphicsCaps m_SavedCaps = GetGraphicsCaps();
    GpuProgramFactory m_PreviousFactory = nullptr;
};
