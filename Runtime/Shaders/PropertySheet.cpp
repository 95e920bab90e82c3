/*
 * Stores shader values by name and looks them up for the pass being set up. A sheet has separate
 * maps for floats, vectors, matrices and textures, but matrix rows and texel sizes are also kept
 * as vectors, so several methods must update two maps together. Lookups in scopes try the current
 * sheet, then global scope 1, then scope 0. Changes are counted through NoteShaderInputChange so
 * that noted pass set-ups can be recognised as outdated. Light values have cached pointers into
 * the maps, which must be set up before SetMatrixRows writes through them.
 */
#include "Runtime/Shaders/PropertySheet.h"

#include "Runtime/GfxDevice/RenderStateChangeCount.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/ShaderInputVersion.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace
{
// Neither the global sheets nor the current one are owned here; these pointers are only ever
// replaced, and no code here deletes their targets.
PropertySheet* s_GlobalSheets[2] = {nullptr, nullptr};
PropertySheet* s_CurrentSheet = nullptr;

const char* const kLightMatrixNames[kLightMatrixCount] = {
    "_Object2World", "_World2Object", "_Object2Light0", "_SpotlightProjectionMatrix0", "_SpotlightProjectionMatrixB0",
};

// The order must follow the vector slots starting at kLightVectorObjectSpaceCameraPos, since
// GetLightVectorName maps a slot to a name by position.
const char* const kLightPlainVectorNames[kLightVectorCount - kLightVectorObjectSpaceCameraPos] = {
    "_ObjectSpaceCameraPos",
    "_LightColor0",
    "_LightHackedDiffuse0",
    "_ModelLightColor0",
    "_SpecularLightColor0",
    "_ObjectSpaceLightPos0",
    "_ObjectCenterModelLightColor0",
    "_PPLAmbient",
    "_SceneAmbient",
    "_MultiModelAmbient",
    "_MultiAmbient",
    "_ModelAmbient",
    "_AddFog",
    "_MultiplyFog",
};

using MatrixRowNames = std::array<FastPropertyName, 4>;

// "<name>_0" to "<name>_3", built once per matrix name.
const MatrixRowNames& MakeMatrixRowNames(FastPropertyName name)
{
    // References to unordered_map elements survive later insertions, so the returned row names
    // stay valid as more matrices are added.
    static std::unordered_map<int32_t, MatrixRowNames> s_RowNames;
    auto [it, inserted] = s_RowNames.try_emplace(name.index);
    if (inserted)
    {
        const std::string base = name.GetName();
        for (int row = 0; row < 4; ++row)
            it->second[row].Init(base + "_" + std::to_string(row));
    }
    return it->second;
}

Vector4f GetMatrixRow(const Matrix4x4f& matrix, int row)
{
    // Matrices are stored column by column, so a row is gathered in steps of four: row 1 takes
    // elements 1, 5, 9 and 13.
    return Vector4f{matrix.data[row], matrix.data[row + 4], matrix.data[row + 8], matrix.data[row + 12]};
}

FastPropertyName MakeTexelSizeName(FastPropertyName name)
{
    // Kept: a rectangle texture set every frame (a camera's picture in an
    // image filter) links its texel size every time.
    static std::string s_Text;
    s_Text.assign(name.GetName());
    s_Text += "_TexelSize";
    return FastPropertyName(s_Text);
}

// The current sheet, then scope 1, then scope 0.
template <class Lookup> auto FindFirstInScopes(Lookup&& lookup) -> decltype(lookup(*s_CurrentSheet))
{
    for (const PropertySheet* sheet :
         {static_cast<const PropertySheet*>(s_CurrentSheet), static_cast<const PropertySheet*>(s_GlobalSheets[1]),
          static_cast<const PropertySheet*>(s_GlobalSheets[0])})
    {
        if (sheet == nullptr)
            continue;
        // The lookup returns a pointer, so an entry that holds zero still counts as found and
        // hides the same name in later scopes.
        if (auto found = lookup(*sheet))
            return found;
    }
    return nullptr;
}
} // namespace

FastPropertyName GetLightMatrixName(int slot)
{
    static std::array<FastPropertyName, kLightMatrixCount> s_Names = []
    {
        std::array<FastPropertyName, kLightMatrixCount> names;
        for (int i = 0; i < kLightMatrixCount; ++i)
            names[i].Init(kLightMatrixNames[i]);
        return names;
    }();
    return s_Names[slot];
}

