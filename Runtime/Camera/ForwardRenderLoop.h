#pragma once

#include "Runtime/Camera/Culler.h"
#include "Runtime/Camera/GrowableBuffer.h"
#include "Runtime/Camera/RenderLoopHelpers.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/PersistentObjectSource.h"
#include "Runtime/Shaders/AppliedPassToken.h"
#include "Runtime/Shaders/TexEnv.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class Camera;
class RenderSettings;
class SubShader;
class RenderQueueHook;
class Shader;

// Bits of a render queue entry's key.
enum RenderQueueKey : uint32_t
{
    kQueueKeyPassMask = 0xFF,
    kQueueKeyKindShift = 8,
    kQueueKeyTextureCountShift = 16,
    kQueueKeyFirstPass = 1u << 24,
};

// One pass of one drawn object. Entries are drawn in the order of
// (order, grouping, objectIndex), worked out once when the entry is made:
// order is the render queue, then (outside the opaque queues) the sort
// depth; grouping is first passes before later ones, then the renderer's
// material slot, the material and the pass.
struct RenderQueueEntry
{
    uint64_t order;
    uint64_t grouping;
    int32_t objectIndex;
    uint32_t key;
};

// Whether a is drawn before b; a total order.
bool CompareRenderQueueEntries(const RenderQueueEntry& a, const RenderQueueEntry& b);

// Draws what a camera's culler found visible: every (renderer, material)
// pair becomes an object record with its chosen lights, every pass of the
// pair's shader that applies to that lighting becomes a queue entry, and
// the entries are drawn sorted by render queue (back to front outside the
// opaque queues 1500..2500, grouped by material and pass inside them), with
// the render-queue callbacks called as their queue is reached. An object's
// first pass replaces what is behind it; every later pass, and every pixel
// light after the first, adds to it. Each camera owns one loop; nothing
// survives a run but the capacity of its buffers. Main thread only; a run
// must not be re-entered.
//
// Pixel-lit passes of opaque objects that receive shadows go to each
// shadow-casting light instead (Shadows.h), which draws them once the loop
// leaves the opaque queues.
class ForwardRenderLoop final : private ShadowReceiverDrawer
{
public:
    ForwardRenderLoop();
    ForwardRenderLoop(const ForwardRenderLoop&) = delete;
    ForwardRenderLoop& operator=(const ForwardRenderLoop&) = delete;

    // Draws into the current target with the camera already set up.
    void Run(Camera& camera, const VisibleSlotList& visible, InstanceID replacementShader,
             const std::string& replacementTag);

private:
    struct ObjectData
    {
        InstanceID material;
        int32_t renderQueue;
        int32_t materialIndex;
        float sortDepth;
    };
    // What every object drawn with one resolved material shares, kept once
    // for all of them rather than in each object's record.
    struct MaterialDrawData
    {
        ColorRGBA color;
        ColorRGBA specularColor;
        InstanceID shader;
        int32_t subShader;
    };
    // The values published while an object whose passes read them is drawn.
    struct ObjectMatrices
    {
        Matrix4x4f worldToObject;
        Matrix4x4f objectToWorld;
        Vector3f objectSpaceCameraPosition;
    };
    static constexpr int32_t kNoObjectMatrices = -1;
    // Kept small: the loop writes one for every object and reads it back
    // after the driver's work for thousands of objects has gone through the
    // cache.
    struct DrawData
    {
        SceneSlot* slot;
        // Where the slot's node and renderer were when the object was
        // added; only fetched ahead into the cache, never dereferenced
        // (a callback may remove either before the object is drawn).
        const void* node;
        const void* renderer;
        size_t lightRecordOffset;
        // Index in m_MaterialDraws.
        uint32_t material;
        // Index in m_ObjectMatrices, or kNoObjectMatrices when the object's
        // passes do not read them.
        int32_t matrices;
    };

