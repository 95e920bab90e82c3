/*
 * Finds room by walking a binary tree of areas, the first part before the second, and splitting
 * the first free leaf that is large enough. Insert checks its arguments and starts InsertAt at the
 * root; after a split the search goes on in the new first part, and a leaf that fits closely is
 * marked used. The returned pointer leads into the tree, so it is good only as long as the packer
 * lives.
 */
#include "Runtime/Graphics/RectanglePacker.h"

namespace
{
int SplitOffset(float size, int padding, bool alignTo4)
{
    int offset = int(size + float(padding));
    // Rounds up to a multiple of 4: 13 becomes (13 + 3) & ~3 = 12 + 4 = 16, while 16 stays 16.
    if (alignTo4)
        offset = (offset + 3) & ~3;
    return offset;
}

const RectanglePacker::Node* InsertAt(RectanglePacker::Node& node, int width, int height, int padding, bool alignTo4)
{
    if (!node.IsLeaf())
    {
        if (const RectanglePacker::Node* leaf = InsertAt(*node.first, width, height, padding, alignTo4))
            return leaf;
        return InsertAt(*node.second, width, height, padding, alignTo4);
    }
    const Rectf& r = node.rect;
    if (node.used || r.width < float(width) || r.height < float(height))
        return nullptr;

    const float dw = r.width - float(width);
    const float dh = r.height - float(height);
    const float slack = 2.0f * float(padding);
    // Up to twice the padding may be left over on both sides: with padding 2, a 34 by 33 leaf is
    // taken whole by a 30 by 30 rectangle.
    if ((dw <= slack && dh <= slack) || (alignTo4 && dw < 4.0f && dh < 4.0f))
    {
        node.used = true;
        return &node;
    }

    node.first = std::make_unique<RectanglePacker::Node>();
    node.second = std::make_unique<RectanglePacker::Node>();
    if (dw > dh)
    {
        // Side by side.
        const int offset = SplitOffset(float(width), padding, alignTo4);
        node.first->rect = {r.x, r.y, float(width + padding), r.height};
        node.second->rect = {r.x + float(offset), r.y, r.width - float(offset), r.height};
    }
    else
    {
        // One above the other.
        const int offset = SplitOffset(float(height), padding, alignTo4);
        node.first->rect = {r.x, r.y, r.width, float(offset)};
        node.second->rect = {r.x, r.y + float(offset), r.width, r.height - float(offset)};
    }
    return InsertAt(*node.first, width, height, padding, alignTo4);
}
} // namespace

RectanglePacker::RectanglePacker(int width, int height)
{
    m_Root.rect = {0.0f, 0.0f, float(width), float(height)};
}

const RectanglePacker::Node* RectanglePacker::Insert(int width, int height, int padding, bool alignTo4)
{
    // A negative padding would split leaves into parts larger than
    // themselves, without end.
    if (width < 0 || height < 0 || padding < 0)
        return nullptr;
    return InsertAt(m_Root, width, height, padding, alignTo4);
}
