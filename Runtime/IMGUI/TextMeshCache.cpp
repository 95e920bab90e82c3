/*
 * Lays texts out as meshes and keeps them for reuse. A lookup goes through an index by text, font
 * and widths and then compares alignments; a miss builds a new entry, which the entry list owns
 * and the index only points to. Building records the pen position of each code unit, the line
 * height and the text rectangle, and the cursor queries read just these. Entries unused for some
 * frames are destroyed by Purge, so a returned pointer lasts only until Purge or Clear removes its
 * entry.
 */
#include "Runtime/IMGUI/TextMeshCache.h"

#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Filters/Mesh/MeshDrawing.h"
#include "Runtime/Filters/Misc/DefaultFont.h"
#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/GameCode/GameClock.h"
#include "Runtime/Math/MathUtility.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

namespace
{
// Hidden, never saved and never unloaded with a level.
constexpr uint32_t kTextMeshHideFlags = 13;
// Entries used in the last 5 frames stay.
constexpr int kPurgeAge = 5;

// The owner of the entries: erasing one here destroys it together with its mesh. The index holds
// plain pointers and must let go of an entry first.
std::vector<std::unique_ptr<TextMeshCache>>& Entries()
{
    static std::vector<std::unique_ptr<TextMeshCache>> s_Entries;
    return s_Entries;
}

// Everything an entry is looked up by but its alignment, which may be the
// wildcard. The text views the entry's own string.
struct LookupKey
{
    std::u16string_view text;
    InstanceID font;
    float wrapWidth;
    float tabWidth;

    bool operator==(const LookupKey& other) const
    {
        return font == other.font && wrapWidth == other.wrapWidth && tabWidth == other.tabWidth && text == other.text;
    }
};

struct LookupKeyHash
{
    size_t operator()(const LookupKey& key) const
    {
        // 0 and -0 compare equal, so they must hash alike.
        auto number = [](float value) { return std::hash<float>()(value == 0.0f ? 0.0f : value); };
        size_t hash = std::hash<std::u16string_view>()(key.text);
        for (size_t part : {std::hash<InstanceID>()(key.font), number(key.wrapWidth), number(key.tabWidth)})
            hash ^= part + 0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
        return hash;
    }
};

// The entries of each key in cache order, so a scan of the few entries
// that differ only by alignment finds the same first match a scan of the
// whole cache would. Entries whose widths are NaN match nothing and stay out.
std::unordered_map<LookupKey, std::vector<TextMeshCache*>, LookupKeyHash>& Index()
{
    static std::unordered_map<LookupKey, std::vector<TextMeshCache*>, LookupKeyHash> s_Index;
    return s_Index;
}

LookupKey KeyOf(const TextMeshCache& entry)
{
    return {entry.GetText(), entry.GetFontID(), entry.GetWrapWidth(), entry.GetTabWidth()};
}

// A NaN width makes a key unequal even to itself, so the map could neither find nor erase it. Such
// a text is laid out anew at each Get, and its entries leave through Purge or Clear.
bool Indexable(const LookupKey& key)
{
    return !std::isnan(key.wrapWidth) && !std::isnan(key.tabWidth);
}

void RemoveFromIndex(const TextMeshCache& entry)
{
    const LookupKey key = KeyOf(entry);
    if (!Indexable(key))
        return;
    auto found = Index().find(key);
    if (found == Index().end())
        return;
    std::vector<TextMeshCache*>& list = found->second;
    list.erase(std::remove(list.begin(), list.end(), &entry), list.end());
    if (list.empty())
    {
        Index().erase(found);
        return;
    }
    // The key's text may view the string of the entry going away.
    auto node = Index().extract(found);
    // A surviving entry lends its string instead. The new key equals the old one and hashes alike,
    // so lookups still find the list; the node is extracted because keys inside a map are const.
    node.key() = KeyOf(*node.mapped().front());
    Index().insert(std::move(node));
}

int CurrentFrame()
{
    return GetGameClock().GetFrameCount();
}

float Round(float value)
{
    return static_cast<float>(RoundToInt(value));
}

// Column and row of an alignment 0..8.
int ColumnOf(int alignment)
{
    return alignment % 3;
}
int RowOf(int alignment)
{
    return alignment / 3;
}

// The vertices of the layout: four per code unit and four for the line
// feed that ends the text.
struct Layout
{
    std::vector<Vector3f> vertices;
    std::vector<Vector2f> uv;
    std::vector<uint16_t> indices;
    // Refers to the entry's own pen positions, so moving glyphs to another line or aligning them
    // moves the cursor positions along.
    std::vector<Vector2f>& positions;

