/*
 * Checks the clipboard functions against the built-in text store and against a substitute backend
 * whose calls fail. The installed backend and the stored text outlive a single test, so the
 * fixture resets both after each one, and the first test relies on starting with empty text.
 */
#include "PlatformDependent/Clipboard/Clipboard.h"
#include "PlatformDependent/Clipboard/ClipboardBackend.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Stands for a system clipboard that cannot be opened.
class UnreachableClipboard final : public ClipboardBackend
{
public:
    bool SetText(std::string_view) override { return false; }
    std::string GetText() override { return std::string(); }
};

class ClipboardTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // The backend is removed first so that the empty text lands in the built-in store and not
        // in whatever backend a test installed.
        SetClipboardBackend(nullptr);
        SetClipboardText("");
    }
};

TEST_F(ClipboardTest, TextRoundTripsUnchanged)
{
    EXPECT_EQ(GetClipboardText(), "");
    // Latin-1, CJK and a character outside the basic plane.
    const std::string texts[] = {"plain", "gr\xC3\xBC\xC3\x9F", "\xE6\x97\xA5\xE6\x9C\xAC", "\xF0\x9F\x8E\xAE", ""};
    for (const std::string& text : texts)
    {
        ASSERT_TRUE(SetClipboardText(text));
        EXPECT_EQ(GetClipboardText(), text);
    }
}

TEST_F(ClipboardTest, TextEndsAtTheFirstZeroByte)
{
    // The length of 12 covers 6 letters, the zero and 5 more letters; without it the string would
    // already end at the zero.
    ASSERT_TRUE(SetClipboardText(std::string("before\0after", 12)));
    EXPECT_EQ(GetClipboardText(), "before");
}

TEST_F(ClipboardTest, InstalledBackendServesUntilRemoved)
{
    ASSERT_TRUE(SetClipboardText("kept in memory"));
    UnreachableClipboard unreachable;
    SetClipboardBackend(&unreachable);
    EXPECT_EQ(&GetClipboardBackend(), &unreachable);
    EXPECT_FALSE(SetClipboardText("lost"));
    EXPECT_EQ(GetClipboardText(), "");

    SetClipboardBackend(nullptr);
    EXPECT_EQ(GetClipboardText(), "kept in memory");
}
} // namespace
