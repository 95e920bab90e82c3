#include "Runtime/Misc/BuiltinResources.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "Player/EngineSubsystems.h"
#include "Runtime/BaseClasses/Primitives.h"
#include "Runtime/Filters/Mesh/MeshFilter.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/DefaultFont.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/SerializedFileManager.h"
#include "Tests/Runtime/Misc/BuiltinResources/StandInAssets.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Serialize/InstalledFileManager.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"
#include "Tests/Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{
struct StoredAsset
{
    int32_t localID;
    ClassID classID;
    const char* name;
};

// The assets of the resource file most tests use: the font with its
// material and texture, the default material and the primitive meshes. A
// material stands where "New-Capsule.mb" should be, and "Capsule.mb" (10205)
// is missing.
const std::vector<StoredAsset> kDefaultAssets = {
    {10100, StandIn::Material::kClassID, "font material"},
    {10102, StandIn::Font::kClassID, "font"},
    {10103, StandIn::Texture2D::kClassID, "font texture"},
    {10104, StandIn::Material::kClassID, "text material"},
    {10302, StandIn::Material::kClassID, "default diffuse"},
    {10202, StandIn::Mesh::kClassID, "cube"},
    {10206, StandIn::Mesh::kClassID, "cylinder"},
    {10207, StandIn::Mesh::kClassID, "sphere"},
    {10208, StandIn::Mesh::kClassID, "capsule"},
    {10209, StandIn::Mesh::kClassID, "plane"},
    {10203, StandIn::Material::kClassID, "not a mesh"},
    {6, StandIn::Shader::kClassID, "vertex lit"},
};

// The process's own table, which primitives use; a row registered twice
// would be an error.
void RegisterProcessTableOnce()
{
    static bool s_Registered = false;
    if (!s_Registered)
    {
        GetBuiltinResources().RegisterAll();
        s_Registered = true;
    }
}

// A data folder whose built-in resources file holds the given assets, a
// player file manager with the start-up redirect, and a table with every
// built-in row.
class BuiltinResourcesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetBaseFolder(m_Folder.GetPath());
        m_Manager = std::make_unique<InstalledFileManager>();
        RedirectBuiltinResourcesFile(*m_Manager);
        m_Table.RegisterAll();
    }

    void TearDown() override
    {
        std::vector<InstanceID> loaded;
        Object::FindAllDerivedObjects(Object::kClassID, &loaded);
        for (InstanceID id : loaded)
        {
            if (Object* object = FindObjectByInstanceID(id);
                object != nullptr && !object->IsDerivedFromClass(ClassIDs::kGameManager))
                DestroyObject(object);
        }
        m_Manager.reset();
        SetBaseFolder("");
        CleanupShaderSystem();
    }

    void WriteResourceFile(const std::vector<StoredAsset>& assets)
    {
        std::vector<StoredAsset> sorted = assets;
        std::sort(sorted.begin(), sorted.end(),
                  [](const StoredAsset& a, const StoredAsset& b) { return a.localID < b.localID; });
        SerializedFileWriter writer(6, false);
        for (const StoredAsset& asset : sorted)
        {
            Object* object = CreateObjectOfClass(asset.classID);
            ASSERT_NE(object, nullptr);
            object->SetName(asset.name);
            // A shader's name is the one its text gives.
            if (auto* shader = ObjectCast<StandIn::Shader>(object))
                shader->SetScript(std::string("Shader \"") + asset.name + "\" { SubShader { Pass { } } }");
            writer.AddEngineObject(asset.localID, *object);
            DestroyObject(object);
        }
        m_Folder.MakeFolder("korva");
        ASSERT_TRUE(writer.WriteFile(m_Folder.GetPath() + "/" + kBuiltinResourcesFileName));
    }

    InstanceID IDOf(int32_t localID) { return m_Manager->PathAndLocalIDToInstanceID(kBuiltinResourcesPath, localID); }

    // Shaders parse their text when made or loaded.
    ScopedRecordingDevice m_Device;
    TemporaryFolder m_Folder;
    std::unique_ptr<PlayerFileManager> m_Manager;
    BuiltinResources m_Table;
};

TEST_F(BuiltinResourcesTest, NameAndClassPickTheEntryAndTheObjectGetsTheHideFlags)
{
    WriteResourceFile(kDefaultAssets);
    const struct
    {
        ClassID wanted;
        const char* name;
        const char* found; // null: no object
    } rows[] = {
        // One name, three classes.
        {StandIn::Material::kClassID, "Arial Rounded Bold.ttf", "font material"},
        {StandIn::Font::kClassID, "Arial Rounded Bold.ttf", "font"},
        {StandIn::Texture2D::kClassID, "Arial Rounded Bold.ttf", "font texture"},
        // A base class finds the derived resource; the first fitting entry
        // in registration order wins (the texture rows come before the
        // material and font rows).
        {StandIn::Texture::kClassID, "Arial Rounded Bold.ttf", "font texture"},
        {Object::kClassID, "Arial Rounded Bold.ttf", "font texture"},
        {StandIn::Shader::kClassID, "Normal-VertexLit.shader", "vertex lit"},
        {StandIn::Material::kClassID, "Default-Diffuse.mat", "default diffuse"},
        {StandIn::Material::kClassID, "Font.mat", "text material"},
        // No entry of a fitting class, or no entry at all: null, silently.
        {StandIn::Shader::kClassID, "Default-Diffuse.mat", nullptr},
        {StandIn::Material::kClassID, "default-diffuse.mat", nullptr},
        {StandIn::Material::kClassID, "No Such Resource", nullptr},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << row.name << " as class " << row.wanted);
        LogCapture log;
        Object* object = m_Table.GetResource(row.wanted, row.name, 15);
        EXPECT_EQ(log.GetText(), "");
        if (row.found == nullptr)
        {
            EXPECT_EQ(object, nullptr);
            continue;
        }
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetName(), row.found);
        EXPECT_EQ(object->GetHideFlags(), 15u);
    }
}

