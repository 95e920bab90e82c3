#pragma once

#include "Runtime/Camera/Renderer.h"
#include "Runtime/GfxDevice/VertexStreams.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Utilities/IntrusiveList.h"

#include <cstdint>
#include <vector>

class Animation;
class JobScheduler;
class Mesh;
class VBO;
struct SkinMeshJob;

// Draws a mesh deformed by bone transforms. It never draws the mesh's own
// buffer: it owns a dynamic vertex buffer that the skinning pass fills with
// the skinned vertices, in the channels the passes that drew it asked for,
// and it keeps its bounds in its transform's space without scale (the
// skinned vertices carry the scale). It is skinned only while something
// needs the result: while a camera sees it, while it is set to update off
// screen, or once at the start for its first bounds. It can pause an
// animation while no camera sees it.
//
// Main thread only, except the skin jobs: between preparing and finishing
// them the main thread only waits, and the workers read the renderer's
// source copy, the bind poses and the mesh's influences and write the mapped
// buffer and the skinned bounds.
class SkinnedMeshRenderer : public Renderer
{
    KORVA_SERIALIZED_CLASS(SkinnedMeshRenderer, Renderer)
public:
    static void InitClass();
    explicit SkinnedMeshRenderer(ObjectCreationMode mode);
    // Deletes the buffer and leaves the skin list and the mesh's users.
    ~SkinnedMeshRenderer() override;

    // Takes over a mesh renderer on the same game object (its materials now,
    // the mesh renderer itself goes in the next frame's early pass), turns
    // the animation's visibility culling on, resolves the mesh and joins the
    // skin list where it belongs.
    void AfterLoad(AfterLoadMode mode) override;
    void ResetToDefaults() override;
    void Activate(ActivationMode mode) override;
    // A renderer set to update off screen keeps being skinned.
    void Deactivate(ActivationMode mode) override;

    Mesh* GetSharedMesh() const;
    // Setting the mesh it has changes nothing; another one is rebuilt from at
    // the next job.
    void SetSharedMesh(Mesh* mesh);
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    const std::vector<PPtr<Transform>>& GetBones() const { return m_Bones; }
    // Read by the next job.
    void SetBones(const std::vector<PPtr<Transform>>& bones) { m_Bones = bones; }
    // Used only when the mesh has no bind poses of its own.
    const std::vector<Matrix4x4f>& GetBindPoses() const { return m_BindPose; }
    void SetBindPoses(const std::vector<Matrix4x4f>& bindPoses) { m_BindPose = bindPoses; }
    // Bones per vertex: 1, 2 or 4, or 0 for the quality level's.
    int GetQuality() const { return m_Quality; }
    void SetQuality(int quality);
    bool GetSkinNormals() const { return m_SkinNormals != 0; }
    void SetSkinNormals(bool skinNormals);
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen != 0; }
    void SetUpdateWhenOffscreen(bool updateWhenOffscreen);
    InstanceID GetAnimationToCull() const { return m_DisableAnimationWhenOffscreen.GetInstanceID(); }
    // Takes effect at the next load.
    void SetAnimationToCull(InstanceID animation) { m_DisableAnimationWhenOffscreen.SetInstanceID(animation); }

    // Skins every renderer of the skin list: prepares a job for each on the
    // main thread, runs them on the scheduler's workers (and the main
    // thread while it waits; all on the main thread without a scheduler or
    // workers) and finishes each. Called once a frame by the player loop.
    static void SkinAllVisible();
    static void SkinAllVisible(JobScheduler* scheduler);
    // Prepares, runs and finishes one job on the calling thread; nothing
    // when there is nothing to skin.
    void SkinImmediately(VertexChannelMask requested);
    // Fills jobs[index] for this renderer: false, with nothing held, when it
    // has nothing to skin this time. Otherwise the buffer may be mapped and
    // the record owns bone matrices until FinishSkinJob.
    bool PrepareSkinJob(VertexChannelMask requested, SkinMeshJob* jobs, int index);
    // Releases what the prepared job held (unmapping the buffer) and hands
    // new bounds to the scene; nothing without a prepared job.
    void FinishSkinJob(SkinMeshJob* jobs);

    // BaseRenderer.
    // Skins first when the pass needs channels not built yet or the
    // renderer just became visible.
    void Render(int subMeshIndex) override;
    AABB GetWorldAABB() override;
    AABB GetLocalAABB() override;
    // The skinned bounds go into the slot as they are, already scaled.
    void FillSceneSlot(SceneNode& node, SceneSlot& slot, int flags) override;

    // The skin list's state, for tests and statistics.
    bool IsInSkinList() const { return m_SkinListNode.IsInList(); }
    bool IsVisible() const { return m_Visible; }
    const AABB& GetSkinnedBounds() const { return m_SkinnedBounds; }
    VBO* GetVBO() const { return m_VBO; }
    VertexChannelMask GetBuiltChannels() const { return m_BuiltChannels; }

private:
    // Every renderer to skin in the next pass; one joins at the end.
    static IntrusiveList<SkinnedMeshRenderer>& GetSkinList();
    void UpdateCachedMesh();
    // Joins or leaves the skin list: a member is set to update off screen,
    // or is visible, or still waits for its first bounds while enabled on an
    // active game object.
    void UpdateSkinListMembership(bool gameObjectActive);
    // Makes the source copy and the buffer anew for channels.
    void RebuildBuffers(VertexChannelMask channels);
    // The bones' matrices, or false when none resolves.
    bool GetBoneMatrices(std::vector<Matrix4x4f>& outMatrices) const;
    // False (logged once per mesh) when the mesh's influences name bones the
    // renderer does not have, or the bones per vertex are not 1, 2 or 4.
    bool CheckInfluences(Mesh& mesh, int bonesPerVertex, int boneCount);

    void OnBecameVisible();
    void OnBecameInvisible();
    void OnDidModifyMesh() { m_MeshModified = true; }
    void OnDidModifyMeshDelete();

    PPtr<Mesh> m_Mesh;
    Mesh* m_CachedMesh = nullptr;
    std::vector<Matrix4x4f> m_BindPose;
    std::vector<PPtr<Transform>> m_Bones;
    AABB m_SkinnedBounds = {{0, 0, 0}, {0, 0, 0}};
    PPtr<Animation> m_DisableAnimationWhenOffscreen;
    int32_t m_Quality = 0;
    uint8_t m_UpdateWhenOffscreen = 0;
    uint8_t m_SkinNormals = 1;
    bool m_BoundsPending = true;
    bool m_Visible = false;
    // Owned; made with the renderer where a device exists, else at the first
    // job that needs it.
    VBO* m_VBO = nullptr;
    // The mesh's present channels interleaved, kept between passes.
    std::vector<uint8_t> m_SourceCopy;
    int32_t m_SourceStride = 0;
    int32_t m_SourceVertexCount = 0;
    VertexChannelMask m_BuiltChannels = 0;
    VertexChannelMask m_MissingChannels = 0;
    bool m_MeshModified = false;
    bool m_BecameVisible = false;
    // Once per mesh.
    bool m_InfluenceErrorLogged = false;
    int32_t m_JobIndex = -1;
    ListNode<Component> m_MeshUserNode{this};
    ListNode<SkinnedMeshRenderer> m_SkinListNode{this};
};
