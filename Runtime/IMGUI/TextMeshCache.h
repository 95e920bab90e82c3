#pragma once

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/PersistentObjectSource.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class Font;
class Mesh;

// One text of the immediate-mode GUI laid out in whole screen pixels (y
// growing downwards), with its mesh, the rectangle the text covers and the
// pen position before every code unit. Lines are aligned around x = 0;
// GetTextPosition places that origin in a rectangle. The mesh is drawn as it
// is laid out, so what a text measures is what it covers on the screen.
//
// The process keeps the laid-out texts in one cache in creation order, so
// the GUI's layout and repaint passes and a label drawn every frame lay a
// text out once; a text not asked for in more than 5 frames is dropped. A
// hash index over everything but the alignment keeps a lookup from walking
// the whole cache.
// Main thread only.
class TextMeshCache
{
public:
    // A mesh holds at most 65 000 vertices of 16-bit indices, four a code
    // unit: longer texts are cut here, as the text generator cuts them.
    static constexpr size_t kMaxTextLength = 16250;
    // Matches an entry of any alignment; a new entry stores it as 0.
    static constexpr int kAnyAlignment = 9;

    // The cached layout of the text, made on a miss. A null font stands for
    // the default font; with no font at all the answer is null. Entries
    // compare in cache order, the first match wins; a hit counts as used in
    // this frame, a new entry as last used in frame 0.
    static TextMeshCache* Get(std::u16string_view text, Font* font, int alignment, float wrapWidth, float tabWidth);
    // Drops every entry used more than 5 frames ago; the rest keep their order.
    static void Purge();
    // Drops every entry (scene loads).
    static void Clear();
    static size_t GetCacheSize();

    ~TextMeshCache();
    TextMeshCache(const TextMeshCache&) = delete;
    TextMeshCache& operator=(const TextMeshCache&) = delete;

    // Where the text origin goes so the text sits in rect by the alignment,
    // the font's pixel offset added.
    Vector2f GetTextPosition(const Rectf& rect) const;
    // The pen position of the code unit index (clamped to 0..length) inside rect.
    Vector2f GetCursorPixelPosition(const Rectf& rect, int index) const;
    // The code unit index nearest to point inside rect.
    int GetCursorIndex(const Rectf& rect, const Vector2f& point) const;
    // Draws the mesh with the pass that is set up and marks the entry used.
    void Draw();

    const Rectf& GetTextRect() const { return m_TextRect; }
    const std::vector<Vector2f>& GetCharacterPositions() const { return m_CharacterPositions; }
    const std::u16string& GetText() const { return m_Text; }
    InstanceID GetFontID() const { return m_Font; }
    int GetAlignment() const { return m_Alignment; }
    float GetWrapWidth() const { return m_WrapWidth; }
    float GetTabWidth() const { return m_TabWidth; }
    Mesh* GetMesh() const;
    int GetLastUsedFrame() const { return m_LastUsedFrame; }
    // The font's line spacing in pixels, as the layout rounds it.
    float GetLineHeight() const { return m_LineHeight; }

    // Screen pixels per unit of the font: a grid font's units are its cells,
    // each as wide as a cell of its texture (1 without a texture); any other
    // font's units are pixels already.
    static float GetPixelsPerFontUnit(const Font& font);

private:
    TextMeshCache(std::u16string text, const Font& font, int alignment, float wrapWidth, float tabWidth);
    void BuildTextMesh(const Font& font);

    float m_WrapWidth;
    int m_Alignment;
    float m_TabWidth;
    InstanceID m_Font;
    float m_LineHeight = 0.0f;
    Rectf m_TextRect{0, 0, 0, 0};
    std::u16string m_Text;
    InstanceID m_Mesh = 0;
    std::vector<Vector2f> m_CharacterPositions;
    int m_LastUsedFrame = 0;
};
