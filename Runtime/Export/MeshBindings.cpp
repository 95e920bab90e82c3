/*
 * Copies mesh data between native meshes and managed arrays, and ties mesh filters and skinned
 * renderers to their meshes and bones. A getter resolves the mesh, reads a channel and builds an
 * array whose element class comes from the MonoManager; without a mesh or a manager it gives null,
 * not an empty array. A setter passes the mesh a pointer and a count that view the script's array.
 * Shared templates hold these steps, and a small lambda picks the channel. A filter's shared mesh
 * and a renderer's bones travel as instance ids instead of resolved objects.
 */
#include "Runtime/Export/GraphicsBindings.gen.h"

#include "Runtime/Export/GraphicsBindings.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/MonoManager.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The bodies of the Mesh and MeshFilter bindings. Getters copy a channel
// out into a new array (empty when the channel is); setters read the
// script's array in place and the mesh checks and copies it.

namespace
{
// Null while there is no MonoManager; the getters then return null, as they have no element class
// to build an array with.
const CommonScriptingClasses* GetClasses()
{
    const MonoManager* manager = GetMonoManager();
    return manager != nullptr ? &manager->GetCommonClasses() : nullptr;
}

// The elements are copied as raw memory, so their native layout must match elementClass. An empty
// vector may have any data pointer, so a count of 0 passes null instead. A null class gives null.
MonoArray* NewArray(const void* data, size_t count, MonoClass* elementClass)
{
    return elementClass != nullptr ? NewManagedArrayFromData(count != 0 ? data : nullptr, count, elementClass)
                                   : nullptr;
}

// Scripts see signed ints, native code unsigned ones. Both take four bytes, so the indices are
// copied without conversion.
MonoArray* NewIndexArray(const std::vector<uint32_t>& indices)
{
    const CommonScriptingClasses* classes = GetClasses();
    return classes != nullptr ? NewArray(indices.data(), indices.size(), classes->int32) : nullptr;
}

// A script's array read in place: its elements and their count (none for
// null).
template <class T> struct ArrayView
{
    // Borrowed from the managed array, so it must not be kept once the binding returns.
    const T* data = nullptr;
    size_t count = 0;
};

// T must have the layout of the array's elements, since nothing is converted. Null and empty
// arrays both give a null pointer and a count of 0, so the data of a null array is never asked
// for.
template <class T> ArrayView<T> ViewArray(MonoArray* array)
{
    const size_t length = GetManagedArrayLength(array);
    if (length == 0)
        return {};
    return {GetManagedArrayData<T>(array), length};
}

// A copy of a packed channel the function reads from the mesh.
template <class Read>
MonoArray* CopyChannelOut(MonoObject* self, MonoClass* CommonScriptingClasses::*elementClass, Read read)
{
    const Mesh* mesh = GetWrappedObjectChecked<Mesh>(self);
    const CommonScriptingClasses* classes = GetClasses();
    if (mesh == nullptr || classes == nullptr)
        return nullptr;
    // The lambdas return auto& so that this binds to the mesh's own vector; a plain auto return
    // would copy the whole channel once more.
    const auto& channel = read(*mesh);
    return NewArray(channel.data(), channel.size(), classes->*elementClass);
}

// A copy of one part of every normal-and-tangent record, from its offset in
// the record.
MonoArray* CopyTangentSpaceOut(MonoObject* self, MonoClass* CommonScriptingClasses::*elementClass, size_t offset)
{
    const Mesh* mesh = GetWrappedObjectChecked<Mesh>(self);
    const CommonScriptingClasses* classes = GetClasses();
    if (mesh == nullptr || classes == nullptr)
        return nullptr;
    const std::vector<Tangent>& records = mesh->GetTangentSpace();
    // An empty vector may hold a null pointer, so it leaves before the offset is added to it.
    if (records.empty())
        return NewArray(nullptr, 0, classes->*elementClass);
    // The offset is in bytes, hence the step through a byte pointer.
    const auto* first = reinterpret_cast<const uint8_t*>(records.data()) + offset;
    // The stride is a whole record: element 2 is read from offset + 2 * sizeof(Tangent), which
    // skips the parts that belong to the other getter.
    return NewManagedArrayFromStridedData(first, records.size(), classes->*elementClass, sizeof(Tangent));
}

// Hands the script's array, read in place, to the function that copies it
// into the mesh.
template <class T, class Write> void CopyChannelIn(MonoObject* self, MonoArray* value, Write write)
{
    Mesh* mesh = GetWrappedObjectChecked<Mesh>(self);
    if (mesh == nullptr)
        return;
    const ArrayView<T> view = ViewArray<T>(value);
    // A null array arrives here as a null pointer and a count of 0, so a setter that must refuse
    // null has to test for it before calling.
    write(*mesh, view.data, view.count);
}

// The one path for lists and strips, told apart by the flag. Script ints are read as unsigned, so
// -1 reaches the mesh as 4294967295.
void SetTriangleIndices(MonoObject* self, MonoArray* triangles, int submesh, bool strip)
{
    const ArrayView<uint32_t> view = ViewArray<uint32_t>(triangles);
    if (Mesh* mesh = GetWrappedObjectChecked<Mesh>(self))
        mesh->SetTrianglesInt(view.data, view.count, submesh, strip);
}
} // namespace

