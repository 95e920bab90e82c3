#pragma once

#include "Backends/Physics/PhysicsTypes.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Filters/Mesh/MeshRecords.h"
#include "Runtime/GfxDevice/VertexStreams.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/IntrusiveList.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ChannelBinding;
class Component;
class CookingMemoryStream;
struct LegacyLOD;
class MessageIdentifier;
class VBO;

// Flags of Mesh::SetIndices and Mesh::CheckIndicesInRange.
enum MeshIndexFlags : uint32_t
{
    kMeshIndices16Bit = 1,
    kMeshIndicesStrip = 2,
    kMeshIndicesRebuildCollision = 4,
};

// Triangle geometry: per-vertex channels (positions, normals with tangents,
// two texture-coordinate sets, colours, bone influences), bind poses for
// skinning, and one index buffer divided into sub-meshes, each drawn with
// one material. A per-vertex array is empty or exactly as long as the
// positions.
//
// Setters check their input first; a refusal logs its message, returns
// false and changes nothing. Changes of vertex or index data mark the
// device buffer stale and send "OnDidModifyMesh" to the mesh's users, which
// link themselves into its users list; the buffer is refilled lazily at the
// next draw. Main thread only.
class Mesh : public NamedObject
{
    KORVA_SERIALIZED_CLASS(Mesh, NamedObject)
public:
    static constexpr int kMaxVertexCount = 65000;
    // What a vertex without a stored colour is drawn with.
    static constexpr ColorRGBA32 kDefaultVertexColor = {255, 255, 255, 255};

    explicit Mesh(ObjectCreationMode mode);
    // Tells the users with "OnDidModifyMeshDelete" and frees the device buffer.
    ~Mesh() override;

    // Stored data that do not fit together (indices past the vertices,
    // channels of another length, sub-meshes outside the index buffer) empty
    // the mesh with one error line, so nothing reads past an array.
    void CheckConsistency() override;
    void AfterLoad(AfterLoadMode mode) override;
    // Cooks the shared physics meshes the usage flags ask for (bit 4 the
    // triangle mesh, bit 2 the convex one), so the first collider on the
    // mesh does not wait for them.
    void PostLoad() override;

    // Read access.
    int GetVertexCount() const { return static_cast<int>(m_Vertices.size()); }
    int GetSubMeshCount() const { return static_cast<int>(m_SubMeshes.size()); }
    const std::vector<SubMesh>& GetSubMeshes() const { return m_SubMeshes; }
    // 2 or 4 bytes.
    int GetIndexSize() const { return m_Use16BitIndices != 0 ? 2 : 4; }
    bool Uses16BitIndices() const { return m_Use16BitIndices != 0; }
    const std::vector<uint8_t>& GetIndexBuffer() const { return m_IndexBuffer; }
    // The first index of a sub-mesh; null for a sub-mesh that does not exist.
    const void* GetSubMeshIndexData(int subMesh) const;
    const std::vector<Vector3f>& GetVertices() const { return m_Vertices; }
    const std::vector<Tangent>& GetTangentSpace() const { return m_TangentSpace; }
    const std::vector<Vector2f>& GetUV() const { return m_UV; }
    const std::vector<Vector2f>& GetUV1() const { return m_UV1; }
    const std::vector<ColorRGBA32>& GetColors() const { return m_Colors; }
    const std::vector<BoneInfluence>& GetSkin() const { return m_Skin; }
    const std::vector<Matrix4x4f>& GetBindposes() const { return m_BindPose; }
    const std::vector<uint32_t>& GetCollisionTriangles() const { return m_CollisionTriangles; }
    int GetCollisionVertexCount() const { return m_CollisionVertexCount; }
    int GetMeshUsageFlags() const { return m_MeshUsageFlags; }
    const AABB& GetBounds() const { return m_LocalAABB; }
    // The first element, or null when the array is empty.
    const Vector2f* GetUVBegin() const { return m_UV.empty() ? nullptr : m_UV.data(); }
    const ColorRGBA32* GetColorBegin() const { return m_Colors.empty() ? nullptr : m_Colors.data(); }
    const Tangent* GetTangentSpaceBegin() const { return m_TangentSpace.empty() ? nullptr : m_TangentSpace.data(); }

    // Write access for producers that fill the arrays themselves (text,
    // terrain patches): they keep every per-vertex array empty or as long as
    // the positions, every index below the vertex count and the sub-meshes
    // back to back, and call SetChannelsDirty afterwards.
    std::vector<Vector3f>& GetVertices() { return m_Vertices; }
    std::vector<Tangent>& GetTangentSpace() { return m_TangentSpace; }
    std::vector<Vector2f>& GetUV() { return m_UV; }
    std::vector<Vector2f>& GetUV1() { return m_UV1; }
    std::vector<ColorRGBA32>& GetColors() { return m_Colors; }
    std::vector<uint8_t>& GetIndexBuffer() { return m_IndexBuffer; }
    std::vector<SubMesh>& GetSubMeshes() { return m_SubMeshes; }

