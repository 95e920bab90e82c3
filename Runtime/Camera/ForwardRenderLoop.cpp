#include "Runtime/Camera/ForwardRenderLoop.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightingHooks.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Camera/ObjectLighting.h"
#include "Runtime/Camera/RenderLoopHelpers.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/SceneNode.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RenderStateChangeCount.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PendingPassCallback.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/SubShader.h"
#include "Runtime/Shaders/TexEnv.h"

#include <algorithm>
#include <bit>
#include <climits>

namespace
{
constexpr size_t kInitialBufferCapacity = 8192;
constexpr int kOpaqueQueueFirst = 1500;
constexpr int kOpaqueQueueLast = 2500;
// Passes beyond this index do not fit the entry key.
constexpr int kMaxPassesPerSubShader = 256;
const ColorRGBA kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// The float's bits turned so that unsigned order is the float's order
// (minus zero counts as zero). NaNs sort past the infinities of their sign
// instead of breaking the sort.
uint32_t OrderedBits(float value)
{
    const uint32_t bits = std::bit_cast<uint32_t>(value == 0.0f ? 0.0f : value);
    return (bits & 0x80000000u) != 0 ? ~bits : bits | 0x80000000u;
}

// Material slots past this share one place in the order.
constexpr uint32_t kMaxOrderedMaterialIndex = 0x7FFF;

bool IsOpaqueQueue(int queue)
{
    return queue >= kOpaqueQueueFirst && queue <= kOpaqueQueueLast;
}

uint64_t EntryOrder(int renderQueue, float sortDepth)
{
    const uint32_t queue = static_cast<uint32_t>(renderQueue) ^ 0x80000000u;
    const uint32_t depth = IsOpaqueQueue(renderQueue) ? 0u : OrderedBits(sortDepth);
    return static_cast<uint64_t>(queue) << 32 | depth;
}

uint64_t EntryGrouping(bool firstPass, int materialIndex, InstanceID material, uint32_t pass)
{
    const uint64_t slot = std::min(static_cast<uint32_t>(materialIndex), kMaxOrderedMaterialIndex);
    const uint64_t id = static_cast<uint32_t>(material) ^ 0x80000000u;
    return static_cast<uint64_t>(firstPass ? 0 : 1) << 63 | slot << 48 | id << 16 | (pass & kQueueKeyPassMask);
}

// An object's slot, node and renderer lie apart on the heap, and the
// driver's work for the objects drawn before it evicts them: they are
// fetched this many entries ahead.
constexpr size_t kPrefetchDistance = 2;

void PrefetchLines(const void* address, int lines)
{
    for (int line = 0; line < lines; ++line)
        __builtin_prefetch(static_cast<const char*>(address) + line * 64);
}

// The colours lighting multiplies by the light's.
const FastPropertyName kColorName("_Color");
const FastPropertyName kSpecularColorName("_SpecColor");

ColorRGBA ColorProperty(Material& material, FastPropertyName name)
{
    if (!material.HasProperty(name))
        return kWhite;
    const Vector4f v = material.GetColor(name);
    return {v.x, v.y, v.z, v.w};
}

// Whether a sub-shader has a pass drawn once per pixel light.
bool HasPixelLitPass(const SubShader& subShader)
{
    const std::vector<ShaderPass*>& passes = subShader.GetPasses();
    const int count = std::min<int>(subShader.GetPassCount(), static_cast<int>(passes.size()));
    for (int j = 0; j < count; ++j)
    {
        const int mode = passes[j]->GetLightMode();
        if (mode == kLightModePixel || mode == kLightModePixelOnly)
            return true;
    }
    return false;
}

// Whether a pass of the sub-shader reads the values published for each
// drawn object (its matrices, its lights).
bool SubShaderReadsPerObjectValues(const SubShader& subShader)
{
    for (const ShaderPass* pass : subShader.GetPasses())
    {
        if (pass->ReadsPerObjectValues())
            return true;
    }
    return false;
}

const SubShader* FindSubShader(const Shader& shader, int index)
{
    const IntShader* parsed = shader.GetParsedShader();
    if (parsed == nullptr || index < 0 || index >= static_cast<int>(parsed->GetSubShaders().size()))
        return nullptr;
    return parsed->GetSubShaders()[static_cast<size_t>(index)].get();
}

const ObjectLightRecord kNoLights{{0.0f, 0.0f, 0.0f, 0.0f}, 0, 0};
} // namespace