namespace ScriptBindings
{
// ---- Mesh

void Mesh_Internal_Create(MonoObject* mono)
{
    ConnectManagedWrapper(mono, *CreateObject<Mesh>());
}

MonoArray* Mesh_get_vertices(MonoObject* self)
{
    return CopyChannelOut(
        self, &CommonScriptingClasses::vector3, [](const Mesh& mesh) -> auto& { return mesh.GetVertices(); });
}

void Mesh_set_vertices(MonoObject* self, MonoArray* value)
{
    // Tested before the mesh is resolved, so a null array raises even on a destroyed mesh.
    // Normals, UVs and colours take null as an empty channel instead.
    if (value == nullptr)
    {
        RaiseNullReferenceExceptionWithMessage("");
        return;
    }
    CopyChannelIn<Vector3f>(self, value,
                            [](Mesh& mesh, const Vector3f* data, size_t count) { mesh.SetVertices(data, count); });
}

// Normals and tangents share one record per vertex (normal, tangent,
// handedness): each getter reads its part of every record.
MonoArray* Mesh_get_normals(MonoObject* self)
{
    return CopyTangentSpaceOut(self, &CommonScriptingClasses::vector3, offsetof(Tangent, normal));
}

// Writes only the normals of the shared records; a null array is passed on as no normals.
void Mesh_set_normals(MonoObject* self, MonoArray* value)
{
    CopyChannelIn<Vector3f>(self, value,
                            [](Mesh& mesh, const Vector3f* data, size_t count) { mesh.SetNormals(data, count); });
}

// The tangent and the handedness after it make the four floats.
MonoArray* Mesh_get_tangents(MonoObject* self)
{
    return CopyTangentSpaceOut(self, &CommonScriptingClasses::vector4, offsetof(Tangent, tangent));
}

void Mesh_set_tangents(MonoObject* self, MonoArray* value)
{
    if (value == nullptr)
    {
        RaiseNullReferenceExceptionWithMessage("");
        return;
    }
    // The mesh takes tangents as a run of floats while the count stays in vectors: 3 tangents mean
    // 12 floats. The address of element 0 is formed only when there is one.
    CopyChannelIn<Vector4f>(self, value,
                            [](Mesh& mesh, const Vector4f* data, size_t count)
                            { mesh.SetTangents(count != 0 ? &data[0].x : nullptr, count); });
}

MonoArray* Mesh_get_uv(MonoObject* self)
{
    return CopyChannelOut(
        self, &CommonScriptingClasses::vector2, [](const Mesh& mesh) -> auto& { return mesh.GetUV(); });
}

void Mesh_set_uv(MonoObject* self, MonoArray* value)
{
    CopyChannelIn<Vector2f>(self, value,
                            [](Mesh& mesh, const Vector2f* data, size_t count) { mesh.SetUV(data, count); });
}

MonoArray* Mesh_get_uv2(MonoObject* self)
{
    // The script's uv2 is the mesh's UV1, just as uv is its plain UV; the setters pair up in the
    // same way.
    return CopyChannelOut(
        self, &CommonScriptingClasses::vector2, [](const Mesh& mesh) -> auto& { return mesh.GetUV1(); });
}

void Mesh_set_uv2(MonoObject* self, MonoArray* value)
{
    CopyChannelIn<Vector2f>(self, value,
                            [](Mesh& mesh, const Vector2f* data, size_t count) { mesh.SetUV1(data, count); });
}

// Stored as bytes; scripts see each channel divided by 255.
MonoArray* Mesh_get_colors(MonoObject* self)
{
    const Mesh* mesh = GetWrappedObjectChecked<Mesh>(self);
    const CommonScriptingClasses* classes = GetClasses();
    if (mesh == nullptr || classes == nullptr)
        return nullptr;
    std::vector<ColorRGBA> colors;
    colors.reserve(mesh->GetColors().size());
    // A stored 255 becomes 1 and 128 becomes about 0.502. The floats need a temporary vector, so
    // CopyChannelOut, which copies a channel as it is, cannot serve here.
    for (const ColorRGBA32& stored : mesh->GetColors())
        colors.push_back(ColorRGBA{stored.r / 255.0f, stored.g / 255.0f, stored.b / 255.0f, stored.a / 255.0f});
    return NewArray(colors.data(), colors.size(), classes->color);
}

// Colours are handed over as floats, but the getter gives back only multiples of 1/255. A script
// that sets 0.5 therefore never reads exactly 0.5 again.
void Mesh_set_colors(MonoObject* self, MonoArray* value)
{
    CopyChannelIn<ColorRGBA>(self, value,
                             [](Mesh& mesh, const ColorRGBA* data, size_t count) { mesh.SetColors(data, count); });
}

MonoArray* Mesh_get_boneWeights(MonoObject* self)
{
    return CopyChannelOut(
        self, &CommonScriptingClasses::boneWeight, [](const Mesh& mesh) -> auto& { return mesh.GetSkin(); });
}

// The script's elements are read directly as BoneInfluence, and the getter copies them out the
// same way, so the managed and native structs must keep one layout.
void Mesh_set_boneWeights(MonoObject* self, MonoArray* value)
{
    CopyChannelIn<BoneInfluence>(
        self, value, [](Mesh& mesh, const BoneInfluence* data, size_t count) { mesh.SetBoneWeights(data, count); });
}

// One per bone, not per vertex.
MonoArray* Mesh_get_bindposes(MonoObject* self)
{
    return CopyChannelOut(
        self, &CommonScriptingClasses::matrix4x4, [](const Mesh& mesh) -> auto& { return mesh.GetBindposes(); });
}

void Mesh_set_bindposes(MonoObject* self, MonoArray* value)
{
    CopyChannelIn<Matrix4x4f>(self, value,
                              [](Mesh& mesh, const Matrix4x4f* data, size_t count) { mesh.SetBindposes(data, count); });
}

MonoArray* Mesh_get_triangles(MonoObject* self)
{
    const Mesh* mesh = GetWrappedObjectChecked<Mesh>(self);
    if (mesh == nullptr)
        return nullptr;
    // The mesh fills a list supplied by the caller instead of exposing a channel, so the indices
    // pass through this temporary on their way to the managed array.
    std::vector<uint32_t> triangles;
    mesh->GetTriangles(triangles);
    return NewIndexArray(triangles);
}

// The list replaces every sub-mesh; a refused list leaves them all.
void Mesh_set_triangles(MonoObject* self, MonoArray* value)
{
    // A null array becomes an empty list, which is still handed to the mesh.
    const ArrayView<uint32_t> view = ViewArray<uint32_t>(value);
    if (Mesh* mesh = GetWrappedObjectChecked<Mesh>(self))
        mesh->SetTriangles(view.data, view.count);
}

MonoArray* Mesh_GetTriangles(MonoObject* self, int submesh)
{
    const Mesh* mesh = GetWrappedObjectChecked<Mesh>(self);
    if (mesh == nullptr)
        return nullptr;
    std::vector<uint32_t> triangles;
    // The sub-mesh number goes to the mesh as given. If the list stays empty, the script gets an
    // empty array rather than null.
    mesh->GetTrianglesOfSubMesh(submesh, triangles);
    return NewIndexArray(triangles);
}

void Mesh_SetTriangles(MonoObject* self, MonoArray* triangles, int submesh)
{
    SetTriangleIndices(self, triangles, submesh, false);
}

MonoArray* Mesh_GetTriangleStrip(MonoObject* self, int submesh)
{
    const Mesh* mesh = GetWrappedObjectChecked<Mesh>(self);
    if (mesh == nullptr)
        return nullptr;
    // The strip comes back as strip indices, not unrolled into separate triangles.
    std::vector<uint32_t> strip;
    mesh->GetTriangleStrip(submesh, strip);
    return NewIndexArray(strip);
}

void Mesh_SetTriangleStrip(MonoObject* self, MonoArray* triangles, int submesh)
{
    // In a strip each index after the second adds a triangle, so 5 indices describe 3 triangles
    // where a list would need 9.
    SetTriangleIndices(self, triangles, submesh, true);
}

// ---- MeshFilter

void MeshFilter_set_mesh(MonoObject* self, MonoObject* value)
{
    // A destroyed mesh is passed on as null, unlike in the shared setter below, which keeps its
    // id.
    Mesh* mesh = GetWrappedObjectOrNull<Mesh>(value);
    if (MeshFilter* filter = GetWrappedObjectChecked<MeshFilter>(self))
        filter->SetMesh(mesh);
}

// The id the wrapper holds, even of a mesh that is gone: it is not
// resolved.
void MeshFilter_set_sharedMesh(MonoObject* self, MonoObject* value)
{
    const InstanceID mesh = GetInstanceIDFromManagedWrapper(value);
    if (MeshFilter* filter = GetWrappedObjectChecked<MeshFilter>(self))
        filter->SetSharedMesh(mesh);
}
// ---- SkinnedMeshRenderer

MonoArray* SkinnedMeshRenderer_get_bones(MonoObject* self)
{
    const SkinnedMeshRenderer* renderer = GetWrappedObjectChecked<SkinnedMeshRenderer>(self);
    const MonoManager* manager = GetMonoManager();
    // The array is typed by Transform's managed class, which is looked up by class id because it
    // is not taken from the common classes.
    MonoClass* transformClass = manager != nullptr ? manager->GetClassForClassID(Transform::kClassID) : nullptr;
    if (renderer == nullptr || transformClass == nullptr)
        return nullptr;
    const std::vector<PPtr<Transform>>& bones = renderer->GetBones();
    MonoArray* array = NewManagedObjectArray(transformClass, bones.size());
    if (array == nullptr)
        return nullptr;
    // Slot i always stands for bone i, so a bone that has gone must not shift those after it.
    for (size_t i = 0; i < bones.size(); ++i)
        SetManagedArrayElement(array, i, GetOrCreateManagedWrapperByID(bones[i].GetInstanceID()));
    return array;
}

// The ids are taken as the wrappers hold them, before `this` is resolved: a
// destroyed bone keeps its id and a null element gives 0.
void SkinnedMeshRenderer_set_bones(MonoObject* self, MonoArray* value)
{
    // A null array has length 0, so the loop does not run and the renderer gets an empty bone
    // list.
    std::vector<PPtr<Transform>> bones(GetManagedArrayLength(value));
    for (size_t i = 0; i < bones.size(); ++i)
        bones[i].SetInstanceID(GetInstanceIDFromManagedWrapper(GetManagedArrayElement(value, i)));
    if (SkinnedMeshRenderer* renderer = GetWrappedObjectChecked<SkinnedMeshRenderer>(self))
        renderer->SetBones(bones);
}
void SkinnedMeshRenderer_set_sharedMesh(MonoObject* self, MonoObject* value)
{
    // The mesh is resolved here, so a destroyed one arrives as null; MeshFilter_set_sharedMesh
    // would pass its id on.
    Mesh* mesh = GetWrappedObjectOrNull<Mesh>(value);
    if (SkinnedMeshRenderer* renderer = GetWrappedObjectChecked<SkinnedMeshRenderer>(self))
        renderer->SetSharedMesh(mesh);
}
} // namespace ScriptBindings
