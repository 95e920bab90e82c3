#include "Runtime/Utilities/Result.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// A refusal is told by the result, never by the reason's text: an empty reason
// is still a refusal, and a refusal's value is the type's default.
TEST(ResultTest, RefusalIsKnownByTheResultNotByItsReason)
{
    const Result<int*> refused = Result<int*>::Failure("");
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.Value(), nullptr);
    EXPECT_FALSE(Result<>::Failure(""));

    const Result<std::string> reasoned = Result<std::string>::Failure("no room");
    EXPECT_FALSE(reasoned.Ok());
    EXPECT_EQ(reasoned.Error(), "no room");
    EXPECT_EQ(reasoned.Value(), "");

    int target = 7;
    const Result<int*> found = Result<int*>::Success(&target);
    ASSERT_TRUE(found);
    EXPECT_EQ(found.Value(), &target);
    EXPECT_EQ(found.Error(), "");
    EXPECT_TRUE(Result<>::Success());
}
} // namespace
