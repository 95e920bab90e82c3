/*
 * Tests how a Material keeps its values in two sheets and how they reach drawing and files. The
 * saved sheet is what gets stored; the runtime sheet is built from it and the shader's properties,
 * and is what a pass draws with. Rebuilding discards whatever lives only in the runtime sheet, and
 * many cases here depend on when that happens. Further cases cover property blocks that override a
 * sheet for one draw, shader statics pushed to all users, and materials written to an in-memory
 * file and loaded back.
 */
#include "Runtime/Shaders/Material.h"

#include "Runtime/Serialize/SerializedFileManager.h"
#include "Runtime/Serialize/TransferFunctions/PointerRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/CGProgram.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Tests/Runtime/Shaders/ShaderAssetTestSupport.h"
#include "Tests/Support/Graphics/FakeTexture.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Serialize/InstalledFileManager.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"

#include <algorithm>
#include <memory>

namespace
{
// Declares one property of each saved kind, a colour, a float and a texture, with defaults the
// tests count on: white and 0.5. The pass draws with the colour and the texture.
const char* const kTintShaderText =
    "Shader \"Tint\" { Properties { _Color (\"C\", Color) = (1,1,1,1) _Shine (\"S\", Range(0,1)) = 0.5 _MainTex "
    "(\"T\", 2D) = \"white\" { } } SubShader { Pass { Color [_Color] SetTexture [_MainTex] { combine texture * "
    "primary } } } }";

class MaterialTest : public ShaderAssetTest
{
protected:
    // The name "Mat" is relied on by the instance and stored layout tests. With a null shader the
    // material keeps none, so a test can fill its saved sheet before the first SetShader.
    Material& NewMaterial(Shader* shader)
    {
        auto& material = Own(CreateObject<Material>());
        material.SetName("Mat");
        if (shader != nullptr)
            material.SetShader(shader);
        return material;
    }

    FakeTexture& NewTexture(TextureDimension dimension) { return Own(MakeFakeTexture(dimension)); }

