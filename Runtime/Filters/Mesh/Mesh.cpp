/*
 * Holds a mesh's geometry, skin weights and bounds and keeps the arrays in step while they are set
 * or loaded. Per-vertex setters compare their count with m_Vertices, so vertices come first; they
 * then raise dirty flags and message the components in m_Users. Skin weights are narrowed to one
 * or two bones on request and cached until the weights change. Loading writes the arrays directly
 * in Transfer, so CheckConsistency tests them afterwards as a whole, and AfterLoad drops the
 * caches and marks vertex and index data for refilling.
 */
#include "Runtime/Filters/Mesh/Mesh.h"

#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Filters/Mesh/MeshLegacyLOD.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <limits>

namespace
{
// The index bytes: a "vector" of "UInt8" whose stream is aligned to 4 right
// after its bytes, inside the field.
struct AlignedByteArray
{
    // Points at the mesh's own vector, so a read fills the index buffer in place and a write makes
    // no copy.
    std::vector<uint8_t>* bytes;
};
} // namespace

template <> struct SerializeTraits<AlignedByteArray>
{
    static const char* GetTypeString() { return "vector"; }
    template <class TransferFunction> static void Transfer(AlignedByteArray& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(*data.bytes, kFieldFlagsNone);
        transfer.AlignTo4();
    }
    // The field is never an array element, which is where the last two are
    // read; they are stated so the traits are complete.
    static constexpr bool kIsBasicType = false;
    [[maybe_unused]] static constexpr bool kIsPlainStreamData = false;
    [[maybe_unused]] static constexpr int kMinimumStreamSize = 4;
};

KORVA_IMPLEMENT_CLASS(Mesh);

// The stored order is not the order in memory: the index buffer follows the
// index size it is read with, the bind poses come after the skin, the bounds
// before the colours and the usage flags last.
template <class TransferFunction> void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.DeclareVersion(2);
    transfer.TransferWithTypeName(m_Use16BitIndices, "m_Use16BitIndices", "int", kFieldFlagHidden);
    AlignedByteArray indexBytes{&m_IndexBuffer};
    transfer.Transfer(indexBytes, "m_IndexBuffer", kFieldFlagHidden);
    if constexpr (TransferFunction::IsReading())
    {
        // Stored as bytes, so no reader reversed the indices themselves.
        if (transfer.ReversesByteOrder())
            SwapIndexBufferBytes();
    }
    transfer.Transfer(m_SubMeshes, "m_SubMeshes", kFieldFlagHidden);
    transfer.Transfer(m_Vertices, "m_Vertices", kFieldFlagHidden);
    transfer.Transfer(m_Skin, "m_Skin", kFieldFlagHidden);
    transfer.Transfer(m_BindPose, "m_BindPose", kFieldFlagHidden);
    transfer.Transfer(m_UV, "m_UV", kFieldFlagHidden);
    transfer.Transfer(m_UV1, "m_UV1", kFieldFlagHidden);
    transfer.Transfer(m_TangentSpace, "m_TangentSpace", kFieldFlagHidden);
    transfer.Transfer(m_LocalAABB, "m_LocalAABB", kFieldFlagHidden);
    transfer.Transfer(m_Colors, "m_Colors", kFieldFlagHidden);
    transfer.Transfer(m_CollisionTriangles, "m_CollisionTriangles", kFieldFlagHidden);
    transfer.TransferWithTypeName(m_CollisionVertexCount, "m_CollisionVertexCount", "int", kFieldFlagHidden);
    transfer.TransferWithTypeName(m_MeshUsageFlags, "m_MeshUsageFlags", "int", kFieldFlagHidden);
    // Only the reader by name meets the first layout: its stored tree always
    // differs from the current one.
    if constexpr (TransferFunction::IsReadingByName())
    {
        if (transfer.StoredVersionIs(1))
        {
            // Converted after the current fields are transferred, because the conversion replaces
            // the index buffer and sub-meshes those reads left behind.
            std::vector<LegacyLOD> levels;
            transfer.Transfer(levels, "m_LODData");
            ConvertLegacyLevels(levels);
        }
    }
}
KORVA_IMPLEMENT_TRANSFER(Mesh);

