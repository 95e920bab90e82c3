// The device operations of the Direct3D back end that are not built yet
// (cube and volume textures and render textures). What they hand out is
// valid and empty: handles are invalid, queries answer "none"; an operation
// that answers failure logs so once.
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

RenderTextureHandle GfxDeviceD3D9::CreateRenderTexture(TextureID, int, int, int, bool, bool, bool, int,
                                                       int& outByteSize)
{
    static bool s_Reported = false;
    ReportOnce(s_Reported, "CreateRenderTexture");
    outByteSize = 0;
    return {};
}

int GfxDeviceD3D9::GetRenderTextureMemorySize(int, int, int, bool, bool, int) const
{
    return 0;
}

RenderTextureHandle GfxDeviceD3D9::GetActiveRenderTexture() const
{
    return {};
}

int GfxDeviceD3D9::GetActiveCubeFace() const
{
    return -1;
}

bool GfxDeviceD3D9::CopyWindowToRenderTexture(RenderTextureHandle, int, int, int, int)
{
    static bool s_Reported = false;
    ReportOnce(s_Reported, "CopyWindowToRenderTexture");
    return false;
}

void GfxDeviceD3D9::DestroyRenderTexture(RenderTextureHandle&, int)
{
}

void GfxDeviceD3D9::SetActiveRenderTexture(RenderTextureHandle, int)
{
}

void GfxDeviceD3D9::UploadTextureCube(TextureID, const uint8_t*, int, int, TextureFormat, int)
{
}

void GfxDeviceD3D9::UploadTexture3D(TextureID, const uint8_t*, int, int, int, TextureFormat, int)
{
}

void GfxDeviceD3D9::FinishRendering()
{
}
