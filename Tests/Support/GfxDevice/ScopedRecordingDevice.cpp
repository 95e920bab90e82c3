/*
 * Replaces the process's graphics device with a recording one and destroys it at the end of the
 * scope.
 */
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"

#include "Runtime/Utilities/LogAssert.h"

#include <cstdlib>

namespace
{
void DiscardConsole(const char*, size_t)
{
}
} // namespace

ScopedRecordingDevice::ScopedRecordingDevice()
{
    DestroyGfxDevice();
    const ConsoleWriter previous = SetConsoleWriter(&DiscardConsole);
    // The first creator returns null, so a device can come only from the second; the cast below
    // relies on that.
    const bool created = InitializeGfxDeviceWith(
        {[]() -> GfxDevice* { return nullptr; }, []() -> GfxDevice* { return new RecordingGfxDevice(); }});
    SetConsoleWriter(previous);
    if (!created)
        std::abort();
    m_Device = static_cast<RecordingGfxDevice*>(&GetGfxDevice());
}

ScopedRecordingDevice::~ScopedRecordingDevice()
{
    DestroyGfxDevice();
}