void Mesh::ConvertLegacyLevels(const std::vector<LegacyLOD>& levels)
{
    // Legacy faces and strips hold 16-bit indices, so the index size is settled before any are
    // set. With no levels the mesh is left without a sub-mesh, unlike EmptyGeometry, which leaves
    // one.
    m_Use16BitIndices = 1;
    m_IndexBuffer.clear();
    m_SubMeshes.clear();
    // Only the first level of detail survives.
    if (levels.empty())
        return;
    const std::vector<LegacyMeshData>& parts = levels.front().meshData;
    // The sub-meshes must exist before SetIndices addresses them by number; part i becomes
    // sub-mesh i.
    SetSubMeshCount(static_cast<int>(parts.size()));
    for (size_t i = 0; i < parts.size(); ++i)
    {
        const LegacyMeshData& part = parts[i];
        // Faces win over a strip; a part with neither is an empty strip.
        if (!part.faces.empty())
        {
            std::vector<uint16_t> indices;
            // Each face gives three indices in its own corner order: 2 faces become 6 indices.
            indices.reserve(part.faces.size() * 3);
            for (const LegacyFace& face : part.faces)
                indices.insert(indices.end(), {face.v1, face.v2, face.v3});
            SetIndices(indices.data(), indices.size(), static_cast<int>(i), kMeshIndices16Bit);
        }
        else
        {
            SetIndices(part.strips.data(), part.strips.size(), static_cast<int>(i),
                       kMeshIndices16Bit | kMeshIndicesStrip);
        }
    }
}

// Starts with one empty sub-mesh, the same state EmptyGeometry returns to.
Mesh::Mesh(ObjectCreationMode mode)
    : NamedObject(mode)
    , m_SubMeshes(1)
{
}

Mesh::~Mesh()
{
    // Users are told first, while the mesh's arrays still exist and the list is whole; the list is
    // cleared last.
    NotifyUsers(EngineMessages::kOnDidModifyMeshDelete);
    ReleaseSharedPhysicsMeshes();
    // A buffer outlived by its device went with the device's context.
    if (m_VBO != nullptr && IsGfxDevice())
        GetGfxDevice().DeleteVBO(m_VBO);
    m_Users.Clear();
}

void Mesh::SwapIndexBufferBytes()
{
    // The element size depends on the index size already read, so this cannot run before that
    // field. 12 bytes of 2-byte indices are swapped as 6 elements; a trailing odd byte is left
    // alone here and reported by FindInconsistency.
    const int size = GetIndexSize();
    SwapEndianArray(m_IndexBuffer.data(), size, m_IndexBuffer.size() / size_t(size));
}

void Mesh::NotifyUsers(const MessageIdentifier& message)
{
    // The next node is taken first: a user may unlink itself while handling.
    ListNode<Component>* node = m_Users.First();
    while (node != nullptr)
    {
        // A handler may unlink its own component, but the one after it must stay linked, since its
        // node is already held here.
        ListNode<Component>* next = m_Users.Next(*node);
        SendMessageToComponent(*node->GetOwner(), message);
        node = next;
    }
}

void Mesh::MarkVertexDataChanged()
{
    // The flag goes up before the message, so a user that looks at the mesh while handling it
    // finds the change already marked.
    SetDirty();
    m_VertexDataDirty = true;
    NotifyUsers(EngineMessages::kOnDidModifyMesh);
}

const void* Mesh::GetSubMeshIndexData(int subMesh) const
{
    // An unknown sub-mesh gives null. firstByte is a byte offset and is not scaled by the index
    // size. The pointer is good only until the index buffer is resized or replaced.
    if (subMesh < 0 || subMesh >= GetSubMeshCount())
        return nullptr;
    return m_IndexBuffer.data() + m_SubMeshes[size_t(subMesh)].firstByte;
}

void Mesh::ResizeVertexChannels(size_t count)
{
    // An empty channel means the mesh does not have it, so it stays empty whatever the count.
    // Present channels are cut or extended: new vertices get zero UVs and the default colour,
    // while skin and tangent records repeat the last one.
    if (!m_UV.empty())
        m_UV.resize(count, Vector2f{0, 0});
    if (!m_UV1.empty())
        m_UV1.resize(count, Vector2f{0, 0});
    if (!m_Colors.empty())
        m_Colors.resize(count, kDefaultVertexColor);
    // The last record is copied out first, so the fill value does not refer into the vector being
    // resized.
    if (!m_Skin.empty())
        m_Skin.resize(count, BoneInfluence(m_Skin.back()));
    if (!m_TangentSpace.empty())
        m_TangentSpace.resize(count, Tangent(m_TangentSpace.back()));
    // The narrowed weights were built for the old vertex count.
    ForgetSkinCaches();
}