TEST_F(BuiltinResourcesTest, ResourcesLoadOnFirstRequestAndStayLoaded)
{
    WriteResourceFile(kDefaultAssets);
    EXPECT_EQ(FindObjectByInstanceID(IDOf(10302)), nullptr);

    Object* material = m_Table.GetResource(StandIn::Material::kClassID, "Default-Diffuse.mat", 9);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material, FindObjectByInstanceID(IDOf(10302)));
    // Only what was asked for is read.
    EXPECT_EQ(FindObjectByInstanceID(IDOf(10100)), nullptr);

    EXPECT_EQ(m_Table.GetResource(StandIn::Material::kClassID, "Default-Diffuse.mat", 15), material);
    EXPECT_EQ(material->GetHideFlags(), 15u);
}

TEST_F(BuiltinResourcesTest, BothSpellingsOfTheFileNameReachTheFileInTheDataFolder)
{
    WriteResourceFile(kDefaultAssets);
    EXPECT_EQ(m_Manager->PathAndLocalIDToInstanceID("library/korva default resources", 10302), IDOf(10302));
    EXPECT_EQ(m_Manager->PathAndLocalIDToInstanceID("LIBRARY/Korva Default Resources", 10302), IDOf(10302));
    EXPECT_NE(m_Table.GetResource(StandIn::Material::kClassID, "Default-Diffuse.mat", 15), nullptr);
}

TEST_F(BuiltinResourcesTest, WithoutTheRedirectTheFileIsLookedForUnderItsOwnName)
{
    // The file at "Library/..." inside the data folder is not the built-in
    // resources file; only the redirect makes "korva/..." reachable.
    WriteResourceFile(kDefaultAssets);
    m_Manager.reset();
    m_Manager = std::make_unique<InstalledFileManager>();
    LogCapture log;
    EXPECT_EQ(m_Table.GetResource(StandIn::Material::kClassID, "Default-Diffuse.mat", 15), nullptr);
    EXPECT_TRUE(log.Contains("The resource Default-Diffuse.mat could not be loaded from the resource file!"))
        << log.GetText();
}

TEST_F(BuiltinResourcesTest, EntriesThatDoNotLoadAsTheirClassAreReportedAndSkipped)
{
    WriteResourceFile(kDefaultAssets);
    const struct
    {
        const char* name;
        const char* why;
    } rows[] = {
        {"Cylinder.mb", "a material is stored at its id"},
        {"Capsule.mb", "nothing is stored at its id"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.why);
        LogCapture log;
        EXPECT_EQ(m_Table.GetResource(StandIn::Mesh::kClassID, row.name, 15), nullptr);
        EXPECT_TRUE(
            log.Contains(std::string("The resource ") + row.name + " could not be loaded from the resource file!"))
            << log.GetText();
    }

    // A later entry of the same name is tried after a failed one.
    BuiltinResources table;
    table.Register(10205, "Twin", "Texture2D");
    table.Register(10302, "Twin", "Material");
    LogCapture log;
    Object* object = table.GetResource(Object::kClassID, "Twin", 15);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetName(), "default diffuse");
    EXPECT_TRUE(log.Contains("The resource Twin could not be loaded from the resource file!")) << log.GetText();
}

TEST_F(BuiltinResourcesTest, AMissingResourceFileFailsEveryLookup)
{
    LogCapture log;
    EXPECT_EQ(m_Table.GetResource(StandIn::Font::kClassID, "Arial Rounded Bold.ttf", 15), nullptr);
    EXPECT_TRUE(log.Contains("The resource Arial Rounded Bold.ttf could not be loaded from the resource file!"))
        << log.GetText();
}

TEST_F(BuiltinResourcesTest, ALocalIDRegisteredTwiceIsReportedAndStillAdded)
{
    WriteResourceFile(kDefaultAssets);
    {
        // The engine's own rows never repeat an id.
        LogCapture log;
        BuiltinResources table;
        table.RegisterAll();
        EXPECT_EQ(log.GetText(), "");
    }
    LogCapture log;
    m_Table.Register(10302, "Another Diffuse", "Material");
    EXPECT_TRUE(log.Contains("File ID 10302 is registered twice (Another Diffuse)")) << log.GetText();
    Object* object = m_Table.GetResource(StandIn::Material::kClassID, "Another Diffuse", 15);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetName(), "default diffuse");
}