    // What adding an object works out of its material and the shader the
    // material draws with. Nothing that runs while objects are added can
    // change it, so it is kept for the next object with the same material.
    struct ResolvedMaterial
    {
        bool known = false;
        // The renderer's reference it was worked out for.
        InstanceID reference = 0;
        InstanceID material = 0;
        int32_t renderQueue = 0;
        // Null when the object is not drawn.
        const SubShader* subShader = nullptr;
        // Index in m_MaterialDraws of what the objects drawn with it share.
        uint32_t drawData = 0;
        bool hasPixelPasses = false;
        bool publishesMatrices = false;
        // Grows whenever a material is worked out anew: what was derived
        // from the last one is known by it.
        uint32_t resolveCount = 0;
    };
    // The queue keys of one pass of an object, all but its order.
    struct PassKeys
    {
        uint64_t grouping;
        uint32_t key;
    };

    void AddObjects(SceneSlot& slot, const RenderSettings* settings, Shader* replacement);
    // Whether adding the slot's objects is likely to read its renderer: a
    // guess for fetching it ahead, never for what is added.
    bool AddingMayReadRenderer(const SceneSlot& slot) const;
    const ResolvedMaterial& ResolveMaterial(InstanceID reference, Shader* replacement);
    // The offset of the object's light record: the last object's when the
    // lights ignore where objects stand and it was made for the same layers
    // and pixel-lit passes, else a new one.
    size_t LightRecordFor(const SceneSlot& slot, const RenderSettings& settings, uint32_t layerMask,
                          bool hasPixelPasses);
    // The keys of the passes drawn for an object with the material under
    // the lights of the record, in pass order; kept for the next object with
    // the same.
    const std::vector<PassKeys>& PassKeysFor(const ResolvedMaterial& resolved, size_t lightRecordOffset,
                                             int materialIndex);
    void Execute();
    void CallQueueCallbacksUpTo(int queue);
    // The ambient and first-pass state set up for the object drawn last
    // (SetupObjectAmbient, then SetupFirstPassState), and the device's pass
    // and light state versions just after. Only the loop writes those
    // values, and only script code run from the loop could change what they
    // are made of.
    struct AppliedObjectState
    {
        bool known = false;
        size_t lightRecordOffset = 0;
        ColorRGBA color;
        bool firstPass = false;
        uint64_t passStateVersion = 0;
        uint64_t lightStateVersion = 0;
    };
    // Whether the state set up last is the one wanted and still stands.
    bool ObjectStateStands(const AppliedObjectState& wanted) const;
    // After anything the loop does not control ran.
    void ForgetAppliedObjectState();
    // Sets the pass up and draws the object once. Without a state the
    // first-pass state is set up for this draw alone; with one it is set up
    // unless stateInPlace says the object found it in place, and is
    // remembered for the next object.
    void DrawOnce(const ObjectData& object, const DrawData& draw, int pass, bool firstPass,
                  const AppliedObjectState* state = nullptr, bool stateInPlace = false);
    // Sets the pass up unless it is the one set up last and that still
    // stands; answers whether the object is to be drawn (not when the
    // material or shader is gone).
    bool SetPass(InstanceID material, InstanceID shader, int subShader, int pass);
    void SetupObjectProperties(const DrawData& draw, BaseRenderer& renderer);
    const MaterialDrawData& GetMaterialDrawData(const DrawData& draw) const { return m_MaterialDraws[draw.material]; }
    // The same for one draw: with a property block applied, the colours as
    // the block left the material's sheet.
    MaterialDrawData GetMaterialDrawData(const ObjectData& object, const DrawData& draw,
                                         const CustomPropertiesScope& customProperties) const;
    // Starts fetching what drawing the object reads of its slot, node and
    // renderer into the cache.
    static void PrefetchObject(const DrawData& draw);

    // Shadows. Whether the object's bounds start within the shadow
    // distance of a loop that draws shadows.
    bool IsShadowReceiver(const BaseRenderer& renderer, const SceneNode& node, float viewDepth) const;
    // Gives the pixel-lit entry to every light of the object that shadows
    // it; the entry stays in the queue for the lights that do not.
    void HandOverToShadowedLights(const RenderQueueEntry& entry, const DrawData& draw);
    void RenderPendingShadows();
    void DrawShadowedEntry(const RenderQueueEntry& entry, Light& light) override;
    void DrawShadowCollector(const RenderQueueEntry& entry) override;