bool Mesh::SetVertices(const Vector3f* vertices, size_t count)
{
    // A null array means no vertices, whatever count came with it.
    if (vertices == nullptr)
        count = 0;
    // Both are taken now, because the assignment below makes the sizes equal.
    const bool countChanged = count != m_Vertices.size();
    const bool hadNoVertices = m_Vertices.empty();
    if (countChanged)
    {
        if (count > size_t(kMaxVertexCount))
        {
            ErrorStringObject("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", this);
            return false;
        }
        // The indices already set must fit the new count: a largest index of 9 needs at least 10
        // vertices. To shrink a mesh, reduce its indices first; to grow it, set the vertices
        // first. The refusals come before any change, so a failed call leaves the mesh as it was.
        if (!CheckIndicesInRange(static_cast<int>(count), nullptr, 0, 0))
        {
            ErrorStringObject("Mesh.vertices is too small. The supplied vertex array has less vertices than are "
                              "referenced by the triangles array.",
                              this);
            return false;
        }
        // The other channels follow the new count here, which keeps the rule that a channel is
        // empty or as long as m_Vertices.
        ResizeVertexChannels(count);
    }
    m_Vertices.assign(vertices, vertices + count);
    MarkPhysicsMeshesStale();
    // Bounds the mesh never had come from its first vertices; later
    // changes leave them to the owner.
    if (countChanged && hadNoVertices)
        RecalculateBounds();
    // Moving the same number of vertices leaves the index data unmarked.
    if (countChanged)
        m_IndexDataDirty = true;
    MarkVertexDataChanged();
    return true;
}

namespace
{
std::string OutOfBoundsMessage(const char* channel)
{
    return FormatString("Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices "
                        "array.",
                        channel);
}
} // namespace

// Every whole-channel setter: empty the channel, refuse a count other than
// the vertex count, or write each element over the channel (records the
// channel did not have yet start as newRecord).
template <class Stored, class Write>
bool Mesh::ChangeVertexChannel(std::vector<Stored>& channel, const void* values, size_t count, const char* name,
                               const Stored& newRecord, Write write)
{
    // Emptying a channel counts as success and needs no matching vertex count.
    if (values == nullptr || count == 0)
    {
        channel.clear();
        MarkChannelEmptied();
        return true;
    }
    if (count != m_Vertices.size())
    {
        ErrorStringObject(OutOfBoundsMessage(name), this);
        return false;
    }
    // A channel that exists already has this length, so the resize adds records only to an empty
    // one. The write may then fill part of a record and keep the rest.
    channel.resize(count, newRecord);
    for (size_t i = 0; i < count; ++i)
        write(channel[i], i);
    MarkVertexDataChanged();
    return true;
}

namespace
{
// A normal without tangent, or a tangent without normal, gets these.
constexpr Tangent kNewTangentRecord = {{0, 1, 0}, {1, 0, 0}, 1};
} // namespace

bool Mesh::SetNormals(const Vector3f* normals, size_t count)
{
    // Normals and tangents share one record per vertex. Setting normals keeps the tangents already
    // there, but emptying either channel removes both. Normals set on 3 vertices without tangents
    // give 3 records with tangent (1, 0, 0) and handedness 1.
    return ChangeVertexChannel(m_TangentSpace, normals, count, "normals", kNewTangentRecord,
                               [normals](Tangent& out, size_t i) { out.normal = normals[i]; });
}

bool Mesh::SetTangents(const float* tangents, size_t count)
{
    return ChangeVertexChannel(m_TangentSpace, tangents, count, "tangents", kNewTangentRecord,
                               [tangents](Tangent& out, size_t i)
                               {
                                   // The count is in vertices, not floats: vertex 2 reads floats 8
                                   // to 11, the last being its handedness.
                                   const float* t = tangents + i * 4;
                                   out.tangent = {t[0], t[1], t[2]};
                                   out.handedness = t[3];
                               });
}

bool Mesh::SetUV(const Vector2f* uv, size_t count)
{
    return ChangeVertexChannel(m_UV, uv, count, "uv", Vector2f{0, 0}, [uv](Vector2f& out, size_t i) { out = uv[i]; });
}