bool CompareRenderQueueEntries(const RenderQueueEntry& a, const RenderQueueEntry& b)
{
    if (a.order != b.order)
        return a.order < b.order;
    if (a.grouping != b.grouping)
        return a.grouping < b.grouping;
    return a.objectIndex < b.objectIndex;
}

void RunForwardRenderLoop(Camera& camera, const VisibleSlotList& visible, InstanceID replacementShader,
                          const std::string& replacementTag)
{
    camera.GetForwardRenderLoop().Run(camera, visible, replacementShader, replacementTag);
}

ForwardRenderLoop::ForwardRenderLoop()
    : m_Lights(kInitialBufferCapacity)
    , m_LightScratch(kInitialBufferCapacity)
{
}

void ForwardRenderLoop::Run(Camera& camera, const VisibleSlotList& visible, InstanceID replacementShader,
                            const std::string& replacementTag)
{
    m_Objects.clear();
    m_Draws.clear();
    m_MaterialDraws.clear();
    m_ObjectMatrices.clear();
    m_Entries.clear();
    m_AppliedPassToken.Invalidate();
    ForgetAppliedObjectState();
    m_Lights.Clear();
    m_LightScratch.Clear();
    m_LastMaterial.known = false;
    m_LastLights = {};
    m_PassKeysOwner = {};
    m_ShadowedLights.Clear();

    m_SortView = GetSortDepthView(camera);
    m_CameraPosition = m_SortView.position;
    m_ViewMatrix = m_SortView.worldToCamera;
    m_ReplacementShader = replacementShader;
    m_ReplacementTag = replacementTag;
    Shader* replacement = replacementShader != 0 ? PPtr<Shader>(replacementShader).Dereference() : nullptr;
    // A replacement that is gone draws nothing rather than everything as
    // it is.
    if (replacementShader != 0 && replacement == nullptr)
        return;

    const RenderQuality quality = GetRenderQuality();
    // A shadow distance of 0 or less has no room for a map.
    m_ShadowsActive = GetShadowSupport().shadows && quality.shadows != 0 && quality.shadowDistance > 0.0f;
    m_ShadowDistance = quality.shadowDistance;
    m_Camera = camera.GetInstanceID();
    m_PixelLightBudget = quality.pixelLightCount;
    m_AvailableOptions = quality.softVegetation ? ShaderPass::kRequireSoftVegetation : 0u;

    // Device lights hold their positions in the eye space of the view they
    // were set under: a new view programs its vertex lights afresh.
    GetGfxDevice().GetLightCache().ClearAll();
    const RenderSettings* settings = GetRenderSettings();
    m_LightsIgnorePosition = settings != nullptr && LightsIgnoreObjectPosition(*settings);
    for (size_t i = 0; i < visible.size(); ++i)
    {
        // The cull has just read the slots and nodes; a renderer is far
        // away, but most objects are added without reading theirs, and
        // fetching those would only push out what the driver reads next.
        if (i + kPrefetchDistance < visible.size())
        {
            const SceneSlot& ahead = *visible[i + kPrefetchDistance];
            if (ahead.node != nullptr && AddingMayReadRenderer(ahead))
                PrefetchLines(ahead.node->renderer, 3);
        }
        SceneSlot* slot = visible[i];
        if (slot->node != nullptr && slot->node->renderer != nullptr)
            AddObjects(*slot, settings, replacement);
    }
    // Objects sharing one material and pass come in the order they are
    // drawn in already.
    if (!std::is_sorted(m_Entries.begin(), m_Entries.end(), CompareRenderQueueEntries))
        std::sort(m_Entries.begin(), m_Entries.end(), CompareRenderQueueEntries);
    SelectNoShadowKeywords();
    Execute();
    ResetTextureScaleOffsetOverride();
}

bool ForwardRenderLoop::AddingMayReadRenderer(const SceneSlot& slot) const
{
    // The material is the last object's: objects sharing one follow each
    // other.
    return (slot.flags & kSceneSlotHasRendererSettings) == 0 || slot.materialCount > 1 || m_ShadowsActive ||
           (m_LastMaterial.known && m_LastMaterial.publishesMatrices);
}

