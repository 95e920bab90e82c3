#pragma once

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Tests/Support/ObjectPtr.h"

#include <memory>
#include <string>
#include <vector>

using MeshPtr = ObjectPtr<Mesh>;

// An empty, unregistered mesh.
MeshPtr MakeMesh();
// An empty mesh read from stored bytes that select 32-bit indices, which no
// setter does.
MeshPtr MakeMeshWith32BitIndices();
// Four vertices in the z = 0 plane and two triangles (0, 1, 2), (2, 1, 3)
// in one sub-mesh of 16-bit indices.
MeshPtr MakeQuadMesh();

// A component that links itself into a mesh's users and writes each mesh
// message it gets into a shared log as "<label> <message>". It may leave
// the users list while it handles a message.
class MeshUser : public Component
{
    KORVA_CLASS(MeshUser, Component, 1451)
public:
    static void InitClass();

    void Use(Mesh& mesh) { mesh.AddUser(m_Node); }
    bool IsUser() const { return m_Node.IsInList(); }

    std::vector<std::string>* log = nullptr;
    std::string label;
    bool leaveOnMessage = false;

private:
    void Record(const char* message);
    void OnDidModifyMesh() { Record("OnDidModifyMesh"); }
    void OnDidModifyMeshBounds() { Record("OnDidModifyMeshBounds"); }
    void OnDidModifyMeshDelete() { Record("OnDidModifyMeshDelete"); }

    ListNode<Component> m_Node{this};
};
using MeshUserPtr = ObjectPtr<MeshUser>;
MeshUserPtr MakeMeshUser(const char* label, std::vector<std::string>& log);