    // Channel setters. A null array or a count of 0 empties the channel
    // (SetTangents and SetBoneWeights: a count of 0) and only marks the
    // device buffer stale. Otherwise the count must equal the vertex count.
    bool SetVertices(const Vector3f* vertices, size_t count);
    bool SetNormals(const Vector3f* normals, size_t count);
    // x, y, z and the handedness w of each tangent, four floats apiece.
    bool SetTangents(const float* tangents, size_t count);
    bool SetUV(const Vector2f* uv, size_t count);
    bool SetUV1(const Vector2f* uv, size_t count);
    bool SetColors(const ColorRGBA* colors, size_t count);
    bool SetColors32(const ColorRGBA32* colors, size_t count);
    bool SetBoneWeights(const BoneInfluence* weights, size_t count);
    void SetBindposes(const Matrix4x4f* bindposes, size_t count);
    // Tells the users with "OnDidModifyMeshBounds".
    void SetBounds(const AABB& bounds);
    void RecalculateBounds();
    // Empties every channel and the indices; bind poses and bounds stay.
    void Clear();
    // For producers that wrote the arrays directly.
    void SetChannelsDirty(bool vertexData, bool indexData);

    // Index data. SetIndices replaces one sub-mesh's indices with count
    // values, 16-bit with kMeshIndices16Bit, else 32-bit, later sub-meshes
    // moving with it.
    bool SetIndices(const void* values, size_t count, int subMesh, uint32_t flags);
    // 32-bit values as a list or one strip; the collision triangles follow.
    bool SetTrianglesInt(const uint32_t* values, size_t count, int subMesh, bool strip);
    // 16-bit values (text meshes), likewise.
    bool SetTrianglesShort(const uint16_t* values, size_t count, int subMesh, bool strip);
    // One sub-mesh holding the list. The list is checked before the other
    // sub-meshes are dropped, so a refused list leaves the mesh as it was.
    bool SetTriangles(const uint32_t* values, size_t count);
    // Fewer sub-meshes cut the index buffer; more append empty ones at its end.
    void SetSubMeshCount(int count);
    // True when every value is below vertexCount; null values test the
    // mesh's own index buffer.
    bool CheckIndicesInRange(int vertexCount, const void* values, size_t count, uint32_t flags) const;
    // Every sub-mesh's triangles as one list; strips are turned into lists.
    void GetTriangles(std::vector<uint32_t>& outTriangles) const;
    // Logs and leaves outTriangles empty for a sub-mesh that does not exist.
    bool GetTrianglesOfSubMesh(int subMesh, std::vector<uint32_t>& outTriangles) const;
    // A strip sub-mesh's indices as stored; a list sub-mesh or one that does
    // not exist logs and leaves outStrip empty.
    bool GetTriangleStrip(int subMesh, std::vector<uint32_t>& outStrip) const;
    // Triangle t of GetTriangles' list; false past the last triangle.
    bool GetTriangle(int triangle, uint32_t outIndices[3]) const;
    void RebuildCollisionTriangles();

    // Area-weighted vertex normals from the triangles; tangents and
    // handedness become 0.
    void RecalculateNormals();
    // Recomputes the bounds and turns every list sub-mesh the stripifier
    // accepts into one strip.
    void Optimize();
    // Fills destination with source's geometry, positions carried by scale
    // (a world scale matrix without translation) and normals and tangents by
    // its inverse transpose. Bounds, indices and the other channels are
    // copied as they are; bind poses, usage flags and the name are not.
    static void CopyScaled(const Mesh& source, const Matrix4x4f& scale, Mesh& destination);

    // Skin data for bonesPerVertex 4 (BoneInfluence), 2 (BoneInfluence2) or
    // any other value (one SInt32 bone index per vertex); null without skin.
    // The reduced forms are built on first request and kept.
    const void* GetSkinInfluences(int bonesPerVertex);
    // The smallest and largest bone index that the form of
    // GetSkinInfluences(bonesPerVertex) holds, found when that form was
    // handed out; {0, -1} before, or without skin. Skinning checks it
    // against a renderer's bones on the main thread, so no job reads past
    // its palette.
    struct BoneIndexRange
    {
        int32_t smallest = 0;
        int32_t largest = -1;
    };
    BoneIndexRange GetSkinBoneIndexRange(int bonesPerVertex) const;

    // Physics. CookToStream cooks the collision triangles into the stream:
    // with scale flags holding a uniform or non-uniform scale the points are
    // carried by the matrix's 3x3 part, a mirrored scale (flag 8) turns the
    // triangles round, and one triangle goes in twice. False, writing
    // nothing, without a whole triangle or a vertex, or with an index past
    // the vertices.
    bool CookToStream(bool convex, const Matrix4x4f& scale, int scaleFlags, CookingMemoryStream& stream) const;
    // A new cooked mesh the caller releases through the physics layer;
    // invalid when cooking fails or there is no layer.
    PhysicsMeshHandle CreatePhysicsMesh(bool convex, const Matrix4x4f& scale, int scaleFlags) const;
    // The unscaled cooked mesh every unscaled collider of this mesh shares,
    // made on first use (a failure is tried again next time) and released
    // with the mesh.
    PhysicsMeshHandle GetSharedPhysicsMesh(bool convex);