const ForwardRenderLoop::ResolvedMaterial& ForwardRenderLoop::ResolveMaterial(InstanceID reference, Shader* replacement)
{
    // Renderers sharing a material usually follow each other.
    if (m_LastMaterial.known && m_LastMaterial.reference == reference)
        return m_LastMaterial;
    ResolvedMaterial& resolved = m_LastMaterial;
    const uint32_t resolveCount = resolved.resolveCount + 1;
    resolved = {};
    resolved.known = true;
    resolved.resolveCount = resolveCount;
    resolved.reference = reference;
    Material* material = PPtr<Material>(reference).Dereference();
    if (material == nullptr)
        material = Material::GetDefaultMaterial();
    const ResolvedShader shader = ResolveReplacementShader(*material->GetShader(), replacement, m_ReplacementTag);
    resolved.subShader = shader.shader != nullptr ? FindSubShader(*shader.shader, shader.subShader) : nullptr;
    if (resolved.subShader == nullptr)
        return resolved;
    resolved.material = material->GetInstanceID();
    resolved.renderQueue = material->GetRenderQueue();
    resolved.drawData = static_cast<uint32_t>(m_MaterialDraws.size());
    m_MaterialDraws.push_back({ColorProperty(*material, kColorName), ColorProperty(*material, kSpecularColorName),
                               shader.shader->GetInstanceID(), shader.subShader});
    resolved.hasPixelPasses = HasPixelLitPass(*resolved.subShader);
    // Only the passes that say so read the object's matrices; working out
    // the inverse for every object is a large part of a frame.
    resolved.publishesMatrices = SubShaderReadsPerObjectValues(*resolved.subShader);
    return resolved;
}

size_t ForwardRenderLoop::LightRecordFor(const SceneSlot& slot, const RenderSettings& settings, uint32_t layerMask,
                                         bool hasPixelPasses)
{
    // Under directional lights alone every object of a layer is lit alike:
    // choosing and fading the lights again for each would give the same
    // record.
    if (m_LightsIgnorePosition && m_LastLights.known && m_LastLights.layerMask == layerMask &&
        m_LastLights.hasPixelPasses == hasPixelPasses)
        return m_LastLights.offset;
    const size_t offset =
        SetupObjectLighting(settings, slot, layerMask, m_PixelLightBudget, hasPixelPasses, m_Lights, m_LightScratch);
    m_LastLights = {true, layerMask, hasPixelPasses, offset};
    return offset;
}

void ForwardRenderLoop::AddObjects(SceneSlot& slot, const RenderSettings* settings, Shader* replacement)
{
    BaseRenderer& renderer = *slot.node->renderer;
    const SortDepth depth = CalculateSortDepth(m_SortView, *slot.node);
    // A renderer that keeps its settings in the slot is not visited here:
    // it lies apart on the heap, and so does its material list.
    const bool slotKeepsSettings = (slot.flags & kSceneSlotHasRendererSettings) != 0;
    const uint32_t layerMask = slotKeepsSettings ? slot.layerMask : renderer.GetLayerMask();
    const int materialCount = slotKeepsSettings ? slot.materialCount : renderer.GetMaterialCount();
    const bool receiver = m_ShadowsActive && IsShadowReceiver(renderer, *slot.node, depth.depth);
    for (int i = 0; i < materialCount; ++i)
    {
        const InstanceID reference = slotKeepsSettings && i == 0 ? slot.firstMaterial : renderer.GetMaterial(i);
        const ResolvedMaterial& resolved = ResolveMaterial(reference, replacement);
        const SubShader* subShader = resolved.subShader;
        if (subShader == nullptr)
            continue;

        const int32_t objectIndex = static_cast<int32_t>(m_Objects.size());
        const ObjectData& object =
            m_Objects.emplace_back(ObjectData{resolved.material, resolved.renderQueue, i, depth.sortKey});
        DrawData& draw =
            m_Draws.emplace_back(DrawData{&slot, slot.node, &renderer, 0, resolved.drawData, kNoObjectMatrices});
        if (settings != nullptr && receiver && resolved.hasPixelPasses)
        {
            // The hand-over marks the record's pixel lights: a receiver drawn
            // by pixel-lit passes has a record of its own. Without those
            // passes the record holds no pixel light and is shared as any
            // other object's.
            draw.lightRecordOffset = SetupObjectLighting(*settings, slot, layerMask, m_PixelLightBudget,
                                                         resolved.hasPixelPasses, m_Lights, m_LightScratch);
            m_LastLights = {};
        }
        else if (settings != nullptr)
        {
            draw.lightRecordOffset = LightRecordFor(slot, *settings, layerMask, resolved.hasPixelPasses);
        }
        else
        {
            draw.lightRecordOffset = m_Lights.Append(kNoLights);
        }
        if (resolved.publishesMatrices)
        {
            const WorldMatrixAndInverse matrices = renderer.GetWorldMatrixAndInverse();
            draw.matrices = static_cast<int32_t>(m_ObjectMatrices.size());
            m_ObjectMatrices.push_back(
                {matrices.inverse, matrices.matrix, matrices.inverse.TransformPoint(m_CameraPosition)});
        }

        const uint64_t order = EntryOrder(object.renderQueue, depth.sortKey);
        for (const PassKeys& keys : PassKeysFor(resolved, draw.lightRecordOffset, i))
        {
            const RenderQueueEntry entry{order, keys.grouping, objectIndex, keys.key};
            const bool pixelLit = ((keys.key >> kQueueKeyKindShift) & 0xFFu) == kPassPerPixelLight;
            if (receiver && pixelLit && IsOpaqueQueue(object.renderQueue))
                HandOverToShadowedLights(entry, draw);
            else
                m_Entries.push_back(entry);
        }
    }
}