    void Move(size_t first, size_t last, float dx, float dy)
    {
        for (size_t i = first; i <= last && i < positions.size(); ++i)
        {
            positions[i].x += dx;
            positions[i].y += dy;
            for (size_t v = 4 * i; v < 4 * i + 4; ++v)
            {
                vertices[v].x += dx;
                vertices[v].y += dy;
            }
        }
    }

    // Lines are aligned around x = 0.
    void AlignLine(int column, size_t first, long last, float width)
    {
        // An empty line has last = first - 1, which is -1 at the start of the text, hence the
        // signed type. Column 0 already starts at x = 0.
        if (last < static_cast<long>(first) || column == 0)
            return;
        const float dx = column == 1 ? Round(-width / 2.0f) : -width;
        Move(first, static_cast<size_t>(last), dx, 0.0f);
    }

    // Four equal corners and no indices: nothing is drawn, but code unit i still owns the vertices
    // from 4 * i on, which Move relies on.
    void Blank(size_t i, float x, float y)
    {
        for (size_t v = 4 * i; v < 4 * i + 4; ++v)
            vertices[v] = {x, y, 0.0f};
    }
};
} // namespace

TextMeshCache::TextMeshCache(std::u16string text, const Font& font, int alignment, float wrapWidth, float tabWidth)
    : m_WrapWidth(wrapWidth)
    , m_Alignment(alignment == kAnyAlignment ? 0 : alignment)
    , m_TabWidth(tabWidth)
    , m_Font(font.GetInstanceID())
    , m_Text(std::move(text))
{
}

TextMeshCache::~TextMeshCache()
{
    DestroyObject(GetMesh());
}

Mesh* TextMeshCache::GetMesh() const
{
    return ObjectCast<Mesh>(FindObjectByInstanceID(m_Mesh));
}

TextMeshCache* TextMeshCache::Get(std::u16string_view text, Font* font, int alignment, float wrapWidth, float tabWidth)
{
    if (font == nullptr)
        font = GetDefaultFont();
    if (font == nullptr)
        return nullptr;
    // Cut before the lookup, so the key matches what an entry stores. Texts that differ only
    // beyond the limit share one entry.
    const std::u16string_view cut = text.substr(0, kMaxTextLength);
    const LookupKey key{cut, font->GetInstanceID(), wrapWidth, tabWidth};
    if (Indexable(key))
    {
        if (auto found = Index().find(key); found != Index().end())
        {
            for (TextMeshCache* entry : found->second)
            {
                if (alignment == kAnyAlignment || alignment == entry->m_Alignment)
                {
                    entry->m_LastUsedFrame = CurrentFrame();
                    return entry;
                }
            }
        }
    }
    std::unique_ptr<TextMeshCache> entry(new TextMeshCache(std::u16string(cut), *font, alignment, wrapWidth, tabWidth));
    entry->BuildTextMesh(*font);
    TextMeshCache* added = entry.get();
    Entries().push_back(std::move(entry));
    // Indexed under the entry's own key, not the local one, whose text views the caller's string
    // and would dangle once that is gone.
    if (Indexable(key))
        Index()[KeyOf(*added)].push_back(added);
    return added;
}

