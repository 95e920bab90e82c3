// The skinning side of SkinnedMeshRenderer: preparing a job from the
// renderer, its mesh and its bones on the main thread, the once-a-frame pass
// over the skin list on the job scheduler, and finishing the jobs.
#include "Runtime/Filters/Deformation/SkinMeshJob.h"
#include "Runtime/Filters/Deformation/SkinnedMeshRenderer.h"

#include "Runtime/Camera/LightingHooks.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/GfxDevice/VertexStreamInterleaver.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Threads/JobScheduler.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>

namespace
{
constexpr int kPositionSize = 12;
constexpr int kNormalSize = 12;
constexpr int kTangentSize = 16;

// Where the normal and the tangent lie in an interleaved vertex of the
// present channels, and its size.
struct VertexOffsets
{
    int normal = 0;
    int tangent = 0;
    int size = 0;
};

VertexOffsets ComputeVertexOffsets(VertexChannelMask present)
{
    VertexOffsets offsets;
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        if (channel == kVertexChannelNormal)
            offsets.normal = offsets.size;
        if (channel == kVertexChannelTangent)
            offsets.tangent = offsets.size;
        if ((present & (1u << channel)) != 0)
            offsets.size += GetVertexChannelSize(channel);
    }
    return offsets;
}

// A fresh job in a slot that keeps the storage of its last job's buffers.
void ResetKeepingBuffers(SkinMeshJob& job)
{
    std::vector<Matrix4x4f> boneMatrices = std::move(job.boneMatrices);
    std::vector<uint8_t> temporaryDestination = std::move(job.temporaryDestination);
    job = SkinMeshJob();
    boneMatrices.clear();
    temporaryDestination.clear();
    job.boneMatrices = std::move(boneMatrices);
    job.temporaryDestination = std::move(temporaryDestination);
}
} // namespace

IntrusiveList<SkinnedMeshRenderer>& SkinnedMeshRenderer::GetSkinList()
{
    static IntrusiveList<SkinnedMeshRenderer> list;
    return list;
}

void SkinnedMeshRenderer::RebuildBuffers(VertexChannelMask channels)
{
    m_BuiltChannels = channels;
    m_MeshModified = false;
    m_MissingChannels = 0;
    m_SourceVertexCount = 0;
    m_CachedMesh->FillVBO(channels, m_MissingChannels, *m_VBO);
    VertexStreams streams;
    m_CachedMesh->BuildVertexStreams(channels, streams);
    const size_t size = ComputeVertexBufferSize(streams);
    // The copy only grows: a mesh that changes every frame reuses it.
    if (m_SourceCopy.size() < size)
        m_SourceCopy.resize(size);
    m_SourceStride = VertexStreamInterleaver::Interleave(streams, m_SourceCopy.data());
    m_SourceVertexCount = streams.vertexCount;
}

bool SkinnedMeshRenderer::GetBoneMatrices(std::vector<Matrix4x4f>& outMatrices) const
{
    Matrix4x4f identity;
    identity.SetIdentity();
    outMatrices.assign(m_Bones.size(), identity);
    bool anyResolved = false;
    for (size_t i = 0; i < m_Bones.size(); ++i)
    {
        if (m_Bones[i].GetInstanceID() == 0)
            continue;
        if (Transform* bone = m_Bones[i].Dereference())
        {
            outMatrices[i] = bone->GetLocalToWorldMatrix();
            anyResolved = true;
        }
    }
    if (!anyResolved)
        outMatrices.clear();
    return anyResolved;
}

bool SkinnedMeshRenderer::CheckInfluences(Mesh& mesh, int bonesPerVertex, int boneCount)
{
    std::string problem;
    if (bonesPerVertex != 1 && bonesPerVertex != 2 && bonesPerVertex != 4)
    {
        problem = FormatString("it asks for %d bones per vertex, where 1, 2 or 4 are possible", bonesPerVertex);
    }
    else
    {
        mesh.GetSkinInfluences(bonesPerVertex);
        const Mesh::BoneIndexRange range = mesh.GetSkinBoneIndexRange(bonesPerVertex);
        if (range.smallest < 0 || range.largest >= boneCount)
            problem = FormatString("mesh \"%s\" has bone indices from %d to %d but the renderer has %d bones",
                                   mesh.GetName().c_str(), range.smallest, range.largest, boneCount);
    }
    if (problem.empty())
        return true;
    if (!m_InfluenceErrorLogged)
        ErrorStringObject(FormatString("Skinned mesh renderer is not skinned: %s.", problem.c_str()), this);
    m_InfluenceErrorLogged = true;
    return false;
}