const std::vector<ForwardRenderLoop::PassKeys>&
ForwardRenderLoop::PassKeysFor(const ResolvedMaterial& resolved, size_t lightRecordOffset, int materialIndex)
{
    // Objects of one material under the same lights follow each other.
    const PassKeysOwner owner{true, resolved.resolveCount, lightRecordOffset, materialIndex};
    if (owner == m_PassKeysOwner)
        return m_PassKeys;
    m_PassKeysOwner = owner;
    m_PassKeys.clear();
    const SubShader& subShader = *resolved.subShader;
    const ObjectLightRecord& lights = m_Lights.At<ObjectLightRecord>(lightRecordOffset);
    const std::vector<ShaderPass*>& passes = subShader.GetPasses();
    const int passCount = std::min({subShader.GetPassCount(), static_cast<int>(passes.size()), kMaxPassesPerSubShader});
    bool firstPass = true;
    for (int j = 0; j < passCount; ++j)
    {
        const uint32_t flags = passes[static_cast<size_t>(j)]->GetFlags();
        const uint32_t required = flags & 0xFFFFu;
        if ((required & ~m_AvailableOptions) != 0)
            continue;
        const int lightMode = static_cast<int>((flags >> ShaderPass::kLightModeShift) & 0xFFu);
        const PassKind kind = GetPassKind(lights.vertexLightCount > 0, lights.pixelLightCount, lightMode);
        if (kind == kPassSkip)
            continue;
        const uint32_t textureCounts = (flags >> ShaderPass::kLightTexCountShift) & 0x7u;
        if (kind == kPassPerPixelLight)
        {
            bool served = false;
            for (int k = 0; k < lights.pixelLightCount; ++k)
                served |= (textureCounts & (1u << lights.GetEntries()[k].light->GetLightTextureCount())) != 0;
            if (!served)
                continue;
        }
        uint32_t key = static_cast<uint32_t>(j) | static_cast<uint32_t>(kind) << kQueueKeyKindShift |
                       textureCounts << kQueueKeyTextureCountShift;
        if (firstPass)
            key |= kQueueKeyFirstPass;
        m_PassKeys.push_back(
            {EntryGrouping(firstPass, materialIndex, resolved.material, static_cast<uint32_t>(j)), key});
        firstPass = false;
    }
    return m_PassKeys;
}

void ForwardRenderLoop::CallQueueCallbacksUpTo(int queue)
{
    RenderManager* manager = GetRenderManager();
    while (m_NextCallback < m_Callbacks.size() && m_Callbacks[m_NextCallback].first <= queue)
    {
        const auto [callbackQueue, hook] = m_Callbacks[m_NextCallback++];
        // An earlier callback may have removed it.
        if (manager != nullptr && manager->HasQueueCallback(hook))
            hook->RenderQueue(callbackQueue, m_ReplacementShader, m_ReplacementTag);
    }
}

