// Every size class of the inline copy and the lengths on each side of its
// boundaries: exactly the bytes asked for arrive, and none around them moves.
#include "Runtime/Transport/InlineByteCopy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{
TEST(InlineByteCopy, CopiesExactlyTheBytesAskedForAtEveryLength)
{
    const int lengths[] = {-1, 0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 127, 128, 129, 1491};
    constexpr int kGuard = 64;
    for (int length : lengths)
    {
        const int count = length > 0 ? length : 0;
        // Source and target are whole heap blocks of their own, so a move
        // past either end is caught by the address checker.
        std::vector<uint8_t> source(size_t(count == 0 ? 1 : count));
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = uint8_t(i * 13 + 1);
        std::vector<uint8_t> target(size_t(count + 2 * kGuard), 0xEE);

        CopyBytesInline(target.data() + kGuard, source.data(), length);

        for (int i = 0; i < kGuard; ++i)
            ASSERT_EQ(target[size_t(i)], 0xEE) << "before the copy, length " << length;
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(target[size_t(kGuard + i)], source[size_t(i)]) << "byte " << i << ", length " << length;
        for (int i = 0; i < kGuard; ++i)
            ASSERT_EQ(target[size_t(kGuard + count + i)], 0xEE) << "after the copy, length " << length;
    }
}
} // namespace
