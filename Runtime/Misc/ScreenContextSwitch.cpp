/*
 * Connects the window's context switch to the engine through one client object, which answers the
 * vertical sync question from the quality settings and passes the before and after calls to the
 * graphics resources.
 */
#include "Runtime/Misc/ScreenContextSwitch.h"

#include "PlatformDependent/ScreenManager/ScreenManager.h"
#include "Runtime/Misc/PendingLevelLoadCalls.h"
#include "Runtime/Misc/PendingSubsystemCalls.h"
#include "Runtime/Misc/QualitySettings.h"

namespace
{
class EngineScreenContextClient : public ScreenContextClient
{
public:
    bool WantsVerticalSync() const override
    {
        const QualitySettings* quality = GetQualitySettings();
        return quality != nullptr ? quality->GetCurrent().syncToVBL : QualitySetting().syncToVBL;
    }

    void BeforeContextSwitch() override { Pending::ReleaseAllRenderTextures(); }

    void AfterContextSwitch() override
    {
        Pending::ReloadAllTextures();
        Pending::ClearAllShaders();
    }
};
} // namespace

void InstallScreenContextSwitch()
{
    // Static because the screen code is handed its address, which must stay valid after this
    // function returns.
    static EngineScreenContextClient s_Client;
    SetScreenContextClient(&s_Client);
}