void ForwardRenderLoop::Execute()
{
    GfxDevice& device = GetGfxDevice();
    m_Callbacks.clear();
    m_NextCallback = 0;
    if (const RenderManager* manager = GetRenderManager())
        m_Callbacks.assign(manager->GetQueueCallbacks().begin(), manager->GetQueueCallbacks().end());
    const RenderSettings* settings = GetRenderSettings();
    int currentQueue = INT_MIN;
    const bool shadows = m_ShadowsActive && !m_ShadowedLights.IsEmpty();

    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        if (i + kPrefetchDistance < m_Entries.size())
            PrefetchObject(m_Draws[static_cast<size_t>(m_Entries[i + kPrefetchDistance].objectIndex)]);
        const RenderQueueEntry& entry = m_Entries[i];
        const ObjectData& object = m_Objects[static_cast<size_t>(entry.objectIndex)];
        const DrawData& draw = m_Draws[static_cast<size_t>(entry.objectIndex)];
        if (object.renderQueue > currentQueue)
        {
            if (shadows && currentQueue <= kOpaqueQueueLast && object.renderQueue > kOpaqueQueueLast)
                RenderPendingShadows();
            SetCurrentSceneSlot(nullptr);
            device.SetWorldMatrix(m_ViewMatrix);
            CallQueueCallbacksUpTo(object.renderQueue);
            currentQueue = object.renderQueue;
            // A callback may have changed a light or the level's ambient
            // without the device hearing of it.
            ForgetAppliedObjectState();
        }
        // A callback may have removed the renderer from the scene.
        BaseRenderer* renderer = draw.slot->node != nullptr ? draw.slot->node->renderer : nullptr;
        if (renderer == nullptr)
            continue;
        const ObjectLightRecord& lights = m_Lights.At<ObjectLightRecord>(draw.lightRecordOffset);
        SetCurrentSceneSlot(draw.slot);
        const int pass = static_cast<int>(entry.key & kQueueKeyPassMask);
        const bool firstPass = (entry.key & kQueueKeyFirstPass) != 0;
        const PassKind kind = static_cast<PassKind>((entry.key >> kQueueKeyKindShift) & 0xFFu);
        // First: a property block changes what the state this object finds
        // must hold.
        const CustomPropertiesScope customProperties(*renderer, object.materialIndex);
        const bool settled = kind == kPassOnce && FindsStateSettled(object, draw, pass, firstPass, *renderer);
        // Objects drawn once with the last object's lights, colour and
        // first-pass flag find the ambient and first-pass values they would
        // write still in place.
        const MaterialDrawData shared = GetMaterialDrawData(object, draw, customProperties);
        const AppliedObjectState wanted{true, draw.lightRecordOffset, shared.color, firstPass, 0, 0};
        const bool drawnOnce = kind == kPassOnce || kind == kPassOnceUnlit;
        const bool stateStands = settled || (drawnOnce && ObjectStateStands(wanted));
        if (settings != nullptr && !stateStands)
            SetupObjectAmbient(*settings, lights.ambient, shared.color);
        if (!settled)
            SetupObjectProperties(draw, *renderer);
        if (settled && m_Settled.changeCount == GetRenderStateChangeCount())
        {
            // The vertex lights, the first-pass state and the pass are in
            // place as the object wants them.
            SetupObjectMatrix(device, m_ViewMatrix, draw.slot->worldMatrix, draw.slot->scaleFlag);
            renderer->Render(object.materialIndex);
            if (m_Settled.changeCount == GetRenderStateChangeCount())
                continue;
            // The draw changed state or left work for after it.
            RunPendingPassWork();
            SettleObjectState(kind, object, draw, pass, firstPass);
            continue;
        }

        // Each draw loads its own view-times-object matrix; the view alone
        // is loaded only for lights to be programmed in eye space.
        switch (kind)
        {
        case kPassOnce:
            SetupVertexLightsOnce(draw.lightRecordOffset);
            DrawOnce(object, draw, pass, firstPass, &wanted, stateStands);
            break;
        case kPassOnceUnlit:
            DisableVertexLights();
            DrawOnce(object, draw, pass, firstPass, &wanted, stateStands);
            break;
        case kPassPerPixelLight:
        {
            m_AppliedObjectState = {};
            DisableVertexLights();
            const uint32_t textureCounts = (entry.key >> kQueueKeyTextureCountShift) & 0x7u;
            // Only the first light drawn may replace what is behind the
            // object; every further light adds to it.
            bool replaces = firstPass;
            for (int k = 0; k < lights.pixelLightCount; ++k)
            {
                const ObjectLightEntry& light = lights.GetEntries()[k];
                if ((light.flags & kObjectLightShadowed) != 0)
                    continue;
                device.SetWorldMatrix(m_ViewMatrix);
                if ((textureCounts & (1u << light.light->GetLightTextureCount())) == 0)
                    continue;
                SetupPixelLight(*light.light, draw.slot->worldMatrix, shared.color, shared.specularColor, light.weight);
                DrawOnce(object, draw, pass, replaces);
                replaces = false;
            }
            break;
        }
        default:
            break;
        }
        RunPendingPassWork();
        SettleObjectState(kind, object, draw, pass, firstPass);
    }

    device.SetWorldMatrix(m_ViewMatrix);
    SetCurrentSceneSlot(nullptr);
    if (shadows && currentQueue <= kOpaqueQueueLast)
        RenderPendingShadows();
    CallQueueCallbacksUpTo(INT_MAX);
}

