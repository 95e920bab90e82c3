/*
 * Moves blocks of terrain data between managed arrays and a terrain's heightmap, detail database
 * and splat database. The getters ask whether the block is acceptable, create an array of exactly
 * that size and let the terrain write straight into its elements. The setters check the block
 * first and then pass the script's array through ReadBlockFromArray, which yields tightly packed
 * rows however wide the array is. After an exception is raised the native code still returns
 * normally, so a null or false from a helper has to end the binding.
 */
#include "Runtime/Export/TerrainBindings.gen.h"

#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Export/TerrainBindings.h"
#include "Runtime/Filters/Mesh/Mesh.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

// The terrain bindings that make or read arrays: heights, detail layers and
// alphamaps cross as [row (y), column (x)] arrays, alphamaps with a third
// dimension of one weight per splat. A block the terrain would refuse, or an
// array smaller than the block it should hold, raises KorvaException with
// nothing changed.

namespace
{
// The member pointer lets one lookup serve every element class needed here: passing the address of
// CommonScriptingClasses::single gives the class for float arrays. The answer is null without a
// MonoManager, and callers then return null instead of creating an array.
MonoClass* CommonClass(MonoClass* CommonScriptingClasses::*member)
{
    const MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->GetCommonClasses().*member : nullptr;
}

// Raises the refusal and answers false when there is one.
bool AcceptBlock(const std::string& refusal)
{
    // An empty text means that the block is accepted, so the refusal serves as both flag and
    // message.
    if (refusal.empty())
        return true;
    RaiseKorvaException(refusal);
    return false;
}

// The height x width (x depth) block a script's array holds, packed in rows:
// the array's own elements when its rows are exactly that long, else a copy
// in scratch. An array smaller than the block raises and gives null. The
// array's rank is its managed signature's: depth 0 for two dimensions.
template <class T>
const T* ReadBlockFromArray(MonoArray* array, int width, int height, size_t depth, std::vector<T>& scratch)
{
    // A null array raises here, before its dimensions are asked for.
    if (array == nullptr)
    {
        RaiseNullReferenceException();
        return nullptr;
    }
    const size_t rows = GetManagedArrayDimensionLength(array, 0);
    const size_t columns = GetManagedArrayDimensionLength(array, 1);
    // A two-dimensional array has no third dimension to ask for, so depth 0 counts as one layer.
    const size_t layers = depth != 0 ? GetManagedArrayDimensionLength(array, 2) : 1;
    // One value per cell for depth 0 lets the same index arithmetic serve both ranks.
    const size_t cellSize = std::max<size_t>(depth, 1);
    // The array may be larger than the block, and the surplus is ignored. A negative width or
    // height becomes a huge unsigned number in the cast, so it fails this test too.
    if (rows < size_t(height) || columns < size_t(width) || layers < cellSize)
    {
        RaiseKorvaException(FormatString("The array of %zu x %zu x %zu holds no block of %d x %d x %zu", rows, columns,
                                         layers, height, width, cellSize));
        return nullptr;
    }
    scratch.clear();
    // An array without rows or columns passed the test above only because the block is empty as
    // well. The pointer given back may then be null although nothing was raised, which is why
    // callers also look at the block's area.
    if (rows == 0 || columns == 0 || layers == 0)
        return scratch.data();
    const T* elements = GetManagedArrayData<T>(array);
    // Surplus rows do no harm, as they lie behind the block: a 3 wide, 2 high block in an array of
    // 5 x 3 is used in place. The result then points into the managed array, otherwise into
    // scratch, so scratch must outlive its use.
    if (columns == size_t(width) && layers == cellSize)
        return elements;
    scratch.resize(size_t(width) * size_t(height) * cellSize);
    for (size_t j = 0; j < size_t(height); ++j)
    {
        for (size_t i = 0; i < size_t(width); ++i)
        {
            // The source steps by the array's own sizes and the target by the block's. With 4
            // columns and 2 layers in the array and a block 3 wide with 2 values per cell, cell j
            // = 1, i = 2 is read from (1 * 4 + 2) * 2 = 12 and written to (1 * 3 + 2) * 2 = 10.
            const T* cell = elements + (j * columns + i) * layers;
            std::copy(cell, cell + cellSize, scratch.begin() + std::ptrdiff_t((j * size_t(width) + i) * cellSize));
        }
    }
    return scratch.data();
}

// An empty array has no first element to point at, so it gives null. Callers pass the array's
// length along with the pointer.
template <class T> T* ArrayElements(MonoArray* array)
{
    return GetManagedArrayLength(array) != 0 ? GetManagedArrayData<T>(array) : nullptr;
}

// Both height setters end here and differ only in delayLod. The block is judged before the array
// is read, so a bad position is reported ahead of an array that is too small.
void SetHeightsFromScript(MonoObject* self, int xBase, int yBase, int width, int height, MonoArray* heights,
                          bool delayLod)
{
    TerrainData* terrain = GetWrappedObjectChecked<TerrainData>(self);
    if (terrain == nullptr)
        return;
    Heightmap& heightmap = terrain->GetHeightmap();
    if (!AcceptBlock(heightmap.DescribeSetHeightsRefusal(xBase, yBase, width, height)))
        return;
    std::vector<float> scratch;
    const float* values = ReadBlockFromArray(heights, width, height, 0, scratch);
    // Null values are fine for an empty block; for any other block they mean that an exception was
    // raised. The product is taken in 64 bits because 65536 x 65536 would not fit in an int.
    if (values != nullptr || int64_t(width) * height == 0)
        heightmap.SetHeights(xBase, yBase, width, height, values, delayLod);
}
} // namespace