    const FastPropertyName m_Color{"_Color"};
    const FastPropertyName m_Shine{"_Shine"};
    const FastPropertyName m_MainTex{"_MainTex"};
};

TEST_F(MaterialTest, SettersWriteTheSavedSheetOnlyWhereItHasTheName)
{
    Shader& shader = AddShader(kTintShaderText);
    Material& material = NewMaterial(&shader);
    // Assigning the shader already put its properties into the saved sheet, each with the shader's
    // default.
    ASSERT_EQ(material.GetSavedProperties().m_Floats.count(m_Shine), 1u);
    EXPECT_EQ(material.GetFloat(m_Shine), 0.5f);

    // The saved sheet has both names, so these values go to the saved and the runtime sheet and
    // will outlast a rebuild.
    material.SetFloat(m_Shine, 0.75f);
    material.SetColor(m_Color, ColorRGBA{1, 0, 0, 1});
    EXPECT_EQ(material.GetSavedProperties().m_Floats.at(m_Shine), 0.75f);
    EXPECT_EQ(material.GetColor(m_Color), (Vector4f{1, 0, 0, 1}));

    // A name only the runtime sheet has: drawn with, never saved, lost at
    // the next rebuild.
    material.GetSavedProperties().m_Floats.erase(m_Shine);
    // With the saved entry gone, the rebuild takes 0.5 from the shader's own default, and the name
    // now exists in the runtime sheet only.
    material.BuildProperties();
    EXPECT_EQ(material.GetFloat(m_Shine), 0.5f);
    material.SetFloat(m_Shine, 0.9f);
    EXPECT_EQ(material.GetFloat(m_Shine), 0.9f);
    EXPECT_EQ(material.GetSavedProperties().m_Floats.count(m_Shine), 0u);
    const FastPropertyName transform("_Transform");
    Matrix4x4f matrix = kIdentityMatrix4x4f;
    matrix.Get(0, 3) = 5.0f;
    // The saved sheet has maps for textures, floats and colours but none for matrices, so a matrix
    // is always a run-time value.
    material.SetMatrix(transform, matrix);
    EXPECT_EQ(material.GetMatrix(transform), matrix);
    material.BuildProperties();
    // The rebuild drops both run-time values: the float is back at the shader's 0.5 and the matrix
    // reads as identity, the answer for an unknown one. The colour stays red because it was saved.
    EXPECT_EQ(material.GetFloat(m_Shine), 0.5f);
    EXPECT_EQ(material.GetMatrix(transform), kIdentityMatrix4x4f);
    EXPECT_EQ(material.GetColor(m_Color), (Vector4f{1, 0, 0, 1}));

    // Components, and texture tiling in both views.
    material.SetColorComponent(m_Color, 2, 0.5f);
    // Component 3 is the y of the offset. Setting the scale afterwards must leave it alone, as the
    // two share one texture entry.
    material.SetTextureScaleOffsetComponent(m_MainTex, 3, 0.25f);
    material.SetTextureScale(m_MainTex, Vector2f{2, 3});
    EXPECT_EQ(material.GetSavedProperties().m_Colors.at(m_Color), (ColorRGBA{1, 0, 0.5f, 1}));
    EXPECT_EQ(material.GetTextureOffset(m_MainTex), (Vector2f{0, 0.25f}));
    EXPECT_EQ(material.GetTextureScale(m_MainTex), (Vector2f{2, 3}));
    LogCapture capture;
    // An index past 3 is reported and changes nothing.
    material.SetColorComponent(m_Color, 4, 9.0f);
    EXPECT_TRUE(capture.Contains("Component index 4 out of range 0 to 3"));
    EXPECT_EQ(material.GetColor(m_Color), (Vector4f{1, 0, 0.5f, 1}));

    // Unknown names answer the defaults.
    const FastPropertyName missing("_Missing");
    EXPECT_EQ(material.GetFloat(missing), 0.0f);
    EXPECT_EQ(material.GetColor(missing), (Vector4f{0, 0, 0, 0}));
    EXPECT_EQ(material.GetTexture(missing), nullptr);
    EXPECT_EQ(material.GetTextureScale(missing), (Vector2f{1, 1}));
    EXPECT_EQ(material.GetTextureOffset(missing), (Vector2f{0, 0}));
    EXPECT_FALSE(material.HasProperty(missing));
}

TEST_F(MaterialTest, ASavedValueTheShaderDoesNotDeclareIsKeptButNeverDrawn)
{
    Shader& shader = AddShader(kTintShaderText);
    Material& material = NewMaterial(&shader);
    const FastPropertyName stray("_Stray");
    // Written straight into the map, past the setters, so the runtime sheet knows nothing of it
    // until it is rebuilt.
    material.GetSavedProperties().m_Floats[stray] = 4.0f;
    material.BuildProperties();
    EXPECT_FALSE(material.HasProperty(stray));
    // The rebuild takes over only names the shader declares, so the getter answers the default 0
    // while the saved 4 stays where it was.
    EXPECT_EQ(material.GetFloat(stray), 0.0f);
    EXPECT_EQ(material.GetSavedProperties().m_Floats.at(stray), 4.0f);
}

TEST_F(MaterialTest, TheRenderQueueFollowsTheShaderUntilAScriptSetsIt)
{
    Shader& transparent = AddShader("Shader \"T\" { SubShader { Tags { \"Queue\" = \"Transparent\" } Pass { } } }");
    Shader& overlay = AddShader("Shader \"O\" { SubShader { Tags { \"Queue\" = \"Overlay\" } Pass { } } }");
    Material& material = NewMaterial(nullptr);
    // Without a shader the queue is Geometry's 2000.
    EXPECT_EQ(material.GetRenderQueue(), 2000);
    material.SetShader(&transparent);
    EXPECT_EQ(material.GetRenderQueue(), 3000);
    material.SetShader(nullptr);
    EXPECT_EQ(material.GetRenderQueue(), 2000);

    material.SetShader(&overlay);
    // From here on the script's value wins over any shader's queue, whether the shader is changed
    // or removed.
    material.SetRenderQueueFromScript(2500);
    material.SetShader(&transparent);
    EXPECT_EQ(material.GetRenderQueue(), 2500);
    // The top bit marks a queue set by script and the lower bits hold its number, so one stored
    // value tells both.
    EXPECT_EQ(material.GetStoredRenderQueue(), 0x80000000u | 2500u);
    material.SetShader(nullptr);
    EXPECT_EQ(material.GetRenderQueue(), 2500);
}

TEST_F(MaterialTest, InstancesCopyTheValuesAndAreReturnedAsTheyAre)
{
    Shader& shader = AddShader(kTintShaderText);
    Material& shared = NewMaterial(&shader);
    shared.SetColor(m_Color, ColorRGBA{0, 1, 0, 1});
    const FastPropertyName transform("_Transform");
    Matrix4x4f matrix = kIdentityMatrix4x4f;
    matrix.Get(1, 3) = 2.0f;
    // This value exists in the runtime sheet only, which is what makes the copy checked below
    // distinguishable from a rebuild.
    shared.SetMatrix(transform, matrix);
    shared.SetRenderQueueFromScript(2100);
    // Any object will do as the renderer here: the test compares only its instance ID, which the
    // instance records as its owner.
    auto& renderer = Own(CreateObject<Material>());

    Material* instance = Material::GetInstantiatedMaterial(&shared, &renderer);
    ASSERT_NE(instance, nullptr);
    Own(instance);
    ASSERT_NE(instance, &shared);
    EXPECT_EQ(instance->GetName(), "Mat (Instance)");
    EXPECT_EQ(instance->GetOwner(), renderer.GetInstanceID());
    EXPECT_EQ(instance->GetShader(), &shader);
    // The runtime sheet is copied, not rebuilt: run-time only values survive.
    EXPECT_EQ(instance->GetMatrix(transform), matrix);
    EXPECT_EQ(instance->GetColor(m_Color), (Vector4f{0, 1, 0, 1}));
    EXPECT_EQ(instance->GetSavedProperties().m_Colors.at(m_Color), (ColorRGBA{0, 1, 0, 1}));
    EXPECT_EQ(instance->GetStoredRenderQueue(), shared.GetStoredRenderQueue());
    // The instance joins its shader's list of users, which is how later changes to static
    // properties reach it.
    EXPECT_EQ(instance->GetUserNode().IsInList(), true);

    // The instance already belongs to this renderer, so it comes back itself and its name gains no
    // second "(Instance)".
    EXPECT_EQ(Material::GetInstantiatedMaterial(instance, &renderer), instance);
    EXPECT_EQ(instance->GetName(), "Mat (Instance)");
    // Without a renderer a shared material is its own instance.
    EXPECT_EQ(Material::GetInstantiatedMaterial(&shared, nullptr), &shared);
    EXPECT_EQ(Material::GetInstantiatedMaterial(nullptr, &renderer), nullptr);
}

TEST_F(MaterialTest, TexturesOfTheWrongDimensionAreUnboundWithOneLine)
{
    Shader& shader = AddShader("Shader \"Cube\" { Properties { _Cube (\"C\", Cube) = \"\" { } _Flat (\"F\", 2D) = "
                               "\"\" { } _Any (\"A\", Any) = \"\" { } } SubShader { Pass { } } }");
    FakeTexture& flat = NewTexture(kTexDim2D);
    FakeTexture& cube = NewTexture(kTexDimCube);
    const FastPropertyName cubeName("_Cube"), flatName("_Flat"), anyName("_Any");
    // The wrong texture is put in the shader's defaults as well as in the material, because
    // SetShader has to clear both.
    shader.GetDefaultProperties().m_TexEnvs[cubeName].m_Texture.AssignObject(&flat);
    // The material starts without a shader, so nothing checks the dimensions until all three
    // textures are in place.
    Material& material = NewMaterial(nullptr);
    material.GetSavedProperties().m_TexEnvs[cubeName].m_Texture.AssignObject(&flat);
    material.GetSavedProperties().m_TexEnvs[flatName].m_Texture.AssignObject(&flat);
    // A cube map under a property declared Any, which accepts every dimension and must not be
    // cleared.
    material.GetSavedProperties().m_TexEnvs[anyName].m_Texture.AssignObject(&cube);

    LogCapture capture;
    material.SetShader(&shader);
    const std::string line = "The material had textures of the wrong type assigned. Texture bindings cleared";
    const std::string& log = capture.GetText();
    ASSERT_NE(log.find(line), std::string::npos);
    // The second search starts one character after the first hit; finding nothing shows that
    // clearing two bindings wrote a single message. The assertion before it ensures there was a
    // first hit.
    EXPECT_EQ(log.find(line, log.find(line) + 1), std::string::npos);
    EXPECT_EQ(material.GetTexture(cubeName), nullptr);
    // The shader's default is cleared too, to ID 0, the null reference.
    EXPECT_EQ(shader.GetDefaultProperties().m_TexEnvs.at(cubeName).m_Texture.GetInstanceID(), 0);
    EXPECT_EQ(material.GetTexture(flatName), &flat);
    EXPECT_EQ(material.GetTexture(anyName), &cube);

    // The runtime sheet refuses a texture of the wrong kind with its own
    // message; the saved sheet still takes it.
    capture.Clear();
    material.SetTexture(cubeName, &flat);
    // The getter answers from the saved sheet here, so it returns the flat texture that the
    // runtime sheet has just refused.
    EXPECT_EQ(material.GetTexture(cubeName), &flat);
    EXPECT_TRUE(capture.Contains("Dimensions must match"));
}

TEST_F(MaterialTest, StaticsReachTheUsersRuntimeSheets)
{
    // The static keyword puts both values in the shader's static properties, shared by every
    // material that uses it.
    Shader& shader = AddShader("Shader \"St\" { Properties { _Tint (\"T\", static Color) = (1,0,0,1) _Power "
                               "(\"P\", static Float) = 2 } SubShader { Pass { } } }");
    // Getting the shader makes both materials its users, and SetStatic calls write into the
    // runtime sheet of each user.
    Material& first = NewMaterial(&shader);
    Material& second = NewMaterial(&shader);
    const FastPropertyName tint("_Tint"), power("_Power"), absent("_Absent"), absentColor("_AbsentColor");
    EXPECT_EQ(first.GetColor(tint), (Vector4f{1, 0, 0, 1}));
    EXPECT_EQ(shader.GetStaticFloat(power), 2.0f);

    shader.SetStaticColor(tint, ColorRGBA{0, 0, 1, 1});
    shader.SetStaticFloat(power, 3.0f);
    for (Material* user : {&first, &second})
    {
        EXPECT_EQ(user->GetColor(tint), (Vector4f{0, 0, 1, 1}));
        EXPECT_EQ(user->GetFloat(power), 3.0f);
    }
    EXPECT_EQ(shader.GetStaticProperties().m_Colors.at(tint), (ColorRGBA{0, 0, 1, 1}));
    EXPECT_EQ(shader.GetStaticFloat(power), 3.0f);
    EXPECT_EQ(shader.GetStaticColor(tint), (Vector4f{0, 0, 1, 1}));

    // A float the shader does not store still reaches the users; a colour
    // changes nothing.
    shader.SetStaticFloat(absent, 7.0f);
    shader.SetStaticColor(absentColor, ColorRGBA{1, 1, 1, 1});
    EXPECT_EQ(second.GetFloat(absent), 7.0f);
    EXPECT_FALSE(second.HasProperty(absentColor));
    // Reaching the users does not create an entry in the shader's own store.
    EXPECT_EQ(shader.GetStaticProperties().m_Floats.count(absent), 0u);

    // A material that left the users is not reached; when it joins again
    // its new sheet gets the current statics.
    first.UnloadProperties();
    EXPECT_FALSE(first.GetUserNode().IsInList());
    shader.SetStaticFloat(power, 4.0f);
    EXPECT_EQ(second.GetFloat(power), 4.0f);
    // The order matters: asking for the sheet does not build it, but the GetFloat that follows
    // does, and that also puts the material back in the user list with the current value of 4.
    EXPECT_FALSE(first.HasRuntimeProperties());
    EXPECT_EQ(first.GetFloat(power), 4.0f);
    EXPECT_TRUE(first.GetUserNode().IsInList());
}

TEST_F(MaterialTest, PropertyBlocksRefuseRecordsThatDoNotFit)
{
    MaterialPropertyBlock* block = MaterialPropertyBlock::Create();
    const FastPropertyName matrixName("_Matrix");
    // A record is an 8-byte head and its value, so a float takes 12 bytes, a colour 24 and a
    // matrix 72. After 108 bytes another matrix would need 180 and is refused, but a colour still
    // fits at 132 and a float at 144. The next float, ending at 156, does not.
    const struct
    {
        const char* what;
        // Only selects the Add call in the loop below.
        int kind;
        bool accepted;
        size_t used;
    } steps[] = {
        {"float", 0, true, 12},   {"colour", 1, true, 36}, {"matrix", 2, true, 108}, {"matrix", 2, false, 108},
        {"colour", 1, true, 132}, {"float", 0, true, 144}, {"float", 0, false, 144},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        bool accepted = false;
        if (step.kind == 0)
            accepted = block->AddFloat(m_Shine, 0.125f);
        else if (step.kind == 1)
            accepted = block->AddVector(m_Color, Vector4f{0, 0, 1, 1});
        else
            accepted = block->AddMatrix(matrixName, kIdentityMatrix4x4f);
        EXPECT_EQ(accepted, step.accepted);
        // A refused record must leave the used size alone, so that smaller ones can still follow.
        EXPECT_EQ(block->GetUsedSize(), step.used);
    }
    // Create already gives one reference. With this one there are two, and the two releases match
    // them.
    block->AddRef();
    block->Release();
    block->Release();
}

// A block overrides the material for one draw: what it replaced comes back
// after the draw, and a value the material lacked goes again, so the
// material, and every renderer drawing with it, keeps its own values.
TEST_F(MaterialTest, APropertyBlockOverridesTheMaterialUntilItIsRevertedAfterTheDraw)
{
    Shader& shader = AddShader(kTintShaderText);
    Material& material = NewMaterial(&shader);
    material.SetColor(m_Color, ColorRGBA{0, 1, 0, 1});
    const FastPropertyName matrixName("_Matrix");
    Matrix4x4f matrix = kIdentityMatrix4x4f;
    matrix.Get(2, 3) = 1.0f;
    MaterialPropertyBlock* block = MaterialPropertyBlock::Create();
    block->AddFloat(m_Shine, 0.125f);
    block->AddVector(m_Color, Vector4f{1, 0, 1, 1});
    block->AddMatrix(matrixName, matrix);
    // Set twice: the second wins the draw, the material's own comes back.
    block->AddVector(m_Color, Vector4f{0, 0, 1, 1});

    // Applying writes the block's values into the material's runtime sheet and remembers, outside
    // the block, what was there; the revert therefore needs no argument.
    block->ApplyTo(material);
    EXPECT_EQ(material.GetFloat(m_Shine), 0.125f);
    EXPECT_EQ(material.GetColor(m_Color), (Vector4f{0, 0, 1, 1}));
    EXPECT_EQ(material.GetMatrix(matrixName), matrix);
    RevertAppliedPropertyBlock();
    EXPECT_EQ(material.GetFloat(m_Shine), 0.5f);
    EXPECT_EQ(material.GetColor(m_Color), (Vector4f{0, 1, 0, 1}));
    // The material had no such matrix before the draw, so the revert removes the name instead of
    // storing identity under it.
    EXPECT_FALSE(material.HasProperty(matrixName));
    EXPECT_FALSE(material.GetProperties().HasProperty(FastPropertyName("_Matrix_0"))) << "its rows go with it";
    RevertAppliedPropertyBlock();
    EXPECT_EQ(material.GetColor(m_Color), (Vector4f{0, 1, 0, 1})) << "twice changes nothing";

    // Applying another block puts the last one's values back first.
    Material& other = NewMaterial(&shader);
    // The block is applied twice with no revert between, since only one application can be
    // outstanding. The second first restores 0.5 on the first material.
    block->ApplyTo(material);
    block->ApplyTo(other);
    EXPECT_EQ(material.GetFloat(m_Shine), 0.5f);
    EXPECT_EQ(other.GetFloat(m_Shine), 0.125f);
    RevertAppliedPropertyBlock();
    EXPECT_EQ(other.GetFloat(m_Shine), 0.5f);

    // A sheet rebuilt during the draw holds none of the block's values: the
    // revert leaves it alone, also when it took the old sheet's address. A
    // material destroyed meanwhile is skipped.
    block->ApplyTo(material);
    // The setter runs while the block is applied and also writes the saved sheet, so the rebuild
    // starts from 0.75. A revert that still wrote its remembered value would bring back 0.5.
    material.SetFloat(m_Shine, 0.75f);
    material.BuildProperties();
    RevertAppliedPropertyBlock();
    EXPECT_EQ(material.GetFloat(m_Shine), 0.75f);
    EXPECT_EQ(material.GetColor(m_Color), (Vector4f{0, 1, 0, 1}));
    block->ApplyTo(other);
    // The revert still remembers this material, and must notice that it is gone before touching
    // its sheet.
    Destroy(other);
    RevertAppliedPropertyBlock();

    // A record of an unknown kind ends the walk.
    block->Clear();
    // Laid out like a float record: name, kind, value. No record has kind 7, so the walk cannot
    // know its length or where the next record starts. AddBytes takes it unchecked.
    const int32_t bogus[3] = {m_Shine.index, 7, 0};
    EXPECT_TRUE(block->AddBytes(bogus, sizeof(bogus)));
    EXPECT_TRUE(block->AddFloat(m_Shine, 0.25f));
    block->ApplyTo(material);
    // The valid 0.25 behind the unknown record is never reached, so the material keeps its 0.75.
    EXPECT_EQ(material.GetFloat(m_Shine), 0.75f);
    RevertAppliedPropertyBlock();
    block->Release();
}

TEST_F(MaterialTest, SetPassDrawsWithTheMaterialsSheetOrThePlaceholderShader)
{
    Shader& shader = AddShader(kTintShaderText);
    Material& material = NewMaterial(&shader);
    material.SetColor(m_Color, ColorRGBA{1, 0, 0, 1});
    // The calls made while the shader was created are dropped, so the colour found below comes
    // from this SetPass.
    m_Device->ClearCalls();
    EXPECT_TRUE(material.SetPass(0));
    const std::vector<std::string>& calls = m_Device->GetCalls();
    // The material's red is sent in place of the white the shader declares.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetColor (1 0 0 1)"), calls.end());
    EXPECT_EQ(GetCurrentPropertySheet(), &material.GetProperties());
    const LastSetPass last = GetLastSetPass();
    EXPECT_EQ(last.material, &material);
    EXPECT_EQ(last.shader, &shader);
    EXPECT_EQ(material.GetPassCount(), 1);

    // Rebuilding the sheet leaves nothing drawing with the old one.
    material.BuildProperties();
    // SetPass left the runtime sheet as the current one, and the rebuild replaces that sheet. The
    // global pointer is cleared and the parsed shader goes back to its own sheet, so neither
    // points at freed values.
    EXPECT_EQ(GetCurrentPropertySheet(), nullptr);
    EXPECT_EQ(shader.GetParsedShader()->GetCurrentSheet(), &shader.GetParsedShader()->GetPropertySheet());

    Material& bare = NewMaterial(nullptr);
    // Drawing without a shader gives the material the default one for good: GetShader returns it
    // afterwards, and the pass count of 2 is that shader's.
    EXPECT_TRUE(bare.SetPass(0));
    EXPECT_EQ(GetLastSetPass().shader, Shader::GetDefault());
    EXPECT_EQ(bare.GetShader(), Shader::GetDefault());
    EXPECT_EQ(bare.GetPassCount(), 2);
    Destroy(bare);
    // The record of the last SetPass must not keep a pointer to a destroyed material.
    EXPECT_EQ(GetLastSetPass().material, nullptr);
}
} // namespace

