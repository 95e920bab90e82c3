/*
 * Keeps layout trees consistent when they are copied, moved, extended, compared and searched. The
 * four copy and move operations go through AssignFrom, which ends by pointing the direct children
 * back at their new father. Comparison and path lookup only read the tree.
 */
#include "Runtime/Serialize/TypeTree.h"

#include "Runtime/Serialize/TransferFlags.h"

TypeTree::TypeTree(const TypeTree& other)
{
    AssignFrom(other);
}

TypeTree::TypeTree(TypeTree&& other) noexcept
{
    AssignFrom(std::move(other));
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this != &other)
        AssignFrom(other);
    return *this;
}

TypeTree& TypeTree::operator=(TypeTree&& other) noexcept
{
    // Moving a node onto itself could leave its strings with unspecified contents.
    if (this != &other)
        AssignFrom(std::move(other));
    return *this;
}

// The father is where this node hangs, not part of the value, so it stays.
template <class Source> void TypeTree::AssignFrom(Source&& other)
{
    // Copy first: other may be a descendant of this node.
    Children children = std::forward<Source>(other).m_Children;
    m_Type = std::forward<Source>(other).m_Type;
    m_Name = std::forward<Source>(other).m_Name;
    m_ByteSize = other.m_ByteSize;
    m_Index = other.m_Index;
    m_IsArray = other.m_IsArray;
    m_Version = other.m_Version;
    m_MetaFlag = other.m_MetaFlag;
    m_ByteOffset = other.m_ByteOffset;
    m_DirectPtr = other.m_DirectPtr;
    // Comes after the other members are read: replacing the list destroys the old children, and
    // other may be one of them.
    m_Children = std::move(children);
    AdoptChildren();
}

void TypeTree::AdoptChildren()
{
    // Copied children start without a father and moved ones still name the source node. Deeper
    // levels are already right, because moving a list does not relocate its nodes.
    for (TypeTree& child : m_Children)
        child.m_Father = this;
}

TypeTree& TypeTree::AddChild()
{
    // A list keeps existing nodes in place, so references handed out earlier survive further
    // additions.
    TypeTree& child = m_Children.emplace_back();
    child.m_Father = this;
    return child;
}

void TypeTree::Reset()
{
    *this = TypeTree();
}

bool TypeTree::IsEqual(const TypeTree& a, const TypeTree& b)
{
    if (a.m_ByteSize != b.m_ByteSize || a.m_Name != b.m_Name || a.m_Type != b.m_Type || a.m_Version != b.m_Version)
        return false;
    if ((a.m_MetaFlag & kFieldFlagAlignAfter) != (b.m_MetaFlag & kFieldFlagAlignAfter))
        return false;
    // Equal counts let the loop below test one iterator for both lists.
    if (a.m_Children.size() != b.m_Children.size())
        return false;
    for (auto itA = a.m_Children.begin(), itB = b.m_Children.begin(); itA != a.m_Children.end(); ++itA, ++itB)
    {
        if (!IsEqual(*itA, *itB))
            return false;
    }
    return true;
}

const TypeTree* FindTypeTreeNodeByPath(const TypeTree& node, std::string_view path)
{
    const TypeTree* current = &node;
    while (true)
    {
        // For "a.b" the first round finds child "a" and the second finds "b" below it; no further
        // dot ends the walk.
        const size_t dot = path.find('.');
        const std::string_view segment = path.substr(0, dot);
        const TypeTree* found = nullptr;
        for (const TypeTree& child : current->m_Children)
        {
            // Among children of the same name the first one wins.
            if (child.m_Name == segment)
            {
                found = &child;
                break;
            }
        }
        if (found == nullptr)
            return nullptr;
        current = found;
        if (dot == std::string_view::npos)
            return current;
        path.remove_prefix(dot + 1);
    }
}