FastPropertyName GetLightVectorName(int slot)
{
    static std::array<FastPropertyName, kLightVectorCount> s_Names = []
    {
        std::array<FastPropertyName, kLightVectorCount> names;
        for (int matrix = 0; matrix < kLightMatrixCount; ++matrix)
        {
            const MatrixRowNames& rows = MakeMatrixRowNames(GetLightMatrixName(matrix));
            // Each matrix takes four consecutive vector slots: row 3 of matrix 2 is slot 2 * 4 + 3
            // = 11. CacheLightTextures and SetMatrixRows use the same numbering.
            for (int row = 0; row < 4; ++row)
                names[matrix * 4 + row] = rows[row];
        }
        for (int i = kLightVectorObjectSpaceCameraPos; i < kLightVectorCount; ++i)
            names[i].Init(kLightPlainVectorNames[i - kLightVectorObjectSpaceCameraPos]);
        return names;
    }();
    return s_Names[slot];
}

bool IsPerObjectPropertyName(FastPropertyName name)
{
    // Asked for every value each parsed pass names: the names' indices are
    // gathered once, and most names fall outside their range.
    struct Indices
    {
        std::array<int32_t, size_t{kLightMatrixCount} + size_t{kLightVectorCount}> all;
        int32_t lowest;
        int32_t highest;
    };
    static const Indices s_Indices = []
    {
        Indices indices;
        for (int slot = 0; slot < kLightMatrixCount; ++slot)
            indices.all[static_cast<size_t>(slot)] = GetLightMatrixName(slot).index;
        for (int slot = 0; slot < kLightVectorCount; ++slot)
            indices.all[static_cast<size_t>(kLightMatrixCount + slot)] = GetLightVectorName(slot).index;
        indices.lowest = *std::min_element(indices.all.begin(), indices.all.end());
        indices.highest = *std::max_element(indices.all.begin(), indices.all.end());
        return indices;
    }();
    if (name.index < s_Indices.lowest || name.index > s_Indices.highest)
        return false;
    // Unrelated names may have indices between the lowest and the highest, so passing the range
    // test is not enough.
    return std::find(s_Indices.all.begin(), s_Indices.all.end(), name.index) != s_Indices.all.end();
}

// A new sheet may take the address of one destroyed since a pass was set
// up with it.
PropertySheet::PropertySheet()
{
    NoteShaderInputChange();
}

PropertySheet::PropertySheet(const PropertySheet& other)
{
    // The cached light pointers are not copied, as they point into the other sheet's maps. A copy
    // needs its own CacheLightVectors or CacheLightTextures calls.
    NoteShaderInputChange();
    AddFrom(other, true);
}

PropertySheet& PropertySheet::operator=(const PropertySheet& other)
{
    // Without this test, assigning a sheet to itself would clear the values before they are
    // copied.
    if (this != &other)
    {
        Clear();
        AddFrom(other, true);
    }
    return *this;
}

PropertySheet::~PropertySheet()
{
    m_LightVectors.reset();
    m_LightMatrices.reset();
    Clear();
}

// The value setters count a change only when the stored value differs (or
// the entry is new): the render loop sets the same values for object after
// object.
float& PropertySheet::SetFloat(FastPropertyName name, float value)
{
    // try_emplace leaves an existing entry alone, so the test below still sees the old value.
    // Setting 2 over 2 counts nothing, 3 over 2 counts one change. A later write through the
    // returned reference is not counted.
    auto [it, inserted] = m_Floats.try_emplace(name, value);
    if (inserted || it->second != value)
        NoteShaderInputChange();
    it->second = value;
    return it->second;
}

void PropertySheet::SetVector(FastPropertyName name, const Vector4f& value)
{
    auto [it, inserted] = m_Vectors.try_emplace(name, value);
    if (inserted || !(it->second == value))
        NoteShaderInputChange();
    it->second = value;
}

void PropertySheet::SetVectorComponent(FastPropertyName name, int component, float value)
{
    // An index outside 0 to 3 is ignored before the map is touched, so it creates no entry.
    if (component < 0 || component > 3)
        return;
    // A new entry is value-initialised to (0, 0, 0, 0).
    auto [it, inserted] = m_Vectors.try_emplace(name);
    if (inserted || it->second[component] != value)
        NoteShaderInputChange();
    it->second[component] = value;
}

