/*
 * Converts terrain prototypes and tree instances between native records and managed arrays. For
 * prototypes, two templates walk the array and leave each element to the ToScript or FromScript
 * overload for its record type, which copies fields through the shapes in ScriptTerrainFields.
 * Getters build a new array of new objects, while setters fill a local vector and hand it to the
 * detail or splat database in one call. Tree instances skip the field copying: once the managed
 * size is found to match, they cross as one piece of memory.
 */
#include "Runtime/Export/TerrainBindings.gen.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Export/TerrainBindings.h"
#include "Runtime/Mono/ManagedArrays.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptTerrainRecords.h"

#include <cstring>
#include <vector>

// The terrain's prototypes and trees as scripts see them. Prototypes are
// managed classes copied field by field: object references cross as the
// wrappers of the objects their ids name (loaded when needed) and come back
// as the ids of the objects the wrappers resolve to. Tree instances share
// the engine's 36-byte record. A setter converts the whole array before it
// touches the terrain, so a null array or element changes nothing.

using namespace MonoAPI;
using namespace ScriptTerrainFields;

namespace
{
// Gives null when there is no MonoManager. PrototypesToScript and TreeInstanceMatches both test
// for that, so a getter then answers null.
MonoClass* CommonClass(MonoClass* CommonScriptingClasses::*member)
{
    const MonoManager* manager = GetMonoManager();
    return manager != nullptr ? manager->GetCommonClasses().*member : nullptr;
}

// The value crosses by address, without conversion, so T must have the size and layout of the
// managed field that the shape describes. Changing the type of a record's member means checking
// the managed field too.
template <class T> void Write(MonoObject* object, const ManagedFieldShape& shape, const T& value)
{
    WriteManagedField(object, shape, &value);
}

void WriteReference(MonoObject* object, const ManagedFieldShape& shape, InstanceID id)
{
    MonoObject* wrapper = GetOrCreateManagedWrapperByID(id);
    // For a reference field the value is the wrapper pointer itself, hence the address of the
    // pointer.
    WriteManagedField(object, shape, &wrapper);
}

// Fills the record's member in place, under the same layout rule as Write.
template <class T> void Read(MonoObject* object, const ManagedFieldShape& shape, T& value)
{
    ReadManagedField(object, shape, &value);
}

template <class T> PPtr<T> ReadReference(MonoObject* object, const ManagedFieldShape& shape)
{
    // The pointer starts as null, so it holds a defined value before the field is read into it.
    MonoObject* wrapper = nullptr;
    ReadManagedField(object, shape, &wrapper);
    // A null wrapper, or one whose object is gone, gives an empty reference and raises nothing, so
    // a prototype may come back without its object.
    return PPtr<T>(GetWrappedObjectOrNull<T>(wrapper));
}

// Each ToScript has a FromScript that copies the same fields. A field added to one alone would be
// lost when a script reads the prototypes and sets them back.
void ToScript(MonoObject* out, const TreePrototype& prototype)
{
    WriteReference(out, kTreePrefab, prototype.prefab.GetInstanceID());
    Write(out, kTreeBendFactor, prototype.bendFactor);
}

void FromScript(MonoObject* in, TreePrototype& prototype)
{
    prototype.prefab = ReadReference<GameObject>(in, kTreePrefab);
    Read(in, kTreeBendFactor, prototype.bendFactor);
}

// Both references cross whatever usePrototypeMesh holds, so neither is dropped when a script reads
// the prototypes and assigns them again.
void ToScript(MonoObject* out, const DetailPrototype& prototype)
{
    WriteReference(out, kDetailPrototype, prototype.prototype.GetInstanceID());
    WriteReference(out, kDetailPrototypeTexture, prototype.prototypeTexture.GetInstanceID());
    Write(out, kDetailHealthyColor, prototype.healthyColor);
    Write(out, kDetailDryColor, prototype.dryColor);
    Write(out, kDetailMinWidth, prototype.minWidth);
    Write(out, kDetailMaxWidth, prototype.maxWidth);
    Write(out, kDetailMinHeight, prototype.minHeight);
    Write(out, kDetailMaxHeight, prototype.maxHeight);
    Write(out, kDetailNoiseSpread, prototype.noiseSpread);
    Write(out, kDetailBendFactor, prototype.bendFactor);
    Write(out, kDetailLightmapFactor, prototype.lightmapFactor);
    Write(out, kDetailGrayscaleLighting, prototype.grayscaleLighting);
    Write(out, kDetailRenderMode, prototype.renderMode);
    Write(out, kDetailUsePrototypeMesh, prototype.usePrototypeMesh);
}

// The fields mirror ToScript above. Numbers are not examined here: what the script stored is what
// SetDetailPrototypes receives.
void FromScript(MonoObject* in, DetailPrototype& prototype)
{
    prototype.prototype = ReadReference<GameObject>(in, kDetailPrototype);
    prototype.prototypeTexture = ReadReference<Texture2D>(in, kDetailPrototypeTexture);
    Read(in, kDetailHealthyColor, prototype.healthyColor);
    Read(in, kDetailDryColor, prototype.dryColor);
    Read(in, kDetailMinWidth, prototype.minWidth);
    Read(in, kDetailMaxWidth, prototype.maxWidth);
    Read(in, kDetailMinHeight, prototype.minHeight);
    Read(in, kDetailMaxHeight, prototype.maxHeight);
    Read(in, kDetailNoiseSpread, prototype.noiseSpread);
    Read(in, kDetailBendFactor, prototype.bendFactor);
    Read(in, kDetailLightmapFactor, prototype.lightmapFactor);
    Read(in, kDetailGrayscaleLighting, prototype.grayscaleLighting);
    Read(in, kDetailRenderMode, prototype.renderMode);
    Read(in, kDetailUsePrototypeMesh, prototype.usePrototypeMesh);
}

void ToScript(MonoObject* out, const SplatPrototype& prototype)
{
    WriteReference(out, kSplatTexture, prototype.texture.GetInstanceID());
    // The tile size is a single managed field, so it crosses as one value and not by component.
    Write(out, kSplatTileSize, prototype.tileSize);
}

void FromScript(MonoObject* in, SplatPrototype& prototype)
{
    prototype.texture = ReadReference<Texture2D>(in, kSplatTexture);
    Read(in, kSplatTileSize, prototype.tileSize);
}

// A new array of new managed objects (no constructor runs), one per record.
template <class Record>
MonoArray* PrototypesToScript(const std::vector<Record>& records, MonoClass* CommonScriptingClasses::*member)
{
    MonoClass* klass = CommonClass(member);
    if (klass == nullptr)
        return nullptr;
    MonoArray* array = NewManagedObjectArray(klass, records.size());
    // The array is tested in the loop condition, so a failed allocation skips the filling and
    // falls through to return null.
    for (size_t i = 0; array != nullptr && i < records.size(); ++i)
    {
        MonoObject* element = mono_object_new(mono_domain_get(), klass);
        // A failure part way gives up the whole array, so a script does not see one with empty
        // places at its end.
        if (element == nullptr)
            return nullptr;
        // The record type picks the overload, so a new kind of prototype needs its own ToScript
        // and FromScript before these templates accept it.
        ToScript(element, records[i]);
        SetManagedArrayElement(array, i, element);
    }
    return array;
}

// The records of a script's array, each starting from the record's own
// defaults; false (raised) for a null array or element.
template <class Record> bool PrototypesFromScript(MonoArray* array, std::vector<Record>& records)
{
    if (array == nullptr)
    {
        RaiseNullReferenceException();
        return false;
    }
    // An empty array is valid: it gives no records and answers true, and the setter then passes on
    // an empty list.
    records.resize(GetManagedArrayLength(array));
    for (size_t i = 0; i < records.size(); ++i)
    {
        MonoObject* element = GetManagedArrayElement(array, i);
        // The records may be partly filled when this fails. With a null at index 2 of 5, the first
        // two are converted already, so the caller has to drop the vector on false.
        if (element == nullptr)
        {
            RaiseNullReferenceException();
            return false;
        }
        FromScript(element, records[i]);
    }
    return true;
}

// The tree record crosses byte for byte; the managed one is checked when the
// engine assembly loads.
bool TreeInstanceMatches(MonoClass* treeInstance)
{
    // Mono reports the alignment through this argument; the comparison below uses just the size.
    uint32_t alignment = 0;
    // The order counts, as the later calls need a class that exists. On a mismatch the getter
    // answers null and the setter leaves the trees alone, since copying records of another size
    // would misplace their fields.
    return treeInstance != nullptr && mono_class_is_valuetype(treeInstance) &&
           mono_class_value_size(treeInstance, &alignment) == int32_t(sizeof(TreeInstance));
}
} // namespace