namespace
{
// "mainData": the registry (1), the shader "Tinted" (2), which draws with its
// colour and texture, takes the pass "BASE" of "Base" (3) and falls back on
// it, a texture (4), a material with saved values and that texture (5), and
// the same material stored with an older layout (6).
class MaterialLoadTest : public MaterialTest
{
protected:
    // Builds the objects, writes them to a file in memory, destroys them and loads the registry
    // back from that file. What a test then loads has to come from the stored bytes.
    void SetUp() override
    {
        // Both shaders exist under their names before either gets its text, as "Tinted" refers to
        // "Base".
        Shader& tinted = AddShader("", "Tinted");
        Shader& base = AddShader("", "Base");
        tinted.SetScript("Shader \"Tinted\" { Properties { _Color (\"C\", Color) = (1,1,1,1) _MainTex (\"T\", 2D) = "
                         "\"white\" { } } SubShader { Pass { Color [_Color] SetTexture [_MainTex] { combine texture "
                         "* primary } } UsePass \"Base/BASE\" } Fallback \"Base\" }");
        base.SetScript("Shader \"Base\" { SubShader { Pass { Name \"Base\" Cull Front } } }");
        FakeTexture& texture = NewTexture(kTexDim2D);
        auto& material = Own(CreateObject<Material>());
        material.SetName("Red");
        material.SetShader(&tinted);
        // The values go straight into the saved maps, the only part of a material's values that is
        // stored.
        material.GetSavedProperties().m_Colors[m_Color] = ColorRGBA{1, 0, 0, 1};
        material.GetSavedProperties().m_TexEnvs[m_MainTex].m_Texture.AssignObject(&texture);
        material.GetSavedProperties().m_TexEnvs[m_MainTex].m_Scale = Vector2f{2, 2};

        SerializedFileWriter writer(6, false);
        // The order here fixes the local IDs, 1 for the registry to 5 for the material, which the
        // tests pass to Load and IDOf.
        const Object* objects[] = {m_Mapper, &tinted, &base, &texture, &material};
        // All IDs are mapped before any object is written, since the objects refer to each other.
        // File 0 is the file itself.
        for (int32_t i = 0; i < 5; ++i)
            writer.MapInstanceID(objects[i]->GetInstanceID(), {0, i + 1});
        for (int32_t i = 0; i < 5; ++i)
            writer.AddEngineObject(i + 1, *const_cast<Object*>(objects[i]));
        // The layout is the current one with its version lowered from 3 to 2. The bytes stored
        // with it still hold the red colour and the texture.
        TypeTree olderLayout;
        BuildObjectTypeTree(material, olderLayout, kTransferBuildingForFile);
        olderLayout.m_Version = 2;
        // A null reference is written as file 0, object 0.
        writer.MapInstanceID(0, {0, 0});
        writer.AddObject(
            6, Material::kClassID, -100, olderLayout,
            WriteObjectBytes(material, {{tinted.GetInstanceID(), {0, 2}}, {texture.GetInstanceID(), {0, 4}}}));
        m_Bytes = writer.Build();
        // The originals go before the file is opened, so no load can be satisfied by an object
        // still in memory.
        m_Owned.clear();
        DestroyObject(m_Mapper);

        m_Files = std::make_unique<InstalledFileManager>();
        ASSERT_TRUE(m_Files->AddMemoryFile("mainData", m_Bytes.data(), static_cast<int>(m_Bytes.size())));
        // Shaders are found by name through the registry, so it has to be loaded and installed in
        // its manager slot before a test loads "Tinted".
        m_Mapper = Load<ScriptMapper>(1);
        ASSERT_NE(m_Mapper, nullptr);
        GetManagerTable().managers[kScriptMapperSlot] = m_Mapper;
    }