bool SkinnedMeshRenderer::PrepareSkinJob(VertexChannelMask requested, SkinMeshJob* jobs, int index)
{
    m_JobIndex = -1;
    m_BecameVisible = false;
    // A renderer updated off screen is listed even on no game object (a
    // level may store one so): without a transform there is no space to
    // skin into.
    GameObject* gameObject = GetGameObjectOrNull();
    Transform* root = gameObject != nullptr ? gameObject->GetComponent<Transform>() : nullptr;
    if (root == nullptr)
        return false;
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || mesh->GetSkin().empty())
    {
        m_SkinnedBounds = AABB{{0, 0, 0}, {0, 0, 0}};
        return false;
    }

    if (m_VBO == nullptr && IsGfxDevice())
    {
        m_VBO = GetGfxDevice().CreateVBO();
        if (m_VBO != nullptr)
            m_VBO->SetUsage(kVBOUsageDynamic);
    }
    // The kernels write a position at the start of every vertex, so a
    // built channel set always holds it. Without a buffer only bounds can be
    // made.
    VertexChannelMask channels = requested | m_BuiltChannels;
    if (channels != 0)
        channels |= kVertexMaskPosition;
    if (m_VBO == nullptr)
        channels = 0;
    bool refilled = false;
    if (channels != 0 && (m_MeshModified || channels != m_BuiltChannels || m_VBO->IsVertexBufferLost()))
    {
        RebuildBuffers(channels);
        refilled = true;
    }

    SkinMeshJob& job = jobs[index];
    ResetKeepingBuffers(job);
    if (!GetBoneMatrices(job.boneMatrices))
        return false;
    const int boneCount = static_cast<int>(m_Bones.size());
    const int bonesPerVertex = m_Quality != 0 ? m_Quality : GetRenderQuality().blendWeights;
    job.rootMatrix = root->GetWorldToLocalMatrixNoScale();

    const std::vector<Matrix4x4f>& bindPoses = !mesh->GetBindposes().empty() ? mesh->GetBindposes() : m_BindPose;
    if (bindPoses.size() != m_Bones.size())
    {
        ErrorStringObject("Number of bind poses doesn't match number of bones in skinned mesh.", this);
        job.boneMatrices.clear();
        return false;
    }
    if (!CheckInfluences(*mesh, bonesPerVertex, boneCount))
    {
        job.boneMatrices.clear();
        return false;
    }

    const VertexChannelMask present = m_BuiltChannels & ~m_MissingChannels;
    // The source copy, the buffer and the weights may each hold fewer
    // vertices than the mesh says if it changed unannounced: the job takes
    // the fewest.
    int vertexCount = std::min(mesh->GetVertexCount(), static_cast<int>(mesh->GetSkin().size()));
    if (present != 0)
    {
        VertexStreams mapped;
        if (!m_VBO->MapVertexStreams(mapped))
        {
            job.boneMatrices.clear();
            return false;
        }
        uint8_t* destination = static_cast<uint8_t*>(mapped.channels[kVertexChannelPosition]);
        if (destination == nullptr || mapped.GetStride(kVertexChannelPosition) != m_SourceStride)
        {
            m_VBO->UnmapVertexStreams();
            job.boneMatrices.clear();
            return false;
        }
        vertexCount = std::min({vertexCount, m_SourceVertexCount, mapped.vertexCount});
        job.destination = destination;
        job.destinationIsMapped = true;
        job.source = m_SourceCopy.data();
        job.sourceStride = m_SourceStride;
        job.destinationStride = m_SourceStride;

        const bool skinNormalsWanted = (m_SkinNormals != 0 || refilled) && mesh->GetTangentSpaceBegin() != nullptr;
        const VertexOffsets offsets = ComputeVertexOffsets(present);
        job.normalOffset = offsets.normal;
        job.tangentOffset = offsets.tangent;
        job.copyOffset = offsets.normal;
        job.copySize = offsets.size - offsets.normal;
        if (skinNormalsWanted && (present & kVertexMaskNormal) != 0)
        {
            job.skinNormals = true;
            job.copyOffset += kNormalSize;
            job.copySize -= kNormalSize;
        }
        // A tangent is skinned only beside a skinned normal; without one it
        // is copied like any other channel instead of left undefined.
        if (job.skinNormals && (present & kVertexMaskTangent) != 0)
        {
            job.skinTangents = true;
            job.copySize -= kTangentSize;
        }
    }
    else
    {
        // Never drawn: the positions serve only the bounds.
        job.source = reinterpret_cast<const uint8_t*>(mesh->GetVertices().data());
        job.sourceStride = kPositionSize;
        job.temporaryDestination.resize(size_t(vertexCount) * kPositionSize);
        job.destination = job.temporaryDestination.data();
        job.destinationStride = kPositionSize;
    }
    job.bonesPerVertex = bonesPerVertex;
    job.influences = mesh->GetSkinInfluences(bonesPerVertex);
    job.boneCount = boneCount;
    job.bindPoses = bindPoses.data();
    job.vertexCount = vertexCount;

    if (m_BoundsPending || m_UpdateWhenOffscreen != 0)
    {
        job.boundsTarget = &m_SkinnedBounds;
        m_BoundsPending = false;
        UpdateSkinListMembership(IsActive());
    }
    m_JobIndex = index;
    return true;
}