// Stores the matrix and also its rows as the vectors "<name>_0" to "<name>_3", so that a lookup of
// either form finds the same data. It counts a change on every call, without comparing.
void PropertySheet::SetMatrix(FastPropertyName name, const Matrix4x4f& value)
{
    NoteShaderInputChange();
    m_Matrices[name] = value;
    const MatrixRowNames& rows = MakeMatrixRowNames(name);
    for (int row = 0; row < 4; ++row)
        m_Vectors[rows[row]] = GetMatrixRow(value, row);
}

void PropertySheet::RemoveFloat(FastPropertyName name)
{
    if (m_Floats.erase(name) != 0)
        NoteShaderInputChange();
}

void PropertySheet::RemoveVector(FastPropertyName name)
{
    if (m_Vectors.erase(name) != 0)
        NoteShaderInputChange();
}

void PropertySheet::RemoveMatrix(FastPropertyName name)
{
    // The row vectors go only when a matrix was stored; vectors set directly under such names are
    // otherwise left alone.
    if (m_Matrices.erase(name) == 0)
        return;
    NoteShaderInputChange();
    for (FastPropertyName row : MakeMatrixRowNames(name))
        m_Vectors.erase(row);
}

// Makes sure the slot's vector exists and remembers its address, so that it can be written later
// without a map lookup. An existing value is kept; a new entry starts as (1, 0, 0, 0).
void PropertySheet::CacheLightVectors(int slot)
{
    if (!m_LightVectors)
    {
        m_LightVectors = std::make_unique<std::array<Vector4f*, kLightVectorCount>>();
        m_LightVectors->fill(nullptr);
    }
    auto [it, inserted] = m_Vectors.try_emplace(GetLightVectorName(slot), Vector4f{1.0f, 0.0f, 0.0f, 0.0f});
    if (inserted)
        NoteShaderInputChange();
    (*m_LightVectors)[slot] = &it->second;
}

// Does the same for a light matrix and for its four row vectors, so one call prepares everything
// SetMatrixRows needs. Matrix slot 1, for example, caches vector slots 4 to 7.
void PropertySheet::CacheLightTextures(int matrixSlot)
{
    if (!m_LightMatrices)
    {
        m_LightMatrices = std::make_unique<std::array<Matrix4x4f*, kLightMatrixCount>>();
        m_LightMatrices->fill(nullptr);
    }
    auto [it, inserted] = m_Matrices.try_emplace(GetLightMatrixName(matrixSlot), kIdentityMatrix4x4f);
    if (inserted)
        NoteShaderInputChange();
    (*m_LightMatrices)[matrixSlot] = &it->second;
    for (int row = 0; row < 4; ++row)
        CacheLightVectors(matrixSlot * 4 + row);
}

// Writes straight through the cached pointers, so CacheLightTextures must have run for this slot,
// and again after a Clear, which nulls them. Unlike SetMatrix, it counts no change.
void PropertySheet::SetMatrixRows(int matrixSlot, const Matrix4x4f& value)
{
    for (int row = 0; row < 4; ++row)
        *(*m_LightVectors)[matrixSlot * 4 + row] = GetMatrixRow(value, row);
    *(*m_LightMatrices)[matrixSlot] = value;
}

PropertySheet::TextureEntry& PropertySheet::GetOrCreateTextureEntry(FastPropertyName name)
{
    // The index operator can leave an entry with a null texEnv, so one is created here; callers
    // may dereference it without a test.
    TextureEntry& entry = m_Textures[name];
    if (!entry.texEnv)
    {
        entry.texEnv = std::make_unique<TexEnv>();
        NoteShaderInputChange();
    }
    return entry;
}

TexEnv& PropertySheet::GetOrCreateTexEnv(FastPropertyName name)
{
    return *GetOrCreateTextureEntry(name).texEnv;
}

void PropertySheet::ReplaceTexEnv(FastPropertyName name, std::unique_ptr<TexEnv> texEnv)
{
    NoteShaderInputChange();
    TextureEntry& entry = m_Textures[name];
    entry.texEnv = std::move(texEnv);
    // The texel size belonged to the replaced texture. Only the link is dropped; the vector itself
    // stays in m_Vectors.
    entry.texelSize = nullptr;
}

