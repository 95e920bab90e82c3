// korva-resources-builder: writes the built-in resources file every data
// folder carries ("korva/korva default resources"): the primitive meshes,
// the built-in shaders (BuiltinShaders.cpp lists them), the default material
// and the built-in font, each at the local id the player's table of built-in
// resources gives its name, and the spot lights' default cookie.
//
//   korva-resources-builder OUTPUT

#include "Runtime/BaseClasses/EngineClassInitialization.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"
#include "Tools/BuiltinResources/BuiltinFont.h"
#include "Tools/BuiltinResources/BuiltinShaders.h"
#include "Tools/BuiltinResources/GameSkin.h"
#include "Tools/BuiltinResources/PrimitiveMeshes.h"
#include "Tools/BuiltinResources/SpotCookie.h"
#include "Tools/CommandLine/ToolCommandLine.h"

#include <cstdio>
#include <map>
#include <vector>

namespace
{
struct MeshRow
{
    int32_t localID;
    const char* name;
    PrimitiveShape shape;
};

constexpr MeshRow kMeshes[] = {
    {10202, "Cube", PrimitiveShape::kCube},     {10206, "Cylinder", PrimitiveShape::kCylinder},
    {10207, "Sphere", PrimitiveShape::kSphere}, {10208, "Capsule", PrimitiveShape::kCapsule},
    {10209, "Plane", PrimitiveShape::kPlane},
};
constexpr int32_t kDefaultMaterialID = 10302;
// "Soft.psd", the cookie of spot lights without their own.
constexpr int32_t kSpotCookieID = 10001;
// The built-in font, its material, shader and texture, all under the font's
// name but the shader.
constexpr int32_t kFontMaterialID = 10100;
constexpr int32_t kFontID = 10102;
constexpr int32_t kFontTextureID = 10103;
// The text material fetched by its own name: the font's shader and texture.
constexpr int32_t kTextMaterialID = 10104;
// The scripted GUI's skin, an object of the engine's own skin script, which
// the player provides at its local id without reading it from the file.
constexpr int32_t kGameSkinID = 11000;
constexpr int32_t kSkinScriptID = 12001;

constexpr char kUsage[] = "usage: korva-resources-builder <output file>\n"
                          "Writes the built-in resources file every data folder carries: the primitive\n"
                          "meshes, the vertex-lit, diffuse, shadow blur, sky and font shaders, the\n"
                          "default material, the built-in font, the scripted GUI's skin and the spot\n"
                          "lights' default cookie.\n";
} // namespace

int main(int argc, char** argv)
{
    if (const std::optional<int> exitCode = CheckToolCommandLine(argc, argv, "korva-resources-builder", kUsage))
        return *exitCode;
    if (argc != 2)
    {
        std::fputs(kUsage, stderr);
        return 2;
    }
    RegisterEngineClasses();
    InitializeEngineClasses();
    // Shaders parse their text when it is set, which needs a device.
    ScopedRecordingDevice device;

    SerializedFileWriter writer(6, false);
    std::vector<Object*> written;
    std::map<int32_t, Shader*> shaders;
    for (const BuiltinShaderRow& row : GetBuiltinShaders())
    {
        Shader* shader = CreateObject<Shader>();
        written.push_back(shader);
        if (!shader->SetScriptText(row.text))
        {
            std::fprintf(stderr, "the shader %d does not parse\n", row.localID);
            for (Object* object : written)
                DestroyObject(object);
            return 1;
        }
        writer.MapInstanceID(shader->GetInstanceID(), {0, row.localID});
        shaders[row.localID] = shader;
    }
    Shader* fontShader = shaders.at(kBuiltinFontShaderID);

    Material* material = CreateObject<Material>();
    material->SetName("Default-Diffuse");
    material->SetShader(shaders.at(kBuiltinDiffuseShaderID));
    material->SetColor(FastPropertyName("_Color"), ColorRGBA{1, 1, 1, 1});
    written.push_back(material);

    // The file lists its objects by ascending local id: the font's shader
    // comes with the font's other objects.
    for (const auto& [localID, shader] : shaders)
    {
        if (localID < kSpotCookieID)
            writer.AddEngineObject(localID, *shader);
    }
    Texture2D* spotCookie = CreateObject<Texture2D>();
    spotCookie->SetName("Soft");
    DrawSpotCookie(*spotCookie);
    writer.AddEngineObject(kSpotCookieID, *spotCookie);
    written.push_back(spotCookie);
    for (const auto& [localID, shader] : shaders)
    {
        if (localID > kSpotCookieID && localID < kFontMaterialID)
            writer.AddEngineObject(localID, *shader);
    }
    Texture2D* fontTexture = CreateObject<Texture2D>();
    fontTexture->SetName("Font Texture");
    DrawBuiltinFontTexture(*fontTexture);
    written.push_back(fontTexture);
    Material* fontMaterial = CreateObject<Material>();
    fontMaterial->SetName("Font Material");
    fontMaterial->SetShader(fontShader);
    fontMaterial->SetTexture(FastPropertyName("_MainTex"), fontTexture);
    written.push_back(fontMaterial);
    Material* textMaterial = CreateObject<Material>();
    textMaterial->SetName("Font");
    textMaterial->SetShader(fontShader);
    textMaterial->SetTexture(FastPropertyName("_MainTex"), fontTexture);
    written.push_back(textMaterial);
    Font* font = CreateObject<Font>();
    font->SetName("Arial Rounded Bold");
    SetUpBuiltinFont(*font, *fontMaterial, *fontTexture);
    written.push_back(font);
    writer.MapInstanceID(fontTexture->GetInstanceID(), {0, kFontTextureID});
    writer.MapInstanceID(fontMaterial->GetInstanceID(), {0, kFontMaterialID});
    writer.AddEngineObject(kFontMaterialID, *fontMaterial);
    writer.AddEngineObject(kBuiltinFontShaderID, *fontShader);
    writer.AddEngineObject(kFontID, *font);
    writer.AddEngineObject(kFontTextureID, *fontTexture);
    writer.AddEngineObject(kTextMaterialID, *textMaterial);

    for (const MeshRow& row : kMeshes)
    {
        Mesh* mesh = CreateObject<Mesh>();
        mesh->SetName(row.name);
        BuildPrimitiveMesh(row.shape, *mesh);
        writer.AddEngineObject(row.localID, *mesh);
        written.push_back(mesh);
    }
    writer.AddEngineObject(kDefaultMaterialID, *material);

    MonoScript* skinScript = CreateObject<MonoScript>();
    skinScript->Init("", "GUISkin", "Korva Engine Special", false);
    written.push_back(skinScript);
    writer.MapInstanceID(skinScript->GetInstanceID(), {0, kSkinScriptID});
    MonoBehaviour* skin = CreateObject<MonoBehaviour>();
    skin->SetName("GameSkin");
    skin->SetScript(skinScript->GetInstanceID());
    written.push_back(skin);
    writer.AddEngineObjectWithTrailingFields(kGameSkinID, *skin, StoreGameSkinFields(kFontID));
    for (const GameSkinTexture& row : GetGameSkinTextures())
    {
        Texture2D* texture = CreateObject<Texture2D>();
        texture->SetName(row.name);
        DrawGameSkinTexture(row.localID, *texture);
        writer.AddEngineObject(row.localID, *texture);
        written.push_back(texture);
    }
    const bool ok = writer.WriteFile(argv[1]);
    for (Object* object : written)
        DestroyObject(object);
    CleanupShaderSystem();
    return ok ? 0 : 1;
}
