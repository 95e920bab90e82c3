#include "Runtime/Video/WWWMovieDownload.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Video/MovieTexture.h"
#include "Tests/Runtime/Video/MovieFakes.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/MovieFixtures/MovieFixtures.h"
#include "Tests/Support/ObjectPtr.h"
#include "Tests/Support/WebRequest/FakeWebRequest.h"

#include <gtest/gtest.h>
#include <memory>

namespace
{
// A movie texture streams from a web request that a script has let go of:
// the download keeps the request until the texture lets go of it.
TEST(WWWMovieDownload, AMovieTexturePlaysFromARequestItKeepsAlive)
{
    GetGraphicsCaps().maxTextureSize = 2048;
    ScopedRecordingDevice device;
    FakeMovieClock clock;
    MovieFixture fixture;
    fixture.width = 16;
    fixture.height = 16;
    fixture.frameCount = 2;

    bool deleted = false;
    auto* request = new FakeWebRequest(&deleted);
    request->Retain();
    request->data = MakeMovie(fixture);
    request->progress = 1.0f;
    request->done = true;
    {
        ObjectPtr<MovieTexture> texture = CreateOwnedObject<MovieTexture>();
        texture->InitStream(std::make_shared<WWWMovieDownload>(*request));
        request->Release();
        EXPECT_FALSE(deleted);
        texture->AfterLoad(kAfterLoadDefault);
        EXPECT_TRUE(texture->IsReadyToPlay());
        EXPECT_GE(texture->GetMovieFrameBuffer().width, 16);
        EXPECT_EQ(request->locks, 0);
    }
    EXPECT_TRUE(deleted);
}
} // namespace
