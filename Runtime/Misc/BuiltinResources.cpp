/*
 * Finds the engine's built-in resources by name and class, and loads them from the built-in
 * resources file by local id. RegisterAll copies the fixed tables into the lookup that GetResource
 * searches, so it has to run before the first request. RegisterSpecialScripts works the other way
 * round: it creates script objects in memory and binds them to ids of that file, so that stored
 * references reach them. The material and mesh helpers go through one shared instance. The ids
 * must agree with the stored file, as nothing here can work them out from a name.
 */
#include "Runtime/Misc/BuiltinResources.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Serialize/SerializedFileManager.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// One resource: where it lies in the file and the name it is asked for by, with its extension and
// any folder.
struct BuiltinRow
{
    int32_t localID;
    const char* name;
};

// The rows of one class. The pointer does not carry the array's length, so the count travels with
// it.
struct BuiltinClassRows
{
    // Turned into a class id by the class registry when the rows are registered.
    const char* className;
    const BuiltinRow* rows;
    size_t count;
};

// Which object lies at which local id of the built-in resources file.
constexpr BuiltinRow kShaders[] = {
    {6, "Normal-VertexLit.shader"},
    {1, "Normal-DiffuseFast.shader"},
    {7, "Normal-Diffuse.shader"},
    {2, "Normal-Bumped.shader"},
    {3, "Normal-Glossy.shader"},
    {4, "Normal-BumpSpec.shader"},
    {5, "Normal-DiffuseDetail.shader"},
    {14, "Illumin-VertexLit.shader"},
    {10, "Illumin-Diffuse.shader"},
    {11, "Illumin-Bumped.shader"},
    {12, "Illumin-Glossy.shader"},
    {13, "Illumin-BumpSpec.shader"},
    {24, "Reflect-VertexLit.shader"},
    {25, "Reflect-BumpNolight.shader"},
    {20, "Reflect-Diffuse.shader"},
    {21, "Reflect-Bumped.shader"},
    {26, "Reflect-BumpVertexLit.shader"},
    {22, "Reflect-Glossy.shader"},
    {23, "Reflect-BumpSpec.shader"},
    {34, "Alpha-VertexLit.shader"},
    {30, "Alpha-Diffuse.shader"},
    {31, "Alpha-Bumped.shader"},
    {32, "Alpha-Glossy.shader"},
    {33, "Alpha-BumpSpec.shader"},
    {50, "AlphaTest-VertexLit.shader"},
    {51, "AlphaTest-Diffuse.shader"},
    {52, "AlphaTest-Bumped.shader"},
    {53, "AlphaTest-Glossy.shader"},
    {54, "AlphaTest-BumpSpec.shader"},
    {40, "Lightmap-VertexLit.shader"},
    {41, "Lightmap-Diffuse.shader"},
    {42, "Lightmap-Bumped.shader"},
    {43, "Lightmap-Glossy.shader"},
    {44, "Lightmap-BumpSpec.shader"},
    {8, "Normal-Parallax.shader"},
    {9, "Normal-ParallaxSpec.shader"},
    {15, "Illumin-Parallax.shader"},
    {16, "Illumin-ParallaxSpec.shader"},
    {27, "Reflect-Parallax.shader"},
    {28, "Reflect-ParallaxSpec.shader"},
    {35, "Alpha-Parallax.shader"},
    {36, "Alpha-ParallaxSpec.shader"},
    {60, "Shadow-ScreenBlur.shader"},
    {100, "Decal.shader"},
    {101, "Flare.shader"},
    {103, "skybox cubed.shader"},
    {104, "skybox.shader"},
    {200, "Particle Add.shader"},
    {201, "Particle AddMultiply.shader"},
    {202, "Particle AddSmooth.shader"},
    {203, "Particle Alpha Blend.shader"},
    {205, "Particle Multiply.shader"},
    {206, "Particle MultiplyDouble.shader"},
    {207, "Particle Premultiply Blend.shader"},
    {208, "Particle VertexLit Blended.shader"},
    {10101, "Font.shader"},
    {10500, "TerrainShaders/Details/VertexLit.shader"},
    {10501, "TerrainShaders/Details/WavingGrass.shader"},
    {10502, "TerrainShaders/Details/WavingGrassBillboard.shader"},
    {10516, "TerrainShaders/Splats/BaseMapVertexLit.shader"},
    {10515, "TerrainShaders/Splats/BaseMapLightmap.shader"},
    {10519, "TerrainShaders/Splats/BaseMapRealtime.shader"},
    {10506, "TerrainShaders/Splats/FirstPassVertexLit.shader"},
    {10505, "TerrainShaders/Splats/FirstPassLightmap.shader"},
    {10504, "TerrainShaders/Splats/AddPassVertexLit.shader"},
    {10503, "TerrainShaders/Splats/AddPassLightmap.shader"},
    {10507, "TerrainShaders/Trees/BillboardTree.shader"},
    {10508, "TerrainShaders/Trees/SH-Tree Bark rendertex.shader"},
    {10509, "TerrainShaders/Trees/SH-Tree Bark.shader"},
    {10510, "TerrainShaders/Trees/SH-Tree Leaves rendertex.shader"},
    {10511, "TerrainShaders/Trees/SH-Tree Leaves.shader"},
    {10512, "TerrainShaders/Vegetation-TwoPassUnlit.shader"},
    {10517, "TerrainShaders/Splats/AddPassRealtime.shader"},
    {10518, "TerrainShaders/Splats/FirstPassRealtime.shader"},
};

