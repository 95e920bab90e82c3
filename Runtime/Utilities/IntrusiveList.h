#pragma once

// A node embedded in its owner so the owner can be linked into one intrusive
// list at a time. A node in no list has null links.
template <class T> class ListNode
{
public:
    explicit ListNode(T* owner = nullptr)
        : m_Owner(owner)
    {
    }
    ~ListNode() { RemoveFromList(); }
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    void SetOwner(T* owner) { m_Owner = owner; }
    T* GetOwner() const { return m_Owner; }
    bool IsInList() const { return m_Prev != nullptr; }

    // Harmless on a node in no list.
    void RemoveFromList()
    {
        if (m_Prev == nullptr)
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = nullptr;
        m_Next = nullptr;
    }

    // Moves this node right after position, into whatever list holds it.
    void LinkAfter(ListNode& position)
    {
        if (&position == this || !position.IsInList())
            return;
        RemoveFromList();
        LinkBefore(position.m_Next);
    }

    ListNode* GetNext() const { return m_Next; }
    ListNode* GetPrev() const { return m_Prev; }

private:
    template <class U> friend class IntrusiveList;

    void LinkBefore(ListNode* position)
    {
        m_Prev = position->m_Prev;
        m_Next = position;
        m_Prev->m_Next = this;
        position->m_Prev = this;
    }

    ListNode* m_Prev = nullptr;
    ListNode* m_Next = nullptr;
    T* m_Owner;
};

// Circular doubly linked list through a head node; owns nothing, so an owner
// must unlink its node before it dies (the node's destructor does that).
template <class T> class IntrusiveList
{
public:
    using Node = ListNode<T>;

    IntrusiveList() { m_Head.m_Prev = m_Head.m_Next = &m_Head; }
    ~IntrusiveList() { Clear(); }
    IntrusiveList(const IntrusiveList&) = delete;
    IntrusiveList& operator=(const IntrusiveList&) = delete;

    // Moves the node to the end, out of whatever list held it.
    void PushBack(Node& node)
    {
        node.RemoveFromList();
        node.LinkBefore(&m_Head);
    }

    void InsertBefore(Node& position, Node& node)
    {
        if (&node == &position)
            return;
        node.RemoveFromList();
        node.LinkBefore(&position);
    }

    // Unlinks every node.
    void Clear()
    {
        Node* node = m_Head.m_Next;
        while (node != &m_Head)
        {
            Node* next = node->m_Next;
            node->m_Prev = nullptr;
            node->m_Next = nullptr;
            node = next;
        }
        m_Head.m_Prev = m_Head.m_Next = &m_Head;
    }

    bool IsEmpty() const { return m_Head.m_Next == &m_Head; }
    // Whether the node is this list's last one.
    bool IsLast(const Node& node) const { return node.m_Next == &m_Head; }
    Node* First() const { return m_Head.m_Next == &m_Head ? nullptr : m_Head.m_Next; }
    // The node after `node`, null at the end.
    Node* Next(const Node& node) const { return node.m_Next == &m_Head ? nullptr : node.m_Next; }

    template <class Function> void ForEach(Function&& function) const
    {
        for (Node* node = First(); node != nullptr; node = Next(*node))
            function(*node->GetOwner());
    }

private:
    // The head is a node without owner that is always "in" its own list.
    mutable Node m_Head;
};
