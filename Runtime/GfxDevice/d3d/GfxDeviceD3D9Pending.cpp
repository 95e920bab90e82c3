// The device operations of the Direct3D back end that are not built yet
// (copying the window into a render texture). An operation that answers
// failure logs so once.
#include "Runtime/GfxDevice/d3d/GfxDeviceD3D9.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
void ReportOnce(bool& reported, const char* operation)
{
    if (reported)
        return;
    reported = true;
    ErrorString(FormatString("%s: not available in this player", operation));
}

} // namespace

bool GfxDeviceD3D9::CopyWindowToRenderTexture(RenderTextureHandle, int, int, int, int)
{
    static bool s_Reported = false;
    ReportOnce(s_Reported, "CopyWindowToRenderTexture");
    return false;
}

void GfxDeviceD3D9::FinishRendering()
{
}