    std::vector<ObjectData> m_Objects;
    ResolvedMaterial m_LastMaterial;
    struct LastLightRecord
    {
        bool known = false;
        uint32_t layerMask = 0;
        bool hasPixelPasses = false;
        size_t offset = 0;
    };
    LastLightRecord m_LastLights;
    struct PassKeysOwner
    {
        bool known = false;
        uint32_t resolveCount = 0;
        size_t lightRecordOffset = 0;
        int32_t materialIndex = 0;
        bool operator==(const PassKeysOwner&) const = default;
    };
    PassKeysOwner m_PassKeysOwner;
    std::vector<PassKeys> m_PassKeys;
    bool m_LightsIgnorePosition = false;
    SortDepthView m_SortView{};
    std::vector<DrawData> m_Draws;
    std::vector<MaterialDrawData> m_MaterialDraws;
    std::vector<ObjectMatrices> m_ObjectMatrices;
    GrowableBuffer m_Lights;
    GrowableBuffer m_LightScratch;
    std::vector<RenderQueueEntry> m_Entries;
    std::vector<std::pair<int, RenderQueueHook*>> m_Callbacks;
    size_t m_NextCallback = 0;
    Vector3f m_CameraPosition{0.0f, 0.0f, 0.0f};
    Matrix4x4f m_ViewMatrix = kIdentityMatrix4x4f;
    InstanceID m_ReplacementShader = 0;
    std::string m_ReplacementTag;
    int m_PixelLightBudget = 0;
    uint32_t m_AvailableOptions = 0;
    // Shadows of this run.
    bool m_ShadowsActive = false;
    float m_ShadowDistance = 0.0f;
    InstanceID m_Camera = 0;
    ShadowedLights m_ShadowedLights;

    // The pass set up last, and whether it still stands.
    struct AppliedPass
    {
        InstanceID material = 0;
        InstanceID shader = 0;
        int32_t subShader = -1;
        int32_t pass = -1;
        bool operator==(const AppliedPass&) const = default;
    };
    AppliedPass m_AppliedPass;
    AppliedPassToken m_AppliedPassToken;

    // The light record whose vertex lights were set up last, and the
    // device's light state version just after: objects sharing a record
    // follow each other, and while the number stands the device lights
    // still hold them.
    struct AppliedVertexLights
    {
        bool known = false;
        size_t lightRecordOffset = 0;
        uint64_t lightStateVersion = 0;
    };
    AppliedVertexLights m_AppliedVertexLights;
    AppliedObjectState m_AppliedObjectState;
    // Sets the record's vertex lights up unless they are the ones set up
    // last and still stand.
    void SetupVertexLightsOnce(size_t lightRecordOffset);
    // Runs the work a pass left for after its draw, if any.
    void RunPendingPassWork();

    // After an object drawn once under vertex lights, whether every part of
    // its set-up still stood when its draw was done: its ambient and
    // first-pass state, its vertex lights, its pass (a valid token) and no
    // work left after the draw; with what that object wanted of each, the
    // lightmap scale and offset then in place and the render state change
    // count. While that count stands, an object that wants the same finds
    // all of it in place and needs only its matrix and its draw: nothing the
    // set-up would check can have changed without the count growing.
    struct SettledObjectState
    {
        bool known = false;
        bool firstPass = false;
        int32_t pass = 0;
        // Index in m_MaterialDraws: the material colour, shader and
        // sub-shader.
        uint32_t drawMaterial = 0;
        InstanceID material = 0;
        size_t lightRecordOffset = 0;
        uint64_t changeCount = 0;
        TextureScaleOffsetOverride lightmap;
    };
    SettledObjectState m_Settled;
    void SettleObjectState(PassKind kind, const ObjectData& object, const DrawData& draw, int pass, bool firstPass);
    bool FindsStateSettled(const ObjectData& object, const DrawData& draw, int pass, bool firstPass,
                           const BaseRenderer& renderer) const;
};

// The loop cameras draw with unless a caller brings its own.
void RunForwardRenderLoop(Camera& camera, const VisibleSlotList& visible, InstanceID replacementShader,
                          const std::string& replacementTag);
