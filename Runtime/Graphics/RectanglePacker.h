#pragma once

#include "Runtime/Math/Rect.h"

#include <memory>

// Places rectangles into an area by keeping its free parts in a binary tree:
// each placement splits a free leaf in two along its longer leftover side
// and takes the first part. Placements are never moved or removed.
class RectanglePacker
{
public:
    struct Node
    {
        // Both or neither; an inner node's rectangle is the area it was
        // split from.
        std::unique_ptr<Node> first;
        std::unique_ptr<Node> second;
        Rectf rect = {};
        bool used = false;

        bool IsLeaf() const { return first == nullptr; }
    };

    RectanglePacker(int width, int height);

    // The leaf the rectangle now occupies (its corner is the place), or null
    // when it does not fit. padding pixels are kept free to the right and
    // above; with alignTo4 splits fall on multiples of 4 pixels. Negative
    // values never fit.
    const Node* Insert(int width, int height, int padding, bool alignTo4);

private:
    Node m_Root;
};
