/*
 * Builds the strip the tests use and reads its skinned positions back from the recording buffer.
 * Mesh and bone chain are laid out by loops over the same heights, so bone h, bind pose h and the
 * vertex pair at height h belong together. The constructor connects mesh, bones and renderer, and
 * the destructor takes them down in the order renderer, bones, mesh.
 */
#include "Tests/Runtime/Filters/Deformation/SkinnedMeshTestSupport.h"

#include "Tests/Support/GfxDevice/RecordingVBO.h"
#include "Tests/Support/SceneTestSupport.h"

#include <cstring>

Mesh* MakeSkinnedStripMesh(int segments, bool blend)
{
    Mesh* mesh = CreateObject<Mesh>();
    mesh->SetName("Strip");
    std::vector<Vector3f> vertices;
    std::vector<Vector3f> normals;
    std::vector<Vector2f> uv;
    std::vector<BoneInfluence> influences;
    std::vector<Matrix4x4f> bindPoses;
    std::vector<uint16_t> indices;
    for (int h = 0; h <= segments; ++h)
    {
        for (int side = 0; side < 2; ++side)
        {
            vertices.push_back({float(side), float(h), 0.0f});
            normals.push_back({0, 0, 1});
            // Needs at least one segment; v then runs from 0 at the bottom to 1 at the top.
            uv.push_back({float(side), float(h) / float(segments)});
            BoneInfluence influence;
            influence.boneIndex[0] = h;
            influence.weight[0] = 1.0f;
            // The bottom pair has no bone below it and keeps its full weight on bone 0 even when
            // blending.
            if (blend && h > 0)
            {
                influence.weight[0] = influence.weight[1] = 0.5f;
                influence.boneIndex[1] = h - 1;
            }
            influences.push_back(influence);
        }
        Matrix4x4f bindPose;
        bindPose.SetTranslate({0.0f, -float(h), 0.0f});
        bindPoses.push_back(bindPose);
        if (h < segments)
        {
            // Height h has vertices 2h and 2h + 1, so the first quad is 0, 1, 2 and 2, 1, 3.
            // Sixteen bits hold the indices up to 32767 segments.
            const uint16_t base = uint16_t(h * 2);
            for (uint16_t index : {base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 2), uint16_t(base + 1),
                                   uint16_t(base + 3)})
                indices.push_back(index);
        }
    }
    mesh->SetVertices(vertices.data(), vertices.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetUV(uv.data(), uv.size());
    mesh->SetBoneWeights(influences.data(), influences.size());
    mesh->SetBindposes(bindPoses.data(), bindPoses.size());
    mesh->SetIndices(indices.data(), indices.size(), 0, kMeshIndices16Bit);
    return mesh;
}

SkinnedStrip::SkinnedStrip(int segments, bool blend)
    : renderer(*CreateObject<SkinnedMeshRenderer>())
    , mesh(*MakeSkinnedStripMesh(segments, blend))
{
    std::vector<PPtr<Transform>> bonePointers;
    Transform* father = nullptr;
    for (int h = 0; h <= segments; ++h)
    {
        Transform& bone = *MakeGameObjectWithTransform("Bone")->GetComponent<Transform>();
        if (father != nullptr)
            bone.SetParent(father, false);
        // Relative to the bone below, hence 1 and not h: bone 2 ends up at 0 + 1 + 1 = 2.
        bone.SetLocalPosition({0.0f, h == 0 ? 0.0f : 1.0f, 0.0f});
        bones.push_back(&bone);
        bonePointers.emplace_back(&bone);
        father = &bone;
    }
    // An ID and not a pointer, so the destructor can find out whether a test has already destroyed
    // the root.
    m_RootBone = bones.front()->GetInstanceID();
    renderer.SetSharedMesh(&mesh);
    renderer.SetBones(bonePointers);
    renderer.SetQuality(blend ? 2 : 1);
    MakeGameObjectWithTransform("Strip")->AttachComponent(renderer);
}

SkinnedStrip::~SkinnedStrip()
{
    DestroyObject(&renderer.GetGameObject());
    // Bones a test destroyed are gone already; the others go with the root.
    if (Object* root = FindObjectByInstanceID(m_RootBone))
        DestroyObject(&static_cast<Transform*>(root)->GetGameObject());
    DestroyObject(&mesh);
}

std::vector<Vector3f> SkinnedStrip::GetBufferPositions() const
{
    std::vector<Vector3f> positions;
    const auto* vbo = static_cast<const RecordingVBO*>(renderer.GetVBO());
    for (int v = 0; vbo != nullptr && v < vbo->GetVertexCount(); ++v)
    {
        const std::vector<uint8_t> bytes = vbo->GetChannelBytes(v, kVertexChannelPosition);
        // A buffer without positions ends the loop with a short result, which the size check in
        // ExpectPositionsNear then rejects.
        if (bytes.size() != sizeof(Vector3f))
            break;
        Vector3f position;
        std::memcpy(&position, bytes.data(), sizeof(position));
        positions.push_back(position);
    }
    return positions;
}
