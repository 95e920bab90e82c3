#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <string_view>

// One node of a serialized layout: a field, a member of a record or a part of
// a container, with its children in field order. Every serialized file
// stores the tree of each class it holds; the engine builds the current tree
// of a class by running its transfer routine with TypeTreeBuildTransfer.
// Copies and moves keep every child's father pointing into the new tree.
class TypeTree
{
public:
    using Children = std::list<TypeTree>;

    TypeTree() = default;
    TypeTree(const TypeTree& other);
    TypeTree(TypeTree&& other) noexcept;
    TypeTree& operator=(const TypeTree& other);
    TypeTree& operator=(TypeTree&& other) noexcept;
    ~TypeTree() = default;

    // Appends a default node and makes this its father.
    TypeTree& AddChild();
    // Back to a default node without children (the father stays).
    void Reset();

    // The comparison that decides whether stored bytes can be read directly:
    // byte size, name, type, version and the align-after flag, then the
    // children in order. Index, isArray, other flags, offsets and data
    // pointers are not compared.
    static bool IsEqual(const TypeTree& a, const TypeTree& b);

    Children m_Children;
    TypeTree* m_Father = nullptr;
    std::string m_Type;
    std::string m_Name;
    // -1 when the stored size varies (arrays, strings, whatever holds one).
    int32_t m_ByteSize = -1;
    // Creation order while building; stored in most file versions.
    int32_t m_Index = -1;
    int32_t m_IsArray = 0;
    int32_t m_Version = 1;
    uint32_t m_MetaFlag = 0;
    // Offset of the field in the object's memory, -1 when unknown. Built
    // trees only; never stored.
    int32_t m_ByteOffset = -1;
    void* m_DirectPtr = nullptr;

private:
    template <class Source> void AssignFrom(Source&& other);
    void AdoptChildren();
};

// The node reached from node by the dotted path of field names (the node's
// own name is not part of the path); null when a segment names no child.
const TypeTree* FindTypeTreeNodeByPath(const TypeTree& node, std::string_view path);
