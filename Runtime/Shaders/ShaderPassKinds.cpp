/*
 * Implements the passes that do more than send state: one copies the current target into a
 * texture, one draws the object into a texture and one hands the work to a script. The texture
 * passes borrow render textures from the pool, keep them by slot in one static list and publish
 * them globally with a matrix that fits the object being drawn. The grab pass finishes its work
 * inside ApplyPass and draws no geometry. The offscreen and script passes leave a pending callback
 * that has to run after the draw, to restore the target or let the script clean up.
 */
#include "Runtime/Shaders/ShaderPassKinds.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/RenderTextureHost.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/MirolexParser.h"
#include "Runtime/Shaders/PassRenderHost.h"
#include "Runtime/Shaders/PendingPassCallback.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptPassHost.h"
#include "Runtime/Shaders/SubShader.h"

#include <cmath>
#include <memory>
#include <vector>

namespace
{
// Copies the target into the grab texture: "_GrabTexture" is bound to the
// target that was active while the grab texture is drawn into.
const char kGrabCopyShaderText[] = "Shader \"_GrabTexture\" { SubShader { Pass { ZWrite Off Cull Off ZTest Always "
                                   "SetTexture [_GrabTexture] { combine texture } } } }";

// Says when and for which camera the last grab was made; while both stay the same, the picture is
// reused.
struct GrabStamp
{
    int frame = 0;
    InstanceID camera = 0;
};

// Render textures of the pass slots by instance id: the pool may destroy
// them (level load, clean-up), so they are resolved at use.
std::vector<InstanceID> s_PassTextureList;
// Owned here and deleted by CleanupShaderPassKinds.
IntShader* s_GrabCopyShader = nullptr;
std::optional<GrabStamp> s_LastGrab;

FastPropertyName GrabTextureName()
{
    return FastPropertyName("_GrabTexture");
}

// Null for an empty slot (id 0) and for a texture that no longer exists, so callers have to check.
RenderTexture* ResolveRenderTexture(InstanceID id)
{
    return id != 0 ? ObjectCast<RenderTexture>(FindObjectByInstanceID(id)) : nullptr;
}

bool IsDrawingObject()
{
    const PassRenderHost* host = GetPassRenderHost();
    return host != nullptr && host->GetDrawnObjectMatrix().has_value();
}

// Parsed on first use; a parse changes the current shader, which belongs to
// the material being drawn, so it comes back afterwards.
IntShader* GetGrabCopyShader()
{
    if (s_GrabCopyShader == nullptr)
    {
        IntShader* drawing = GetCurrentShader();
        PropertySheet* sheet = GetCurrentPropertySheet();
        // If the parse gives null, the next call tries again.
        s_GrabCopyShader = ParseMirolexShader(kGrabCopyShaderText).release();
        SetCurrentShader(drawing);
        SetCurrentPropertySheet(sheet);
    }
    return s_GrabCopyShader;
}

// The current target's size: the active render texture's, else the screen's.
std::pair<int, int> GetTargetSize()
{
    if (const RenderTexture* active = RenderTexture::GetActive())
        return {active->GetDataWidth(), active->GetDataHeight()};
    const RenderTextureHost* host = GetRenderTextureHost();
    // GetTexture later raises this zero size to 1.
    if (host == nullptr)
        return {0, 0};
    const RectInt screen = host->GetScreenViewport();
    return {screen.width, screen.height};
}

// The window cannot be sampled: the part the camera draws into (the
// viewport, which the camera's projection maps the object to) is copied
// into a pooled texture of its size, which the copy then draws from. Null
// when the device cannot copy it.
RenderTexture* CopyWindowPart(const RectInt& viewport)
{
    if (viewport.width < 1 || viewport.height < 1)
        return nullptr;
    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* window =
        pool.GetTempBuffer(viewport.width, viewport.height, kRTDepthNone, kRTFormatARGB32, false, false);
    if (window == nullptr)
        return nullptr;
    // On success the texture stays borrowed and the caller has to give it back; on failure it goes
    // back to the pool here.
    if ((window->IsCreated() || window->Create()) &&
        GetGfxDevice().CopyWindowToRenderTexture(window->GetRenderTarget(), viewport.x, viewport.y, viewport.width,
                                                 viewport.height))
        return window;
    pool.ReleaseTempBuffer(window);
    return nullptr;
}

// Draws the current target (the remembered one) into the grab texture.
void CopyTargetInto(RenderTexture& grab, IntShader& copyShader, PassRenderHost& host)
{
    GfxDevice& device = GetGfxDevice();
    device.PushMatrices();
    // Target, face and viewport are read before the switch below changes them, and all three are
    // put back at the end.
    RenderTexture* previous = RenderTexture::GetActive();
    const int previousFace = RenderTexture::GetActiveCubeFace();
    const RectInt previousViewport = device.GetViewport();
    // Needed only when drawing to the window, and done while it is still the target. An active
    // render texture can be sampled directly.
    RenderTexture* window = previous == nullptr ? CopyWindowPart(previousViewport) : nullptr;
    RenderTexture::SetActive(&grab, -1);
    device.Clear(true, false, ColorRGBA{0.0f, 1.0f, 0.0f, 0.0f}, 1.0f);

    const FastPropertyName grabName = GrabTextureName();
    if (RenderTexture* source = previous != nullptr ? previous : window)
    {
        SetGlobalShaderTexture(grabName, *source);
    }
    else if (PropertySheet* globals = GetGlobalPropertySheet(0))
    {
        // An earlier publish may have left the grab texture itself bound under this name, and the
        // copy would then sample the texture it draws into. The object matrix from that publish
        // has to go as well.
        TexEnv& texEnv = globals->GetOrCreateTexEnv(grabName);
        texEnv.AssignTexture(0, TextureID{}, kTexDim2D);
        texEnv.ResetMatrix();
    }

    host.LoadUnitOrthoMatrix();
    // Only the engine-wide values: the material being drawn has no say in
    // the copy.
    PropertySheet* drawingSheet = GetCurrentPropertySheet();
    // Has to be undone after the draw, since the material's remaining work still relies on its own
    // sheet.
    SetCurrentPropertySheet(nullptr);
    copyShader.GetSubShaders()[0]->GetPasses()[0]->ApplyPass();
    device.ImmediateBegin(kPrimitiveQuads);
    // Corners serve as both position and texture coordinate: under the unit projection the quad
    // covers the whole target and shows the whole source.
    const float corners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
    for (const auto& corner : corners)
    {
        device.ImmediateTexCoordAll(corner[0], corner[1], 0.0f);
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmediateEnd();
    SetCurrentPropertySheet(drawingSheet);
    // Returned only after the quad that samples it has been drawn.
    if (window != nullptr)
        GetRenderBufferManager().ReleaseTempBuffer(window);

    RenderTexture::SetActive(previous, previousFace);
    // Making the screen the target again sets the whole window's viewport; a
    // camera drawing into part of it keeps its own.
    device.SetViewport(previousViewport.x, previousViewport.y, previousViewport.width, previousViewport.height);
    device.PopMatrices();
}

// Keeps a pass alive until the work it left pending has run.
std::shared_ptr<ShaderPass> HoldPass(ShaderPass& pass)
{
    // Copies of the returned pointer share this one reference, which is released when the last
    // copy goes.
    pass.AddRef();
    return std::shared_ptr<ShaderPass>(&pass, [](ShaderPass* held) { held->Release(); });
}
} // namespace

// Binds the texture under a global name and sets its TexEnv so that each point of the drawn object
// samples the spot where it appears in the picture.
void PublishPassTexture(RenderTexture& texture, FastPropertyName name)
{
    PassRenderHost* host = GetPassRenderHost();
    const std::optional<Matrix4x4f> objectMatrix = host != nullptr ? host->GetDrawnObjectMatrix() : std::nullopt;
    PropertySheet* globals = GetGlobalPropertySheet(0);
    // The matrix needs an object, so outside an object's draw nothing is published.
    if (!objectMatrix || globals == nullptr || !name.IsValid())
        return;
    SetGlobalShaderTexture(name, texture);
    TexEnv& texEnv = globals->GetOrCreateTexEnv(name);

    const PassCamera camera = host->GetDrawingCamera().value_or(PassCamera{});
    // Maps clip space (-1..1) to texture space (0..1).
    Matrix4x4f bias = kIdentityMatrix4x4f;
    bias.SetScale(Vector3f{0.5f, 0.5f, 0.5f});
    // Elements 12 to 14 are the translation: a clip x of -0.5 becomes -0.25 + 0.5 = 0.25.
    bias.data[12] = bias.data[13] = bias.data[14] = 0.5f;
    // Applied from right to left: object to world, to camera, to clip, to texture space. The
    // offset is multiplied by w, so it is still right after the perspective divide.
    Matrix4x4f matrix = MultiplyMatrices4x4(bias, camera.projection);
    matrix = MultiplyMatrices4x4(matrix, camera.worldToCamera);
    matrix = MultiplyMatrices4x4(matrix, *objectMatrix);

    texEnv.SetTextureScale(float(texture.GetDataWidth()), float(texture.GetDataHeight()));
    texEnv.SetMatrix(matrix);
    // The object position becomes the coordinate that the matrix transforms. The result fits this
    // object only, so the next one has to publish again.
    texEnv.SetTexGenMode(kTexGenObject);
}

void ClearShaderPassList()
{
    // The pool still counts the slots' textures as borrowed; given back, its
    // collection frees them once they stay unused.
    RenderBufferManager& pool = GetRenderBufferManager();
    for (InstanceID id : s_PassTextureList)
        if (id != 0 && pool.IsBorrowed(id))
            pool.ReleaseTempBuffer(ResolveRenderTexture(id));
    s_PassTextureList.clear();
}

void CleanupShaderPassKinds()
{
    delete s_GrabCopyShader;
    s_GrabCopyShader = nullptr;
    // Without a stamp the next grab is sure to copy.
    s_LastGrab.reset();
    ClearShaderPassList();
}

void TexturePass::CopyTexturePassPart(const TexturePass& source)
{
    CopyPassPart(source);
    m_BorderScale = source.m_BorderScale;
    m_TextureSize = source.m_TextureSize;
    m_TextureScale = source.m_TextureScale;
    m_TextureName = source.m_TextureName;
    // The clone uses the same slot and therefore shares the slot's texture with its source.
    m_TextureSlot = source.m_TextureSlot;
}

bool TexturePass::IsPassSupported()
{
    // Asked before the base class, so no combiners are made for a pass that has no texture to draw
    // into.
    if (!RenderTexture::IsSupported() || !GetGraphicsCaps().hasRenderToRectTexture)
        return false;
    return ShaderPass::IsPassSupported();
}

// Answers the slot's texture at the size needed now, borrowing or exchanging it as required. Null
// for a negative slot or when the pool gives none.
RenderTexture* TexturePass::GetTexture()
{
    if (m_TextureSlot < 0)
        return nullptr;
    const size_t slot = static_cast<size_t>(m_TextureSlot);
    // Slots skipped while growing hold 0, which means empty.
    if (s_PassTextureList.size() <= slot)
        s_PassTextureList.resize(slot + 1, 0);

    int width = m_TextureSize;
    int height = m_TextureSize;
    // A fixed size gives a square; 0 follows the current target, so a 1280 x 720 target at scale
    // 0.5 gives 640 x 360. The target to measure must therefore still be active.
    if (m_TextureSize == 0)
    {
        const auto [targetWidth, targetHeight] = GetTargetSize();
        width = int(std::lround(float(targetWidth) * m_TextureScale));
        height = int(std::lround(float(targetHeight) * m_TextureScale));
    }
    // The pool reads sizes below 1 as sizes relative to the camera.
    width = std::max(width, 1);
    height = std::max(height, 1);

    RenderBufferManager& pool = GetRenderBufferManager();
    RenderTexture* texture = ResolveRenderTexture(s_PassTextureList[slot]);
    // The target's size or this pass's settings can differ from the last use; a texture of the
    // wrong size is exchanged.
    if (texture != nullptr && (texture->GetDataWidth() != width || texture->GetDataHeight() != height))
    {
        pool.ReleaseTempBuffer(texture);
        texture = nullptr;
    }
    if (texture == nullptr)
        texture = pool.GetTempBuffer(width, height, kRTDepth24, kRTFormatARGB32, false, false);
    // Storing 0 on failure makes the next call ask the pool again.
    s_PassTextureList[slot] = texture != nullptr ? texture->GetInstanceID() : 0;
    return texture;
}

void TexturePass::PublishBorderSize(const RenderTexture& texture) const
{
    if (PropertySheet* globals = GetGlobalPropertySheet(0))
        globals->SetFloat(FastPropertyName("_BorderSize"),
                          m_BorderScale.Evaluate() * float(texture.GetDataWidth()) * 0.1f);
}

GrabPass::GrabPass()
{
    m_TextureName = GrabTextureName();
}

GrabPass::GrabPass(const ShaderState& state)
    : TexturePass(state)
{
    m_TextureName = GrabTextureName();
}

ShaderPass* GrabPass::Clone() const
{
    GrabPass* pass = new GrabPass(*static_cast<const ShaderState*>(this));
    pass->CopyTexturePassPart(*this);
    return pass;
}

// Makes the picture behind the object available to later passes. It answers false even on success,
// because the pass has no geometry of its own to draw.
bool GrabPass::ApplyPass()
{
    PassRenderHost* host = GetPassRenderHost();
    // IsDrawingObject is false without a host, so host can be used freely below.
    if (!IsDrawingObject() || !IsGfxDevice())
        return false;
    IntShader* copyShader = GetGrabCopyShader();
    RenderTexture* texture = GetTexture();
    if (copyShader == nullptr || texture == nullptr)
        return false;

    const GrabStamp stamp{host->GetRenderFrameCount(), host->GetDrawingCamera().value_or(PassCamera{}).id};
    // Only the latest stamp is kept: more objects of the same camera and frame skip the copy,
    // while going back to an earlier camera copies again.
    if (!s_LastGrab || s_LastGrab->frame != stamp.frame || s_LastGrab->camera != stamp.camera)
    {
        CopyTargetInto(*texture, *copyShader, *host);
        s_LastGrab = stamp;
    }
    // Done even when the copy was skipped, since the texture matrix depends on the object.
    PublishBorderSize(*texture);
    PublishPassTexture(*texture, m_TextureName);
    return false;
}

OffscreenPass::OffscreenPass()
{
    // Slot 1 is set by both constructors.
    m_TextureSlot = 1;
}

OffscreenPass::OffscreenPass(const ShaderState& state)
    : TexturePass(state)
{
    m_TextureSlot = 1;
}

ShaderPass* OffscreenPass::Clone() const
{
    OffscreenPass* pass = new OffscreenPass(*static_cast<const ShaderState*>(this));
    pass->CopyTexturePassPart(*this);
    pass->m_ClearColor = m_ClearColor;
    pass->m_ClearColorSet = m_ClearColorSet;
    pass->m_ClearDepth = m_ClearDepth;
    return pass;
}

// Redirects the object's draw into the slot's texture. The order matters: remember the target, get
// the texture, switch, set the matrices, leave the callback, then send the state.
bool OffscreenPass::ApplyPass()
{
    if (!IsGfxDevice())
        return false;
    GfxDevice& device = GetGfxDevice();
    RenderTexture* previous = RenderTexture::GetActive();
    SavedTarget saved{previous != nullptr ? previous->GetInstanceID() : 0, RenderTexture::GetActiveCubeFace(),
                      device.GetViewport(), 0};
    // Called before the switch, because a relative size is measured on the active target.
    RenderTexture* texture = GetTexture();
    if (texture == nullptr)
        return false;
    saved.picture = texture->GetInstanceID();
    // Stored only once there is a texture, so a failed call leaves no new target to restore.
    m_Saved = saved;
    RenderTexture::SetActive(texture, -1);
    device.Clear(true, true, ColorRGBA{1.0f, 1.0f, 0.0f, 0.0f}, 1.0f);

    if (const PassRenderHost* host = GetPassRenderHost())
    {
        const PassCamera camera = host->GetDrawingCamera().value_or(PassCamera{});
        device.SetProjectionMatrix(camera.projection);
        // The render loop set the object's matrix before the pass; drawing
        // with the camera's view alone would lose it.
        device.SetWorldMatrix(camera.worldToCamera);
        if (const std::optional<Matrix4x4f> objectMatrix = host->GetDrawnObjectMatrix())
            device.MultWorldMatrix(*objectMatrix);
    }
    // The first clear gave the whole texture a known content; this one replaces just the parts the
    // pass asks for.
    if (m_ClearColorSet || m_ClearDepth)
        device.Clear(m_ClearColorSet, m_ClearDepth, m_ClearColor.EvaluateColor(), 1.0f);

    // Left before the state is sent, because the target has already been switched whatever
    // ApplyPass answers.
    SetPendingPassCallback([held = HoldPass(*this)] { static_cast<OffscreenPass&>(*held).Finish(); });
    return ShaderPass::ApplyPass();
}

// Runs after the draw: puts back the target and viewport, then publishes the picture.
void OffscreenPass::Finish()
{
    if (!m_Saved || !IsGfxDevice())
        return;
    const SavedTarget saved = *m_Saved;
    // Emptied before the work, so a second call does nothing.
    m_Saved.reset();
    // A remembered id of 0 means the screen, and so does a target destroyed in the meantime, as
    // both resolve to null.
    RenderTexture::SetActive(ResolveRenderTexture(saved.target), saved.cubeFace);
    GetGfxDevice().SetViewport(saved.viewport.x, saved.viewport.y, saved.viewport.width, saved.viewport.height);
    // The object still has to be the drawn one here, or PublishPassTexture does nothing.
    if (RenderTexture* picture = ResolveRenderTexture(saved.picture))
        PublishPassTexture(*picture, FastPropertyName("_OffScreenTexture"));
}

ShaderPass* ScriptPass::Clone() const
{
    ScriptPass* pass = new ScriptPass(*static_cast<const ShaderState*>(this));
    pass->CopyPassPart(*this);
    // Only the name is copied. The clone makes its own script object, as each pass destroys its
    // own in the destructor.
    pass->m_ScriptName = m_ScriptName;
    return pass;
}

ScriptPass::~ScriptPass()
{
    if (m_ScriptObject != 0)
    {
        // The object may have been destroyed elsewhere already, so it is looked up first.
        if (Object* scriptObject = FindObjectByInstanceID(m_ScriptObject))
            DestroyObject(scriptObject);
    }
}

bool ScriptPass::PrepareScriptObject()
{
    ScriptPassHost* host = GetScriptPassHost();
    if (host == nullptr)
        return false;
    // Made on first need, and again if the earlier object no longer exists.
    if (m_ScriptObject == 0 || FindObjectByInstanceID(m_ScriptObject) == nullptr)
        m_ScriptObject = host->CreateScriptObject(m_ScriptName);
    return m_ScriptObject != 0 && host->PrepareScriptObject(m_ScriptObject);
}

// Empty when the script object could not be prepared; otherwise the host's answer, which may be
// empty too. Callers choose the default.
std::optional<bool> ScriptPass::CallPrepared(const char* methodName)
{
    if (!PrepareScriptObject())
        return std::nullopt;
    return GetScriptPassHost()->CallScriptMethod(m_ScriptObject, methodName);
}

bool ScriptPass::IsPassSupported()
{
    // Without scripting at all (tools that read shaders) there is no script
    // to ask: the pass stays for inspection and never draws.
    if (GetScriptPassHost() == nullptr)
        return ShaderPass::IsPassSupported();
    if (!PrepareScriptObject())
        return false;
    // An empty answer counts as supported. The base check is not run on this path, so it makes no
    // combiners.
    return GetScriptPassHost()->CallScriptMethod(m_ScriptObject, "OnIsSupported").value_or(true);
}

bool ScriptPass::ApplyPass()
{
    // Left before OnApply is called, so the cleanup is pending whatever the script answers. An
    // empty answer to OnApply means nothing is drawn.
    SetPendingPassCallback([held = HoldPass(*this)] { static_cast<ScriptPass&>(*held).CallPrepared("OnCleanup"); });
    return CallPrepared("OnApply").value_or(false);
}

void ScriptPass::OnBecameVisible()
{
    // The script's answer is not used.
    CallPrepared("OnBecameVisible");
}

void ScriptPass::OnBecameInvisible()
{
    CallPrepared("OnBecameInvisible");
}