void TextMeshCache::Purge()
{
    const int frame = CurrentFrame();
    std::vector<std::unique_ptr<TextMeshCache>>& entries = Entries();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [frame](const std::unique_ptr<TextMeshCache>& entry)
                                 {
                                     if (frame - entry->m_LastUsedFrame <= kPurgeAge)
                                         return false;
                                     // Has to happen inside the predicate: remove_if may destroy a
                                     // rejected entry as soon as it moves a later one over it, and
                                     // the index key may view that entry's text.
                                     RemoveFromIndex(*entry);
                                     return true;
                                 }),
                  entries.end());
}

void TextMeshCache::Clear()
{
    Index().clear();
    Entries().clear();
}

size_t TextMeshCache::GetCacheSize()
{
    return Entries().size();
}

float TextMeshCache::GetPixelsPerFontUnit(const Font& font)
{
    const int cell = font.GetGridCellPixelWidth();
    return cell > 0 ? static_cast<float>(cell) : 1.0f;
}

// One pass with the pen at (x, y). lineWidth reaches to the end of the last glyph, and pending
// holds the blanks after it, added only when another glyph follows, so trailing blanks never widen
// a line. wordStart, breakX and wordWidth describe the word since the last blank: first index, pen
// x at its start, width. visibleWidth is where the blanks before that word began.
void TextMeshCache::BuildTextMesh(const Font& font)
{
    const size_t n = m_Text.size();
    const int column = ColumnOf(m_Alignment);
    const float scale = GetPixelsPerFontUnit(font);
    const float lineHeight = Round(font.GetLineSpacing() * scale);
    m_LineHeight = lineHeight;
    const bool wrapping = m_WrapWidth != 0.0f;

    m_CharacterPositions.assign(n + 1, Vector2f{0, 0});
    Layout layout{std::vector<Vector3f>(4 * (n + 1), Vector3f{0, 0, 0}),
                  std::vector<Vector2f>(4 * n, Vector2f{0, 0}),
                  {},
                  m_CharacterPositions};
    layout.indices.reserve(6 * n);

    float x = 0, y = 0;
    size_t lineStart = 0, wordStart = 0;
    float lineWidth = 0, wordWidth = 0, pending = 0, breakX = 0, visibleWidth = 0, widest = 0;

    // Runs one step past the text, where a line feed is assumed. It closes the last line like any
    // other, so an empty text is one line high and "ab\n" is two.
    for (size_t i = 0; i <= n; ++i)
    {
        const char16_t code = i == n ? u'\n' : m_Text[i];
        m_CharacterPositions[i] = {x, y};
        if (code == u'\t')
        {
            if (pending == 0)
                visibleWidth = x;
            pending = 0;
            // A tab width of 0 or less has no stops: the tab moves nothing.
            const float k = m_TabWidth > 0 ? std::floor(x / m_TabWidth) + 1.0f : 0.0f;
            // The next stop after x = 20 with tabs of 16 is (1 + 1) * 16 = 32. If that lies beyond
            // the wrap width, the line ends before the tab and the new one begins at its first
            // stop.
            if (m_TabWidth > 0 && wrapping && k * m_TabWidth > m_WrapWidth)
            {
                layout.AlignLine(column, lineStart, static_cast<long>(i) - 1, lineWidth);
                widest = std::max(widest, lineWidth);
                y += lineHeight;
                x = m_TabWidth;
                lineWidth = m_TabWidth;
                lineStart = wordStart = i + 1;
            }
            else
            {
                if (m_TabWidth > 0)
                    x = k * m_TabWidth;
                lineWidth = x;
                wordWidth = 0;
                breakX = x;
                wordStart = i + 1;
            }
            layout.Blank(i, x, y);
        }
        else if (code == u'\n')
        {
            layout.Blank(i, x, y);
            layout.AlignLine(column, lineStart, static_cast<long>(i), lineWidth);
            x = 0;
            y += lineHeight;
            widest = std::max(widest, lineWidth);
            lineWidth = 0;
            pending = 0;
            // breakX and wordWidth may keep old values here: while wordStart equals lineStart, the
            // wrap branch sets both before it uses them.
            lineStart = wordStart = i + 1;
        }
        else if (code == u' ')
        {
            layout.Blank(i, x, y);
            const float w = font.GetCharacterWidth(' ') * scale;
            if (pending == 0)
                visibleWidth = x;
            wordStart = i + 1;
            pending += w;
            wordWidth = 0;
            x += w;
            breakX = x;
        }
        else
        {
            Font::CharacterRects rects = font.GetCharacterRects(code);
            const Rectf vert{Round(rects.vert.x * scale), Round(rects.vert.y * scale), Round(rects.vert.width * scale),
                             Round(rects.vert.height * scale)};
            const Rectf& uv = rects.uv;
            const float advance = Round(rects.advance * scale);
            float kerning = 0;
            // Kerning moves the pen after the cursor position was recorded, so it shifts the glyph
            // but not the cursor in front of it.
            if (i > 0 && font.HasKerningPairs() && font.GetPairKerning(m_Text[i - 1], code, kerning))
                x += kerning * scale;
            const size_t b = 4 * i;
            layout.vertices[b + 0] = {x + vert.x, y - vert.y, 0};
            layout.vertices[b + 1] = {x + vert.x + vert.width, y - vert.y, 0};
            layout.vertices[b + 2] = {x + vert.x + vert.width, y - vert.y - vert.height, 0};
            layout.vertices[b + 3] = {x + vert.x, y - vert.y - vert.height, 0};
            layout.uv[b + 0] = {uv.x, uv.y + uv.height};
            layout.uv[b + 1] = {uv.x + uv.width, uv.y + uv.height};
            layout.uv[b + 2] = {uv.x + uv.width, uv.y};
            layout.uv[b + 3] = {uv.x, uv.y};
            // Two triangles per glyph. Indices have 16 bits, so at most 65536 / 4 = 16384 code
            // units can be addressed; the text length must stay within that.
            for (size_t offset : {1, 2, 0, 2, 3, 0})
                layout.indices.push_back(static_cast<uint16_t>(b + offset));

            // The glyph's quad already stands on the old line, so the move includes i. Take "aaa
            // bbb", letters 10 wide, a blank of 5, wrap width 50: the second b would end at 55,
            // with wordStart 4, breakX 35 and visibleWidth 30. The first line is aligned as 30
            // wide, both b move by -35 to x = 0 and 10 one line down, and the pen goes on from 45
            // - 35 = 10.
            if (wrapping && x + advance > m_WrapWidth)
            {
                // No blank since the line began: the line breaks just
                // before this glyph.
                if (wordStart == lineStart)
                {
                    visibleWidth = x;
                    breakX = x;
                    wordStart = i;
                    wordWidth = 0;
                }
                layout.AlignLine(column, lineStart, static_cast<long>(wordStart) - 1, visibleWidth);
                layout.Move(wordStart, i, -breakX, lineHeight);
                widest = std::max(widest, lineWidth);
                lineStart = wordStart;
                x -= breakX;
                lineWidth = wordWidth;
                y += lineHeight;
                breakX = 0;
                pending = 0;
            }
            wordWidth += advance;
            x += advance;
            lineWidth += advance + pending;
            pending = 0;
        }
    }

    m_TextRect.y = 0;
    m_TextRect.height = y;
    // Lines lie around x = 0, so the rectangle starts left of it: a widest line of 40 gives -20
    // centred and -40 right-aligned.
    m_TextRect.x = column == 1 ? -Round(widest / 2.0f) : column == 2 ? -Round(widest) : 0.0f;
    m_TextRect.width = Round(widest);

    Mesh* mesh = GetMesh();
    if (mesh == nullptr)
    {
        mesh = CreateObject<Mesh>();
        mesh->ResetToDefaults();
        mesh->SetHideFlags(kTextMeshHideFlags);
        m_Mesh = mesh->GetInstanceID();
    }
    else
    {
        mesh->Clear();
    }
    mesh->SetVertices(layout.vertices.data(), 4 * n);
    mesh->SetUV(layout.uv.data(), 4 * n);
    mesh->SetTrianglesShort(layout.indices.data(), layout.indices.size(), 0, false);
}

