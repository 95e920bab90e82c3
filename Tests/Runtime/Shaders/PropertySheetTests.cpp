/*
 * Pins down how property sheets store, find, copy, compare and blend values, and how property
 * definitions become a sheet. Names are interned, so lookups compare indices. Values come from one
 * sheet directly or through the scopes, where the current sheet is asked first and the registered
 * global sheets after it. Several tests hold pointers into a sheet while it grows or is copied,
 * because cached light values and texel sizes depend on where entries live. Textures made by a
 * test are destroyed at its end.
 */
#include "Runtime/Shaders/PropertyDefinition.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"
#include "Tests/Support/Graphics/FakeTexture.h"
#include "Tests/Support/LogCapture.h"

#include <functional>

namespace
{
FastPropertyName Name(const char* name)
{
    return FastPropertyName(name);
}

// Equal spellings give equal names, and case counts. Indices outside the table, such as -1 or 1 <<
// 30, give a placeholder text, so a name that was not set can still be printed.
TEST(FastPropertyName, InternsEachNameOnceAndNamesItsIndex)
{
    const FastPropertyName first("_MainTex");
    const FastPropertyName again("_MainTex");
    const FastPropertyName other("_maintex");
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    EXPECT_STREQ("_MainTex", first.GetName());
    EXPECT_STREQ("<noninit>", FastPropertyName::GetName(-1));
    EXPECT_STREQ("<noninit>", FastPropertyName::GetName(1 << 30));
}

using PropertySheetTest = ShaderTest;

TEST_F(PropertySheetTest, SetMatrixStoresTheRowsAsVectors)
{
    PropertySheet sheet;
    Matrix4x4f matrix = kIdentityMatrix4x4f;
    // Element 12 is row 0 + 4 * column 3, so the 7 ends up as the last component of row vector
    // _M_0. The matrix can be found under its own name as well as by its four rows.
    matrix.data[12] = 7.0f; // row 0, column 3
    sheet.SetMatrix(Name("_M"), matrix);
    EXPECT_EQ((Vector4f{1, 0, 0, 7}), *sheet.FindVector(Name("_M_0")));
    EXPECT_EQ((Vector4f{0, 1, 0, 0}), *sheet.FindVector(Name("_M_1")));
    EXPECT_EQ((Vector4f{0, 0, 0, 1}), *sheet.FindVector(Name("_M_3")));
    EXPECT_EQ(matrix, *sheet.FindMatrix(Name("_M")));
}

TEST_F(PropertySheetTest, LightCachesWriteThroughStablePositions)
{
    PropertySheet sheet;
    // The positions are cached before the other entries are added, since the point is that they
    // stay valid while the sheet grows.
    sheet.CacheLightTextures(kLightMatrixWorld2Object);
    sheet.CacheLightVectors(kLightVectorLightColor0);
    EXPECT_EQ((Vector4f{1, 0, 0, 0}), *sheet.FindVector(Name("_LightColor0")));

    // Many later entries must not move the cached ones.
    for (int i = 0; i < 200; ++i)
        sheet.SetFloat(Name(("_Filler" + std::to_string(i)).c_str()), 1.0f);
    Matrix4x4f matrix = kIdentityMatrix4x4f;
    matrix.data[13] = 3.0f; // row 1, column 3
    // Writes without a lookup by name, yet both the matrix and its row vectors must show the
    // result. Element 13 is row 1, column 3, hence the 3 at the end of _World2Object_1.
    sheet.SetMatrixRows(kLightMatrixWorld2Object, matrix);
    // The accessor returns a reference into the sheet, so this assignment is itself the update.
    sheet.GetCachedLightVector(kLightVectorLightColor0) = Vector4f{0.5f, 0.5f, 0.5f, 1.0f};

    EXPECT_EQ(matrix, *sheet.FindMatrix(Name("_World2Object")));
    EXPECT_EQ((Vector4f{0, 1, 0, 3}), *sheet.FindVector(Name("_World2Object_1")));
    EXPECT_EQ((Vector4f{0.5f, 0.5f, 0.5f, 1.0f}), *sheet.FindVector(Name("_LightColor0")));
}

TEST_F(PropertySheetTest, ScopeLookupsTakeTheCurrentSheetThenScopeOneThenScopeZero)
{
    PropertySheet current, scope1, scope0;
    current.SetFloat(Name("_OnlyCurrent"), 1.0f);
    current.SetFloat(Name("_Everywhere"), 10.0f);
    scope1.SetFloat(Name("_Everywhere"), 11.0f);
    scope1.SetFloat(Name("_Globals"), 21.0f);
    scope0.SetFloat(Name("_Everywhere"), 12.0f);
    scope0.SetFloat(Name("_Globals"), 20.0f);
    scope0.SetFloat(Name("_OnlyScope0"), 30.0f);
    scope0.SetVector(Name("_Tint"), Vector4f{1, 2, 3, 4});
    SetGlobalPropertySheet(0, &scope0);
    SetGlobalPropertySheet(1, &scope1);
    SetCurrentPropertySheet(&current);

    // _Everywhere is in all three sheets and gives the current one's 10. _Globals is in both
    // global scopes, and scope 1 wins with 21 over 20. A float found nowhere is 0.
    const struct
    {
        const char* name;
        float expected;
    } cases[] = {
        {"_OnlyCurrent", 1.0f}, {"_Everywhere", 10.0f}, {"_Globals", 21.0f}, {"_OnlyScope0", 30.0f}, {"_Nowhere", 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, PropertySheet::FindFloatInScopes(Name(c.name))) << c.name;
    EXPECT_EQ((Vector4f{1, 2, 3, 4}), PropertySheet::FindVectorInScopes(Name("_Tint")));
    // Missing values have defaults by kind: vectors are zero, but matrices are the identity, so an
    // unset transform changes nothing.
    EXPECT_EQ((Vector4f{0, 0, 0, 0}), PropertySheet::FindVectorInScopes(Name("_Nowhere")));
    EXPECT_EQ(kIdentityMatrix4x4f, PropertySheet::FindMatrixInScopes(Name("_Nowhere")));
}

TEST_F(PropertySheetTest, AnEmptyTexturePropertyResolvesToItsPublishedDefaultTexture)
{
    PropertySheet current, scope0;
    TexturePropertyDefault initial;
    // The property exists in the current sheet but has no texture, only the name of a default. The
    // lookup must therefore go on to the entry published under that name.
    initial.defaultTextureName = Name("white");
    current.ReplaceTexEnv(Name("_MainTex"), std::make_unique<TexEnv>(initial));
    TexEnv& white = scope0.GetOrCreateTexEnv(Name("white"));
    white.SetTexture(TextureID{40}, 1.0f, 1.0f);
    // Has neither a texture nor a default name, so the lookup gives back this entry itself.
    // Creating it must not move white, whose address is compared below.
    TexEnv& bump = scope0.GetOrCreateTexEnv(Name("_BumpMap"));
    SetGlobalPropertySheet(0, &scope0);
    SetCurrentPropertySheet(&current);

    EXPECT_EQ(&white, &PropertySheet::FindTextureInScopes(Name("_MainTex")));
    EXPECT_EQ(&bump, &PropertySheet::FindTextureInScopes(Name("_BumpMap")));

    FakeTexture* texture = MakeFakeTexture();
    // With a texture of its own the property no longer resolves to the default, and the lookup
    // returns the current sheet's entry.
    current.SetTexture(Name("_MainTex"), texture);
    EXPECT_EQ(current.FindTexEnv(Name("_MainTex")), &PropertySheet::FindTextureInScopes(Name("_MainTex")));
    // The default texture of a property is found by its default name at assignment too.
    current.SetTexture(Name("_MainTex"), nullptr);
    EXPECT_EQ(TextureID{40}, current.FindTexEnv(Name("_MainTex"))->GetDeviceTexture());
    DestroyObject(texture);

    // Two different missing names give the same shared object, so the function can return a
    // reference even when nothing is found.
    const TexEnv& fallback = PropertySheet::FindTextureInScopes(Name("_Nowhere"));
    EXPECT_EQ(&fallback, &PropertySheet::FindTextureInScopes(Name("_AlsoNowhere")));
}

TEST_F(PropertySheetTest, AWrongDimensionIsReportedAndStillAssigned)
{
    PropertySheet sheet;
    TexturePropertyDefault initial;
    // The declared dimension serves for the check alone. After the cube map is assigned, the bind
    // dimension is that of the texture, not the declared 2D.
    initial.declaredDimension = kTexDim2D;
    sheet.ReplaceTexEnv(Name("_MainTex"), std::make_unique<TexEnv>(initial));
    FakeTexture* cube = MakeFakeTexture(kTexDimCube);
    {
        LogCapture log;
        sheet.SetTexture(Name("_MainTex"), cube);
        EXPECT_TRUE(
            log.Contains("Error assigning cubemap texture to 2D texture property '_MainTex': Dimensions must match"))
            << log.GetText();
    }
    EXPECT_EQ(cube->GetInstanceID(), sheet.FindTexEnv(Name("_MainTex"))->GetTextureInstance());
    EXPECT_EQ(kTexDimCube, sheet.FindTexEnv(Name("_MainTex"))->GetBindDimension());
    DestroyObject(cube);
}

TEST_F(PropertySheetTest, RectangleTexturesKeepTheirTexelSizeAcrossCopies)
{
    FakeTexture* rect = MakeFakeTexture(kTexDimRect);
    // The expected vector holds the texel size in its first two components and the data size in
    // the other two: 1, 1, 320, 200. Both are set before the texture is assigned to the sheet.
    rect->SetDataSize(320, 200);
    rect->SetTexelSize(1.0f, 1.0f);
    PropertySheet sheet;
    sheet.SetTexture(Name("_Screen"), rect);
    const Vector4f expected{1.0f, 1.0f, 320.0f, 200.0f};
    EXPECT_EQ(expected, *sheet.FindVector(Name("_Screen_TexelSize")));

    // Copying and adding both have to build a new link. The texelSize pointer must lead to the
    // vector in the target sheet; one copied as it stands would still point into the source and
    // dangle once that sheet is gone.
    PropertySheet copy(sheet);
    PropertySheet added;
    added.AddFrom(sheet, false);
    for (PropertySheet* target : {&copy, &added})
    {
        EXPECT_EQ(expected, *target->FindVector(Name("_Screen_TexelSize")));
        EXPECT_EQ(target->FindVector(Name("_Screen_TexelSize")), target->GetTextures().at(Name("_Screen")).texelSize);
        // Each sheet has its own texture entry, so its identity has to differ from the source's
        // even though the content is the same.
        EXPECT_NE(sheet.FindTexEnv(Name("_Screen"))->GetIdentity(), target->FindTexEnv(Name("_Screen"))->GetIdentity());
    }
    // A 2D texture drops the link but keeps the vector.
    FakeTexture* plain = MakeFakeTexture(kTexDim2D);
    sheet.SetTexture(Name("_Screen"), plain);
    EXPECT_EQ(nullptr, sheet.GetTextures().at(Name("_Screen")).texelSize);
    EXPECT_NE(nullptr, sheet.FindVector(Name("_Screen_TexelSize")));
    DestroyObject(plain);
    DestroyObject(rect);
}

TEST_F(PropertySheetTest, AddFromOverwritesOnlyWhenAsked)
{
    PropertySheet source;
    source.SetFloat(Name("_Shared"), 2.0f);
    source.SetFloat(Name("_New"), 3.0f);
    // Texture entries follow the same rule as floats: the target's fresh entry has scale 1, and
    // only the overwriting call turns it into 2.
    source.GetOrCreateTexEnv(Name("_Tex")).SetTextureScale(2.0f, 2.0f);

    PropertySheet keep, overwrite;
    for (PropertySheet* target : {&keep, &overwrite})
    {
        target->SetFloat(Name("_Shared"), 1.0f);
        target->GetOrCreateTexEnv(Name("_Tex"));
    }
    // _New is missing in the target, so it is added even without overwriting; the flag matters
    // only for names both sheets have.
    keep.AddFrom(source, false);
    overwrite.AddFrom(source, true);
    EXPECT_EQ(1.0f, *keep.FindFloat(Name("_Shared")));
    EXPECT_EQ(2.0f, *overwrite.FindFloat(Name("_Shared")));
    EXPECT_EQ(3.0f, *keep.FindFloat(Name("_New")));
    EXPECT_EQ(1.0f, keep.FindTexEnv(Name("_Tex"))->GetScaleOffset()[0]);
    EXPECT_EQ(2.0f, overwrite.FindTexEnv(Name("_Tex"))->GetScaleOffset()[0]);
}

// Two sheets hold the same when a pass would set the same from either: each
// case changes one thing in the second of two equal sheets.
TEST_F(PropertySheetTest, SheetsHoldTheSameOnlyWithEqualValuesAndTexturesShownAlike)
{
    FakeTexture* texture = MakeFakeTexture(kTexDim2D);
    FakeTexture* other = MakeFakeTexture(kTexDim2D);
    // Both sheets are filled by the same code with the same texture, so the one change made
    // afterwards is the only possible difference.
    auto fill = [&](PropertySheet& sheet)
    {
        sheet.SetFloat(Name("_Cutoff"), 0.5f);
        sheet.SetVector(Name("_Color"), Vector4f{1, 0.5f, 0, 1});
        sheet.SetTexture(Name("_MainTex"), texture);
    };
    struct Case
    {
        const char* what;
        std::function<void(PropertySheet&)> change;
        bool same;
    };
    // Setting an equal value again must not count as a change, so contents are compared and not
    // the number of writes. The last two rows change the texture entry directly, past the sheet's
    // own setters, and must be noticed too. FindTexEnv can be dereferenced there because fill has
    // already created _MainTex.
    const Case cases[] = {
        {"nothing", [](PropertySheet&) {}, true},
        {"the same value set again", [](PropertySheet& s) { s.SetFloat(Name("_Cutoff"), 0.5f); }, true},
        {"another float", [](PropertySheet& s) { s.SetFloat(Name("_Cutoff"), 0.25f); }, false},
        {"another vector",
         [](PropertySheet& s) {
             s.SetVector(Name("_Color"), Vector4f{1, 0.5f, 0, 0});
         },
         false},
        {"an extra entry", [](PropertySheet& s) { s.SetMatrix(Name("_Mat"), kIdentityMatrix4x4f); }, false},
        {"another texture", [&](PropertySheet& s) { s.SetTexture(Name("_MainTex"), other); }, false},
        {"a texture scale", [](PropertySheet& s) { s.SetTextureScale(Name("_MainTex"), 0.5f, 1.0f); }, false},
        {"a texture offset", [](PropertySheet& s) { s.SetTextureOffset(Name("_MainTex"), 0.0f, 0.25f); }, false},
        {"a texture rotation", [](PropertySheet& s) { s.SetTextureRotation(Name("_MainTex"), 90.0f); }, false},
        {"a raw device texture",
         [](PropertySheet& s) { s.FindTexEnv(Name("_MainTex"))->SetTexture(TextureID{77}, 1, 1); }, false},
        {"a texgen mode", [](PropertySheet& s) { s.FindTexEnv(Name("_MainTex"))->SetTexGenMode(kTexGenSphereMap); },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        PropertySheet a, b;
        fill(a);
        fill(b);
        c.change(b);
        // Asked in both directions because the extra matrix is in b only: a check that just walked
        // through the entries of a would miss it.
        EXPECT_EQ(a.HoldsTheSameAs(b), c.same);
        EXPECT_EQ(b.HoldsTheSameAs(a), c.same);
        EXPECT_TRUE(b.HoldsTheSameAs(b));
    }
    // The sheets that used the textures were local to the loop and are already gone here.
    DestroyObject(other);
    DestroyObject(texture);
}

TEST_F(PropertySheetTest, LerpBlendsFloatsAndVectorsCountingMissingValuesAsZero)
{
    PropertySheet a, b, result;
    a.SetFloat(Name("_Both"), 4.0f);
    b.SetFloat(Name("_Both"), 8.0f);
    a.SetFloat(Name("_OnlyA"), 4.0f);
    a.SetVector(Name("_Color"), Vector4f{4, 4, 4, 4});
    b.SetVector(Name("_Color"), Vector4f{8, 0, 8, 0});
    a.SetMatrix(Name("_Mat"), kIdentityMatrix4x4f);
    // At 0.25 the result is a + (b - a) * 0.25: 4 and 8 give 5, and 4 against a missing value
    // gives 4 - 1 = 3. The vector does the same for each component. Matrices are not blended, so
    // _Mat is absent from the result.
    result.Lerp(a, b, 0.25f);
    EXPECT_EQ(5.0f, *result.FindFloat(Name("_Both")));
    EXPECT_EQ(3.0f, *result.FindFloat(Name("_OnlyA")));
    EXPECT_EQ((Vector4f{5, 3, 5, 3}), *result.FindVector(Name("_Color")));
    EXPECT_EQ(nullptr, result.FindMatrix(Name("_Mat")));
}

TEST(PropertyDefinitionList, MergeKeepsExistingDefinitionsAndReportsKindMismatches)
{
    const float white[4] = {1, 1, 1, 1};
    // _Color differs as colour against float and is reported. _Tint is colour against vector,
    // which is accepted without a message. _Shininess is new and is added, which makes three
    // definitions.
    PropertyDefinitionList mine, globals;
    mine.AddColor(Name("_Color"), "Main Color", white);
    mine.AddColor(Name("_Tint"), "Tint", white);
    globals.AddFloat(Name("_Color"), "Color as float", 0.5f);
    globals.AddVector(Name("_Tint"), "Tint as vector", white);
    globals.AddRange(Name("_Shininess"), "Shininess", 0.7f, 0.01f, 1.0f);

    LogCapture log;
    mine.Merge(globals);
    // The whole log is compared, so a message about _Tint would fail the test as well.
    EXPECT_EQ("Global type mismatch on _Color\n", log.GetText());
    ASSERT_EQ(3u, mine.GetDefinitions().size());
    EXPECT_EQ(kPropertyColor, mine.Find(Name("_Color"))->kind);
    EXPECT_EQ(kPropertyRange, mine.Find(Name("_Shininess"))->kind);
}

TEST(PropertyDefinitionList, BuildSheetHoldsEveryValueWithLaterDefinitionsWinning)
{
    const float red[4] = {1, 0, 0, 1};
    TexturePropertyDefault texture;
    texture.defaultTextureName = Name("white");
    texture.texGen = kTexGenSphereMap;
    PropertyDefinitionList list;
    list.AddColor(Name("_Color"), "Color", red);
    list.AddFloat(Name("_Cutoff"), "Cutoff", 0.25f);
    // The list keeps both definitions of _Cutoff, and the sheet is filled in order, so the range's
    // default 0.5 replaces 0.25. Merge works the other way round and keeps the definition that was
    // there first.
    list.AddRange(Name("_Cutoff"), "Cutoff", 0.5f, 0.0f, 1.0f);
    list.AddTexture(Name("_MainTex"), "Base", texture);

    const std::unique_ptr<PropertySheet> sheet = list.BuildSheet();
    EXPECT_EQ((Vector4f{1, 0, 0, 1}), *sheet->FindVector(Name("_Color")));
    EXPECT_EQ(0.5f, *sheet->FindFloat(Name("_Cutoff")));
    // The entry carries the default texture's name and the texgen mode from the definition. The
    // name is only stored, so no texture called white has to exist here.
    const TexEnv* texEnv = sheet->FindTexEnv(Name("_MainTex"));
    ASSERT_NE(nullptr, texEnv);
    EXPECT_EQ(Name("white"), texEnv->GetDefaultTextureName());
    EXPECT_EQ(kTexGenSphereMap, texEnv->GetTexGenMode());
}
} // namespace
