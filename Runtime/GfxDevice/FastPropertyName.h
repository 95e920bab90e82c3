#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// A shader property name interned into a small integer, so that property
// lookups compare integers. Indices are handed out in order of first use and
// never reused while the process runs; names are compared byte by byte.
// Main thread only.
struct FastPropertyName
{
    static constexpr int32_t kNotInitialized = -1;

    int32_t index = kNotInitialized;

    FastPropertyName() = default;
    explicit FastPropertyName(std::string_view name) { Init(name); }

    // Sets the index of the name, interning it when new.
    void Init(std::string_view name);
    bool IsValid() const { return index != kNotInitialized; }
    const char* GetName() const { return GetName(index); }

    // The interned string; "<noninit>" for an index never handed out.
    static const char* GetName(int32_t index);
    // Frees the table at shut-down; names interned later start again at 0.
    static void Cleanup();

    // Stored as its text (a string aligned to 4); reading interns it, so the
    // index of a stored name differs from run to run.
    static const char* GetTypeString() { return "FastPropertyName"; }
    static constexpr int kMinimumStreamSize = 4;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        std::string name = IsValid() ? GetName() : "";
        transfer.Transfer(name, "name");
        if constexpr (TransferFunction::IsReading())
            Init(name);
    }

    bool operator==(const FastPropertyName&) const = default;
    auto operator<=>(const FastPropertyName&) const = default;
};