    void TearDown() override
    {
        // Loaded objects go while their file manager is there.
        std::vector<Object*> loaded;
        // Tests load different objects, and loading one brings in others, so they are collected by
        // class instead of being tracked.
        for (ClassID classID : {Material::kClassID, Shader::kClassID, FakeTexture::kClassID})
            Object::FindAllDerivedObjectPointers(classID, &loaded);
        for (Object* object : loaded)
            DestroyObject(object);
        DestroyObject(m_Mapper);
        // A fresh registry takes the place of the loaded one, so m_Mapper points to a live object
        // when the fixture is torn down further.
        m_Mapper = CreateObject<ScriptMapper>();
        m_Files.reset();
    }

    InstanceID IDOf(int32_t localID) { return m_Files->PathAndLocalIDToInstanceID("mainData", localID); }
    // Gives the same object on every call: once loaded, it is found again by its instance ID.
    template <class T> T* Load(int32_t localID) { return PPtr<T>(IDOf(localID)).Dereference(); }

    // Declared before m_Files, so the bytes are destroyed after the file manager that was given
    // their address.
    std::vector<uint8_t> m_Bytes;
    std::unique_ptr<PlayerFileManager> m_Files;
};

TEST_F(MaterialLoadTest, ALoadedMaterialDrawsWithItsSavedValuesAndTexture)
{
    Material* material = Load<Material>(5);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetName(), "Red");
    Shader* shader = material->GetShader();
    ASSERT_EQ(shader, Load<Shader>(2));
    ASSERT_TRUE(shader->IsSupported());
    EXPECT_EQ(shader->GetName(), "Tinted");
    // Its own sub-shader with the borrowed pass, then the fallback's.
    ASSERT_EQ(shader->GetParsedShader()->GetSubShaders().size(), 2u);
    // The pass count is that of the active sub-shader: its own pass and the one taken from "Base".
    // The fallback's sub-shader does not add to it.
    EXPECT_EQ(material->GetPassCount(), 2);
    // Loading and asking for the shader build no runtime sheet; the first SetPass below does.
    EXPECT_FALSE(material->HasRuntimeProperties());