    // Components told of the mesh's changes link their node here and unlink
    // it when they stop referring to the mesh; a user may unlink itself
    // while it handles a message.
    void AddUser(ListNode<Component>& node) { m_Users.PushBack(node); }

    // Describes the requested channels the mesh has to the device and
    // answers those it lacks. A missing colour channel is first filled with
    // white (without marking the mesh changed); a missing uv1 takes uv.
    VertexChannelMask BuildVertexStreams(VertexChannelMask requested, VertexStreams& outStreams);
    // The mesh's buffer, refilled for the requested channels where stale;
    // null without indices or device buffer (outMissing is then untouched).
    // The channels once uploaded stay in the buffer, so passes that need
    // different channels do not refill it in turn.
    VBO* GetVBO(VertexChannelMask requested, VertexChannelMask& outMissing);
    // Fills another buffer from the mesh; false without indices.
    bool FillVBO(VertexChannelMask requested, VertexChannelMask& outMissing, VBO& vbo);
    // Draws one sub-mesh with the channels of the pass set up; an index past
    // the last sub-mesh draws the last one, and a mesh without sub-meshes
    // draws nothing.
    void DrawSubMesh(const ChannelBinding& binding, VertexChannelMask passChannels, int subMesh);

    // The mesh filter this mesh is the private instance of (0 for every
    // other mesh).
    InstanceID GetOwner() const { return m_Owner; }
    void SetOwner(InstanceID filter) { m_Owner = filter; }

    // The device buffer's state, for tests and statistics.
    bool IsVertexDataDirty() const { return m_VertexDataDirty; }
    bool IsIndexDataDirty() const { return m_IndexDataDirty; }
    VertexChannelMask GetUploadedChannels() const { return m_UploadedChannels; }

private:
    template <class Stored, class Write>
    bool ChangeVertexChannel(std::vector<Stored>& channel, const void* values, size_t count, const char* name,
                             const Stored& newRecord, Write write);
    void NotifyUsers(const MessageIdentifier& message);
    // Dirty, vertex data stale, users told.
    void MarkVertexDataChanged();
    // The shared cooked meshes no longer show the positions or the
    // collision triangles.
    void MarkPhysicsMeshesStale() { m_SharedPhysicsMeshes.stale = true; }
    // Empties a channel: nothing to tell, but the buffer must not draw it.
    void MarkChannelEmptied() { m_VertexDataDirty = true; }
    // Resizes every non-empty per-vertex array to count.
    void ResizeVertexChannels(size_t count);
    // An empty reason when the stored arrays fit together.
    std::string FindInconsistency() const;
    void EmptyGeometry();
    void SwapIndexBufferBytes();
    // Turns a first-layout mesh's triangles, read by name, into sub-meshes
    // through the index setter and its checks.
    void ConvertLegacyLevels(const std::vector<LegacyLOD>& levels);
    // The reduced influence forms and their index ranges are made again
    // from the weights on the next request.
    void ForgetSkinCaches();
    void ReleaseSharedPhysicsMeshes();

    int32_t m_Use16BitIndices = 1;
    int32_t m_MeshUsageFlags = 0;
    std::vector<uint8_t> m_IndexBuffer;
    std::vector<SubMesh> m_SubMeshes;
    std::vector<Matrix4x4f> m_BindPose;
    std::vector<Vector3f> m_Vertices;
    std::vector<BoneInfluence> m_Skin;
    std::vector<BoneInfluence2> m_Skin2Cache;
    std::vector<int32_t> m_Skin1Cache;
    // Of the 1-, 2- and 4-bone forms, in that order.
    BoneIndexRange m_SkinIndexRanges[3];
    std::vector<Vector2f> m_UV;
    std::vector<Vector2f> m_UV1;
    std::vector<ColorRGBA32> m_Colors;
    std::vector<Tangent> m_TangentSpace;
    AABB m_LocalAABB = {{0, 0, 0}, {0, 0, 0}};
    int32_t m_CollisionVertexCount = 0;
    std::vector<uint32_t> m_CollisionTriangles;

    IntrusiveList<Component> m_Users;
    InstanceID m_Owner = 0;

    // Of the physics layer of that generation: a layer taken out of use took
    // its meshes along. Stale once the positions or the collision triangles
    // change: the next collider that asks gets them cooked again, while the
    // shapes made before keep what they were made with.
    struct SharedPhysicsMeshes
    {
        PhysicsMeshHandle triangles;
        PhysicsMeshHandle convex;
        uint32_t generation = 0;
        bool stale = false;
    };
    SharedPhysicsMeshes m_SharedPhysicsMeshes;

    // Made at the first upload, where a device exists.
    VBO* m_VBO = nullptr;
    VertexChannelMask m_UploadedChannels = 0;
    VertexChannelMask m_MissingChannels = 0;
    bool m_VertexDataDirty = true;
    bool m_IndexDataDirty = true;
};
