// Reads arbitrary bytes as a preference store file. A file that reads must
// write back to bytes that read to the same values, and every value must
// answer to its name: replaced by Set and gone after Remove.
#include "PlatformDependent/PlayerPrefs/PrefValues.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// The values, case-folding aside, read back from their own bytes.
void CheckRoundTrip(const PrefValues& values)
{
    std::string error;
    const std::string written = values.Serialize();
    PrefValues again;
    if (!again.Deserialize(written, error) || again.GetValues().size() != values.GetValues().size())
        abort();
    if (again.Serialize() != written)
        abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrefValues values;
    std::string error;
    if (!values.Deserialize(std::string_view(reinterpret_cast<const char*>(data), size), error))
        return 0;
    for (const PrefValue& value : values.GetValues())
    {
        if (values.Find(value.name) == nullptr)
            abort();
    }
    CheckRoundTrip(values);

    // Each stored name, replaced with a new integer, then removed: the count
    // stays while replacing, and once removed the name is gone for good.
    const std::vector<PrefValue> stored = values.GetValues();
    for (const PrefValue& value : stored)
    {
        const size_t before = values.GetValues().size();
        values.Set(value.name, kPrefValueDWORD, std::string_view("\x01\x02\x03\x04", 4));
        const PrefValue* replaced = values.Find(value.name);
        if (replaced == nullptr || replaced->type != kPrefValueDWORD || replaced->data.size() != 4 ||
            values.GetValues().size() != before)
            abort();
        CheckRoundTrip(values);
    }
    for (const PrefValue& value : stored)
    {
        values.Remove(value.name);
        if (values.Find(value.name) != nullptr)
            abort();
    }
    if (!values.GetValues().empty())
        abort();
    CheckRoundTrip(values);
    return 0;
}
