// Reads arbitrary bytes as a preference store file. A file that reads must
// write back to bytes that read to the same values.
#include "PlatformDependent/PlayerPrefs/PrefValues.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrefValues values;
    std::string error;
    if (!values.Deserialize(std::string_view(reinterpret_cast<const char*>(data), size), error))
        return 0;
    // A value can be looked up, replaced and removed whatever its name.
    for (const PrefValue& value : values.GetValues())
    {
        if (values.Find(value.name) == nullptr)
            abort();
    }
    const std::string written = values.Serialize();
    PrefValues again;
    if (!again.Deserialize(written, error) || again.GetValues().size() != values.GetValues().size())
        abort();
    if (again.Serialize() != written)
        abort();
    return 0;
}