    m_Device->ClearCalls();
    EXPECT_TRUE(material->SetPass(0));
    const std::vector<std::string>& calls = m_Device->GetCalls();
    // The pass names no cull mode, so it gets back-face culling, sent as 2. The borrowed pass
    // below has Cull Front, sent as 1.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetCullMode 2"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetColor (1 0 0 1)"), calls.end());
    EXPECT_EQ(calls.back(), "SetTextureCombiners 1 0");
    // The combiners bind the stage's texture from the material's sheet.
    const TexEnv& stageTexture = PropertySheet::FindTextureInScopes(m_MainTex);
    // The lookup goes through the sheets in effect after SetPass, so finding the texture stored as
    // object 4 shows that the material's sheet is among them.
    EXPECT_EQ(stageTexture.GetTextureInstance(), IDOf(4));
    EXPECT_EQ(stageTexture.GetScaleOffset()[0], 2.0f);
    EXPECT_EQ(material->GetTexture(m_MainTex), Load<FakeTexture>(4));
    EXPECT_EQ(material->GetTextureScale(m_MainTex), (Vector2f{2, 2}));

    // The borrowed pass of "Base", which the load of "Tinted" brought in.
    m_Device->ClearCalls();
    EXPECT_TRUE(material->SetPass(1));
    EXPECT_NE(std::find(m_Device->GetCalls().begin(), m_Device->GetCalls().end(), "SetCullMode 1"),
              m_Device->GetCalls().end());
}

