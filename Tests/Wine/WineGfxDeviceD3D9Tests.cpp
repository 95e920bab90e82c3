#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Tests/Runtime/GfxDevice/d3d/D3D9RectangleChecks.h"
#include "Tests/Wine/WineGfxDeviceD3D9Fixture.h"

#include <gtest/gtest.h>

namespace
{
// The installed runtime locks rectangles past a surface unchecked: these
// pass only by the back end's own checks.
TEST_F(WineGfxDeviceD3D9Test, ReadBackPastTheBackBufferReadsOnlyItsPixels)
{
    d3d9_checks::CheckReadBackPastTheTarget(GetGfxDevice(), kSceneFrameSize);
}

TEST_F(WineGfxDeviceD3D9Test, SubRectanglesPastATextureWriteNothing)
{
    d3d9_checks::CheckSubRectanglesOfATexture();
}
} // namespace