namespace ScriptBindings
{
MonoArray* TerrainData_get_detailPrototypes(MonoObject* self)
{
    TerrainData* terrain = GetWrappedObjectChecked<TerrainData>(self);
    if (terrain == nullptr)
        return nullptr;
    return PrototypesToScript(terrain->GetDetailDatabase().GetDetailPrototypes(),
                              &CommonScriptingClasses::detailPrototype);
}

// The array is converted before the terrain is resolved, so a null array or element raises first
// and the terrain is not reached.
void TerrainData_set_detailPrototypes(MonoObject* self, MonoArray* value)
{
    std::vector<DetailPrototype> prototypes;
    if (!PrototypesFromScript(value, prototypes))
        return;
    if (TerrainData* terrain = GetWrappedObjectChecked<TerrainData>(self))
        terrain->GetDetailDatabase().SetDetailPrototypes(prototypes);
}

MonoArray* TerrainData_get_treePrototypes(MonoObject* self)
{
    TerrainData* terrain = GetWrappedObjectChecked<TerrainData>(self);
    if (terrain == nullptr)
        return nullptr;
    // Tree prototypes are kept by the detail database, next to the detail prototypes and the tree
    // instances.
    return PrototypesToScript(terrain->GetDetailDatabase().GetTreePrototypes(), &CommonScriptingClasses::treePrototype);
}

void TerrainData_set_treePrototypes(MonoObject* self, MonoArray* value)
{
    std::vector<TreePrototype> prototypes;
    if (!PrototypesFromScript(value, prototypes))
        return;
    if (TerrainData* terrain = GetWrappedObjectChecked<TerrainData>(self))
        terrain->GetDetailDatabase().SetTreePrototypes(prototypes);
}

// Splat prototypes come from the splat database, unlike the other two prototype kinds.
MonoArray* TerrainData_get_splatPrototypes(MonoObject* self)
{
    TerrainData* terrain = GetWrappedObjectChecked<TerrainData>(self);
    if (terrain == nullptr)
        return nullptr;
    return PrototypesToScript(terrain->GetSplatDatabase().GetSplatPrototypes(),
                              &CommonScriptingClasses::splatPrototype);
}

void TerrainData_set_splatPrototypes(MonoObject* self, MonoArray* value)
{
    std::vector<SplatPrototype> prototypes;
    if (!PrototypesFromScript(value, prototypes))
        return;
    // The terrain is looked up only after the conversion succeeded, and the database gets the
    // complete list at once.
    if (TerrainData* terrain = GetWrappedObjectChecked<TerrainData>(self))
        terrain->GetSplatDatabase().SetSplatPrototypes(prototypes);
}

MonoArray* TerrainData_get_treeInstances(MonoObject* self)
{
    TerrainData* terrain = GetWrappedObjectChecked<TerrainData>(self);
    MonoClass* treeInstance = CommonClass(&CommonScriptingClasses::treeInstance);
    if (terrain == nullptr || !TreeInstanceMatches(treeInstance))
        return nullptr;
    const std::vector<TreeInstance>& trees = terrain->GetDetailDatabase().GetTreeInstances();
    // Elements of a value type lie side by side in a managed array, so the vector's memory already
    // has the form the new array needs.
    return NewManagedArrayFromData(trees.data(), trees.size(), treeInstance);
}

void TerrainData_set_treeInstances(MonoObject* self, MonoArray* value)
{
    if (value == nullptr)
    {
        RaiseNullReferenceException();
        return;
    }
    TerrainData* terrain = GetWrappedObjectChecked<TerrainData>(self);
    // The size check comes before any element is read, because the copy below takes the array's
    // memory to be TreeInstance records.
    if (terrain == nullptr || !TreeInstanceMatches(CommonClass(&CommonScriptingClasses::treeInstance)))
        return;
    std::vector<TreeInstance> trees(GetManagedArrayLength(value));
    // An empty vector may have no storage to copy to, so the copy is skipped, though the empty
    // list is still set. Three trees of 36 bytes copy 108 bytes.
    if (!trees.empty())
        std::memcpy(trees.data(), GetManagedArrayData<TreeInstance>(value), trees.size() * sizeof(TreeInstance));
    terrain->GetDetailDatabase().SetTreeInstances(trees);
}
} // namespace ScriptBindings
