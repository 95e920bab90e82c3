/*
 * Finds game resources by path in a sorted multimap. An exact lookup is a key search with the
 * lower-cased path, while a folder lookup walks the whole map and compares without case. Both then
 * follow the stored pointer and keep the object only if it, or one of its components, fits the
 * class.
 */
#include "Runtime/Misc/ResourceManager.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Utilities/AsciiStrings.h"

KORVA_IMPLEMENT_CLASS(ResourceManager);

template <class TransferFunction> void ResourceManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Flagged as not collected, so DependencyCollector does not follow these pointers and being
    // listed here does not keep a resource loaded.
    transfer.Transfer(m_Container, "m_Container", kFieldFlagNotCollected);
}
KORVA_IMPLEMENT_TRANSFER(ResourceManager);

ResourceManager::Range ResourceManager::GetPathRange(std::string_view path) const
{
    return m_Container.equal_range(ToLower(path));
}

Object* ResourceManager::FindResource(std::string_view path, ClassID classID) const
{
    const auto [first, last] = GetPathRange(path);
    for (auto it = first; it != last; ++it)
    {
        if (Object* match = GetObjectOrComponentOfClass(it->second.Dereference(), classID))
            return match;
    }
    return nullptr;
}

void ResourceManager::FindAllResources(std::string_view path, ClassID classID, std::vector<Object*>& out) const
{
    for (const auto& [key, object] : m_Container)
    {
        // Tested before the pointer is followed, so objects outside the path are not loaded.
        if (!IsResourcePathUnder(key, path))
            continue;
        if (Object* match = GetObjectOrComponentOfClass(object.Dereference(), classID))
            out.push_back(match);
    }
}

ResourceManager* GetResourceManager()
{
    return ObjectCast<ResourceManager>(GetManager(kResourceManagerSlot));
}

bool IsResourcePathUnder(std::string_view key, std::string_view path)
{
    if (path.empty())
        return true;
    if (key.size() < path.size() || StrICmp(key.substr(0, path.size()), path) != 0)
        return false;
    // The length test comes first, so the index stays inside key. A path ending in '/' does not
    // take the entries below it: for "textures/" the next character of "textures/sky" is 's'.
    return key.size() == path.size() || key[path.size()] == '/';
}
