#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Objects/PPtr.h"

#include <string>
#include <string_view>

class Font;
class Mesh;
class TextGenerator;

// 3D text: lays its string out with a font into a mesh of its own in the game
// object's local space and hands that mesh to the game object's mesh
// renderer, whose material gives the text its texture. No per-frame work:
// the mesh is rebuilt when the component loads, when its text changes and
// when a font changes at run time. The mesh is hidden, owned by the
// component and destroyed with it. Main thread only.
class TextMesh : public Component
{
    KORVA_SERIALIZED_CLASS(TextMesh, Component)
public:
    static void InitClass();
    ~TextMesh() override;

    void ResetToDefaults() override;
    // Hooks the renderer up, then rebuilds (in every mode).
    void AfterLoad(AfterLoadMode mode) override;

    // "m_Font" resolved, else the default font; null when there is neither.
    Font* GetFont() const;
    // Stores the reference (0 for the default font); the mesh keeps its
    // geometry until the next rebuild.
    void SetFont(InstanceID font);
    const std::string& GetText() const { return m_Text; }
    // Rebuilds unless the text is the one already shown.
    void SetText(std::string_view text);

    // The rebuild: lays the text out into the mesh.
    void ApplyToMesh();
    // Gives the mesh to the game object's mesh renderer when the game object
    // is active; also the handler of "OnDidAddComponent".
    void SetupMeshRenderer();
    // The component's mesh, made on first need.
    Mesh* GetMesh();

    float GetOffsetZ() const { return m_OffsetZ; }
    float GetCharacterSize() const { return m_CharacterSize; }
    float GetLineSpacing() const { return m_LineSpacing; }
    int GetAnchor() const { return m_Anchor; }
    int GetAlignment() const { return m_Alignment; }
    float GetTabSize() const { return m_TabSize; }
    // Settings for text meshes made in code; call ApplyToMesh afterwards.
    void SetOffsetZ(float z) { m_OffsetZ = z; }
    void SetCharacterSize(float size) { m_CharacterSize = size; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    void SetAnchor(int anchor) { m_Anchor = static_cast<int16_t>(anchor); }
    void SetAlignment(int alignment) { m_Alignment = static_cast<int16_t>(alignment); }
    void SetTabSize(float size) { m_TabSize = size; }

private:
    void GiveMeshToRenderer(GameObject& gameObject);

    std::string m_Text;
    float m_OffsetZ = 0.0f;
    float m_CharacterSize = 1.0f;
    float m_LineSpacing = 1.0f;
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    float m_TabSize = 4.0f;
    PPtr<Font> m_Font;

    InstanceID m_Mesh = 0;
    // Set by a read of a layout that stored the spacing as an addition in
    // font units; the font is resolved once every object of the load is read.
    bool m_LineSpacingIsStoredAddition = false;
};

// Every text mesh rebuilds: a font changed at run time shows at once.
void RebuildAllTextMeshes();

// A stored spacing s that older layouts added to the font's spacing f,
// as a factor on f: (f + s) / f; s unchanged when f is 0.
float LineSpacingFactorFromAddition(float stored, float fontSpacing);
