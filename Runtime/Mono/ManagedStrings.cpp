#include "Runtime/Mono/ManagedStrings.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Utilities/UTF8.h"

#include <limits>
#include <string_view>

using namespace MonoAPI;

namespace
{
constexpr size_t kLongestNarrowedString = 256;
} // namespace

MonoString* NewManagedString(const char* text)
{
    return text != nullptr ? NewManagedStringFromChars(text, std::char_traits<char>::length(text))
                           : NewManagedStringFromChars("", 0);
}

MonoString* NewManagedStringFromChars(const char* characters, size_t count)
{
    MonoDomain* domain = mono_domain_get();
    // The runtime lets some malformed bytes through and refuses others; the
    // text is checked here so that every malformed text, and every length
    // the runtime cannot represent, becomes the empty string. An empty text
    // may come without characters (a default string view): the runtime must
    // never see that null.
    MonoString* string = nullptr;
    if (count > 0 && count <= std::numeric_limits<int32_t>::max() && IsValidUTF8(std::string_view(characters, count)))
        string = mono_string_new_len(domain, characters, static_cast<uint32_t>(count));
    return string != nullptr ? string : mono_string_new_len(domain, "", 0);
}

MonoString* NewManagedStringFromString(const std::string& text)
{
    return NewManagedStringFromChars(text.data(), text.size());
}

bool CopyAsciiFromUtf16(char* destination, const uint16_t* characters, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (characters[i] >= 128)
            return false;
        destination[i] = static_cast<char>(characters[i]);
    }
    return true;
}

std::string ManagedStringToString(MonoString* string)
{
    if (string == nullptr)
        return std::string();
    const int32_t length = mono_string_length(string);
    if (length >= 0 && static_cast<size_t>(length) <= kLongestNarrowedString)
    {
        char narrowed[kLongestNarrowedString];
        if (CopyAsciiFromUtf16(narrowed, mono_string_chars(string), static_cast<size_t>(length)))
            return std::string(narrowed, static_cast<size_t>(length));
    }
    char* utf8 = mono_string_to_utf8(string);
    if (utf8 == nullptr)
        return std::string();
    std::string result(utf8);
    g_free(utf8);
    return result;
}
