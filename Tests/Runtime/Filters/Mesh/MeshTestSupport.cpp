/*
 * Builds the meshes and the message-logging component that the mesh tests share. Objects are
 * created unregistered and handed out in owning pointers. Each handler of the component ends in
 * one recording function, which InitClass makes reachable by registering the handlers.
 */
#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <gtest/gtest.h>

KORVA_IMPLEMENT_CLASS(MeshUser, &MeshUser::InitClass);

MeshPtr MakeMesh()
{
    return CreateOwnedObject<Mesh>(0, kCreateObjectUnregistered);
}

// An empty mesh read from stored bytes that select 32-bit indices, which no
// setter does.
MeshPtr MakeMeshWith32BitIndices()
{
    StoredBytes stored;
    // Fields go in stream order: name, index width (0 selects 32 bits), index bytes, then one
    // sub-mesh of four zero fields.
    stored.String("").Int(0).Int(0);
    stored.Int(1).Int(0).Int(0).Int(0).Int(0);
    for (int emptyArrays = 0; emptyArrays < 6; ++emptyArrays)
        stored.Int(0);
    for (int bounds = 0; bounds < 6; ++bounds)
        stored.Float(0);
    stored.Int(0).Int(0).Int(0).Int(0);
    MeshPtr mesh = MakeMesh();
    // Reading must use up exactly the bytes written, so a changed layout fails here first.
    EXPECT_EQ(ReadObject(*mesh, stored.Get()), int(stored.Get().size()));
    return mesh;
}

MeshPtr MakeQuadMesh()
{
    MeshPtr mesh = MakeMesh();
    const Vector3f vertices[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    const uint16_t indices[] = {0, 1, 2, 2, 1, 3};
    mesh->SetVertices(vertices, 4);
    mesh->SetIndices(indices, 6, 0, kMeshIndices16Bit);
    return mesh;
}

void MeshUser::Record(const char* message)
{
    if (log != nullptr)
        log->push_back(label + " " + message);
    // Leaving comes after logging, so the message that triggers it is still recorded.
    if (leaveOnMessage)
        m_Node.RemoveFromList();
}

void MeshUser::InitClass()
{
    RegisterMessage<&MeshUser::OnDidModifyMesh>(EngineMessages::kOnDidModifyMesh);
    RegisterMessage<&MeshUser::OnDidModifyMeshBounds>(EngineMessages::kOnDidModifyMeshBounds);
    RegisterMessage<&MeshUser::OnDidModifyMeshDelete>(EngineMessages::kOnDidModifyMeshDelete);
}

MeshUserPtr MakeMeshUser(const char* label, std::vector<std::string>& log)
{
    MeshUserPtr user = CreateOwnedObject<MeshUser>(0, kCreateObjectUnregistered);
    user->label = label;
    // Only the address is kept, so the log must outlive the user's last message.
    user->log = &log;
    return user;
}
