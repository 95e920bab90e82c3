#pragma once

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Tests/Support/GfxDevice/RecordingGfxDevice.h"

// Installs a RecordingGfxDevice as the process's one device while it lives,
// for code that reaches the device through GetGfxDevice. The start-up's
// messages are not printed.
class ScopedRecordingDevice
{
public:
    ScopedRecordingDevice();
    ~ScopedRecordingDevice();
    ScopedRecordingDevice(const ScopedRecordingDevice&) = delete;
    ScopedRecordingDevice& operator=(const ScopedRecordingDevice&) = delete;

    RecordingGfxDevice& operator*() const { return *m_Device; }
    RecordingGfxDevice* operator->() const { return m_Device; }

private:
    RecordingGfxDevice* m_Device = nullptr;
};
