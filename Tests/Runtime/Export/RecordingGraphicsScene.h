#pragma once

#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/ManagersInSlots.h"

#include <span>

struct ScriptTestFunction;

// The graphics a ScriptScene's suites draw with when no picture is needed:
// a recording device with eight fixed-function lights, a render manager
// (its window 128 x 128 pixels) and the level's render settings in their
// slots. Suites read the device through these script functions, registered
// for each suite class named: TakeDeviceCalls (the calls since the last
// time, one per line), GetDeviceProjection and SetDeviceInvertsProjection.
class RecordingGraphicsScene
{
public:
    explicit RecordingGraphicsScene(std::span<const char* const> suiteClasses);
    ~RecordingGraphicsScene();
    RecordingGraphicsScene(const RecordingGraphicsScene&) = delete;
    RecordingGraphicsScene& operator=(const RecordingGraphicsScene&) = delete;

private:
    ScopedRecordingDevice m_Device;
    int m_SavedMaxLights = 0;
    ManagersInSlots m_Managers;
};