// Gives the point of rect where the mesh origin goes: left edge, centre or right edge by column,
// matching how the lines were aligned around x = 0. Vertically the text height counts: y 10,
// height 40 and a text of 16 in the middle row give (10 + 10 + 40 - 16) / 2 = 22.
Vector2f TextMeshCache::GetTextPosition(const Rectf& rect) const
{
    if (m_Alignment < 0 || m_Alignment > 8)
        return {0, 0};
    Vector2f position{0, 0};
    switch (ColumnOf(m_Alignment))
    {
    case 0:
        position.x = Round(rect.x);
        break;
    case 1:
        position.x = Round(rect.x + rect.width / 2.0f);
        break;
    default:
        position.x = Round(rect.x + rect.width);
        break;
    }
    const float height = m_TextRect.height;
    switch (RowOf(m_Alignment))
    {
    case 0:
        position.y = Round(rect.y);
        break;
    case 1:
        position.y = Round((rect.y + rect.y + rect.height - height) / 2.0f);
        break;
    default:
        position.y = Round(rect.y + rect.height - height);
        break;
    }
    if (const Font* font = ObjectCast<Font>(FindObjectByInstanceID(m_Font)))
    {
        position.x += font->GetPixelOffset().x;
        position.y += font->GetPixelOffset().y;
    }
    return position;
}