namespace ScriptBindings
{
void TerrainCollider_set_terrainData(MonoObject* self, MonoObject* value)
{
    // A null value is passed on as no terrain, while self has to resolve to a collider for
    // anything to happen.
    TerrainData* terrain = GetWrappedObjectOrNull<TerrainData>(value);
    if (TerrainCollider* collider = GetWrappedObjectChecked<TerrainCollider>(self))
        collider->SetTerrainData(terrain);
}

void TerrainData_ctor(MonoObject* self)
{
    // The managed object already exists when its constructor arrives here, so the new native
    // terrain is tied to it instead of getting a wrapper of its own.
    ConnectManagedWrapper(self, *CreateObject<TerrainData>());
}

// RemoveUser is served by this one too: the terrain keeps its users for
// its whole life.
void TerrainData_AddUser(MonoObject* self, MonoObject* user)
{
    GameObject* gameObject = GetWrappedObjectOrNull<GameObject>(user);
    if (TerrainData* terrain = GetWrappedObjectChecked<TerrainData>(self))
        terrain->AddUser(gameObject);
}

// A null lightmap is handed to the terrain as none; it does not stop the call.
void TerrainData_set_lightmap(MonoObject* self, MonoObject* value)
{
    Texture2D* lightmap = GetWrappedObjectOrNull<Texture2D>(value);
    if (TerrainData* terrain = GetWrappedObjectChecked<TerrainData>(self))
        terrain->SetLightmap(lightmap);
}

MonoArray* TerrainData_GetHeights(MonoObject* self, int xBase, int yBase, int width, int height)
{
    TerrainData* terrain = GetWrappedObjectChecked<TerrainData>(self);
    MonoClass* single = CommonClass(&CommonScriptingClasses::single);
    if (terrain == nullptr || single == nullptr)
        return nullptr;
    const Heightmap& heightmap = terrain->GetHeightmap();
    // The test comes before the array is created, so a bad block costs no allocation and raises a
    // fixed message.
    if (!heightmap.IsBlockInside(xBase, yBase, width, height))
    {
        RaiseKorvaException("Trying to access out-of-bounds terrain height information.");
        return nullptr;
    }
    // Height comes first, which makes the managed element [y, x] fall at y * width + x, the packed
    // row order the heightmap fills.
    MonoArray* array = NewManaged2DArray(size_t(height), size_t(width), single);
    // An empty block has no elements to write to, but its empty array is still returned.
    if (array != nullptr && int64_t(width) * height > 0)
        heightmap.GetHeights(xBase, yBase, width, height, GetManagedArrayData<float>(array));
    return array;
}

void TerrainData_Internal_SetHeights(MonoObject* self, int xBase, int yBase, int width, int height, MonoArray* heights)
{
    SetHeightsFromScript(self, xBase, yBase, width, height, heights, false);
}

// Passing true for delayLod is the sole difference from TerrainData_Internal_SetHeights.
void TerrainData_Internal_SetHeightsDelayLOD(MonoObject* self, int xBase, int yBase, int width, int height,
                                             MonoArray* heights)
{
    SetHeightsFromScript(self, xBase, yBase, width, height, heights, true);
}

MonoArray* TerrainData_ComputeDelayedLod(MonoObject* self)
{
    TerrainData* terrain = GetWrappedObjectChecked<TerrainData>(self);
    MonoClass* int32 = CommonClass(&CommonScriptingClasses::int32);
    if (terrain == nullptr || int32 == nullptr)
        return nullptr;
    // The heightmap fills a native list first, since the length of the managed array is known only
    // afterwards.
    std::vector<int> patches;
    terrain->GetHeightmap().ComputeDelayedLod(patches);
    return NewManagedArrayFromData(patches.data(), patches.size(), int32);
}

void TerrainData_UpdatePatchMesh(MonoObject* self, MonoObject* mesh, int xPatch, int yPatch, int level, int withNormals,
                                 MonoArray* indices)
{
    // The patch has 17 x 17 vertices: an index beyond 16 bits addresses none
    // of them and stays out of range for the mesh to refuse.
    std::vector<uint16_t> narrowed(GetManagedArrayLength(indices));
    const int* wide = ArrayElements<int>(indices);
    // Clamping matters because a plain cast wraps: 65540 would turn into 4, a real vertex of the
    // patch, whereas it now becomes 65535, beyond the 17 x 17 = 289 vertices.
    for (size_t i = 0; i < narrowed.size(); ++i)
        narrowed[i] = uint16_t(std::clamp(wide[i], 0, int(std::numeric_limits<uint16_t>::max())));
    Mesh* target = GetWrappedObjectChecked<Mesh>(mesh);
    if (target == nullptr)
        return;
    TerrainData* terrain = GetWrappedObjectChecked<TerrainData>(self);
    if (terrain == nullptr)
        return;
    // The normals flag crosses as an int, and any value but zero asks for them. The narrowed copy
    // lives until this call returns.
    terrain->GetHeightmap().UpdatePatchMesh(*target, xPatch, yPatch, level, withNormals != 0, narrowed.data(),
                                            int(narrowed.size()));
}

// The indices go to the mesh directly, without the heightmap. Their elements are read as 16-bit
// values, so no narrowing takes place as it does in TerrainData_UpdatePatchMesh.
void TerrainData_UpdatePatchIndicesFast(MonoObject* self, MonoObject* mesh, MonoArray* indices)
{
    Mesh* target = GetWrappedObjectChecked<Mesh>(mesh);
    // The terrain is resolved just as a check on self; nothing is read from it.
    if (target == nullptr || GetWrappedObjectChecked<TerrainData>(self) == nullptr)
        return;
    target->SetIndices(ArrayElements<uint16_t>(indices), GetManagedArrayLength(indices), 0,
                       kMeshIndices16Bit | kMeshIndicesStrip);
}

MonoArray* TerrainData_GetSupportedLayers(MonoObject* self, int xBase, int yBase, int totalWidth, int totalHeight)
{
    TerrainData* terrain = GetWrappedObjectChecked<TerrainData>(self);
    MonoClass* int32 = CommonClass(&CommonScriptingClasses::int32);
    if (terrain == nullptr || int32 == nullptr)
        return nullptr;
    const std::vector<int> layers =
        terrain->GetDetailDatabase().GetSupportedLayers(xBase, yBase, totalWidth, totalHeight);
    // The result is a plain list whose length the detail database decides, not a block, so it has
    // one dimension.
    return NewManagedArrayFromData(layers.data(), layers.size(), int32);
}

MonoArray* TerrainData_GetDetailLayer(MonoObject* self, int xBase, int yBase, int width, int height, int layer)
{
    TerrainData* terrain = GetWrappedObjectChecked<TerrainData>(self);
    MonoClass* int32 = CommonClass(&CommonScriptingClasses::int32);
    if (terrain == nullptr || int32 == nullptr)
        return nullptr;
    const DetailDatabase& details = terrain->GetDetailDatabase();
    // The refusal is settled before the allocation, and its raised text comes from the detail
    // database.
    if (!AcceptBlock(details.DescribeBlockRefusal(xBase, yBase, width, height)))
        return nullptr;
    MonoArray* array = NewManaged2DArray(size_t(height), size_t(width), int32);
    if (array != nullptr && int64_t(width) * height > 0)
        details.GetDetailLayer(xBase, yBase, width, height, layer, GetManagedArrayData<int>(array));
    return array;
}

void TerrainData_Internal_SetDetailLayer(MonoObject* self, int xBase, int yBase, int totalWidth, int totalHeight,
                                         int detailIndex, MonoArray* data)
{
    TerrainData* terrain = GetWrappedObjectChecked<TerrainData>(self);
    if (terrain == nullptr)
        return;
    DetailDatabase& details = terrain->GetDetailDatabase();
    // The index has to name an existing prototype: with three prototypes, 0 to 2 are accepted.
    // Writing a layer therefore never adds one.
    if (detailIndex < 0 || size_t(detailIndex) >= details.GetDetailPrototypes().size())
    {
        RaiseKorvaException("Detail index out of bounds in DetailDatabase.SetLayers");
        return;
    }
    if (!AcceptBlock(details.DescribeBlockRefusal(xBase, yBase, totalWidth, totalHeight)))
        return;
    std::vector<int> scratch;
    const int* values = ReadBlockFromArray(data, totalWidth, totalHeight, 0, scratch);
    // As with heights, null values are accepted for an empty block alone.
    if (values != nullptr || int64_t(totalWidth) * totalHeight == 0)
        details.SetDetailLayer(xBase, yBase, totalWidth, totalHeight, detailIndex, values);
}

MonoObject* TerrainData_GenerateDetailMesh(MonoObject* self, int x, int y, Vector3f terrainSize, int meshIndex)
{
    TerrainData* terrain = GetWrappedObjectChecked<TerrainData>(self);
    if (terrain == nullptr)
        return nullptr;
    // The fourth argument is fixed here, so scripts have no say in it. The mesh goes back as its
    // managed wrapper.
    return GetOrCreateManagedWrapper(
        terrain->GetDetailDatabase().GenerateDetailMesh(x, y, terrainSize, true, meshIndex));
}

MonoArray* TerrainData_GetAlphamaps(MonoObject* self, int x, int y, int width, int height)
{
    TerrainData* terrain = GetWrappedObjectChecked<TerrainData>(self);
    MonoClass* single = CommonClass(&CommonScriptingClasses::single);
    if (terrain == nullptr || single == nullptr)
        return nullptr;
    const SplatDatabase& splats = terrain->GetSplatDatabase();
    if (!AcceptBlock(splats.DescribeBlockRefusal(x, y, width, height)))
        return nullptr;
    // The third dimension is the terrain's own splat count, which the script does not pass.
    const size_t layers = size_t(splats.GetSplatCount());
    MonoArray* array = NewManaged3DArray(size_t(height), size_t(width), layers, single);
    // The total length is tested instead of width times height because a terrain without splats
    // also gives an empty array: 4 x 4 x 0 has no elements.
    if (array != nullptr && GetManagedArrayLength(array) > 0)
        splats.GetAlphamaps(x, y, width, height, GetManagedArrayData<float>(array));
    return array;
}

void TerrainData_Internal_SetAlphamaps(MonoObject* self, int x, int y, int width, int height, MonoArray* map)
{
    TerrainData* terrain = GetWrappedObjectChecked<TerrainData>(self);
    if (terrain == nullptr)
        return;
    SplatDatabase& splats = terrain->GetSplatDatabase();
    if (!AcceptBlock(splats.DescribeBlockRefusal(x, y, width, height)))
        return;
    // Without splats there is no weight to write.
    const size_t layers = size_t(splats.GetSplatCount());
    // This return must stay ahead of ReadBlockFromArray, where a depth of 0 stands for a
    // two-dimensional array and would count one value per cell.
    if (layers == 0)
        return;
    std::vector<float> scratch;
    // An array with more layers than the terrain has splats is accepted, and the copy drops the
    // extra weights of each cell.
    const float* values = ReadBlockFromArray(map, width, height, layers, scratch);
    if (values != nullptr)
        splats.SetAlphamaps(x, y, width, height, values);
}
} // namespace ScriptBindings
