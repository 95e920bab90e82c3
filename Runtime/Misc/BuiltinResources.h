#pragma once

#include "Runtime/Objects/ClassRegistry.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

class Object;
class SerializedFileManager;

// The name under which the built-in resources file is known to the file
// manager; matched without ASCII case, so "library/..." names it too.
inline constexpr const char* kBuiltinResourcesPath = "Library/korva default resources";
// Where the file lies, relative to the data folder.
inline constexpr const char* kBuiltinResourcesFileName = "korva/korva default resources";

// Hide flags handed out with the resources that stay hidden and are never
// saved with a scene.
inline constexpr uint32_t kBuiltinResourceHideFlags = 15;

// The engine-provided assets (default shaders, font, primitive meshes,
// default materials and textures, the GUI skin) by name and class. Each name
// maps to its class and its local id in the built-in resources file; an asset
// is read from that file the first time someone asks for it and stays
// loaded. Several classes may share a name (a font, its material and its
// texture). Not an engine object; one table per process. Main thread only.
class BuiltinResources
{
public:
    struct Entry
    {
        ClassID classID = kNoClassID; // kNoClassID when the class is not registered
        int32_t localID = 0;
    };
    using Table = std::multimap<std::string, Entry, std::less<>>;

    // Every asset of the built-in resources file; once at graphics start-up,
    // after the class registry exists and before any scene loads.
    void RegisterAll();
    // Adds name -> (class of className, localID). A local id registered
    // twice is logged as an error and the entry is still added.
    void Register(int32_t localID, std::string_view name, std::string_view className);

    // The first entry of that name, in registration order, whose class
    // derives from `wanted` and whose object loads with such a class; the
    // object gets hideFlags. An entry that fits by class but does not load is
    // logged and skipped. Null, without a message, when no entry of that
    // name fits by class.
    Object* GetResource(ClassID wanted, std::string_view name, uint32_t hideFlags);

    // The two script classes the engine itself provides ("Terrain" at local
    // id 12000, "GUISkin" at 12001) as in-memory script assets bound to the
    // built-in resources file, so that stored references to those ids find
    // them without reading the file. Called once at graphics start-up, after
    // RegisterAll; logged and skipped when the script asset class is not
    // registered.
    void RegisterSpecialScripts();

    const Table& GetTable() const { return m_Resources; }

private:
    Table m_Resources;
    std::set<int32_t> m_LocalIDs;
};

BuiltinResources& GetBuiltinResources();

// The built-in material of that name (hide flags 15); null when there is
// none.
Object* GetBuiltinMaterial(std::string_view name);
// The built-in mesh of that name (hide flags 15), as primitives use it; null
// when there is none.
Object* GetBuiltinMesh(std::string_view name);

// Points the file manager's name of the built-in resources file at the file
// in the data folder (the base folder); start-up does this once.
void RedirectBuiltinResourcesFile(SerializedFileManager& manager);