Vector2f TextMeshCache::GetCursorPixelPosition(const Rectf& rect, int index) const
{
    const int clamped = std::clamp(index, 0, static_cast<int>(m_Text.size()));
    const Vector2f origin = GetTextPosition(rect);
    const Vector2f& pen = m_CharacterPositions[static_cast<size_t>(clamped)];
    return {pen.x + origin.x, pen.y + origin.y};
}

int TextMeshCache::GetCursorIndex(const Rectf& rect, const Vector2f& point) const
{
    const Vector2f origin = GetTextPosition(rect);
    const Vector2f p{point.x - origin.x, point.y - origin.y};
    const float lh = m_LineHeight;
    const int n = static_cast<int>(m_Text.size());
    const std::vector<Vector2f>& positions = m_CharacterPositions;
    // Binary search, possible because pen positions are ordered by line and by x within a line. It
    // looks for the position whose line holds the point and that lies nearest in x: with pens at
    // 0, 10 and 20, x = 12 lies between the midpoints 5 and 15 and gives index 1.
    int lo = 0, hi = n;
    while (lo <= hi)
    {
        const int m = lo + (hi - lo) / 2;
        const Vector2f& mine = positions[static_cast<size_t>(m)];
        if (p.y - lh >= mine.y)
        {
            lo = m + 1;
            continue;
        }
        if (p.y < mine.y)
        {
            hi = m - 1;
            continue;
        }
        // Stands for a neighbour far away when the next position is on another line, so a point
        // right of the text stays on its own line. The search for the left side does the same.
        float nextX = 10000.0f;
        if (m == n)
            nextX = mine.x;
        else if (positions[static_cast<size_t>(m + 1)].y == mine.y)
            nextX = positions[static_cast<size_t>(m + 1)].x;
        if (p.x > (mine.x + nextX) / 2.0f)
        {
            lo = m + 1;
            continue;
        }
        float previousX = -10000.0f;
        if (m == 0)
            previousX = mine.x;
        else if (positions[static_cast<size_t>(m - 1)].y == mine.y)
            previousX = positions[static_cast<size_t>(m - 1)].x;
        if (p.x < (mine.x + previousX) / 2.0f)
        {
            hi = m - 1;
            continue;
        }
        return m;
    }
    // Reached when no position matched. Above the text hi falls to -1 and gives 0; below it, or
    // right of the last position, hi is still n, the end of the text.
    return hi < 0 ? 0 : hi;
}

void TextMeshCache::Draw()
{
    // Drawing counts as use too, so an entry that is drawn without a new Get is not purged.
    m_LastUsedFrame = CurrentFrame();
    if (Mesh* mesh = GetMesh())
        DrawMeshSubset(*mesh, 0);
}
