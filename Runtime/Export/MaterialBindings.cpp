/*
 * Turns calls on managed shader, material and property block objects into calls on their native
 * counterparts, and native results back into wrappers or plain values. Global setters write to one
 * engine-wide property sheet, while static properties go through a search of the loaded shaders
 * that declare them. A property block has no object wrapper: its record's address sits in a field
 * of the managed object, at an offset shared through one atomic. InitBlock has to run before that
 * offset is known, and until then every block reads as having no record. When the target is
 * missing, a getter that returns a value gives a neutral one and a setter changes nothing.
 */
#include "Runtime/Export/GraphicsBindings.gen.h"

#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/Camera/RenderLoopHelpers.h"
#include "Runtime/Export/GraphicsBindings.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/MaterialPropertyBlock.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/TexEnv.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

// The bodies of the Shader, Material and MaterialPropertyBlock bindings.
// Property names become ids before anything else is resolved; object
// arguments other than `this` may be null or destroyed unless said
// otherwise.

namespace
{
// Property sheets keep colours as vectors. Channels map by position, without clamping or
// conversion: (1, 0.5, 0, 1) becomes x = 1, y = 0.5, z = 0, w = 1.
Vector4f ToVector(const ColorRGBA& color)
{
    return Vector4f{color.r, color.g, color.b, color.a};
}

// The exact inverse of ToVector, so a colour that goes into a sheet and comes back is unchanged.
ColorRGBA ToColor(const Vector4f& vector)
{
    return ColorRGBA{vector.x, vector.y, vector.z, vector.w};
}

// The result can be null, so the global setters test it before they write.
PropertySheet* GetEngineWideSheet()
{
    return GetGlobalPropertySheet(0);
}

// What drawing one pass right away needs besides the pass: the engine-wide
// state of a first or later pass, tinted by the material's "_Color" (white
// without one).
void SetMaterialPassNow(Material& material, int pass)
{
    // Being static, the id is made from its string on the first call only and reused for later
    // passes.
    static const FastPropertyName colorName("_Color");
    const Vector4f* color = material.GetProperties().FindVector(colorName);
    // Only pass 0 counts as the first: 1, 2 or a negative number all give false here.
    SetupFirstPassState(pass == 0, color != nullptr ? ToColor(*color) : ColorRGBA{1, 1, 1, 1});
}

// Where a managed MaterialPropertyBlock keeps its record's address, learnt
// by the first InitBlock on the main thread, so that finalisers can find the
// record without asking the runtime.
std::atomic<int32_t> s_BlockRecordOffset{-1};

// The block must not be null, since the offset is added to it unchecked. A negative offset means
// no InitBlock has learnt the field's place yet, and the answer is then null.
void* BlockSlotAddress(MonoObject* block)
{
    // Relaxed order makes the read of the number atomic and orders no other memory around it.
    const int32_t offset = s_BlockRecordOffset.load(std::memory_order_relaxed);
    return offset >= 0 ? reinterpret_cast<char*>(block) + offset : nullptr;
}

// Gives null, without raising, for a null block, an offset not yet known or a cleared slot.
// DestroyBlock relies on this quiet form; the Add and Clear bindings use the checked one.
MaterialPropertyBlock* GetBlockRecord(MonoObject* block)
{
    void* slot = block != nullptr ? BlockSlotAddress(block) : nullptr;
    MaterialPropertyBlock* record = nullptr;
    // The managed field is an IntPtr, so the address is copied as bytes rather than read through a
    // pointer to another type.
    if (slot != nullptr)
        std::memcpy(&record, slot, sizeof(record));
    return record;
}

// Overwrites the slot without releasing what it held, so a caller that still owns the old record
// must read it first, as DestroyBlock does. While the offset is unknown the write is dropped.
void SetBlockRecord(MonoObject* block, MaterialPropertyBlock* record)
{
    if (void* slot = BlockSlotAddress(block))
        std::memcpy(slot, &record, sizeof(record));
}

// The block's record; a block without one (destroyed, or never made)
// raises NullReferenceException instead of touching freed memory.
MaterialPropertyBlock* GetBlockRecordChecked(MonoObject* block)
{
    MaterialPropertyBlock* record = GetBlockRecord(block);
    // Should the raise return, null still goes back to the caller, which is why the callers test
    // the result as well.
    if (record == nullptr)
        RaiseNullReferenceException();
    return record;
}

// A shader without a parsed form counts as declaring nothing, so the static setters and getters
// pass over it.
bool DeclaresStatic(const Shader& shader, FastPropertyName name)
{
    const IntShader* parsed = shader.GetParsedShader();
    return parsed != nullptr && parsed->GetStaticPropertySheet().HasProperty(name);
}

// The loaded shaders whose parsed forms declare the static property, by
// instance id.
std::vector<Shader*> FindShadersDeclaringStatic(FastPropertyName name)
{
    std::vector<Object*> objects;
    Object::FindAllDerivedObjectPointers(Shader::kClassID, &objects);
    std::vector<Shader*> shaders;
    for (Object* object : objects)
    {
        // The cast is unchecked and holds because the search above asked for Shader's class id.
        if (DeclaresStatic(static_cast<Shader&>(*object), name))
            shaders.push_back(static_cast<Shader*>(object));
    }
    // Sorting makes the result independent of the order the object search gives. Shaders with ids
    // 40, 12 and 25 come out as 12, 25, 40, so a static read uses 12 each time while the same
    // shaders are loaded.
    std::sort(shaders.begin(), shaders.end(),
              [](const Shader* a, const Shader* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    return shaders;
}

// The list is sorted, so its front is the declaring shader with the lowest instance id. Each call
// searches the loaded shaders again; nothing is cached.
const Shader* FindShaderDeclaringStatic(FastPropertyName name)
{
    const std::vector<Shader*> shaders = FindShadersDeclaringStatic(name);
    return shaders.empty() ? nullptr : shaders.front();
}

// Wraps an id that a script already holds, such as one from Shader_PropertyToID, without any
// string lookup. The number is taken as it is.
FastPropertyName PropertyNameFromID(int nameID)
{
    FastPropertyName name;
    name.index = nameID;
    return name;
}
} // namespace

// The unchecked form for callers outside this namespace: null means no record and no exception is
// raised. The record still belongs to the block, whose DestroyBlock releases it.
MaterialPropertyBlock* GetScriptPropertyBlock(MonoObject* block)
{
    return GetBlockRecord(block);
}

// Each binding here that takes a property name as text goes through this function, so a script
// passing the text and one passing the id from Shader_PropertyToID reach the same property.
FastPropertyName ScriptingStringToShaderPropertyName(MonoString* name)
{
    return FastPropertyName(ManagedStringToString(name));
}

// An unparsed shader reads as 0, which a caller cannot tell from a parsed shader whose limit is 0.
int GetShaderMaximumLOD(const Shader& shader)
{
    const IntShader* parsed = shader.GetParsedShader();
    return parsed != nullptr ? parsed->GetMaximumLOD() : 0;
}

// Without a parsed form there is nowhere to keep the limit, so the value is dropped and not
// applied later.
void SetShaderMaximumLOD(Shader& shader, int lod)
{
    if (IntShader* parsed = shader.GetParsedShader())
        parsed->SetMaximumLOD(lod);
}

int GetShaderRenderQueue(const Shader& shader)
{
    const IntShader* parsed = shader.GetParsedShader();
    return parsed != nullptr ? parsed->GetRenderQueue() : 0;
}

namespace ScriptBindings
{
// ---- Shader

MonoObject* Shader_Find(MonoString* name)
{
    const std::string text = ManagedStringToString(name);
    const ScriptMapper* mapper = GetScriptMapper();
    // With no script mapper there is nothing to search, and the script gets null rather than an
    // exception.
    return mapper != nullptr ? GetOrCreateManagedWrapper(mapper->FindShaderByName(text)) : nullptr;
}

// The sheet gets the colour through SetVector, so it lives among the vectors, where
// SetMaterialPassNow looks for its tint in a material's sheet too.
void Shader_SetGlobalColor(MonoString* propertyName, ColorRGBA color)
{
    const FastPropertyName name = ScriptingStringToShaderPropertyName(propertyName);
    if (PropertySheet* sheet = GetEngineWideSheet())
        sheet->SetVector(name, ToVector(color));
}

void Shader_SetGlobalFloat(MonoString* propertyName, float value)
{
    const FastPropertyName name = ScriptingStringToShaderPropertyName(propertyName);
    if (PropertySheet* sheet = GetEngineWideSheet())
        sheet->SetFloat(name, value);
}

void Shader_SetGlobalMatrix(MonoString* propertyName, Matrix4x4f mat)
{
    const FastPropertyName name = ScriptingStringToShaderPropertyName(propertyName);
    if (PropertySheet* sheet = GetEngineWideSheet())
        sheet->SetMatrix(name, mat);
}

void Shader_SetGlobalTexture(MonoString* propertyName, MonoObject* tex)
{
    const FastPropertyName name = ScriptingStringToShaderPropertyName(propertyName);
    Texture* texture = GetWrappedObjectChecked<Texture>(tex);
    // A missing texture leaves the sheet untouched, so null cannot clear a global texture.
    // Material_SetTexture differs: it passes the null on.
    if (texture == nullptr)
        return;
    if (PropertySheet* sheet = GetEngineWideSheet())
        sheet->SetTexture(name, texture);
}

// A name without a texture value in the engine-wide sheet has nothing to
// change: no value is made for it.
void Shader_SetGlobalTexGenMode(MonoString* propertyName, int mode)
{
    const FastPropertyName name = ScriptingStringToShaderPropertyName(propertyName);
    const PropertySheet* sheet = GetEngineWideSheet();
    // The texture value is changed in place through the pointer found. The mode must already be a
    // valid TexGenMode number, as the cast does not check it.
    if (TexEnv* texture = sheet != nullptr ? sheet->FindTexEnv(name) : nullptr)
        texture->SetTexGenMode(static_cast<TexGenMode>(mode));
}

// Links the texture to a matrix by name id; the matrix's own value is neither read nor copied
// here.
void Shader_SetGlobalTextureMatrixName(MonoString* propertyName, MonoString* matrixName)
{
    const FastPropertyName name = ScriptingStringToShaderPropertyName(propertyName);
    const FastPropertyName matrix = ScriptingStringToShaderPropertyName(matrixName);
    const PropertySheet* sheet = GetEngineWideSheet();
    if (TexEnv* texture = sheet != nullptr ? sheet->FindTexEnv(name) : nullptr)
        texture->SetMatrixProperty(matrix);
}

// The number returned is what the MaterialPropertyBlock Add bindings take as nameID and wrap again
// with PropertyNameFromID.
int Shader_PropertyToID(MonoString* name)
{
    return ScriptingStringToShaderPropertyName(name).index;
}

// These members are static in the script API, so they have no shader of
// their own: a static property is set on every loaded shader that declares
// it (and on the materials using each shader), and read from the first
// loaded shader that declares it.
void Shader_SetStaticFloat(MonoString* propertyName, float value)
{
    const FastPropertyName name = ScriptingStringToShaderPropertyName(propertyName);
    for (Shader* shader : FindShadersDeclaringStatic(name))
        shader->SetStaticFloat(name, value);
}

float Shader_GetStaticFloat(MonoString* propertyName)
{
    const FastPropertyName name = ScriptingStringToShaderPropertyName(propertyName);
    const Shader* shader = FindShaderDeclaringStatic(name);
    // With no declaring shader the answer is 0, the same as a stored 0.
    return shader != nullptr ? shader->GetStaticFloat(name) : 0.0f;
}

void Shader_SetStaticColor(MonoString* propertyName, ColorRGBA color)
{
    const FastPropertyName name = ScriptingStringToShaderPropertyName(propertyName);
    for (Shader* shader : FindShadersDeclaringStatic(name))
        shader->SetStaticColor(name, color);
}

ColorRGBA Shader_GetStaticColor(MonoString* propertyName)
{
    const FastPropertyName name = ScriptingStringToShaderPropertyName(propertyName);
    const Shader* shader = FindShaderDeclaringStatic(name);
    return shader != nullptr ? ToColor(shader->GetStaticColor(name)) : ColorRGBA{0, 0, 0, 0};
}

void Shader_SetStaticTexture(MonoString* propertyName, MonoObject* tex)
{
    const FastPropertyName name = ScriptingStringToShaderPropertyName(propertyName);
    // A null or destroyed texture becomes null and is still written to each declaring shader,
    // whereas Shader_SetGlobalTexture stops at that point.
    Texture* texture = GetWrappedObjectOrNull<Texture>(tex);
    for (Shader* shader : FindShadersDeclaringStatic(name))
        shader->SetStaticTexture(name, texture);
}

MonoObject* Shader_GetStaticTexture(MonoString* propertyName)
{
    const FastPropertyName name = ScriptingStringToShaderPropertyName(propertyName);
    const Shader* shader = FindShaderDeclaringStatic(name);
    return shader != nullptr ? GetOrCreateManagedWrapper(shader->GetStaticTexture(name)) : nullptr;
}

// ---- Material

void Material_set_shader(MonoObject* self, MonoObject* value)
{
    // Null is allowed through to SetShader; only a missing material stops the call.
    Shader* shader = GetWrappedObjectOrNull<Shader>(value);
    if (Material* material = GetWrappedObjectChecked<Material>(self))
        material->SetShader(shader);
}

void Material_SetColor(MonoObject* self, MonoString* propertyName, ColorRGBA color)
{
    const FastPropertyName name = ScriptingStringToShaderPropertyName(propertyName);
    if (Material* material = GetWrappedObjectChecked<Material>(self))
        material->SetColor(name, color);
}

ColorRGBA Material_GetColor(MonoObject* self, MonoString* propertyName)
{
    const FastPropertyName name = ScriptingStringToShaderPropertyName(propertyName);
    Material* material = GetWrappedObjectChecked<Material>(self);
    return material != nullptr ? ToColor(material->GetColor(name)) : ColorRGBA{0, 0, 0, 0};
}

void Material_SetFloat(MonoObject* self, MonoString* propertyName, float value)
{
    const FastPropertyName name = ScriptingStringToShaderPropertyName(propertyName);
    if (Material* material = GetWrappedObjectChecked<Material>(self))
        material->SetFloat(name, value);
}

float Material_GetFloat(MonoObject* self, MonoString* propertyName)
{
    const FastPropertyName name = ScriptingStringToShaderPropertyName(propertyName);
    Material* material = GetWrappedObjectChecked<Material>(self);
    return material != nullptr ? material->GetFloat(name) : 0.0f;
}

void Material_SetMatrix(MonoObject* self, MonoString* propertyName, Matrix4x4f matrix)
{
    const FastPropertyName name = ScriptingStringToShaderPropertyName(propertyName);
    if (Material* material = GetWrappedObjectChecked<Material>(self))
        material->SetMatrix(name, matrix);
}

Matrix4x4f Material_GetMatrix(MonoObject* self, MonoString* propertyName)
{
    const FastPropertyName name = ScriptingStringToShaderPropertyName(propertyName);
    Material* material = GetWrappedObjectChecked<Material>(self);
    // The fallback is the identity rather than zeros, so multiplying by it changes nothing.
    return material != nullptr ? material->GetMatrix(name) : kIdentityMatrix4x4f;
}

void Material_SetTexture(MonoObject* self, MonoString* propertyName, MonoObject* texture)
{
    const FastPropertyName name = ScriptingStringToShaderPropertyName(propertyName);
    // Null is a value here: it reaches the material and takes the place of the current texture.
    Texture* value = GetWrappedObjectOrNull<Texture>(texture);
    if (Material* material = GetWrappedObjectChecked<Material>(self))
        material->SetTexture(name, value);
}

MonoObject* Material_GetTexture(MonoObject* self, MonoString* propertyName)
{
    const FastPropertyName name = ScriptingStringToShaderPropertyName(propertyName);
    Material* material = GetWrappedObjectChecked<Material>(self);
    return material != nullptr ? GetOrCreateManagedWrapper(material->GetTexture(name)) : nullptr;
}

void Material_SetTextureOffset(MonoObject* self, MonoString* propertyName, Vector2f value)
{
    const FastPropertyName name = ScriptingStringToShaderPropertyName(propertyName);
    if (Material* material = GetWrappedObjectChecked<Material>(self))
        material->SetTextureOffset(name, value);
}

void Material_SetTextureScale(MonoObject* self, MonoString* propertyName, Vector2f value)
{
    const FastPropertyName name = ScriptingStringToShaderPropertyName(propertyName);
    if (Material* material = GetWrappedObjectChecked<Material>(self))
        material->SetTextureScale(name, value);
}

// The result goes out through the caller's memory. When the material is missing nothing is written
// there, so the caller keeps whatever the output held before.
void Material_Internal_GetTextureOffset(MonoObject* self, MonoString* propertyName, Vector2f* output)
{
    const FastPropertyName name = ScriptingStringToShaderPropertyName(propertyName);
    if (Material* material = GetWrappedObjectChecked<Material>(self))
        *output = material->GetTextureOffset(name);
}

void Material_Internal_GetTextureScale(MonoObject* self, MonoString* propertyName, Vector2f* output)
{
    const FastPropertyName name = ScriptingStringToShaderPropertyName(propertyName);
    if (Material* material = GetWrappedObjectChecked<Material>(self))
        *output = material->GetTextureScale(name);
}

ScriptingBool Material_HasProperty(MonoObject* self, MonoString* propertyName)
{
    const FastPropertyName name = ScriptingStringToShaderPropertyName(propertyName);
    Material* material = GetWrappedObjectChecked<Material>(self);
    return ToScriptingBool(material != nullptr && material->HasProperty(name));
}

// Start, end, then `this`, each with a runtime sheet; t is kept within 0
// to 1 so the result never overshoots either material.
void Material_Lerp(MonoObject* self, MonoObject* start, MonoObject* end, float t)
{
    Material* from = GetWrappedObjectChecked<Material>(start);
    // A missing start or end leaves before `this` is resolved, so the target is never half
    // blended.
    if (from == nullptr)
        return;
    const PropertySheet& fromSheet = from->GetProperties();
    Material* to = GetWrappedObjectChecked<Material>(end);
    if (to == nullptr)
        return;
    const PropertySheet& toSheet = to->GetProperties();
    // For example, t = 1.7 becomes 1 and gives the end values, while t = -0.2 becomes 0 and gives
    // the start values.
    const float amount = std::clamp(t, 0.0f, 1.0f);
    if (Material* material = GetWrappedObjectChecked<Material>(self))
        material->GetProperties().Lerp(fromSheet, toSheet, amount);
}

ScriptingBool Material_SetPass(MonoObject* self, int pass)
{
    Material* material = GetWrappedObjectChecked<Material>(self);
    if (material == nullptr)
        return 0;
    // The engine-wide state goes in before the pass itself, and it stays set even when SetPass
    // then reports false.
    SetMaterialPassNow(*material, pass);
    return ToScriptingBool(material->SetPass(pass));
}

void Material_Internal_CreateWithShader(MonoObject* mono, MonoObject* shader)
{
    // With a missing shader no material is made and the managed object stays unconnected.
    if (Shader* source = GetWrappedObjectChecked<Shader>(shader))
        ConnectManagedWrapper(mono, *Material::CreateMaterial(*source, 0));
}

void Material_Internal_CreateWithMaterial(MonoObject* mono, MonoObject* source)
{
    if (const Material* original = GetWrappedObjectChecked<Material>(source))
        ConnectManagedWrapper(mono, *Material::CreateMaterialCopy(*original, 0));
}

// Unlike the other two constructors this one has no source object to check. The created material
// is dereferenced at once, so the creation has to yield one whatever the text holds.
void Material_Internal_CreateWithString(MonoObject* mono, MonoString* contents)
{
    const std::string text = ManagedStringToString(contents);
    ConnectManagedWrapper(mono, *Material::CreateMaterialFromShaderText(text, 0));
}

// The copy lives in the runtime sheet only: it lasts until the material
// builds its sheet again (a new shader, a reload).
void Material_CopyPropertiesFromMaterial(MonoObject* self, MonoObject* mat)
{
    Material* source = GetWrappedObjectChecked<Material>(mat);
    if (source == nullptr)
        return;
    // Taken by value before `this` is resolved, so the assignment below reads a separate sheet
    // even when both arguments are the same material.
    const PropertySheet copy = source->GetProperties();
    if (Material* material = GetWrappedObjectChecked<Material>(self))
        material->GetProperties() = copy;
}

// ---- MaterialPropertyBlock

void MaterialPropertyBlock_InitBlock(MonoObject* self)
{
    // Only the first successful call looks the field up; later blocks reuse the offset, since all
    // of them share one class layout.
    if (s_BlockRecordOffset.load(std::memory_order_relaxed) < 0)
    {
        MonoClassField* field = MonoAPI::mono_class_get_field_from_name(MonoAPI::mono_object_get_class(self), "m_Ptr");
        // The offset stays at -1, so the next InitBlock tries again and logs again. Blocks made
        // meanwhile raise as soon as a value is added or they are cleared.
        if (field == nullptr)
        {
            ErrorString("KorvaEngine.MaterialPropertyBlock lacks the field m_Ptr (IntPtr); it gets no record");
            return;
        }
        // Mono counts a field's offset from the start of the object, header included, which is why
        // BlockSlotAddress can add it straight to the object's address.
        s_BlockRecordOffset.store(static_cast<int32_t>(MonoAPI::mono_field_get_offset(field)),
                                  std::memory_order_relaxed);
    }
    // The offset must be stored before this call, or the new record's address would be dropped.
    // DestroyBlock later releases the record.
    SetBlockRecord(self, MaterialPropertyBlock::Create());
}

// Runs on the finaliser thread too; the slot is cleared, so a later use of
// the block raises instead of reaching freed memory.
void MaterialPropertyBlock_DestroyBlock(MonoObject* self)
{
    // The unchecked read makes a second call, or one on a block that never got a record, do
    // nothing instead of raising.
    MaterialPropertyBlock* record = GetBlockRecord(self);
    if (record == nullptr)
        return;
    // Cleared before the release, so the slot never holds the address of a record already given
    // up.
    SetBlockRecord(self, nullptr);
    record->Release();
}

ScriptingBool MaterialPropertyBlock_AddFloat(MonoObject* self, int nameID, float value)
{
    MaterialPropertyBlock* record = GetBlockRecordChecked(self);
    // False means either that there is no record or that the record refused the value.
    return ToScriptingBool(record != nullptr && record->AddFloat(PropertyNameFromID(nameID), value));
}

ScriptingBool MaterialPropertyBlock_AddVector(MonoObject* self, int nameID, Vector4f value)
{
    MaterialPropertyBlock* record = GetBlockRecordChecked(self);
    return ToScriptingBool(record != nullptr && record->AddVector(PropertyNameFromID(nameID), value));
}

ScriptingBool MaterialPropertyBlock_AddColor(MonoObject* self, int nameID, ColorRGBA value)
{
    // A colour is stored as a vector, so it follows the same checks and gives the same result as
    // AddVector.
    return MaterialPropertyBlock_AddVector(self, nameID, ToVector(value));
}

ScriptingBool MaterialPropertyBlock_AddMatrix(MonoObject* self, int nameID, Matrix4x4f value)
{
    MaterialPropertyBlock* record = GetBlockRecordChecked(self);
    return ToScriptingBool(record != nullptr && record->AddMatrix(PropertyNameFromID(nameID), value));
}

void MaterialPropertyBlock_Clear(MonoObject* self)
{
    // The record's address stays in the slot, so the same block can be filled again.
    if (MaterialPropertyBlock* record = GetBlockRecordChecked(self))
        record->Clear();
}
} // namespace ScriptBindings
