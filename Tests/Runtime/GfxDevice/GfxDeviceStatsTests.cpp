/*
 * Covers the small bookkeeping types around the device: frame statistics, the sample count that
 * fits in video memory, the table of built-in parameters and the comparison of driver versions.
 * Most of them are plain values made inside a test; the graphics capabilities are global, so the
 * anti-aliasing fixture saves and restores them.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include "Runtime/GfxDevice/BuiltinParamTable.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <gtest/gtest.h>

namespace
{
TEST(GfxDeviceStats, StartsWithA64By64ScreenAndResetKeepsTheScreen)
{
    GfxDeviceStats stats;
    EXPECT_EQ(64, stats.GetScreenBuffers().width);
    EXPECT_EQ(64, stats.GetScreenBuffers().height);
    EXPECT_EQ(0, stats.GetScreenBuffers().samples);
    // 64 x 64 pixels at 12 bytes each: 4096 x 12 = 49152.
    EXPECT_EQ(49152, stats.GetScreenBuffers().bytes);

    stats.AddTextureBind();
    stats.GetFrame().drawCalls = 7;
    stats.SetScreenBuffers(1024, 768, 4, 4, 4, 4);
    stats.ResetFrame();
    EXPECT_EQ(0, stats.GetFrame().textureBinds);
    EXPECT_EQ(0, stats.GetFrame().drawCalls);
    // 1024 x 768 x ((4 + 4) x 4 + 4)
    EXPECT_EQ(int64_t(1024) * 768 * 36, stats.GetScreenBuffers().bytes);
    EXPECT_EQ(4, stats.GetScreenBuffers().samples);
}

struct FitCase
{
    bool multisample;
    float videoMemoryMB;
    int width, height, samples;
    int expected;
};

class FitAntiAliasingTest : public testing::TestWithParam<FitCase>
{
protected:
    // A copy of the whole structure, so that cases may change any capability and TearDown undoes
    // it.
    void SetUp() override { m_Saved = GetGraphicsCaps(); }
    void TearDown() override { GetGraphicsCaps() = m_Saved; }
    GraphicsCaps m_Saved;
};

TEST_P(FitAntiAliasingTest, HalvesTheSampleCountUntilTheScreenFits)
{
    const FitCase& c = GetParam();
    GetGraphicsCaps().hasMultisample = c.multisample;
    GetGraphicsCaps().videoMemoryMB = c.videoMemoryMB;
    EXPECT_EQ(c.expected, FitAntiAliasingToVideoMemory(c.width, c.height, 4, 4, 4, c.samples));
}

INSTANTIATE_TEST_SUITE_P(Budgets, FitAntiAliasingTest,
                         testing::Values(
                             // Budget 49152 KB, estimate 27648 KB: fits as asked.
                             FitCase{true, 64.0f, 1024, 768, 4, 4},
                             // Budget 16384 KB: 110592 KB at 4, 61440 KB at 2, so down to 1, which means none.
                             FitCase{true, 32.0f, 2048, 1536, 4, 0},
                             // Budget 80 % of 128 MB (104857 KB); 1920 x 1080 at 8 samples is 137700 KB, at 4 72900 KB.
                             FitCase{true, 128.0f, 1920, 1080, 8, 4}, FitCase{false, 1024.0f, 640, 480, 4, 0}));

TEST(BuiltinParamTable, DropsTheSeventeenthRecordAndRefreshesOnlyMatchingIds)
{
    BuiltinParamTable table;
    // Even records get id 7 and odd ones id 9, so that a write to id 7 must reach every second
    // record and skip its neighbours.
    for (int i = 0; i < BuiltinParamTable::kCapacity; ++i)
        EXPECT_TRUE(table.Add({kGpuProgramArbFragment, i, i % 2 == 0 ? 7 : 9, {0, 0, 0, 0}}));
    EXPECT_FALSE(table.Add({kGpuProgramArbFragment, 99, 7, {0, 0, 0, 0}}));
    EXPECT_EQ(BuiltinParamTable::kCapacity, table.GetCount());

    const float value[4] = {1, 2, 3, 4};
    table.SetVector(7, value);
    // Neither -1 nor 12345 is the id of a record, so these two calls must change nothing.
    table.SetVector(-1, value);
    table.SetVector(12345, value);
    for (int i = 0; i < table.GetCount(); ++i)
    {
        // Element 2 of the value written is 3; records with id 9 keep the zero they were added
        // with.
        const float expected = i % 2 == 0 ? 3.0f : 0.0f;
        EXPECT_EQ(expected, table.Get(i).value[2]) << "record " << i;
    }

    table.Clear();
    EXPECT_EQ(0, table.GetCount());
}

TEST(DriverVersion, ComparesHighWordThenLowWordUnsigned)
{
    const DriverVersion base = DriverVersion::Set(6, 14, 10, 6517);
    EXPECT_TRUE(base.IsAtLeast(base));
    EXPECT_FALSE(base.IsAtLeast(DriverVersion::Set(6, 14, 10, 6518)));
    EXPECT_TRUE(DriverVersion::Set(6, 15, 0, 0).IsAtLeast(base));
    // The second number is lower, so the largest possible third and fourth numbers cannot make up
    // for it.
    EXPECT_FALSE(DriverVersion::Set(6, 13, 65535, 65535).IsAtLeast(base));
    // 40000 is above 32767, so it sets the top bit of its 16-bit half; a signed comparison would
    // take the low word for a negative number and call this version older.
    EXPECT_TRUE(DriverVersion::Set(6, 14, 40000, 0).IsAtLeast(base));
}
} // namespace