void SkinnedMeshRenderer::FinishSkinJob(SkinMeshJob* jobs)
{
    if (m_JobIndex == -1)
        return;
    SkinMeshJob& job = jobs[m_JobIndex];
    m_JobIndex = -1;
    job.boneMatrices.clear();
    if (job.destinationIsMapped)
        m_VBO->UnmapVertexStreams();
    else
        job.temporaryDestination.clear();
    if (job.boundsTarget != nullptr)
        BoundsChanged();
}

void SkinnedMeshRenderer::SkinImmediately(VertexChannelMask requested)
{
    SkinMeshJob job;
    if (!PrepareSkinJob(requested, &job, 0))
        return;
    SkinMesh(job);
    FinishSkinJob(&job);
}

void SkinnedMeshRenderer::SkinAllVisible()
{
    SkinAllVisible(GetJobScheduler());
}

void SkinnedMeshRenderer::SkinAllVisible(JobScheduler* scheduler)
{
    // The records of the last pass are taken again, with their buffers: a
    // frame that skins what the one before skinned takes nothing from the
    // heap. Nothing a pass calls starts another.
    static std::vector<SkinMeshJob> jobs;
    static std::vector<SkinnedMeshRenderer*> prepared;
    prepared.clear();
    IntrusiveList<SkinnedMeshRenderer>& list = GetSkinList();
    for (ListNode<SkinnedMeshRenderer>* node = list.First(); node != nullptr;)
    {
        // Preparing may take the renderer off the list.
        ListNode<SkinnedMeshRenderer>* next = list.Next(*node);
        SkinnedMeshRenderer& renderer = *node->GetOwner();
        if (jobs.size() < prepared.size() + 1)
            jobs.resize(prepared.size() + 1);
        if (renderer.PrepareSkinJob(renderer.m_BuiltChannels, jobs.data(), static_cast<int>(prepared.size())))
            prepared.push_back(&renderer);
        node = next;
    }

    // Every record stays where it is from here until it is finished.
    const int group = scheduler != nullptr && !prepared.empty() ? scheduler->BeginGroup() : kInvalidJobGroup;
    for (size_t i = 0; i < prepared.size(); ++i)
    {
        if (group == kInvalidJobGroup || !scheduler->RunOrExecute(group, &RunSkinJob, &jobs[i], nullptr))
            SkinMesh(jobs[i]);
    }
    if (group != kInvalidJobGroup)
        scheduler->WaitForGroup(group);

    for (SkinnedMeshRenderer* renderer : prepared)
        renderer->FinishSkinJob(jobs.data());
}