// Connects a texture entry to its "<name>_TexelSize" vector, creating it as (1, 1, 0, 0) if
// missing. The link spares later assignments the building and looking up of the name.
Vector4f& PropertySheet::LinkTexelSize(FastPropertyName name, TextureEntry& entry)
{
    if (entry.texelSize == nullptr)
    {
        auto it = m_Vectors.try_emplace(MakeTexelSizeName(name), Vector4f{1.0f, 1.0f, 0.0f, 0.0f}).first;
        entry.texelSize = &it->second;
    }
    return *entry.texelSize;
}

bool PropertySheet::HoldsTheSameAs(const PropertySheet& other) const
{
    if (this == &other)
        return true;
    auto sameTexture = [](const Textures::value_type& a, const Textures::value_type& b)
    {
        // Both entries must have a TexEnv or both lack one before they are compared, which keeps
        // the dereference valid. Texel sizes need no test here because their values are in
        // m_Vectors.
        return a.first == b.first && (a.second.texEnv == nullptr) == (b.second.texEnv == nullptr) &&
               (a.second.texEnv == nullptr || a.second.texEnv->ShowsTheSameAs(*b.second.texEnv));
    };
    return m_Floats == other.m_Floats && m_Vectors == other.m_Vectors && m_Matrices == other.m_Matrices &&
           std::equal(m_Textures.begin(), m_Textures.end(), other.m_Textures.begin(), other.m_Textures.end(),
                      sameTexture);
}

void PropertySheet::SetTexture(FastPropertyName name, Texture* texture)
{
    AssignTexture(name, texture, nullptr);
}

void PropertySheet::SetTextureWithScaleOffset(FastPropertyName name, Texture* texture, float scaleX, float scaleY,
                                              float offsetX, float offsetY)
{
    const float scaleOffset[4] = {scaleX, scaleY, offsetX, offsetY};
    AssignTexture(name, texture, scaleOffset);
}

// Shared by both texture setters. A null texture gives instance 0 and no dimension, and a null
// scaleOffset leaves the present scale and offset as they are.
void PropertySheet::AssignTexture(FastPropertyName name, Texture* texture, const float* scaleOffset)
{
    NoteShaderInputChange();
    TextureEntry& entry = GetOrCreateTextureEntry(name);
    TexEnv& texEnv = *entry.texEnv;
    const TextureDimension dimension = texture != nullptr ? texture->GetDimension() : kTexDimNone;
    const InstanceID instance = texture != nullptr ? texture->GetInstanceID() : 0;
    // Without a texture the TexEnv falls back to its default texture.
    texEnv.AssignTexture(instance, TextureID{instance}, dimension);
    // Rectangle textures publish their texel size and their pixel size in one vector. For other
    // textures the link is dropped, while a vector published earlier keeps its last value.
    if (dimension == kTexDimRect)
        LinkTexelSize(name, entry) =
            Vector4f{texture->GetTexelSizeX(), texture->GetTexelSizeY(), static_cast<float>(texture->GetGLWidth()),
                     static_cast<float>(texture->GetGLHeight())};
    else
        entry.texelSize = nullptr;

    if (scaleOffset != nullptr)
    {
        // The array holds the scale in [0] and [1] and the offset in [2] and [3].
        texEnv.SetTextureOffset(scaleOffset[2], scaleOffset[3]);
        texEnv.SetTextureScale(scaleOffset[0], scaleOffset[1]);
    }
    if (texture == nullptr)
        return;

    // A mismatch is only reported: the texture has already been assigned and stays so. A property
    // declared as "any" accepts every dimension.
    const TextureDimension declared = texEnv.GetDeclaredDimension();
    if (declared != kTexDimAny && declared != dimension)
        LogStringMessage(FormatString("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                                      GetTextureDimensionName(dimension), GetTextureDimensionName(declared),
                                      name.GetName()),
                         0, __FILE__, __LINE__, kLogError, texture);
}

void PropertySheet::SetTextureScale(FastPropertyName name, float x, float y)
{
    // Setting a scale on an unknown name creates an entry with no texture assigned; the offset,
    // rotation and component setters do likewise.
    GetOrCreateTexEnv(name).SetTextureScale(x, y);
}