bool Mesh::SetUV1(const Vector2f* uv, size_t count)
{
    return ChangeVertexChannel(m_UV1, uv, count, "uv1", Vector2f{0, 0}, [uv](Vector2f& out, size_t i) { out = uv[i]; });
}

bool Mesh::SetColors(const ColorRGBA* colors, size_t count)
{
    // Each float colour is converted to the stored 32-bit form here, so both colour setters fill
    // the same channel.
    return ChangeVertexChannel(m_Colors, colors, count, "colors", kDefaultVertexColor,
                               [colors](ColorRGBA32& out, size_t i) { out = ColorRGBA32::FromColorRGBA(colors[i]); });
}

bool Mesh::SetColors32(const ColorRGBA32* colors, size_t count)
{
    return ChangeVertexChannel(m_Colors, colors, count, "colors", kDefaultVertexColor,
                               [colors](ColorRGBA32& out, size_t i) { out = colors[i]; });
}

bool Mesh::SetBoneWeights(const BoneInfluence* weights, size_t count)
{
    // Only the count is tested. Whether the bone indices fit is known once a renderer brings its
    // bones, and SkinnedMeshRenderer::CheckInfluences tests that before skinning.
    if (weights != nullptr && count != 0 && count != m_Vertices.size())
    {
        ErrorStringObject(OutOfBoundsMessage("boneWeights"), this);
        return false;
    }
    // Done after the refusal above, so a rejected array leaves the caches, and pointers into them,
    // as they were.
    ForgetSkinCaches();
    if (weights == nullptr || count == 0)
    {
        m_Skin.clear();
        MarkChannelEmptied();
        return true;
    }
    m_Skin.assign(weights, weights + count);
    // Skinning reads the weights every frame; the buffer holds none of them.
    SetDirty();
    NotifyUsers(EngineMessages::kOnDidModifyMesh);
    return true;
}

void Mesh::SetBindposes(const Matrix4x4f* bindposes, size_t count)
{
    // The count is not compared with anything here; PrepareSkinJob compares it with the renderer's
    // bones and skins nothing when they differ. No user is messaged: that method reads the bind
    // poses from the mesh for each job.
    if (bindposes == nullptr)
        count = 0;
    m_BindPose.assign(bindposes, bindposes + count);
    SetDirty();
}

void Mesh::SetBounds(const AABB& bounds)
{
    // The box is taken as given, without a look at the vertices. Users get a bounds message of its
    // own, and no vertex or index data is marked.
    m_LocalAABB = bounds;
    SetDirty();
    NotifyUsers(EngineMessages::kOnDidModifyMeshBounds);
}

void Mesh::RecalculateBounds()
{
    // With no vertex to enclose, the minimum and maximum would keep their starting values, so an
    // empty mesh gets a zero box instead.
    if (m_Vertices.empty())
    {
        SetBounds(AABB{{0, 0, 0}, {0, 0, 0}});
        return;
    }
    BoundsMinMax bounds;
    bounds.Init();
    // Every vertex counts, including those that no index uses.
    for (const Vector3f& vertex : m_Vertices)
        bounds.Encapsulate(vertex);
    SetBounds(AABB::FromMinMax(bounds.min, bounds.max));
}

void Mesh::EmptyGeometry()
{
    // Bind poses, bounds and name are kept. Beyond marking the physics meshes stale this raises no
    // flag and messages no user; that is left to the caller, as Clear does.
    m_Vertices.clear();
    m_IndexBuffer.clear();
    m_UV.clear();
    m_UV1.clear();
    m_Colors.clear();
    m_TangentSpace.clear();
    m_Skin.clear();
    ForgetSkinCaches();
    m_CollisionTriangles.clear();
    m_CollisionVertexCount = 0;
    MarkPhysicsMeshesStale();
    m_Use16BitIndices = 1;
    // One empty sub-mesh remains, so sub-mesh 0 can still be addressed.
    m_SubMeshes.assign(1, SubMesh());
}

void Mesh::Clear()
{
    // The old bounds stay until vertices are set again; SetVertices then recalculates them,
    // because it finds the mesh without vertices.
    EmptyGeometry();
    SetDirty();
    m_VertexDataDirty = true;
    m_IndexDataDirty = true;
    NotifyUsers(EngineMessages::kOnDidModifyMesh);
}

