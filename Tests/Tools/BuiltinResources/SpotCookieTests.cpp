#include "Tools/BuiltinResources/SpotCookie.h"

#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Support/ObjectPtr.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
// A spot light is as bright as its cookie's alpha where the cone meets a
// surface: the cookie is a square a spot light accepts, full light in its
// middle, darker outwards, and dark on its whole border, which a clamped
// lookup repeats everywhere outside the cone. A mip level would blur the
// border into the middle, so there is none.
TEST(SpotCookie, ASquareDiscFullInTheMiddleAndDarkOnItsBorder)
{
    ObjectPtr<Texture2D> cookie = CreateOwnedObject<Texture2D>();
    DrawSpotCookie(*cookie);
    const int size = cookie->GetDataWidth();
    ASSERT_GT(size, 8);
    EXPECT_EQ(cookie->GetDataHeight(), size);
    EXPECT_FALSE(cookie->HasMipMap());
    EXPECT_EQ(cookie->GetWrapMode(), kTexWrapClamp);
    EXPECT_FLOAT_EQ(cookie->GetPixel(0, size / 2, size / 2).a, 1.0f);
    for (int i = 0; i < size; ++i)
    {
        SCOPED_TRACE(i);
        for (const auto& [x, y] : {std::pair{i, 0}, std::pair{i, size - 1}, std::pair{0, i}, std::pair{size - 1, i}})
            EXPECT_EQ(cookie->GetPixel(0, x, y).a, 0.0f);
    }
    // From the middle out along a row, and along the diagonal.
    float previous = 1.0f;
    for (int x = size / 2; x < size; ++x)
    {
        const float alpha = cookie->GetPixel(0, x, size / 2).a;
        EXPECT_LE(alpha, previous) << "at column " << x;
        previous = alpha;
        EXPECT_EQ(cookie->GetPixel(0, x, x).a, cookie->GetPixel(0, size - 1 - x, size - 1 - x).a) << "round";
    }
}
} // namespace