void ForwardRenderLoop::SetupVertexLightsOnce(size_t lightRecordOffset)
{
    const GfxDevice& device = GetGfxDevice();
    if (m_AppliedVertexLights.known && m_AppliedVertexLights.lightRecordOffset == lightRecordOffset &&
        m_AppliedVertexLights.lightStateVersion == device.GetLightStateVersion())
        return;
    SetupVertexLights(m_Lights.At<ObjectLightRecord>(lightRecordOffset), m_ViewMatrix);
    m_AppliedVertexLights = {true, lightRecordOffset, device.GetLightStateVersion()};
}

bool ForwardRenderLoop::ObjectStateStands(const AppliedObjectState& wanted) const
{
    const AppliedObjectState& applied = m_AppliedObjectState;
    const GfxDevice& device = GetGfxDevice();
    return applied.known && applied.lightRecordOffset == wanted.lightRecordOffset && applied.color == wanted.color &&
           applied.firstPass == wanted.firstPass && applied.passStateVersion == device.GetPassStateVersion() &&
           applied.lightStateVersion == device.GetLightStateVersion();
}

void ForwardRenderLoop::ForgetAppliedObjectState()
{
    m_AppliedVertexLights = {};
    m_AppliedObjectState = {};
    m_Settled = {};
}

void ForwardRenderLoop::SettleObjectState(PassKind kind, const ObjectData& object, const DrawData& draw, int pass,
                                          bool firstPass)
{
    // Drawing the object once under vertex lights set each part up for it
    // (or found it in place); what is asked here is whether each still
    // stands after the draw.
    const GfxDevice& device = GetGfxDevice();
    const AppliedVertexLights& lights = m_AppliedVertexLights;
    const bool stands = kind == kPassOnce && ObjectStateStands(m_AppliedObjectState) && lights.known &&
                        lights.lightStateVersion == device.GetLightStateVersion() && m_AppliedPassToken.IsValid() &&
                        !HasPendingPassCallback();
    if (!stands)
    {
        m_Settled.known = false;
        return;
    }
    m_Settled = {true,
                 firstPass,
                 pass,
                 draw.material,
                 object.material,
                 draw.lightRecordOffset,
                 GetRenderStateChangeCount(),
                 GetTextureScaleOffsetOverride()};
}

bool ForwardRenderLoop::FindsStateSettled(const ObjectData& object, const DrawData& draw, int pass, bool firstPass,
                                          const BaseRenderer& renderer) const
{
    const SettledObjectState& settled = m_Settled;
    if (!settled.known || settled.changeCount != GetRenderStateChangeCount() ||
        settled.lightRecordOffset != draw.lightRecordOffset || settled.drawMaterial != draw.material ||
        settled.material != object.material || settled.pass != pass || settled.firstPass != firstPass)
        return false;
    // What SetupObjectProperties would set: no published matrices, and the
    // lightmap scale and offset of an object without a lightmap.
    const Vector4f& tiling = renderer.GetLightmapTilingOffset();
    const float* scaleOffset = settled.lightmap.scaleOffset;
    return draw.matrices == kNoObjectMatrices && renderer.GetLightmapIndex() < 0 &&
           !settled.lightmap.texture.IsValid() && tiling.x == scaleOffset[0] && tiling.y == scaleOffset[1] &&
           tiling.z == scaleOffset[2] && tiling.w == scaleOffset[3];
}

void ForwardRenderLoop::DrawOnce(const ObjectData& object, const DrawData& draw, int pass, bool firstPass,
                                 const AppliedObjectState* state, bool stateInPlace)
{
    BaseRenderer* renderer = draw.slot->node != nullptr ? draw.slot->node->renderer : nullptr;
    if (renderer == nullptr)
        return;
    const MaterialDrawData& shared = GetMaterialDrawData(draw);
    if (state == nullptr)
    {
        SetupFirstPassState(firstPass, shared.color);
        m_AppliedObjectState = {};
    }
    else if (!stateInPlace)
    {
        SetupFirstPassState(firstPass, shared.color);
        // Before the pass is set up: a pass applied anew does not keep the
        // next object from finding its state in place.
        m_AppliedObjectState = *state;
        m_AppliedObjectState.passStateVersion = GetGfxDevice().GetPassStateVersion();
        m_AppliedObjectState.lightStateVersion = GetGfxDevice().GetLightStateVersion();
    }
    if (SetPass(object.material, shared.shader, shared.subShader, pass))
    {
        SetupObjectMatrix(GetGfxDevice(), m_ViewMatrix, draw.slot->worldMatrix, draw.slot->scaleFlag);
        renderer->Render(object.materialIndex);
    }
    RunPendingPassWork();
}

