#include "Tests/Runtime/Filters/Mesh/MeshTestSupport.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/MessageHandler.h"

KORVA_IMPLEMENT_CLASS(MeshUser, &MeshUser::InitClass);

MeshPtr MakeMesh()
{
    return MeshPtr(static_cast<Mesh*>(CreateObjectOfClass(Mesh::kClassID, 0, kCreateObjectUnregistered)));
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

void MeshUser::Record(Object* receiver, const char* message)
{
    MeshUser* user = static_cast<MeshUser*>(receiver);
    if (user->log != nullptr)
        user->log->push_back(user->label + " " + message);
    if (user->leaveOnMessage)
        user->m_Node.RemoveFromList();
}

void MeshUser::InitClass()
{
    MessageHandler& handler = GetMessageHandler();
    handler.RegisterHandler(
        kClassID, EngineMessages::kOnDidModifyMesh,
        [](Object* receiver, int, MessageData&) { Record(receiver, "OnDidModifyMesh"); }, nullptr);
    handler.RegisterHandler(
        kClassID, EngineMessages::kOnDidModifyMeshBounds,
        [](Object* receiver, int, MessageData&) { Record(receiver, "OnDidModifyMeshBounds"); }, nullptr);
    handler.RegisterHandler(
        kClassID, EngineMessages::kOnDidModifyMeshDelete,
        [](Object* receiver, int, MessageData&) { Record(receiver, "OnDidModifyMeshDelete"); }, nullptr);
}

MeshUserPtr MakeMeshUser(const char* label, std::vector<std::string>& log)
{
    MeshUserPtr user(static_cast<MeshUser*>(CreateObjectOfClass(MeshUser::kClassID, 0, kCreateObjectUnregistered)));
    user->label = label;
    user->log = &log;
    return user;
}