// Ids must differ across all the class tables, not just within one, because Register checks them
// against a single set. Names may repeat between classes: "Arial Rounded Bold.ttf" is a texture
// (10103), a material (10100) and a font (10102), and the class asked for decides which is
// returned.
constexpr BuiltinRow kTextures[] = {
    {10001, "Soft.psd"},
    {10103, "Arial Rounded Bold.ttf"},
    {10300, "Default-Particle.psd"},
    {10401, "EscToExit_back.png"},
    {10402, "EscToExit_text.png"},
    {11001, "GameSkin/box.png"},
    {11002, "GameSkin/button active.png"},
    {11003, "GameSkin/button hover.png"},
    {11004, "GameSkin/button on hover.png"},
    {11005, "GameSkin/button on.png"},
    {11006, "GameSkin/button.png"},
    {11007, "GameSkin/horizontal scrollbar thumb.png"},
    {11008, "GameSkin/horizontal scrollbar.png"},
    {11009, "GameSkin/horizontalslider.png"},
    {11010, "GameSkin/slider thumb active.png"},
    {11011, "GameSkin/slider thumb.png"},
    // The file stores this image under this spelling.
    {11012, "GameSkin/slidert humb hover.png"},
    {11013, "GameSkin/toggle active.png"},
    {11014, "GameSkin/toggle hover.png"},
    {11015, "GameSkin/toggle on hover.png"},
    {11016, "GameSkin/toggle on.png"},
    {11017, "GameSkin/toggle on active.png"},
    {11018, "GameSkin/toggle.png"},
    {11019, "GameSkin/vertical scrollbar thumb.png"},
    {11020, "GameSkin/vertical scrollbar.png"},
    {11021, "GameSkin/verticalslider.png"},
    {11022, "GameSkin/window on.png"},
    {11023, "GameSkin/window.png"},
    {11024, "GameSkin/textfield.png"},
    {11025, "GameSkin/textfield on.png"},
    {11026, "GameSkin/textfield hover.png"},
};

constexpr BuiltinRow kMaterials[] = {
    {10100, "Arial Rounded Bold.ttf"},
    // Our own: the material GUI texts copy when neither they nor a font
    // give one.
    {10104, "Font.mat"},
    {10301, "Default-Particle.mat"},
    {10302, "Default-Diffuse.mat"},
};

constexpr BuiltinRow kFonts[] = {
    {10102, "Arial Rounded Bold.ttf"},
};

// "Cylinder.mb" (10203) and "New-Cylinder.mb" (10206) are separate meshes, as are the other such
// pairs, so neither name can stand in for the other.
constexpr BuiltinRow kMeshes[] = {
    {10202, "Cube.mb"},        {10206, "New-Cylinder.mb"}, {10207, "New-Sphere.mb"},
    {10208, "New-Capsule.mb"}, {10209, "New-Plane.mb"},    {10200, "Sphere.mb"},
    {10203, "Cylinder.mb"},    {10204, "Plane.mb"},        {10205, "Capsule.mb"},
};

// Listed under the native class. GetResource compares native classes only, so it does not check
// which script the behaviour runs.
constexpr BuiltinRow kBehaviours[] = {
    {11000, "GameSkin/GameSkin.guiskin"},
};

// std::size takes each count from its array, so a new row needs no other change; a new table needs
// an entry here or it is never registered.
constexpr BuiltinClassRows kBuiltinClasses[] = {
    {"Shader", kShaders, std::size(kShaders)},       {"Texture2D", kTextures, std::size(kTextures)},
    {"Material", kMaterials, std::size(kMaterials)}, {"Font", kFonts, std::size(kFonts)},
    {"Mesh", kMeshes, std::size(kMeshes)},           {"MonoBehaviour", kBehaviours, std::size(kBehaviours)},
};

// Script classes the engine provides itself; stored references to these
// ids in the built-in resources file name them.
constexpr BuiltinRow kSpecialScripts[] = {
    {12000, "Terrain"},
    {12001, "GUISkin"},
};
} // namespace