TEST_F(MaterialLoadTest, AnOlderStoredLayoutKeepsTheShaderAndNoSavedValues)
{
    Material* material = Load<Material>(6);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->GetShaderPPtr().GetInstanceID(), IDOf(2));
    // The stored bytes do contain a colour and a texture, but values saved under version 2 are not
    // taken over.
    EXPECT_TRUE(material->GetSavedProperties().m_Colors.empty());
    EXPECT_TRUE(material->GetSavedProperties().m_TexEnvs.empty());
    // The shader's white instead of the saved red, since the runtime sheet has only the shader's
    // default to start from.
    EXPECT_EQ(material->GetColor(m_Color), (Vector4f{1, 1, 1, 1}));
}
} // namespace

namespace
{
// "name:type" of a node and, indented, everything below it.
void DescribeTree(const TypeTree& node, const std::string& indent, std::vector<std::string>& out)
{
    // Parents come before their children and each level adds one space, so a flat list of lines
    // shows the whole nesting.
    out.push_back(indent + node.m_Name + ":" + node.m_Type);
    for (const TypeTree& child : node.m_Children)
        DescribeTree(child, indent + " ", out);
}

TEST_F(MaterialTest, TheStoredLayoutIsTheNameTheShaderAndThreeMapsOfNamedValues)
{
    Shader& shader = AddShader("");
    FakeTexture& texture = NewTexture(kTexDim2D);
    Material& material = NewMaterial(&shader);
    KorvaPropertySheet& saved = material.GetSavedProperties();
    // Assigning the shader may have filled the sheet; it is emptied so that exactly one entry of
    // each kind is written.
    saved.Clear();
    saved.m_TexEnvs[m_MainTex] = KorvaTexEnv{PPtr<Texture>(&texture), Vector2f{2, 3}, Vector2f{0.5f, 0}};
    saved.m_Floats[m_Shine] = 1.5f;
    saved.m_Colors[m_Color] = ColorRGBA{1, 0, 0, 1};

    // References are stored as a file and an object number, not as instance IDs. The table turns
    // the shader into 0 and 7 and the texture into 0 and 9.
    const std::vector<uint8_t> bytes =
        WriteObjectBytes(material, {{shader.GetInstanceID(), {0, 7}}, {texture.GetInstanceID(), {0, 9}}});
    StoredBytes expected(false);
    expected.String("Mat").Int(0).Int(7);
    // Each map is its entry count followed by the names and values. For the texture that is the
    // reference, then scale 2 and 3, then offset 0.5 and 0. Textures come first, then floats, then
    // colours; changing that order would change the file format.
    expected.Int(1).String("_MainTex").Int(0).Int(9).Float(2).Float(3).Float(0.5f).Float(0);
    expected.Int(1).String("_Shine").Float(1.5f);
    expected.Int(1).String("_Color").Float(1).Float(0).Float(0).Float(1);
    EXPECT_EQ(bytes, expected.Get());

    TypeTree tree;
    BuildObjectTypeTree(material, tree, kTransferBuildingForFile);
    EXPECT_EQ(tree.m_Version, 3);
    std::vector<std::string> nodes;
    DescribeTree(tree, "", nodes);
    const std::vector<std::string> expectedStart = {
        "Base:Material",
        " m_Name:string",
        "  Array:Array",
        "   size:SInt32",
        "   data:char",
        " m_Shader:PPtr<Shader>",
        "  m_FileID:SInt32",
        "  m_PathID:SInt32",
        " m_SavedProperties:KorvaPropertySheet",
        "  m_TexEnvs:map",
        "   Array:Array",
        "    size:SInt32",
        "    data:pair",
        "     first:FastPropertyName",
        "      name:string",
        "       Array:Array",
        "        size:SInt32",
        "        data:char",
        "     second:KorvaTexEnv",
        "      m_Texture:PPtr<Texture>",
    };
    // The comparison copies that many nodes from the start, so there must be at least as many or
    // the range would run past the end.
    ASSERT_GE(nodes.size(), expectedStart.size());
    EXPECT_EQ(std::vector<std::string>(nodes.begin(), nodes.begin() + expectedStart.size()), expectedStart);
}
} // namespace

