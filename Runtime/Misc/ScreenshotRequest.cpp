#include "Runtime/Misc/ScreenshotRequest.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "Runtime/Camera/CameraHost.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/Graphics/PNGEncoding.h"
#include "Runtime/ScreenManager/ScreenManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <filesystem>
#include <utility>

namespace
{
std::string s_QueuedPath;

struct PixelArea
{
    int x, y, width, height;
};

// The player's render area in whole pixels: the render manager's window once
// there is one, else the whole window.
PixelArea PlayerRenderArea()
{
    if (const CameraHost* host = GetCameraHost())
    {
        const Rectf window = host->GetWindowRect();
        return {static_cast<int>(window.x), static_cast<int>(window.y), static_cast<int>(window.width),
                static_cast<int>(window.height)};
    }
    const ScreenManager& screen = GetScreenManager();
    return {0, 0, screen.GetWidth(), screen.GetHeight()};
}
// Reads the window's back buffer, what the player shows, whatever target
// the frame's last drawing left bound (a filter that never wrote into the
// window leaves the camera's own picture bound); that target is bound again
// afterwards.
bool ReadWindow(Image& image, const PixelArea& area)
{
    GfxDevice& device = GetGfxDevice();
    const RenderTextureHandle target = device.GetActiveRenderTexture();
    const int cubeFace = device.GetActiveCubeFace();
    if (target.IsValid())
        device.SetActiveRenderTexture(RenderTextureHandle{}, -1);
    const bool read = device.ReadbackImage(image, area.x, area.y, area.width, area.height, 0, 0);
    if (target.IsValid())
        device.SetActiveRenderTexture(target, cubeFace);
    return read;
}
} // namespace

void QueueScreenshot(std::string_view path)
{
    s_QueuedPath = path;
}

std::string TakeQueuedScreenshot()
{
    return std::exchange(s_QueuedPath, std::string());
}

std::string ResolveScreenshotPath(std::string_view path)
{
    const std::filesystem::path dataFolder = std::filesystem::path(GetBaseFolder()).lexically_normal();
    const std::filesystem::path gameFolder =
        dataFolder.has_filename() ? dataFolder.parent_path() : dataFolder.parent_path().parent_path();
    const std::filesystem::path file = std::filesystem::path(MakeAbsolutePath(path)).lexically_normal();
    if (path.empty() || !file.has_filename() || !IsPathInsideFolder(file.string(), gameFolder.string()))
    {
        ErrorString(FormatString("A screenshot may only be written inside the game's folder; refused \"%.*s\"",
                                 static_cast<int>(path.size()), path.data()));
        return std::string();
    }
    return file.string();
}

void CaptureScreenshotIfRequested()
{
    const std::string requested = TakeQueuedScreenshot();
    if (requested.empty())
        return;
    const PixelArea area = PlayerRenderArea();
    if (!IsGfxDevice() || area.width <= 0 || area.height <= 0)
    {
        ErrorString("Failed to capture screen shot");
        return;
    }
    // ARGB32: the format every device reads back in four bytes a pixel.
    Image image(area.width, area.height, kTexFormatARGB32);
    if (!ReadWindow(image, area))
    {
        ErrorString("Failed to capture screen shot");
        return;
    }
    // The file keeps no alpha: the back buffer's alpha says nothing about the picture.
    image.Reformat(area.width, area.height, kTexFormatRGB24, kBlitScaleNone);
    const std::string path = ResolveScreenshotPath(requested);
    if (!path.empty() && !WriteImageToPNGFile(image, path))
        ErrorString("Failed to capture screen shot");
}