void Mesh::SetChannelsDirty(bool vertexData, bool indexData)
{
    SetDirty();
    if (vertexData)
        MarkPhysicsMeshesStale();
    // Flags are only added: passing false does not cancel an earlier mark that still waits. Users
    // are messaged even when both arguments are false.
    m_VertexDataDirty = m_VertexDataDirty || vertexData;
    m_IndexDataDirty = m_IndexDataDirty || indexData;
    NotifyUsers(EngineMessages::kOnDidModifyMesh);
}

namespace
{
int SkinFormIndex(int bonesPerVertex)
{
    // Maps 1, 2 and 4 bones to 0, 1 and 2. Any other number lands on the one-bone form, so callers
    // have to rule it out first, as CheckInfluences does.
    return bonesPerVertex == 4 ? 2 : bonesPerVertex == 2 ? 1 : 0;
}
} // namespace

void Mesh::ForgetSkinCaches()
{
    // Must run whenever m_Skin changes, or the narrowed forms and index ranges would describe the
    // old weights. Pointers to narrowed forms handed out by GetSkinInfluences must not be used
    // after this.
    m_Skin1Cache.clear();
    m_Skin2Cache.clear();
    for (BoneIndexRange& range : m_SkinIndexRanges)
        range = BoneIndexRange();
}

Mesh::BoneIndexRange Mesh::GetSkinBoneIndexRange(int bonesPerVertex) const
{
    // Valid only after GetSkinInfluences has run for the same number of bones, since that call
    // works the range out; CheckInfluences keeps this order.
    return m_SkinIndexRanges[SkinFormIndex(bonesPerVertex)];
}

const void* Mesh::GetSkinInfluences(int bonesPerVertex)
{
    if (m_Skin.empty())
        return nullptr;
    const int form = SkinFormIndex(bonesPerVertex);
    // Forms hand out the first 1, 2 or all 4 bones of each vertex.
    const int bonesUsed = form == 2 ? 4 : form + 1;
    BoneIndexRange& range = m_SkinIndexRanges[form];
    // A largest index below the smallest marks a range not worked out yet.
    if (range.largest < range.smallest)
    {
        // Starts from an index really in use, then widens over the bones this form hands out. For
        // a single vertex with bones 3, 7, 0, 9 the ranges are 3 to 3, 3 to 7 and 0 to 9 for one,
        // two and four bones. Weights are ignored, so a bone with zero weight still counts.
        range = {m_Skin.front().boneIndex[0], m_Skin.front().boneIndex[0]};
        for (const BoneInfluence& influence : m_Skin)
        {
            for (int i = 0; i < bonesUsed; ++i)
            {
                range.smallest = std::min(range.smallest, influence.boneIndex[i]);
                range.largest = std::max(range.largest, influence.boneIndex[i]);
            }
        }
    }
    // The four-bone form is the stored array itself and needs no cache.
    if (form == 2)
        return m_Skin.data();
    if (form == 1)
    {
        // m_Skin is not empty at this point, so an empty cache can only mean it has not been
        // built.
        if (m_Skin2Cache.empty())
        {
            m_Skin2Cache.resize(m_Skin.size());
            for (size_t i = 0; i < m_Skin.size(); ++i)
            {
                const BoneInfluence& in = m_Skin[i];
                BoneInfluence2& out = m_Skin2Cache[i];
                // Dropping two bones leaves weights that may not add up to 1, so they are scaled
                // back: 0.5 and 0.3 sum to 0.8 and become 0.625 and 0.375.
                const float sum = in.weight[0] + in.weight[1];
                // Two zero weights would divide into NaN: the first bone
                // takes the vertex.
                out.weight[0] = sum != 0 ? in.weight[0] / sum : 1.0f;
                out.weight[1] = sum != 0 ? in.weight[1] / sum : 0.0f;
                out.boneIndex[0] = in.boneIndex[0];
                out.boneIndex[1] = in.boneIndex[1];
            }
        }
        return m_Skin2Cache.data();
    }
    // The first bone is taken whatever its weight: with weights 0.2 and 0.8 the vertex still
    // follows the first.
    if (m_Skin1Cache.empty())
    {
        m_Skin1Cache.resize(m_Skin.size());
        for (size_t i = 0; i < m_Skin.size(); ++i)
            m_Skin1Cache[i] = m_Skin[i].boneIndex[0];
    }
    return m_Skin1Cache.data();
}

