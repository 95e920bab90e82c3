/*
 * Decides which lights reach an object and how each is applied, then loads the result into the
 * device and the property sheets. ChooseLightsForObject filters and ranks the level's lights;
 * SetupObjectLighting splits that ranking into pixel lights, vertex lights and an ambient
 * remainder, stored as one record followed by its entries. For drawing, SetupObjectAmbient,
 * SetupVertexLights and SetupPixelLight turn such data into device and shader state. Records are
 * handed on as offsets because the buffers can move while they grow. The enabled light keyword is
 * remembered between calls.
 */
#include "Runtime/Camera/ObjectLighting.h"

#include "Runtime/Camera/GrowableBuffer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Math/Frustum.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <algorithm>
#include <cmath>

namespace
{
// Keeps the fade divisions defined when neighbouring importances are equal: three equal lights
// give 0 / 0.001, which is 0.
constexpr float kFadeEpsilon = 0.001f;
// Up to this many candidate lights are ordered in place.
constexpr int kInsertionSortLights = 16;

ColorRGBA Scale(const ColorRGBA& c, float s)
{
    return {c.r * s, c.g * s, c.b * s, c.a * s};
}

ColorRGBA Multiply(const ColorRGBA& a, const ColorRGBA& b)
{
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

void Add(ColorRGBA& sum, const ColorRGBA& c)
{
    sum.r += c.r;
    sum.g += c.g;
    sum.b += c.b;
    sum.a += c.a;
}

Vector4f ToVector(const ColorRGBA& c)
{
    return {c.r, c.g, c.b, c.a};
}

float Luminance(const ColorRGBA& c)
{
    return 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
}

bool BoundsOverlap(const AABB& a, const AABB& b)
{
    // Strict comparisons: boxes that only touch do not overlap.
    return std::fabs(a.m_Center.x - b.m_Center.x) < a.m_Extent.x + b.m_Extent.x &&
           std::fabs(a.m_Center.y - b.m_Center.y) < a.m_Extent.y + b.m_Extent.y &&
           std::fabs(a.m_Center.z - b.m_Center.z) < a.m_Extent.z + b.m_Extent.z;
}

float SquaredDistanceToBox(const Vector3f& p, const AABB& box)
{
    // An axis on which the point lies within the box adds 0, so a point inside is at distance 0.
    // For a box at the origin with extent 1, the point (3, 2, 0) gives 2, 1 and 0, and a result of
    // 5.
    const float d[3] = {std::max(std::fabs(p.x - box.m_Center.x) - box.m_Extent.x, 0.0f),
                        std::max(std::fabs(p.y - box.m_Center.y) - box.m_Extent.y, 0.0f),
                        std::max(std::fabs(p.z - box.m_Center.z) - box.m_Extent.z, 0.0f)};
    return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

// Whether a point light's range sphere meets the object's local bounds.
bool PointLightReaches(const Light& light, const SceneSlot& slot)
{
    // Working in object space tests the local box itself, not the world box around it. Comparing
    // the result with a world-space range needs a world matrix that keeps lengths.
    const Vector3f local = slot.worldMatrix.InverseTransformPointAffine(light.GetWorldPosition());
    const float range = light.GetRange();
    return SquaredDistanceToBox(local, slot.bounds) < range * range;
}

// Whether the object's local bounds are inside a spot light's cone.
bool SpotLightReaches(const Light& light, const SceneSlot& slot)
{
    Matrix4x4f frustum;
    frustum.SetPerspective(light.GetSpotAngle(), 1.0f, 0.0001f, light.GetRange());
    // The light looks along its local +z, so z is mirrored for a projection that looks along -z.
    // The square pyramid stands in for the cone, so an object near one of its corners can pass
    // without touching the cone.
    Matrix4x4f flipZ;
    flipZ.SetScale({1.0f, 1.0f, -1.0f});
    const Matrix4x4f objectToClip = MultiplyMatrices4x4(
        MultiplyMatrices4x4(frustum, flipZ), MultiplyMatrices4x4(light.GetWorldToLightMatrix(), slot.worldMatrix));
    // Planes taken from an object-to-clip matrix are in object space, so the local bounds need no
    // transform.
    const FrustumPlanes planes = ExtractProjectionPlanes(objectToClip);
    return !IsAABBOutsidePlanes(slot.bounds, planes.data(), kFrustumPlaneCount);
}

ObjectLightRecord& RecordAt(GrowableBuffer& lights, size_t offset)
{
    return lights.At<ObjectLightRecord>(offset);
}

ObjectLightEntry& EntryAt(GrowableBuffer& buffer, size_t first, int index)
{
    return buffer.At<ObjectLightEntry>(first + static_cast<size_t>(index) * sizeof(ObjectLightEntry));
}

void AppendEntry(GrowableBuffer& buffer, const ObjectLightEntry& entry, int32_t flags, float weight)
{
    // A copy, so the caller can append the same entry twice with different flags and weights.
    ObjectLightEntry copy = entry;
    copy.flags = flags;
    copy.weight = weight;
    buffer.Append(copy);
}

// The keyword of the light set up last as a pixel light; one at a time is
// enabled.
int s_EnabledLightKeyword = -1;

void SelectLightKeyword(LightKeyword keyword)
{
    const int index = GetLightKeywordIndex(keyword);
    // The cached index is the only record of what is enabled here, so this shortcut relies on no
    // other code switching the light keywords.
    if (index == s_EnabledLightKeyword)
        return;
    if (s_EnabledLightKeyword >= 0)
        DisableShaderKeyword(s_EnabledLightKeyword);
    if (index >= 0)
        EnableShaderKeyword(index);
    s_EnabledLightKeyword = index;
}
} // namespace

// The class is the first sort key, lowest first: forced pixel, by importance, forced vertex. An
// unknown stored mode counts as by importance.
int32_t GetRenderModeClass(int32_t renderMode)
{
    switch (renderMode)
    {
    case Light::kRenderModeForcePixel:
        return 0;
    case Light::kRenderModeForceVertex:
        return 2;
    default:
        return 1;
    }
}

// May be 0, in which case SetupObjectLighting turns its deferred lights into ambient.
int GetVertexLightBudget()
{
    return std::clamp(GetGraphicsCaps().maxLights, 0, kMaxSupportedVertexLights);
}

// Appends the candidates at the end of scratch and returns their number. The caller finds them
// from the size scratch had before the call, and has to cut it back itself.
int ChooseLightsForObject(const RenderSettings& settings, const SceneSlot& slot, uint32_t layerMask,
                          GrowableBuffer& scratch)
{
    const SceneNode& node = *slot.node;
    const Vector3f centre = node.worldAABB.m_Center;
    const size_t first = scratch.GetSize();
    int count = 0;
    for (const RenderSettings::LightEntry& entry : settings.GetLights())
    {
        const Light& light = *entry.light;
        if ((light.GetCullingMask() & layerMask) == 0)
            continue;
        float brightness = 0.0f;
        // A continue inside this switch goes on to the next light, so lights out of reach and
        // unknown types never become candidates.
        switch (light.GetType())
        {
        case Light::kDirectional:
            brightness = Luminance(light.GetAttenuatedColor(centre));
            break;
        case Light::kPoint:
        {
            // The cheap world box test comes first and spares distant lights the matrix work.
            if (!BoundsOverlap(entry.bounds, node.worldAABB) || !PointLightReaches(light, slot))
                continue;
            // Point lights rank by the plain mean, the other kinds by luminance: pure green at 1
            // gives 0.33 here and 0.59 there.
            const ColorRGBA c = light.GetAttenuatedColor(centre);
            brightness = (c.r + c.g + c.b) / 3.0f;
            break;
        }
        case Light::kSpot:
            if (!BoundsOverlap(entry.bounds, node.worldAABB) || !SpotLightReaches(light, slot))
                continue;
            brightness = Luminance(light.GetAttenuatedColor(centre));
            break;
        default:
            continue;
        }
        ObjectLightEntry candidate{};
        candidate.light = entry.light;
        candidate.renderModeClass = GetRenderModeClass(light.GetRenderMode());
        candidate.importance = light.GetImportanceWeight() * brightness;
        scratch.Append(candidate);
        ++count;
    }
    // Stable, so lights of equal class and importance keep the set's order
    // and pictures do not change from run to run.
    auto before = [](const ObjectLightEntry& a, const ObjectLightEntry& b)
    {
        if (a.renderModeClass != b.renderModeClass)
            return a.renderModeClass < b.renderModeClass;
        return a.importance > b.importance;
    };
    // Taken after the last append, since growing the buffer could move the entries.
    ObjectLightEntry* entries = &EntryAt(scratch, first, 0);
    if (count <= kInsertionSortLights)
    {
        // An object has a handful of lights; the library's stable sort
        // would take a heap buffer for every object of every frame.
        for (int i = 1; i < count; ++i)
        {
            const ObjectLightEntry entry = entries[i];
            int j = i;
            // The comparison is strict, so an entry stops behind its equals: importances 2, 5a, 5b
            // end as 5a, 5b, 2.
            for (; j > 0 && before(entry, entries[j - 1]); --j)
                entries[j] = entries[j - 1];
            entries[j] = entry;
        }
    }
    else
    {
        std::stable_sort(entries, entries + count, before);
    }
    return count;
}

// An empty light set gives true. Culling masks are not looked at, so a point light that skips the
// object's layer still gives false.
bool LightsIgnoreObjectPosition(const RenderSettings& settings)
{
    // Kinds ChooseLightsForObject does not know are never chosen.
    return std::none_of(settings.GetLights().begin(), settings.GetLights().end(),
                        [](const RenderSettings::LightEntry& entry)
                        {
                            const int32_t type = entry.light->GetType();
                            return type == Light::kPoint || type == Light::kSpot;
                        });
}

size_t SetupObjectLighting(const RenderSettings& settings, const SceneSlot& slot, uint32_t layerMask,
                           int pixelLightBudget, bool hasPixelPasses, GrowableBuffer& lights, GrowableBuffer& scratch)
{
    // Without pixel passes the budget is 0, so only forced pixel lights are appended as pixel
    // lights below; the end of the function turns them into vertex lights.
    const int budget = hasPixelPasses ? std::max(pixelLightBudget, 0) : 0;
    const int vertexBudget = GetVertexLightBudget();
    const Vector3f centre = slot.node->worldAABB.m_Center;
    const size_t scratchStart = scratch.GetSize();
    const size_t recordOffset = lights.Append<ObjectLightRecord>();
    const size_t firstEntry = lights.GetSize();

    const int n = ChooseLightsForObject(settings, slot, layerMask, scratch);
    const int p = std::min(budget, n);
    ColorRGBA ambient{0.0f, 0.0f, 0.0f, 0.0f};
    auto candidate = [&](int i) -> const ObjectLightEntry& { return EntryAt(scratch, scratchStart, i); };

    // All candidates fit, so none has to fade. The sort put forced vertex lights last, which keeps
    // the pixel entries in front.
    if (n <= budget)
    {
        for (int i = 0; i < n; ++i)
        {
            const ObjectLightEntry c = candidate(i);
            if (c.renderModeClass == 2)
                AppendEntry(lights, c, kObjectLightVertex, 1.0f);
            else
                AppendEntry(lights, c, kObjectLightPixel, 1.0f);
        }
    }
    else
    {
        // Lights that are not pixel lights wait in scratch, after the
        // candidates, for the vertex budget.
        const size_t deferredStart = scratch.GetSize();
        int deferredCount = 0;
        auto defer = [&](const ObjectLightEntry& c, float weight)
        {
            AppendEntry(scratch, c, kObjectLightVertex, weight);
            ++deferredCount;
        };
        for (int i = 0; i < n; ++i)
        {
            // Copied by value: defer appends to scratch and may move the candidates that a
            // reference would point to.
            const ObjectLightEntry c = candidate(i);
            if (c.renderModeClass == 2)
            {
                defer(c, 1.0f);
            }
            else if (c.renderModeClass == 0 || i < p - 1)
            {
                // Forced pixel lights get here even beyond the budget.
                AppendEntry(lights, c, kObjectLightPixel, 1.0f);
            }
            else if (i > p - 1)
            {
                defer(c, 1.0f);
            }
            else if (candidate(i + 1).renderModeClass == 2)
            {
                // Only forced vertex lights follow, so no light competes for this place and no
                // fade is needed.
                AppendEntry(lights, c, kObjectLightPixel, 1.0f);
            }
            else
            {
                // The last light of the budget fades between pixel and
                // vertex lighting by how it compares with its neighbours.
                const float q = c.importance;
                const float r = candidate(i + 1).importance;
                // As the first light, or right after a forced pixel light, q = 4 and r = 1 give x
                // = 5 and a fade of 3 / 4.001, about 0.75.
                float x = q + r;
                if (i > 0 && candidate(i - 1).renderModeClass != 0)
                {
                    const float f = candidate(i - 1).importance;
                    // All three lights are in the same class, so f >= q >= r. With f = 10, q = 4
                    // and r = 1, s is about 0.17, x about 5.83 and the fade about 0.62. The fade
                    // nears 1 as q nears f and 0 as q nears r, so lights trading places in the
                    // ranking cause no jump.
                    const float s = r < f - q ? r / (f - q + kFadeEpsilon) : 1.0f;
                    x = (1.0f - s) * (q + r) + s * f;
                }
                const float fade = std::clamp((q - r) / (x - r + kFadeEpsilon), 0.0f, 1.0f);
                // The light is applied both ways, with weights that add up to 1.
                AppendEntry(lights, c, kObjectLightPixel, fade);
                defer(c, 1.0f - fade);
            }
        }
        auto deferred = [&](int j) -> const ObjectLightEntry& { return EntryAt(scratch, deferredStart, j); };
        for (int j = 0; j < deferredCount; ++j)
        {
            const ObjectLightEntry d = deferred(j);
            if (j < vertexBudget - 1)
            {
                // Keeps its deferred weight, which can be below 1 for the light that also fades as
                // a pixel light.
                lights.Append(d);
            }
            else if (j == vertexBudget - 1)
            {
                const float q = d.importance;
                const float r = j + 1 < deferredCount ? deferred(j + 1).importance : 0.0f;
                // With a single device light there is no earlier vertex
                // light to compare with; the light then fades against its
                // successor alone, as the last pixel light does when it is
                // the first.
                const float f = j > 0 ? deferred(j - 1).importance : q + r;
                // With f = 6, q = 4 and r = 2 the fade is about 0.5: half stays a vertex light,
                // half joins the ambient. The clamp matters where the list passes from
                // by-importance to forced vertex lights, as importance can rise there and push the
                // ratio outside 0 to 1.
                const float fade = std::clamp((q - r) / (f - r + kFadeEpsilon), 0.0f, 1.0f);
                AppendEntry(lights, d, kObjectLightVertex, fade);
                Add(ambient, Scale(d.light->GetAttenuatedColor(centre), 1.0f - fade));
            }
            else
            {
                // Beyond the vertex budget a light survives only as a flat colour, taken at the
                // centre of the object's world bounds.
                Add(ambient, Scale(d.light->GetAttenuatedColor(centre), d.weight));
            }
        }
    }

    // Fetched only now, because the appends above could have moved the record.
    ObjectLightRecord& record = RecordAt(lights, recordOffset);
    record.ambient = ambient;
    const int appended = static_cast<int>((lights.GetSize() - firstEntry) / sizeof(ObjectLightEntry));
    ObjectLightEntry* entries = record.GetEntries();
    // The counts rest on pixel entries coming before vertex entries: pixel, pixel, vertex gives 1,
    // then 2, then 2 - 2 + 1 = 1 vertex light. With no entries neither count is written, so a new
    // record has to start with both at 0.
    for (int k = 0; k < appended; ++k)
    {
        if (entries[k].flags == kObjectLightPixel)
            record.pixelLightCount = k + 1;
        else
            record.vertexLightCount = k - record.pixelLightCount + 1;
    }
    if (!hasPixelPasses)
    {
        // The pixel entries already stand directly before the vertex entries, so changing their
        // flags is enough to join the two ranges.
        for (int k = 0; k < record.pixelLightCount; ++k)
            entries[k].flags = kObjectLightVertex;
        record.vertexLightCount = std::min(record.vertexLightCount + record.pixelLightCount, vertexBudget);
        record.pixelLightCount = 0;
    }
    // Drops the candidates and deferred lights but keeps whatever the caller had in scratch
    // before.
    scratch.SetSize(scratchStart);
    return recordOffset;
}

void SetupObjectAmbient(const RenderSettings& settings, const ColorRGBA& accumulated, const ColorRGBA& materialColor)
{
    const ColorRGBA& level = settings.GetAmbientLight();
    // Light folded into the ambient counts a quarter: a level of 0.2 and an accumulated 0.4 give
    // 0.3.
    const ColorRGBA s{level.r + accumulated.r * 0.25f, level.g + accumulated.g * 0.25f, level.b + accumulated.b * 0.25f,
                      level.a + accumulated.a * 0.25f};
    if (PropertySheet* globals = GetGlobalPropertySheet(0))
    {
        const ColorRGBA& t = materialColor;
        // Only the colour is halved; alpha stays the material's own. The device below gets the
        // halved sum without the material colour.
        const Vector4f halved{t.r * s.r * 0.5f, t.g * s.g * 0.5f, t.b * s.b * 0.5f, t.a};
        globals->GetCachedLightVector(kLightVectorSceneAmbient) = ToVector(s);
        globals->GetCachedLightVector(kLightVectorMultiModelAmbient) = ToVector(Multiply(t, s));
        globals->GetCachedLightVector(kLightVectorPPLAmbient) = halved;
        globals->GetCachedLightVector(kLightVectorModelAmbient) = halved;
    }
    GetGfxDevice().SetAmbient(Scale(s, 0.5f));
}

void SetupVertexLights(const ObjectLightRecord& record, const Matrix4x4f& viewMatrix)
{
    GfxDevice& device = GetGfxDevice();
    const int budget = GetVertexLightBudget();
    const int count = std::min(budget, static_cast<int>(record.vertexLightCount));
    const ObjectLightEntry* entries = record.GetVertexEntries();
    bool viewLoaded = false;
    for (int j = 0; j < count; ++j)
    {
        Light& light = *entries[j].light;
        if (light.IsVertexLightSetUp(j, entries[j].weight))
        {
            device.EnableLight(j);
            continue;
        }
        // Programming a light depends on the current world matrix, so the view matrix is loaded
        // once, and only if some light needs it. It is not put back: the caller has to set the
        // object's matrix afterwards.
        if (!viewLoaded)
        {
            device.SetWorldMatrix(viewMatrix);
            viewLoaded = true;
        }
        light.ProgramVertexLight(j, entries[j].weight);
    }
    // Switches off the remaining slots, which an earlier object may have left on.
    device.DisableLights(count, budget);
}

void DisableVertexLights()
{
    GetGfxDevice().DisableLights(0, GetVertexLightBudget());
}

// Writes per-object values into the light's own sheet, so an object has to be drawn before the
// same light is set up for another. The weight scales the light's colour, which lets a fading
// light be drawn at part strength.
void SetupPixelLight(Light& light, const Matrix4x4f& objectMatrix, const ColorRGBA& materialColor,
                     const ColorRGBA& specularColor, float weight)
{
    PropertySheet& sheet = light.GetProperties();
    const Matrix4x4f objectToLight = MultiplyMatrices4x4(light.GetWorldToLightMatrix(), objectMatrix);
    sheet.SetMatrixRows(kLightMatrixObject2Light0, objectToLight);

    const ColorRGBA color = Scale(light.GetColor(), light.GetIntensity() * weight);
    sheet.GetCachedLightVector(kLightVectorModelLightColor0) = ToVector(Multiply(color, materialColor));
    sheet.GetCachedLightVector(kLightVectorSpecularLightColor0) = ToVector(Multiply(color, specularColor));

    const Vector3f position = light.GetWorldPosition();
    const Vector3f forward = light.GetForward();
    if (light.GetType() == Light::kDirectional)
    {
        // The object's rotation is orthonormal: its transpose takes world
        // directions into object space.
        const Vector3f back{-forward.x, -forward.y, -forward.z};
        const Matrix4x4f& m = objectMatrix;
        // A direction towards the light, with w = 0; the other kinds store a position with w = 1.
        // An unrotated object and a forward of (0, 0, 1) give (0, 0, -1, 0).
        sheet.GetCachedLightVector(kLightVectorObjectSpaceLightPos0) = {
            m.Get(0, 0) * back.x + m.Get(1, 0) * back.y + m.Get(2, 0) * back.z,
            m.Get(0, 1) * back.x + m.Get(1, 1) * back.y + m.Get(2, 1) * back.z,
            m.Get(0, 2) * back.x + m.Get(1, 2) * back.y + m.Get(2, 2) * back.z, 0.0f};
    }
    else
    {
        const Vector3f local = objectMatrix.InverseTransformPointAffine(position);
        sheet.GetCachedLightVector(kLightVectorObjectSpaceLightPos0) = {local.x, local.y, local.z, 1.0f};
    }

    static const FastPropertyName texture0("_LightTexture0");
    static const FastPropertyName textureB0("_LightTextureB0");
    // Both matrices start from objectToLight, so they are worked out again for each object even
    // when the light is unchanged.
    const Matrix4x4f a = light.GetLightTextureMatrix(light.GetTextureKind(), objectToLight);
    const Matrix4x4f b = light.GetLightTextureMatrix(light.GetTextureBKind(), objectToLight);
    sheet.GetOrCreateTexEnv(texture0).SetMatrix(a);
    sheet.GetOrCreateTexEnv(textureB0).SetMatrix(b);
    sheet.SetMatrixRows(kLightMatrixSpotlightProjection0, a);
    sheet.SetMatrixRows(kLightMatrixSpotlightProjectionB0, b);

    SelectLightKeyword(light.GetKeyword());

    GfxVertexLight data{};
    if (light.GetFixedFunctionAttenuation() == 0)
    {
        // Assigns the whole struct, so it has to come before the field writes further down. The
        // other branches leave the distance attenuation at 0, and the directional one also leaves
        // the position's w at 0.
        data = {{position.x, position.y, position.z, 1.0f}, {}, {}, 0.0f, DistanceAttenuation(light.GetRange()), 0.0f};
    }
    else if (light.GetType() == Light::kDirectional)
    {
        data.position[0] = forward.x;
        data.position[1] = forward.y;
        data.position[2] = forward.z;
    }
    else
    {
        data.position[0] = position.x;
        data.position[1] = position.y;
        data.position[2] = position.z;
        data.position[3] = 1.0f;
    }
    data.spotDirection[0] = 1.0f;
    data.spotAngle = -1.0f;
    data.range = light.GetRange();
    data.color = color;
    GfxDevice& device = GetGfxDevice();
    device.SetLight(0, data, false);
    device.EnableLight(0);

    // The translation column is the object's origin, not the bounds centre that
    // ChooseLightsForObject ranks by.
    const Vector3f objectPosition{objectMatrix.Get(0, 3), objectMatrix.Get(1, 3), objectMatrix.Get(2, 3)};
    sheet.GetCachedLightVector(kLightVectorObjectCenterModelLightColor0) =
        ToVector(Scale(light.GetAttenuatedColor(objectPosition), weight));
    // The sheet belongs to the light, so the light has to take it out of this global slot before
    // it is destroyed.
    SetGlobalPropertySheet(1, &sheet);
}
