/*
 * Checks the path string helpers for joining, splitting, separator conversion and prefix matching
 * against exact expected results, with the table loops printing their inputs so that a failure
 * names its row.
 */
#include "Runtime/Utilities/PathNameUtility.h"

#include <gtest/gtest.h>

namespace
{
// An empty side adds no slash: "a" with "" stays "a", while "" with "/b" keeps the slash that "/b"
// brought.
TEST(PathNameUtility, AppendPathNameJoinsWithExactlyOneSlash)
{
    struct Case
    {
        const char* first;
        const char* second;
        const char* expected;
    } cases[] = {
        {"a/", "/b", "a/b"}, {"a", "b", "a/b"}, {"a/", "b", "a/b"}, {"a", "/b", "a/b"},
        {"", "/b", "/b"},    {"a", "", "a"},    {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppendPathName(c.first, c.second), c.expected) << c.first << " + " << c.second;
    EXPECT_EQ(AppendPathNameWithSeparator("a\\", "\\b", '\\'), "a\\b");
}

// Only a dot after the last slash starts an extension, so "dir.v/file" stays whole, and only the
// last such dot counts: "file.tar.gz" becomes "file.tar". A trailing slash means an empty last
// component.
TEST(PathNameUtility, ComponentAndExtensionHelpers)
{
    struct Case
    {
        const char* path;
        const char* withoutExtension;
        const char* lastComponent;
        const char* withoutLastComponent;
    } cases[] = {
        {"dir.v/file", "dir.v/file", "file", "dir.v"},
        {"file.tar.gz", "file.tar", "file.tar.gz", ""},
        {"a/b/c.txt", "a/b/c", "c.txt", "a/b"},
        {"noslash", "noslash", "noslash", ""},
        {"dir/", "dir/", "", "dir"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DeletePathExtension(c.path), c.withoutExtension) << c.path;
        EXPECT_EQ(GetLastPathComponent(c.path), c.lastComponent) << c.path;
        EXPECT_EQ(DeleteLastPathComponent(c.path), c.withoutLastComponent) << c.path;
    }
    EXPECT_EQ(AppendPathExtension("level", "txt"), "level.txt");
    // An empty extension must not leave a trailing dot.
    EXPECT_EQ(AppendPathExtension("level", ""), "level");

    std::string windowsPath = "C:\\Games\\Data\\mainData";
    ConvertBackslashesToSlashes(windowsPath);
    EXPECT_EQ(windowsPath, "C:/Games/Data/mainData");
}

// After the prefix the path must end or go on with a slash, so "TexturesSky" does not match
// "textures". An empty prefix matches.
TEST(PathNameUtility, PathStartsWithMatchesWholeComponentsIgnoringCase)
{
    struct Case
    {
        const char* path;
        const char* prefix;
        bool expected;
    } cases[] = {
        {"Textures/Sky", "textures", true},
        {"TexturesSky", "textures", false},
        {"Textures", "textures", true},
        {"Tex", "textures", false},
        {"anything", "", true},
        {"library/x", "Library", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathStartsWith(c.path, c.prefix), c.expected) << c.path << " / " << c.prefix;
}
} // namespace