void PropertySheet::SetTextureOffset(FastPropertyName name, float x, float y)
{
    GetOrCreateTexEnv(name).SetTextureOffset(x, y);
}

void PropertySheet::SetTextureRotation(FastPropertyName name, float degrees)
{
    GetOrCreateTexEnv(name).SetRotation(degrees);
}

void PropertySheet::SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value)
{
    GetOrCreateTexEnv(name).SetScaleOffsetComponent(component, value);
}

// The find methods return the stored value itself, not a copy, or null when the name is absent.
// The pointer must not be kept past the entry's removal.
const float* PropertySheet::FindFloat(FastPropertyName name) const
{
    auto it = m_Floats.find(name);
    return it != m_Floats.end() ? &it->second : nullptr;
}

const Vector4f* PropertySheet::FindVector(FastPropertyName name) const
{
    auto it = m_Vectors.find(name);
    return it != m_Vectors.end() ? &it->second : nullptr;
}

const Matrix4x4f* PropertySheet::FindMatrix(FastPropertyName name) const
{
    auto it = m_Matrices.find(name);
    return it != m_Matrices.end() ? &it->second : nullptr;
}

TexEnv* PropertySheet::FindTexEnv(FastPropertyName name) const
{
    auto it = m_Textures.find(name);
    return it != m_Textures.end() ? it->second.texEnv.get() : nullptr;
}

bool PropertySheet::HasProperty(FastPropertyName name) const
{
    // Row names of a stored matrix and texel size names count as properties too, since both are in
    // m_Vectors.
    return m_Floats.count(name) != 0 || m_Vectors.count(name) != 0 || m_Matrices.count(name) != 0 ||
           m_Textures.count(name) != 0;
}

void PropertySheet::CopyTextureEntry(FastPropertyName name, const TextureEntry& source, TextureEntry& target)
{
    // The target gets a TexEnv of its own, so later changes to one sheet do not show in the other.
    // The texel size is linked anew because the source's pointer leads into the source's map.
    target.texEnv = std::make_unique<TexEnv>(*source.texEnv);
    target.texelSize = nullptr;
    if (source.texelSize != nullptr)
        LinkTexelSize(name, target) = *source.texelSize;
}

// Merges another sheet into this one. With overwrite its values replace those of the same name;
// without it they only fill gaps. Names found only here stay in either case.
void PropertySheet::AddFrom(const PropertySheet& other, bool overwrite)
{
    NoteShaderInputChange();
    for (const auto& [name, value] : other.m_Floats)
    {
        if (overwrite)
            m_Floats[name] = value;
        else
            m_Floats.try_emplace(name, value);
    }
    for (const auto& [name, value] : other.m_Vectors)
    {
        if (overwrite)
            m_Vectors[name] = value;
        else
            m_Vectors.try_emplace(name, value);
    }
    for (const auto& [name, value] : other.m_Matrices)
    {
        if (overwrite)
            m_Matrices[name] = value;
        else
            m_Matrices.try_emplace(name, value);
    }
    for (const auto& [name, entry] : other.m_Textures)
    {
        auto [it, inserted] = m_Textures.try_emplace(name);
        // A newly inserted entry is still blank, so it has to be filled even when existing ones
        // are kept.
        if (inserted || overwrite)
            CopyTextureEntry(name, entry, it->second);
    }
}

// Blends from a at t = 0 to b at t = 1, for names that a holds; names found only in b are skipped,
// and matrices and textures are not blended. With 2 in a, 6 in b and t = 0.25 the result is 1.5 +
// 1.5 = 3. A name missing from b counts as zero, giving 1.5.
void PropertySheet::Lerp(const PropertySheet& a, const PropertySheet& b, float t)
{
    NoteShaderInputChange();
    for (const auto& [name, value] : a.m_Floats)
    {
        const float* other = b.FindFloat(name);
        m_Floats[name] = t * (other != nullptr ? *other : 0.0f) + (1.0f - t) * value;
    }
    for (const auto& [name, value] : a.m_Vectors)
    {
        const Vector4f* found = b.FindVector(name);
        const Vector4f other = found != nullptr ? *found : Vector4f{0.0f, 0.0f, 0.0f, 0.0f};
        Vector4f& result = m_Vectors[name];
        for (int i = 0; i < 4; ++i)
            result[i] = value[i] * (1.0f - t) + other[i] * t;
    }
}

