/*
 * Checks that a text mesh component turns its text into a mesh, hands that mesh to the renderer on
 * the same game object and rebuilds it at the right moments. The fixture installs a grid font as
 * the default font, which text meshes use until a test sets another. Tests attach components to a
 * game object, call setters and read vertices, triangles and bounds back from the component's
 * mesh. The last tests cover line spacing stored by older layouts, which is converted to a factor
 * using the font's own spacing.
 */
#include "Runtime/Filters/Misc/TextMesh.h"

#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/DefaultFont.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Filters/Misc/FontTestSupport.h"
#include "Tests/Support/SceneTestSupport.h"
#include "Tests/Support/Serialize/StoredObjectReading.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
Font* s_DefaultFont = nullptr;
Font* TestDefaultFont()
{
    return s_DefaultFont;
}

// A default font installed for the test (a grid font with lines 0.1
// apart); game objects the test makes go with it.
class TextMeshTest : public testing::Test
{
protected:
    TextMeshTest()
    {
        // The constructor body runs after all members are initialised, so m_DefaultFont is already
        // set although it is declared further down.
        s_DefaultFont = m_DefaultFont.get();
        SetDefaultFontSource(&TestDefaultFont);
    }
    ~TextMeshTest() override
    {
        // Game objects go first, while the default font is still installed and alive. The font
        // itself is released only after this body, when the members are destroyed.
        for (InstanceID id : m_Objects)
            DestroyObject(FindObjectByInstanceID(id));
        SetDefaultFontSource(nullptr);
        s_DefaultFont = nullptr;
    }

    GameObject* MakeGameObject()
    {
        GameObject* gameObject = MakeGameObjectWithTransform("Title");
        m_Objects.push_back(gameObject->GetInstanceID());
        return gameObject;
    }
    // The component is reset before it is attached. The caller's game object owns it from then on,
    // so only that object's ID needs recording.
    TextMesh& AddTextMesh(GameObject& gameObject)
    {
        TextMesh* text = CreateObject<TextMesh>();
        text->ResetToDefaults();
        gameObject.AttachComponent(*text);
        return *text;
    }

    FontPtr m_DefaultFont = MakeGridFont(0.1f);
    std::vector<InstanceID> m_Objects;
};

TEST_F(TextMeshTest, TheMeshHoldsTheLaidOutTextAndGoesToTheRenderer)
{
    GameObject* gameObject = MakeGameObject();
    MeshRenderer* renderer = CreateObject<MeshRenderer>();
    gameObject->AttachComponent(*renderer);
    TextMesh& text = AddTextMesh(*gameObject);
    text.SetCharacterSize(2);
    text.SetOffsetZ(0.5f);
    text.SetText("AB");
    Mesh* mesh = text.GetMesh();
    EXPECT_EQ(renderer->GetSharedMesh(), mesh->GetInstanceID());
    EXPECT_EQ(mesh->GetHideFlags(), 13u);
    // Grid cells are one unit: quads 2 by 2.
    ASSERT_EQ(mesh->GetVertexCount(), 8);
    // Vertex 4 is B's upper left corner, one cell of 1 * 2 along, and vertex 6 its lower right at
    // (4, -2).
    EXPECT_EQ(mesh->GetVertices()[4], (Vector3f{2, 0, 0.5f}));
    EXPECT_EQ(mesh->GetVertices()[6], (Vector3f{4, -2, 0.5f}));
    EXPECT_EQ(mesh->GetUV().size(), 8u);
    std::vector<uint32_t> triangles;
    mesh->GetTriangles(triangles);
    EXPECT_EQ(triangles, (std::vector<uint32_t>{1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4}));
    // One line of the font's 0.1 at size 2.
    EXPECT_EQ(mesh->GetBounds(), AABB::FromMinMax({0, -0.2f, 0.5f}, {4, 0, 0.5f}));

    // The ID is taken first because the mesh is destroyed together with the component, after which
    // the pointer may no longer be used.
    const InstanceID meshID = mesh->GetInstanceID();
    EXPECT_TRUE(DestroyComponentChecked(text));
    EXPECT_EQ(FindObjectByInstanceID(meshID), nullptr);
}

TEST_F(TextMeshTest, EmptyTextGivesAnEmptyMeshWithPointBounds)
{
    GameObject* gameObject = MakeGameObject();
    TextMesh& text = AddTextMesh(*gameObject);
    text.SetOffsetZ(2);
    // No text has been set, so the mesh is built by calling this directly.
    text.ApplyToMesh();
    Mesh* mesh = text.GetMesh();
    EXPECT_EQ(mesh->GetVertexCount(), 0);
    std::vector<uint32_t> triangles;
    mesh->GetTriangles(triangles);
    EXPECT_TRUE(triangles.empty());
    EXPECT_EQ(mesh->GetBounds(), AABB::FromMinMax({0, 0, 2}, {0, 0, 2}));
}