void Mesh::AfterLoad(AfterLoadMode mode)
{
    Super::AfterLoad(mode);
    // Loading writes m_Skin without going through SetBoneWeights, so the caches are dropped here.
    ForgetSkinCaches();
    m_VertexDataDirty = true;
    m_IndexDataDirty = true;
}

std::string Mesh::FindInconsistency() const
{
    // Returns the first problem found, or an empty string when the arrays agree.
    const size_t vertexCount = m_Vertices.size();
    const auto channelLength = [vertexCount](const char* name, size_t length) -> std::string
    {
        // An empty channel is one the mesh lacks, which is allowed.
        if (length == 0 || length == vertexCount)
            return std::string();
        return FormatString("%s holds %zu entries for %zu vertices", name, length, vertexCount);
    };
    for (const std::string& reason :
         {channelLength("m_UV", m_UV.size()), channelLength("m_UV1", m_UV1.size()),
          channelLength("m_Colors", m_Colors.size()), channelLength("m_TangentSpace", m_TangentSpace.size()),
          channelLength("m_Skin", m_Skin.size())})
    {
        if (!reason.empty())
            return reason;
    }

    const uint64_t indexSize = uint64_t(GetIndexSize());
    if (m_IndexBuffer.size() % indexSize != 0)
        return FormatString("the index buffer of %zu bytes is not made of %d-byte indices", m_IndexBuffer.size(),
                            GetIndexSize());
    // Sub-meshes lie back to back, each inside the index buffer, so index
    // setting can move the ones that follow.
    for (size_t i = 0; i < m_SubMeshes.size(); ++i)
    {
        const SubMesh& subMesh = m_SubMeshes[i];
        // Computed in 64 bits so that large stored values cannot wrap round and appear to fit.
        // With 2-byte indices, a first byte of 12 and 6 indices end at 24, where the next sub-mesh
        // has to begin.
        const uint64_t end = uint64_t(subMesh.firstByte) + uint64_t(subMesh.indexCount) * indexSize;
        const bool followsPrevious =
            i == 0 || subMesh.firstByte == m_SubMeshes[i - 1].firstByte + m_SubMeshes[i - 1].indexCount * indexSize;
        if (subMesh.firstByte % indexSize != 0 || end > m_IndexBuffer.size() || !followsPrevious)
            return FormatString("sub-mesh %zu lies outside its index buffer", i);
        // The count goes into the device's per-frame statistics with every
        // draw; more than the indices can hold would run them over.
        const uint64_t mostTriangles = subMesh.isTriStrip != 0
                                           ? (subMesh.indexCount > 2 ? uint64_t(subMesh.indexCount) - 2 : 0)
                                           : uint64_t(subMesh.indexCount) / 3;
        // A strip of 5 indices holds at most 3 triangles and a list of 7 holds 2. Strips of two
        // indices or fewer hold none, and are handled apart because subtracting 2 would wrap below
        // zero.
        if (subMesh.triangleCount > mostTriangles)
            return FormatString("sub-mesh %zu counts more triangles than its indices hold", i);
    }
    // The index values are tested only after the sub-mesh ranges are known to lie inside the
    // buffer.
    if (!CheckIndicesInRange(static_cast<int>(vertexCount), nullptr, 0, 0))
        return FormatString("an index points past its %zu vertices", vertexCount);

    // The sign is tested first, since the casts that follow would turn a negative count into a
    // huge one. Collision triangles may use only the first m_CollisionVertexCount vertices, so a
    // count of 0 allows no triangles.
    if (m_CollisionVertexCount < 0 || size_t(m_CollisionVertexCount) > vertexCount ||
        std::any_of(m_CollisionTriangles.begin(), m_CollisionTriangles.end(),
                    [this](uint32_t index) { return index >= uint32_t(m_CollisionVertexCount); }))
        return "its collision triangles point past their vertices";
    return std::string();
}

void Mesh::CheckConsistency()
{
    Super::CheckConsistency();
    const std::string reason = FindInconsistency();
    if (reason.empty())
        return;
    ErrorStringObject(FormatString("Mesh \"%s\" is stored with inconsistent data (%s) and is emptied.",
                                   GetName().c_str(), reason.c_str()),
                      this);
    // The object survives as an empty mesh, so references to it still resolve.
    EmptyGeometry();
}