// Meant to run once per instance: a second run would log every id as registered twice.
void BuiltinResources::RegisterAll()
{
    for (const BuiltinClassRows& rows : kBuiltinClasses)
    {
        for (size_t i = 0; i < rows.count; ++i)
            Register(rows.rows[i].localID, rows.rows[i].name, rows.className);
    }
}

void BuiltinResources::Register(int32_t localID, std::string_view name, std::string_view className)
{
    // A repeated id is only reported; the row is still added below. The name is printed with an
    // explicit length because a string_view need not end in a zero.
    if (!m_LocalIDs.insert(localID).second)
        ErrorString(
            FormatString("File ID %d is registered twice (%.*s)", localID, static_cast<int>(name.size()), name.data()));
    // The class name is resolved once here, so lookups compare ids instead of text.
    m_Resources.emplace(std::string(name), Entry{GetClassRegistry().ClassIDFromName(className), localID});
}

// Walks the rows of that name and returns the first that fits the class and loads. Asking for
// "Arial Rounded Bold.ttf" as a material passes over the texture and font rows and loads id 10100.
Object* BuiltinResources::GetResource(ClassID wanted, std::string_view name, uint32_t hideFlags)
{
    const ClassRegistry& registry = GetClassRegistry();
    SerializedFileManager* files = GetSerializedFileManager();
    const auto [first, last] = m_Resources.equal_range(name);
    for (auto it = first; it != last; ++it)
    {
        const Entry& entry = it->second;
        // Tested before loading, so rows of other classes are not read from the file. A base class
        // may be asked for too, as derived classes pass.
        if (!registry.IsKnownAndDerivesFrom(entry.classID, wanted))
            continue;
        // Id 0 stands for no object; a missing manager therefore ends in the same error as a
        // failed load.
        const InstanceID id =
            files != nullptr ? files->PathAndLocalIDToInstanceID(kBuiltinResourcesPath, entry.localID) : 0;
        Object* object = id != 0 ? LoadObjectByInstanceID(id) : nullptr;
        // The row only says what should lie at the id, so the loaded object's own class is tested
        // as well.
        if (object != nullptr && object->IsDerivedFromClass(wanted))
        {
            // Set on each successful request, so the flags of the latest caller apply.
            object->SetHideFlags(hideFlags);
            return object;
        }
        ErrorString("The resource " + it->first + " could not be loaded from the resource file!");
    }
    // A name without a row of the wanted class ends here with nothing logged; the error above is
    // for rows that fit but failed to load.
    return nullptr;
}

// Creates one script asset per row, fills it in, and binds it to its id in the built-in resources
// file. A row that fails is logged and skipped, and the others still go ahead.
void BuiltinResources::RegisterSpecialScripts()
{
    SerializedFileManager* files = GetSerializedFileManager();
    for (const BuiltinRow& row : kSpecialScripts)
    {
        Object* object = CreateObjectOfClass(ClassIDs::kMonoScript);
        TextAsset* script = ObjectCast<TextAsset>(object);
        if (script == nullptr)
        {
            ErrorString(FormatString("The built-in script class %s needs the script asset class", row.name));
            // An object that was created but is no text asset would otherwise stay behind with
            // nothing using it.
            if (object != nullptr)
                DestroyObject(object);
            continue;
        }
        // Defaults come first so that they cannot overwrite the name and text set below.
        script->ResetToDefaults();
        // One of the engine's own script classes: no path, not an editor script.
        if (auto* monoScript = ObjectCast<MonoScript>(script))
            monoScript->Init("", row.name, "Korva Engine Special", false);
        script->SetName(row.name);
        script->SetScript(row.name);
        script->SetDirty();
        // This ties the object to its place in the file: a stored reference to id 12001 then means
        // the "GUISkin" script made here. Without a manager the scripts exist but are bound to no
        // file.
        if (files != nullptr)
            files->BindObjectToFile(script->GetInstanceID(), row.localID, kBuiltinResourcesPath);
        script->SetHideFlags(4);
    }
}

BuiltinResources& GetBuiltinResources()
{
    // Created on the first call and kept until the program ends; it holds no resources until they
    // are registered.
    static BuiltinResources s_Resources;
    return s_Resources;
}

// The name needs its extension, as in "Default-Diffuse.mat". Null when it is not registered or
// does not load.
Object* GetBuiltinMaterial(std::string_view name)
{
    return GetBuiltinResources().GetResource(ClassIDs::kMaterial, name, kBuiltinResourceHideFlags);
}

Object* GetBuiltinMesh(std::string_view name)
{
    return GetBuiltinResources().GetResource(ClassIDs::kMesh, name, kBuiltinResourceHideFlags);
}

// Whatever refers to the file by this library path is served from the absolute path instead, so
// the redirect has to be in place before such a reference is followed.
void RedirectBuiltinResourcesFile(SerializedFileManager& manager)
{
    manager.SetPathRedirect("library/korva default resources", MakeAbsolutePath(kBuiltinResourcesFileName));
}
