#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Tests/Runtime/GfxDevice/d3d/D3D9RectangleChecks.h"
#include "Tests/Wine/WineGfxDeviceD3D9Fixture.h"

#include <gtest/gtest.h>

namespace
{
// The installed runtime locks rectangles past a surface unchecked: these
// pass only by the back end's own checks. One test, so that the runtime
// and its device start once for both.
TEST_F(WineGfxDeviceD3D9Test, RectanglesPastASurfaceReadAndWriteOnlyItsPixels)
{
    {
        SCOPED_TRACE("read back past the back buffer");
        d3d9_checks::CheckReadBackPastTheTarget(GetGfxDevice(), kSceneFrameSize);
    }
    SCOPED_TRACE("sub-rectangles past a texture's level");
    d3d9_checks::CheckSubRectanglesOfATexture();
}
} // namespace
