#pragma once

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Objects/PPtr.h"

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The game's resources that scripts load by path (manager slot 14, stored in
// "mainData"): a map from lower-case resource path to the object, several
// objects under one path kept in stored order. Keys compare byte by byte,
// a shorter key first on a tie. Lookups lower-case the requested path (ASCII
// A to Z only), so only lower-case keys can ever be found. Main thread only.
class ResourceManager : public GlobalGameManager
{
    KORVA_SERIALIZED_CLASS(ResourceManager, GlobalGameManager)
public:
    using Container = std::multimap<std::string, PPtr<Object>>;
    using Range = std::pair<Container::const_iterator, Container::const_iterator>;

    // The entries whose key equals the lower-cased path, in stored order;
    // an empty range (at the first greater key) when none does.
    Range GetPathRange(std::string_view path) const;
    // Every entry in key order.
    Range ContainerBegin() const { return {m_Container.begin(), m_Container.end()}; }

    // The first object stored under exactly this path, in stored order, that
    // derives from classID, or, for a game object, its first component that
    // does; objects load on demand. Null when none fits.
    Object* FindResource(std::string_view path, ClassID classID) const;
    // Every such object stored under the path or under a folder it names
    // (see IsResourcePathUnder), in key order; appended to out.
    void FindAllResources(std::string_view path, ClassID classID, std::vector<Object*>& out) const;

    // Tools and tests fill it; the player only reads it from "mainData".
    Container& GetContainerInternal() { return m_Container; }

private:
    Container m_Container;
};

// The loaded resource manager; null before "mainData" provides one.
ResourceManager* GetResourceManager();

// True when key begins with path (letters compared without ASCII case) and
// either ends there or goes on with '/': "textures" takes "textures" and
// "textures/sky" but not "texturesky". An empty path takes every key.
bool IsResourcePathUnder(std::string_view key, std::string_view path);