namespace
{
// Answers every visited id moved by 1000 and remembers it with its flags.
class RecordingRemap : public RemapCallback
{
public:
    // The moved ID matches no stored one, so a field that took the answer can be told from one
    // that was only visited.
    InstanceID Remap(InstanceID id, uint32_t metaFlags) override
    {
        seen.emplace_back(id, metaFlags);
        return id + 1000;
    }
    std::vector<std::pair<InstanceID, uint32_t>> seen;
};

TEST_F(MaterialLoadTest, RemappingReplacesTheShaderAndOnlyVisitsTexturesAndDependencies)
{
    Material* material = Load<Material>(5);
    ASSERT_NE(material, nullptr);
    // Fetched before the remapping: afterwards the material's shader reference holds the ID moved
    // by 1000.
    Shader* shader = material->GetShader();
    const InstanceID shaderID = IDOf(2), baseID = IDOf(3), textureID = IDOf(4);

    RecordingRemap visits;
    PointerRemapTransfer remap;
    remap.SetCallback(&visits);
    material->RemapPointers(remap);
    // Two visits, in this order: the shader with flags 2 and the texture with flags 0.
    EXPECT_EQ(visits.seen, (std::vector<std::pair<InstanceID, uint32_t>>{{shaderID, 2u}, {textureID, 0u}}));
    EXPECT_EQ(material->GetShaderPPtr().GetInstanceID(), shaderID + 1000);
    // The answer for the texture is discarded, so its reference is the same as before the call.
    EXPECT_EQ(material->GetSavedProperties().m_TexEnvs.at(m_MainTex).m_Texture.GetInstanceID(), textureID);

    // The shader: its sheets' textures, then the use-pass and fallback
    // shaders its parse depends on, then its fallback by name.
    visits.seen.clear();
    shader->RemapPointers(remap);
    // The first visit is the default of _MainTex, which has no texture: a null reference is
    // visited too. "Base" then comes three times, for the use-pass, the fallback and the fallback
    // looked up by name, without duplicates being merged.
    EXPECT_EQ(visits.seen,
              (std::vector<std::pair<InstanceID, uint32_t>>{{0, 0u}, {baseID, 1u}, {baseID, 1u}, {baseID, 1u}}));
    // The dependencies keep their old IDs, so here too the callback's answers are not stored.
    EXPECT_EQ(shader->GetParsedShader()->GetFallbackDependencies(), (std::vector<InstanceID>{baseID, baseID}));
}

// The type tree carries the name "TextAsset", not the name of the class. A new program has no path
// yet, so its custom name is empty.
TEST(CGProgramTest, IsStoredAsATextAssetAndNamedByItsProgramPath)
{
    ObjectPtr<CGProgram> program = CreateOwnedObject<CGProgram>();
    TypeTree tree;
    BuildObjectTypeTree(*program, tree, kTransferBuildingForFile);
    EXPECT_EQ(tree.m_Type, "TextAsset");
    EXPECT_EQ(program->GetCustomName(), "");
}
} // namespace