TEST_F(TextMeshTest, PerCharacterFontsAreTakenInTenthsAndTabsInSpaceWidths)
{
    FontPtr pixels = MakePixelFont();
    GameObject* gameObject = MakeGameObject();
    TextMesh& text = AddTextMesh(*gameObject);
    text.SetFont(pixels->GetInstanceID());
    text.SetTabSize(2);
    text.SetText("B\tA");
    const std::vector<Vector3f>& vertices = text.GetMesh()->GetVertices();
    // The tab has four vertices of its own, so A starts at vertex 8.
    ASSERT_EQ(vertices.size(), 12u);
    // B's 10 pixels are one unit.
    EXPECT_FLOAT_EQ(vertices[1].x - vertices[0].x, 1.0f);
    // Tab stops every 2 spaces of 0.4: B's 1.0 moves on to 1.6.
    EXPECT_FLOAT_EQ(vertices[8].x, 1.6f);
}

TEST_F(TextMeshTest, TheSameTextTwiceRebuildsOnce)
{
    GameObject* gameObject = MakeGameObject();
    TextMesh& text = AddTextMesh(*gameObject);
    text.SetText("AB");
    Mesh* mesh = text.GetMesh();
    // Emptying the mesh behind the component's back makes a rebuild visible: had the second
    // SetText rebuilt it, there would be 8 vertices again.
    mesh->Clear();
    text.SetText("AB");
    EXPECT_EQ(mesh->GetVertexCount(), 0);
    text.SetText("ABA");
    EXPECT_EQ(mesh->GetVertexCount(), 12);
}

TEST_F(TextMeshTest, ANewFontKeepsTheOldGeometryUntilARebuild)
{
    GameObject* gameObject = MakeGameObject();
    TextMesh& text = AddTextMesh(*gameObject);
    text.SetText("A");
    FontPtr pixels = MakePixelFont();
    text.SetFont(pixels->GetInstanceID());
    EXPECT_EQ(text.GetFont(), pixels.get());
    // Still the grid font's cell of one unit. After the next SetText the pixel font's 8 pixels,
    // taken in tenths, give 0.8.
    EXPECT_EQ(text.GetMesh()->GetVertices()[1].x, 1.0f);
    text.SetText("AA");
    EXPECT_FLOAT_EQ(text.GetMesh()->GetVertices()[1].x, 0.8f);

    // A font changed at run time rebuilds every text mesh at once.
    pixels->SetKerning(2);
    pixels->AfterLoad(kAfterLoadDefault);
    // Kerning 2 doubles the advance, so the second A moves from 0.8 to 1.6 without another
    // SetText.
    EXPECT_FLOAT_EQ(text.GetMesh()->GetVertices()[4].x, 1.6f);
}

TEST_F(TextMeshTest, ARendererAddedLaterGetsTheMeshWithoutARebuild)
{
    GameObject* gameObject = MakeGameObject();
    TextMesh& text = AddTextMesh(*gameObject);
    text.SetText("AB");
    Mesh* mesh = text.GetMesh();
    MeshRenderer* renderer = CreateObject<MeshRenderer>();
    // The opposite order to the first test: here the text mesh is already attached and its mesh
    // built when the renderer arrives.
    gameObject->AttachComponent(*renderer);
    EXPECT_EQ(renderer->GetSharedMesh(), mesh->GetInstanceID());
    EXPECT_EQ(mesh->GetVertexCount(), 8);
}

TEST_F(TextMeshTest, OlderLayoutsStoredTheLineSpacingAsAnAddition)
{
    struct Case
    {
        int version;
        float stored;
        float read;
    };
    // The default font's lines are 0.1 apart.
    for (const Case& c : {Case{2, 0.05f, 1.5f}, Case{1, 0.1f, 2.0f}, Case{3, 0.05f, 0.05f}})
    {
        SCOPED_TRACE(c.version);
        ObjectPtr<TextMesh> written = CreateOwnedObject<TextMesh>(0, kCreateObjectUnregistered);
        written->ResetToDefaults();
        written->SetLineSpacing(c.stored);
        TypeTree tree;
        BuildObjectTypeTree(*written, tree, kTransferBuildingForFile);
        // Only the tree is changed to pass for an older layout; the object is written as usual.
        // Version 1 also has another name for the last field.
        tree.m_Version = c.version;
        if (c.version == 1)
            tree.m_Children.back().m_Name = "m_Settings";
        ObjectPtr<Object> object = LoadStoredObject(TextMesh::kClassID, tree, WriteObject(*written), false);
        TextMesh* read = ObjectCast<TextMesh>(object.get());
        ASSERT_NE(read, nullptr);
        EXPECT_FLOAT_EQ(read->GetLineSpacing(), c.read);
    }
}

TEST(TextMeshSpacing, AFontWithoutSpacingLeavesTheStoredValue)
{
    EXPECT_FLOAT_EQ(LineSpacingFactorFromAddition(0.05f, 0.1f), 1.5f);
    // A font spacing of 0 cannot be divided by, so the stored number is returned unchanged.
    EXPECT_EQ(LineSpacingFactorFromAddition(0.25f, 0.0f), 0.25f);
}
} // namespace
