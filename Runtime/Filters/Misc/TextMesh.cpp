/*
 * Turns a string and its layout settings into a mesh that the mesh renderer on the same game
 * object draws. ApplyToMesh is the centre: it feeds the fields to a TextGenerator on the stack and
 * copies the result into the mesh that GetMesh finds or creates. AfterLoad converts an old line
 * spacing before it rebuilds, and SetText rebuilds at once, while SetFont only stores the
 * reference. The mesh is held by instance ID, so each use looks it up again.
 */
#include "Runtime/Filters/Misc/TextMesh.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshRenderer.h"
#include "Runtime/Filters/Misc/DefaultFont.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Filters/Misc/TextGenerator.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/TransferFunctions/ReadByNameConversions.h"

#include <vector>

KORVA_IMPLEMENT_CLASS(TextMesh, &TextMesh::InitClass);

namespace
{
// Hidden, kept out of scenes and never saved.
constexpr uint32_t kTextMeshHideFlags = 13;
} // namespace

template <class TransferFunction> void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.DeclareVersion(3);
    transfer.Transfer(m_Text, "m_Text");
    // The string can end at any byte, so padding brings the floats after it back to a four-byte
    // boundary. The two 16-bit fields further down fill four bytes together and need no padding.
    transfer.AlignTo4();
    transfer.Transfer(m_OffsetZ, "m_OffsetZ");
    transfer.Transfer(m_CharacterSize, "m_CharacterSize");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    // Assigned on every read by name, so reading the current layout also clears a flag left by an
    // earlier read.
    if constexpr (TransferFunction::IsReadingByName())
        m_LineSpacingIsStoredAddition = transfer.StoredVersionIs(1) || transfer.StoredVersionIs(2);
}
KORVA_IMPLEMENT_TRANSFER(TextMesh);

void TextMesh::InitClass()
{
    // The first layout kept the font in its settings field.
    RegisterFieldRename("TextMesh", "m_Settings", "m_Font");
    // A mesh renderer added after this component gets the mesh through this message, without a new
    // layout of the text.
    RegisterMessage<&TextMesh::SetupMeshRenderer>(EngineMessages::kOnDidAddComponent);
}

TextMesh::~TextMesh()
{
    // Looked up by ID because the mesh may never have been made or may already be gone.
    if (Object* mesh = FindObjectByInstanceID(m_Mesh))
        DestroyObject(mesh);
}

void TextMesh::ResetToDefaults()
{
    m_Text.clear();
    m_Font.SetInstanceID(0);
    m_OffsetZ = 0.0f;
    m_Alignment = 0;
    m_Anchor = 0;
    m_CharacterSize = 1.0f;
    m_LineSpacing = 1.0f;
    m_TabSize = 4.0f;
}

float LineSpacingFactorFromAddition(float stored, float fontSpacing)
{
    if (fontSpacing == 0.0f)
        return stored;
    // Font spacing 2 with a stored addition of 1 gives 3 / 2 = 1.5; an addition of 0 gives 1, the
    // font's own spacing.
    return (fontSpacing + stored) / fontSpacing;
}

void TextMesh::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    if (m_LineSpacingIsStoredAddition)
    {
        // Cleared with the conversion, so a second AfterLoad without a new read does not convert
        // the factor again.
        m_LineSpacingIsStoredAddition = false;
        if (const Font* font = GetFont())
            m_LineSpacing = LineSpacingFactorFromAddition(m_LineSpacing, font->GetLineSpacing());
    }
    SetupMeshRenderer();
    ApplyToMesh();
}

Font* TextMesh::GetFont() const
{
    if (Font* font = m_Font.Dereference())
        return font;
    return GetDefaultFont();
}

void TextMesh::SetFont(InstanceID font)
{
    m_Font.SetInstanceID(font);
    SetDirty();
}

void TextMesh::SetText(std::string_view text)
{
    if (text == m_Text)
        return;
    m_Text = text;
    ApplyToMesh();
}

Mesh* TextMesh::GetMesh()
{
    // A mesh destroyed elsewhere is no longer found, and the next call makes a new one under a new
    // ID.
    if (Mesh* mesh = ObjectCast<Mesh>(FindObjectByInstanceID(m_Mesh)))
        return mesh;
    Mesh* mesh = CreateObject<Mesh>();
    mesh->SetHideFlags(kTextMeshHideFlags);
    m_Mesh = mesh->GetInstanceID();
    return mesh;
}

void TextMesh::GiveMeshToRenderer(GameObject& gameObject)
{
    if (MeshRenderer* renderer = gameObject.GetComponent<MeshRenderer>())
        renderer->SetSharedMesh(GetMesh()->GetInstanceID());
}

void TextMesh::SetupMeshRenderer()
{
    GameObject* gameObject = GetGameObjectOrNull();
    if (gameObject != nullptr && gameObject->IsActive())
        GiveMeshToRenderer(*gameObject);
}

void TextMesh::ApplyToMesh()
{
    TextGenerator generator;
    Font* font = GetFont();
    generator.SetFont(font);
    generator.SetText(m_Text);
    generator.SetOffsetZ(m_OffsetZ);
    generator.SetAlignment(m_Alignment);
    generator.SetAnchor(m_Anchor);
    generator.SetLineSpacing(m_LineSpacing);
    // A per-character font measures in pixels, a grid font in cells.
    float size = m_CharacterSize;
    // A character size of 1 becomes 0.1 here, so ten font pixels make one unit.
    if (font != nullptr && !font->IsGridFont())
        size *= 0.1f;
    generator.SetCharacterSize(size);
    // Tab size counts spaces: a space 5 pixels wide, tab size 4 and size 0.1 put the stops 2 units
    // apart.
    if (font != nullptr)
        generator.SetTabWidth(font->GetSpaceWidth() * m_TabSize * size);

    // Unlike SetupMeshRenderer, this also reaches an inactive game object.
    if (GameObject* gameObject = GetGameObjectOrNull())
        GiveMeshToRenderer(*gameObject);
    Mesh& mesh = *GetMesh();
    mesh.Clear();

    // Counted in the generator's UTF-16 units, not the bytes of m_Text, because GenerateMesh
    // requires room for 4 vertices and 6 indices per unit. Blanks leave index room unused, so only
    // the returned counts say what was written.
    const size_t length = generator.GetText().size();
    std::vector<TextVertex> vertices(length * 4);
    std::vector<uint16_t> indices(length * 6);
    const TextGenerator::Generated generated = generator.GenerateMesh(vertices.data(), indices.data());
    std::vector<Vector3f> positions(static_cast<size_t>(generated.vertexCount));
    std::vector<Vector2f> uv(static_cast<size_t>(generated.vertexCount));
    for (size_t i = 0; i < positions.size(); ++i)
    {
        positions[i] = vertices[i].position;
        uv[i] = vertices[i].uv;
    }
    mesh.SetVertices(positions.data(), positions.size());
    mesh.SetUV(uv.data(), uv.size());
    mesh.SetSubMeshCount(1);
    mesh.SetTrianglesShort(indices.data(), static_cast<size_t>(generated.indexCount), 0, false);
    mesh.SetBounds(generated.bounds);
    mesh.SetChannelsDirty(true, true);
}

void RebuildAllTextMeshes()
{
    // Gathered in full before the first rebuild, since ApplyToMesh can create mesh objects.
    std::vector<Object*> textMeshes;
    Object::FindAllDerivedObjectPointers(TextMesh::kClassID, &textMeshes);
    for (Object* object : textMeshes)
        static_cast<TextMesh*>(object)->ApplyToMesh();
}