void ForwardRenderLoop::RunPendingPassWork()
{
    if (!HasPendingPassCallback())
        return;
    RunPendingPassCallback();
    // The work may have changed a light or the level's ambient without the
    // device hearing of it.
    ForgetAppliedObjectState();
}

bool ForwardRenderLoop::SetPass(InstanceID materialID, InstanceID shaderID, int subShader, int pass)
{
    // Opaque objects come sorted by material and pass: setting the pass up
    // again for each of them would send nothing new but cost the lookups
    // and evaluations of a whole set-up. A valid token also means the
    // material and shader are still there: destroying either ends it.
    const AppliedPass wanted{materialID, shaderID, subShader, pass};
    if (wanted == m_AppliedPass && m_AppliedPassToken.IsValid())
        return true;
    m_AppliedPass = wanted;
    Material* material = PPtr<Material>(materialID).Dereference();
    Shader* shader = PPtr<Shader>(shaderID).Dereference();
    const bool draws =
        material != nullptr && shader != nullptr && material->SetPassWithShader(pass, *shader, subShader);
    if (draws)
        m_AppliedPassToken.Capture();
    else
        m_AppliedPassToken.Invalidate();
    return draws;
}

void ForwardRenderLoop::PrefetchObject(const DrawData& draw)
{
    PrefetchLines(draw.slot, 2);
    PrefetchLines(draw.node, 1);
    // A renderer's drawing fields follow its own base part.
    PrefetchLines(draw.renderer, 3);
}

void ForwardRenderLoop::SetupObjectProperties(const DrawData& draw, BaseRenderer& renderer)
{
    PropertySheet* globals = GetGlobalPropertySheet(0);
    if (globals != nullptr && draw.matrices != kNoObjectMatrices)
    {
        const ObjectMatrices& matrices = m_ObjectMatrices[static_cast<size_t>(draw.matrices)];
        globals->SetMatrixRows(kLightMatrixObject2World, matrices.objectToWorld);
        globals->SetMatrixRows(kLightMatrixWorld2Object, matrices.worldToObject);
        const Vector3f& p = matrices.objectSpaceCameraPosition;
        globals->GetCachedLightVector(kLightVectorObjectSpaceCameraPos) = {p.x, p.y, p.z, 1.0f};
    }
    const int index = renderer.GetLightmapIndex();
    const LightmapSettings* lightmaps = GetLightmapSettings();
    TextureID lightmap;
    if (index >= 0 && lightmaps != nullptr)
        lightmap = lightmaps->GetLightmapTextureID(static_cast<uint8_t>(index));
    const Vector4f& tilingOffset = renderer.GetLightmapTilingOffset();
    const float scaleOffset[4] = {tilingOffset.x, tilingOffset.y, tilingOffset.z, tilingOffset.w};
    SetTextureScaleOffsetOverride(scaleOffset, lightmap);
}

bool ForwardRenderLoop::IsShadowReceiver(const BaseRenderer& renderer, const SceneNode& node, float viewDepth) const
{
    // A node whose bounding sphere lies wholly beyond the shadow distance
    // receives none.
    return renderer.GetReceiveShadows() && !(-viewDepth - Magnitude(node.worldAABB.m_Extent) > m_ShadowDistance);
}

void ForwardRenderLoop::HandOverToShadowedLights(const RenderQueueEntry& entry, const DrawData& draw)
{
    const Shader* shader = PPtr<Shader>(GetMaterialDrawData(draw).shader).Dereference();
    const IntShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    const int variants = parsed != nullptr ? parsed->GetShadowVariantFlags() : 0;
    ObjectLightRecord& lights = m_Lights.At<ObjectLightRecord>(draw.lightRecordOffset);
    const uint32_t textureCounts = (entry.key >> kQueueKeyTextureCountShift) & 0x7u;
    const AABB& bounds = draw.slot->node->worldAABB;
    bool drawnNormally = lights.pixelLightCount == 0;
    bool lightDrawnNormally = false;
    // The copy that draws first: the first light of the map order.
    RenderQueueEntry* first = nullptr;
    InstanceID firstLight = 0;
    for (int k = 0; k < lights.pixelLightCount; ++k)
    {
        ObjectLightEntry& light = lights.GetEntries()[k];
        if (!LightShadowsReceiver(*light.light, variants, m_ViewMatrix, m_ShadowDistance))
        {
            drawnNormally = true;
            lightDrawnNormally |= (textureCounts & (1u << light.light->GetLightTextureCount())) != 0;
            continue;
        }
        light.flags |= kObjectLightShadowed;
        ShadowedLight& shadowed = m_ShadowedLights.Get(*light.light);
        const InstanceID id = shadowed.id;
        shadowed.receiverBounds.Encapsulate(bounds.GetMin());
        shadowed.receiverBounds.Encapsulate(bounds.GetMax());
        RenderQueueEntry& copy = shadowed.entries.emplace_back(entry);
        copy.key &= ~kQueueKeyFirstPass;
        if (first == nullptr || id < firstLight)
        {
            first = &copy;
            firstLight = id;
        }
    }
    // Only the first light drawn for the entry replaces what is behind the
    // object: the normal pass's when it draws a light, else the first
    // shadowed light's.
    if (first != nullptr && !lightDrawnNormally)
        first->key |= entry.key & kQueueKeyFirstPass;
    if (drawnNormally)
        m_Entries.push_back(entry);
}