void PropertySheet::Clear()
{
    NoteShaderInputChange();
    // Each TexEnv unlinks itself from its texture as it dies.
    m_Textures.clear();
    m_Floats.clear();
    m_Vectors.clear();
    m_Matrices.clear();
    // Cached positions point into the maps just emptied.
    if (m_LightVectors)
        m_LightVectors->fill(nullptr);
    if (m_LightMatrices)
        m_LightMatrices->fill(nullptr);
}

float PropertySheet::FindFloatInScopes(FastPropertyName name)
{
    const float* found = FindFirstInScopes([name](const PropertySheet& sheet) { return sheet.FindFloat(name); });
    // A missing value is not an error: floats and vectors read as zero, matrices as identity.
    return found != nullptr ? *found : 0.0f;
}

Vector4f PropertySheet::FindVectorInScopes(FastPropertyName name)
{
    const Vector4f* found = FindFirstInScopes([name](const PropertySheet& sheet) { return sheet.FindVector(name); });
    return found != nullptr ? *found : Vector4f{0.0f, 0.0f, 0.0f, 0.0f};
}

const Matrix4x4f& PropertySheet::FindMatrixInScopes(FastPropertyName name)
{
    const Matrix4x4f* found = FindFirstInScopes([name](const PropertySheet& sheet) { return sheet.FindMatrix(name); });
    return found != nullptr ? *found : kIdentityMatrix4x4f;
}

TexEnv& PropertySheet::FindTextureInScopes(FastPropertyName name)
{
    // The current sheet's entry is used only if it has a texture. Otherwise its default texture
    // name is looked up in scope 0, so a texture set there under that name stands in. Failing
    // that, the search goes on with the property's own name.
    if (s_CurrentSheet != nullptr)
    {
        if (TexEnv* own = s_CurrentSheet->FindTexEnv(name))
        {
            if (own->GetTextureInstance() != 0)
                return *own;
            if (s_GlobalSheets[0] != nullptr && own->GetDefaultTextureName().IsValid())
            {
                if (TexEnv* published = s_GlobalSheets[0]->FindTexEnv(own->GetDefaultTextureName()))
                    return *published;
            }
        }
    }
    // Global entries are returned even when no texture is assigned to them.
    for (const PropertySheet* sheet : {s_GlobalSheets[1], s_GlobalSheets[0]})
    {
        if (sheet == nullptr)
            continue;
        if (TexEnv* found = sheet->FindTexEnv(name))
            return *found;
    }
    // Every failed lookup shares this one object, so a change made through the returned reference
    // would show up in all later misses.
    static TexEnv s_DefaultTexEnv;
    return s_DefaultTexEnv;
}

PropertySheet* GetGlobalPropertySheet(int scope)
{
    return scope == 0 || scope == 1 ? s_GlobalSheets[scope] : nullptr;
}

void SetGlobalPropertySheet(int scope, PropertySheet* sheet)
{
    // Other scopes are ignored, and setting the sheet already in place counts no change.
    if ((scope == 0 || scope == 1) && s_GlobalSheets[scope] != sheet)
    {
        s_GlobalSheets[scope] = sheet;
        NoteShaderInputChange();
    }
}

void SetGlobalShaderTexture(FastPropertyName name, Texture& texture)
{
    PropertySheet* sheet = GetGlobalPropertySheet(0);
    if (sheet == nullptr)
        return;
    sheet->SetTexture(name, &texture);
    // Runs after the assignment, which leaves scale and offset alone, so that no earlier matrix
    // applies to the new texture.
    sheet->GetOrCreateTexEnv(name).ResetMatrix();
}

PropertySheet* GetCurrentPropertySheet()
{
    return s_CurrentSheet;
}

void SetCurrentPropertySheet(PropertySheet* sheet)
{
    s_CurrentSheet = sheet;
    // Counts a render state change rather than an input change; PassSetupNote compares the sheet
    // pointer itself.
    NoteRenderStateChange();
}

const char* GetTextureDimensionName(TextureDimension dimension)
{
    static const char* const kNames[] = {"NONE", "1D", "2D", "3D", "cubemap", "2D rectangle", "any"};
    // The value is used as an index, so the names must follow the enum's order; anything out of
    // range reads "unknown".
    return dimension >= kTexDimNone && dimension <= kTexDimAny ? kNames[dimension] : "unknown";
}
