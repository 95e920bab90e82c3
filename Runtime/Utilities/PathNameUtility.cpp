/*
 * Joins, splits and compares paths purely as text, without touching the file system. Splitting and
 * prefix matching recognise '/' alone, so paths with backslashes go through
 * ConvertBackslashesToSlashes first.
 */
#include "Runtime/Utilities/PathNameUtility.h"

#include "Runtime/Utilities/AsciiStrings.h"

#include <algorithm>

// Leaves one separator at the joint: "a/" and "/b" give "a/b", as do "a" and "b". When either part
// is empty the other is returned unchanged, with no separator added.
std::string AppendPathNameWithSeparator(std::string_view first, std::string_view second, char separator)
{
    if (second.empty())
        return std::string(first);
    if (first.empty())
        return std::string(second);

    const bool firstEnds = first.back() == separator;
    const bool secondStarts = second.front() == separator;
    std::string result(first);
    if (firstEnds && secondStarts)
        result.append(second.substr(1));
    else if (firstEnds || secondStarts)
        result.append(second);
    else
    {
        result += separator;
        result.append(second);
    }
    return result;
}

std::string AppendPathName(std::string_view first, std::string_view second)
{
    return AppendPathNameWithSeparator(first, second, '/');
}

// Adds to an extension already there: "a.txt" with "bak" gives "a.txt.bak".
std::string AppendPathExtension(std::string_view path, std::string_view extension)
{
    std::string result(path);
    if (!extension.empty())
    {
        result += '.';
        result.append(extension);
    }
    return result;
}

std::string DeletePathExtension(std::string_view path)
{
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos)
        return std::string(path);
    const size_t slash = path.rfind('/');
    // A dot before the last slash belongs to a directory, so "a.b/c" stays whole.
    if (slash != std::string_view::npos && slash > dot)
        return std::string(path);
    return std::string(path.substr(0, dot));
}

std::string DeleteLastPathComponent(std::string_view path)
{
    const size_t slash = path.rfind('/');
    // Without a slash there is no parent, so the result is empty; "a/b/" loses just its trailing
    // slash.
    if (slash == std::string_view::npos)
        return std::string();
    return std::string(path.substr(0, slash));
}

std::string GetLastPathComponent(std::string_view path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return std::string(path);
    // Empty when the path ends in a slash.
    return std::string(path.substr(slash + 1));
}

void ConvertBackslashesToSlashes(std::string& path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
}

bool PathStartsWith(std::string_view path, std::string_view prefix)
{
    if (path.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        if (ToLowerChar(path[i]) != ToLowerChar(prefix[i]))
            return false;
    }
    if (prefix.empty() || prefix.size() == path.size())
        return true;
    // The match must end at a component boundary: "assets" matches "Assets/x" but not "AssetsOld".
    // The index is valid because path is longer than prefix here.
    return path[prefix.size()] == '/';
}