void ForwardRenderLoop::RenderPendingShadows()
{
    Camera* camera = PPtr<Camera>(m_Camera).Dereference();
    if (camera == nullptr)
        return;
    SetCurrentSceneSlot(nullptr);
    RenderShadows(*camera, m_ShadowedLights, m_ViewMatrix, *this);
    // The shadow passes changed the keywords and the device state.
    m_AppliedPassToken.Invalidate();
    ForgetAppliedObjectState();
}

void ForwardRenderLoop::DrawShadowedEntry(const RenderQueueEntry& entry, Light& light)
{
    const ObjectData& object = m_Objects[static_cast<size_t>(entry.objectIndex)];
    const DrawData& draw = m_Draws[static_cast<size_t>(entry.objectIndex)];
    BaseRenderer* renderer = draw.slot->node != nullptr ? draw.slot->node->renderer : nullptr;
    if (renderer == nullptr)
        return;
    const ObjectLightRecord& lights = m_Lights.At<ObjectLightRecord>(draw.lightRecordOffset);
    SetCurrentSceneSlot(draw.slot);
    const CustomPropertiesScope customProperties(*renderer, object.materialIndex);
    const MaterialDrawData shared = GetMaterialDrawData(object, draw, customProperties);
    if (const RenderSettings* settings = GetRenderSettings())
        SetupObjectAmbient(*settings, lights.ambient, shared.color);
    SetupObjectProperties(draw, *renderer);
    GetGfxDevice().SetWorldMatrix(m_ViewMatrix);
    DisableVertexLights();
    SetupPixelLight(light, draw.slot->worldMatrix, shared.color, shared.specularColor, 1.0f);
    m_AppliedPassToken.Invalidate();
    DrawOnce(object, draw, static_cast<int>(entry.key & kQueueKeyPassMask), (entry.key & kQueueKeyFirstPass) != 0);
}

ForwardRenderLoop::MaterialDrawData
ForwardRenderLoop::GetMaterialDrawData(const ObjectData& object, const DrawData& draw,
                                       const CustomPropertiesScope& customProperties) const
{
    MaterialDrawData data = GetMaterialDrawData(draw);
    if (!customProperties.AppliesProperties())
        return data;
    if (Material* material = PPtr<Material>(object.material).Dereference())
    {
        data.color = ColorProperty(*material, kColorName);
        data.specularColor = ColorProperty(*material, kSpecularColorName);
    }
    return data;
}

void ForwardRenderLoop::DrawShadowCollector(const RenderQueueEntry& entry)
{
    const ObjectData& object = m_Objects[static_cast<size_t>(entry.objectIndex)];
    const DrawData& draw = m_Draws[static_cast<size_t>(entry.objectIndex)];
    BaseRenderer* renderer = draw.slot->node != nullptr ? draw.slot->node->renderer : nullptr;
    Material* material = PPtr<Material>(object.material).Dereference();
    Shader* shader = PPtr<Shader>(GetMaterialDrawData(draw).shader).Dereference();
    if (renderer == nullptr || material == nullptr || shader == nullptr || shader->GetShadowCollectorPass() == nullptr)
        return;
    SetCurrentSceneSlot(draw.slot);
    SetupObjectProperties(draw, *renderer);
    const CustomPropertiesScope customProperties(*renderer, object.materialIndex);
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrix(m_ViewMatrix);
    m_AppliedPassToken.Invalidate();
    if (shader->SetShadowCollectorPass(&material->GetProperties()))
    {
        SetupObjectMatrix(device, m_ViewMatrix, draw.slot->worldMatrix, draw.slot->scaleFlag);
        renderer->Render(object.materialIndex);
    }
}