TEST_F(BuiltinResourcesTest, TheSpecialScriptsAnswerStoredReferencesWithoutReadingTheFile)
{
    // No resource file at all: the scripts must come from memory.
    m_Table.RegisterSpecialScripts();
    const struct
    {
        int32_t localID;
        const char* className;
    } rows[] = {{12000, "Terrain"}, {12001, "GUISkin"}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.className);
        MonoScript* script =
            PPtr<MonoScript>(m_Manager->PathAndLocalIDToInstanceID("library/korva default resources", row.localID))
                .Dereference();
        ASSERT_NE(script, nullptr);
        EXPECT_EQ(script->GetName(), row.className);
        EXPECT_EQ(script->GetScript(), row.className);
        // One of the engine's own script classes.
        EXPECT_EQ(script->GetScriptClassName(), row.className);
        EXPECT_EQ(script->GetNamespace(), "KorvaEngine");
        EXPECT_FALSE(script->IsEditorScript());
        EXPECT_EQ(script->GetHideFlags(), 4u);
        EXPECT_EQ(script->GetFlags() & 3u, 3u);
    }
}

TEST_F(BuiltinResourcesTest, PrimitivesFindTheirMeshAndMaterialAmongTheBuiltinResources)
{
    WriteResourceFile(kDefaultAssets);
    RegisterProcessTableOnce();
    const char* expectedMeshes[kPrimitiveTypeCount] = {"sphere", "capsule", "cylinder", "cube", "plane"};
    for (int primitive = 0; primitive < kPrimitiveTypeCount; ++primitive)
    {
        const PrimitiveDescription* description = GetPrimitiveDescription(primitive);
        SCOPED_TRACE(description->name);
        Object* mesh = GetBuiltinMesh(description->meshName);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetClassName(), "Mesh");
        EXPECT_EQ(mesh->GetName(), expectedMeshes[primitive]);
        EXPECT_EQ(mesh->GetHideFlags(), 15u);
    }
    Object* material = GetBuiltinMaterial(kPrimitiveMaterialName);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetName(), "default diffuse");
    EXPECT_EQ(material->GetHideFlags(), 15u);
}
// Texts that name no font get the built-in one, hidden, through the wiring
// table's row.
TEST_F(BuiltinResourcesTest, TheDefaultFontIsTheBuiltinFont)
{
    WriteResourceFile(kDefaultAssets);
    RegisterProcessTableOnce();
    EXPECT_EQ(GetDefaultFont(), nullptr);
    const EngineSubsystem& source = GetEngineSubsystem(EngineLink::kDefaultFont);
    source.install();
    Font* font = GetDefaultFont();
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetName(), "font");
    EXPECT_EQ(font->GetHideFlags(), 15u);
    EXPECT_EQ(GetDefaultFont(), font);
    source.uninstall();
    EXPECT_EQ(GetDefaultFont(), nullptr);
}

// A primitive is a game object whose mesh filter shows the built-in mesh and
// whose renderer draws it with the built-in default material. The mesh
// collider is not part of this program: its refusal is logged and the rest
// of the primitive is made.
TEST_F(BuiltinResourcesTest, APrimitivesRendererDrawsItsBuiltinMeshWithTheDefaultMaterial)
{
    WriteResourceFile(kDefaultAssets);
    RegisterProcessTableOnce();
    const EngineSubsystem& binder = GetEngineSubsystem(EngineLink::kPrimitiveResources);
    binder.install();
    const struct
    {
        int primitive;
        const char* name;
        const char* meshName;
        const char* collider;
    } cases[] = {{3, "Cube", "cube", "BoxCollider"},
                 {4, "Plane", "plane", "MeshCollider"},
                 {0, "Sphere", "sphere", "SphereCollider"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        GameObject* primitive = CreatePrimitive(c.primitive);
        ASSERT_NE(primitive, nullptr);
        EXPECT_EQ(primitive->GetName(), c.name);
        EXPECT_FALSE(log.Contains("doesn't exist")) << log.GetText();
        Component* collider = primitive->GetComponentOfClass(ClassIDs::kCollider);
        ASSERT_NE(collider, nullptr);
        EXPECT_EQ(collider->GetClassName(), c.collider);
        auto* filter = primitive->GetComponent<MeshFilter>();
        auto* renderer = primitive->GetComponent<MeshRenderer>();
        ASSERT_NE(filter, nullptr);
        ASSERT_NE(renderer, nullptr);
        Mesh* mesh = filter->GetSharedMesh();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetName(), c.meshName);
        EXPECT_EQ(mesh->GetHideFlags(), 15u);
        EXPECT_EQ(renderer->GetCachedMesh(), mesh);
        const Object* material = GetBuiltinMaterial(kPrimitiveMaterialName);
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(renderer->GetMaterial(0), material->GetInstanceID());
        DestroyObject(primitive);
    }
    binder.uninstall();
}
} // namespace
