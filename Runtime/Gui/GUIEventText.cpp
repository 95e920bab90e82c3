/*
 * Keeps the texts in one process-wide table that owns them, keyed by each string's own address,
 * which is the handle callers hold. Each use looks the address up under the mutex before any
 * memory behind it is read.
 */
#include "Runtime/Gui/GUIEventText.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace
{
struct LiveTexts
{
    std::mutex mutex;
    std::unordered_map<const void*, std::unique_ptr<std::string>> texts;
};

LiveTexts& GetLiveTexts()
{
    static LiveTexts s_Texts;
    return s_Texts;
}
} // namespace

void* NewGUIEventText(std::string_view text)
{
    // Without a zero byte, find returns npos and substr takes the whole text.
    auto copy = std::make_unique<std::string>(text.substr(0, text.find('\0')));
    // Taken before the move below, which leaves `copy` null.
    void* address = copy.get();
    LiveTexts& live = GetLiveTexts();
    const std::lock_guard<std::mutex> lock(live.mutex);
    live.texts.emplace(address, std::move(copy));
    return address;
}

std::optional<std::string> ReadGUIEventText(const void* address)
{
    LiveTexts& live = GetLiveTexts();
    const std::lock_guard<std::mutex> lock(live.mutex);
    auto it = address != nullptr ? live.texts.find(address) : live.texts.end();
    if (it == live.texts.end())
        return std::nullopt;
    return *it->second;
}

void FreeGUIEventText(const void* address)
{
    if (address == nullptr)
        return;
    // Declared before the lock, so it is destroyed after it: the string's memory is released once
    // the mutex is free again.
    std::unique_ptr<std::string> freed;
    LiveTexts& live = GetLiveTexts();
    const std::lock_guard<std::mutex> lock(live.mutex);
    auto it = live.texts.find(address);
    if (it == live.texts.end())
        return;
    freed = std::move(it->second);
    live.texts.erase(it);
}
