#include "Runtime/BaseClasses/EngineMessages.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/SceneQueries.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/RenderLayers/GUITextureDrawing.h"
#include "Runtime/Export/ScriptBindingFrame.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Gui/GUIEventDispatcher.h"
#include "Runtime/IMGUI/GUIClip.h"
#include "Runtime/Mono/BehaviourReload.h"
#include "Runtime/Mono/ManagedWWW.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Tests/Runtime/Mono/MonoBehaviour/ScriptLevel.h"
#include "Tests/Support/GfxDevice/ScopedRecordingDevice.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"
#include "Tests/Support/WebRequest/FakeWebRequest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

// Script components in a small running level: the scenarios create game
// objects with scripts as a level load or a script would, run frames with
// the passes of the player loop in their order, and compare what the
// scripts saw (Scripts/LifeCycleScripts.cs) with the expected trace.
namespace
{
// What the scripts' ArmedChange.Make does; armed by a scenario, once.
std::function<void()> s_ArmedChange;

void ArmChange(std::function<void()> change)
{
    s_ArmedChange = std::move(change);
}

void MakeArmedChange()
{
    const std::function<void()> change = std::move(s_ArmedChange);
    s_ArmedChange = nullptr;
    if (change)
        change();
}

// The request of the last WWW the scripts' Downloads.Make gave, which the
// scenario finishes by hand, and a handle that keeps that WWW.
FakeWebRequest* s_Download = nullptr;
uint32_t s_DownloadWWW = 0;

MonoObject* MakeDownload()
{
    MonoObject* www = MonoAPI::mono_object_new(MonoAPI::mono_domain_get(), GetMonoManager()->GetCommonClasses().www);
    s_Download = new FakeWebRequest();
    s_Download->Retain();
    SetWWWOfManaged(www, s_Download);
    s_DownloadWWW = MonoAPI::mono_gchandle_new(www, 0);
    return www;
}

// Gives up the WWW's request as disposing it would, so no request outlives
// the scenario.
void DisposeDownload()
{
    ReleaseWWWOfManaged(MonoAPI::mono_gchandle_get_target(s_DownloadWWW));
    MonoAPI::mono_gchandle_free(s_DownloadWWW);
    s_Download = nullptr;
}

struct Scenario
{
    const char* name;
    std::function<void(ScriptLevel&)> run;
    const char* expectedTrace;
    const char* expectedLog = "";  // a text the log must contain
    const char* forbiddenLog = ""; // a text it must not contain
};

const Scenario kScenarios[] = {
    {"LevelLoad",
     [](ScriptLevel& level)
     {
         const InstanceID first = level.Load("LifeCycle").GetInstanceID();
         const InstanceID second = level.Load("AwakeAndStart").GetInstanceID();
         CallAwakeOfLoadedBehaviours({first, second});
         SendMessageToAllGameObjects(EngineMessages::kOnLevelWasLoaded, MessageData::FromInt("int", 3));
         level.Frame();
         level.Frame();
     },
     // Awake runs right before the first OnEnable; the other script's Awake,
     // waiting for the first delayed-call pass, comes before the level's
     // message, and only once.
     "LifeCycle.Awake LifeCycle.OnEnable AwakeAndStart.Awake LifeCycle.OnLevelWasLoaded(3) | LifeCycle.Start "
     "AwakeAndStart.Start AwakeAndStart.FixedUpdate LifeCycle.Update LifeCycle.LateUpdate | "
     "AwakeAndStart.FixedUpdate LifeCycle.Update LifeCycle.LateUpdate"},
    // Values scripts declare as a struct or an enum arrive as the senders
    // give them: a player, a connection error, a disconnection, a master
    // server event, terrain change flags.
    {"ValueMessagesToStructAndEnumParameters",
     [](ScriptLevel& level)
     {
         level.Load("ValueMessages");
         level.Load("IntMessages");
         const std::pair<const MessageIdentifier*, MessageData> sent[] = {
             {&EngineMessages::kOnServerInitialized, MessageData::FromInt("NetworkPlayer", -2)},
             {&EngineMessages::kOnPlayerDisconnected, MessageData::FromInt("NetworkPlayer", 3)},
             {&EngineMessages::kOnFailedToConnect, MessageData::FromInt("NetworkConnectionError", 22)},
             {&EngineMessages::kOnDisconnectedFromServer, MessageData::FromInt("NetworkDisconnection", 19)},
             {&EngineMessages::kOnMasterServerEvent, MessageData::FromInt("MasterServerEvent", 4)},
             {&EngineMessages::kOnTerrainChanged, MessageData::FromInt(MessageParameter::kInt, 5)},
         };
         for (const auto& [message, data] : sent)
             SendMessageToAllGameObjects(*message, data);
     },
     // Ascending instance ids: the object made last hears first.
     "OnServerInitialized(int -2) OnServerInitialized(-2) OnPlayerDisconnected(3) OnFailedToConnect(WrongPassword) "
     "OnDisconnectedFromServer(Lost) OnMasterServerEvent(HostListReceived) "
     "OnTerrainChanged(HeightmapChanged, InstancesChanged)"},
    {"EnableDisableEnable",
     [](ScriptLevel& level)
     {
         MonoBehaviour& behaviour = level.Load("LifeCycle");
         level.Frame();
         behaviour.SetEnabled(false);
         level.Frame();
         behaviour.SetEnabled(true);
         level.Frame();
     },
     "LifeCycle.Awake LifeCycle.OnEnable | LifeCycle.Start LifeCycle.Update LifeCycle.LateUpdate "
     "LifeCycle.OnDisable | LifeCycle.OnEnable | LifeCycle.Update LifeCycle.LateUpdate"},
    {"InactiveGameObject",
     [](ScriptLevel& level)
     {
         MonoBehaviour& behaviour = level.Load("AwakeAndStart", false);
         level.Frame();
         behaviour.GetGameObject().Activate();
         level.Frame();
     },
     "| AwakeAndStart.Awake | AwakeAndStart.Start AwakeAndStart.FixedUpdate"},
    {"AddedByScript",
     [](ScriptLevel& level)
     {
         level.Add("LifeCycle");
         level.Frame();
     },
     "LifeCycle.Awake LifeCycle.OnEnable | LifeCycle.Start LifeCycle.Update LifeCycle.LateUpdate"},
    {"ExceptionInOneUpdate",
     [](ScriptLevel& level)
     {
         level.Load("LifeCycle");
         level.Load("ThrowingUpdate");
         level.Frame();
         level.Frame();
     },
     "LifeCycle.Awake LifeCycle.OnEnable | LifeCycle.Start ThrowingUpdate.Update LifeCycle.Update "
     "LifeCycle.LateUpdate | ThrowingUpdate.Update LifeCycle.Update LifeCycle.LateUpdate",
     "InvalidOperationException: update failed"},
    // The walk keeps each member's call after its first run; a member its
    // game object's deactivation or its own disabling took out of the walk
    // by an earlier member's Update misses the rest of the frame.
    {"DeactivatedByAnEarlierUpdate",
     [](ScriptLevel& level)
     {
         MonoBehaviour& target = level.Load("LifeCycle");
         level.Load("ChangeInSecondUpdate"); // the lower id: runs first
         ArmChange([&target] { target.GetGameObject().Deactivate(); });
         level.Frame();
         level.Frame();
         level.Frame();
     },
     "LifeCycle.Awake LifeCycle.OnEnable | LifeCycle.Start ChangeInSecondUpdate.Update LifeCycle.Update "
     "LifeCycle.LateUpdate | ChangeInSecondUpdate.Update LifeCycle.OnDisable | ChangeInSecondUpdate.Update"},
    {"DisabledByAnEarlierUpdate",
     [](ScriptLevel& level)
     {
         MonoBehaviour& target = level.Load("LifeCycle");
         level.Load("ChangeInSecondUpdate");
         ArmChange([&target] { target.SetEnabled(false); });
         level.Frame();
         level.Frame();
         level.Frame();
     },
     "LifeCycle.Awake LifeCycle.OnEnable | LifeCycle.Start ChangeInSecondUpdate.Update LifeCycle.Update "
     "LifeCycle.LateUpdate | ChangeInSecondUpdate.Update LifeCycle.OnDisable | ChangeInSecondUpdate.Update"},
    {"UpdateReturningAWideValue",
     [](ScriptLevel& level)
     {
         level.Load("WideUpdate");
         level.Frame();
         level.Frame();
     },
     // Called like any Update, and the instance's own fields stay intact.
     "| WideUpdate.Update(1) | WideUpdate.Update(2)"},
    {"LostInstanceIsRebuiltAfterALevelLoad",
     [](ScriptLevel& level)
     {
         MonoBehaviour& behaviour = level.Load("WideUpdate");
         level.Frame();
         level.Frame();
         // As when the collector took the wrapper while assets were unloaded:
         // the object no longer holds its instance.
         behaviour.SetScriptObject(nullptr);
         ReloadIncorrectlyUnloadedBehaviours();
         level.Frame();
     },
     // A component read from no file gets a new instance of its script; the
     // old one is never called again, and Start does not run twice.
     "| WideUpdate.Update(1) | WideUpdate.Update(2) | WideUpdate.Update(1)",
     "Incorrectly unloaded behaviour, forcing reload: WideUpdate"},
    {"ChangedWrapperIsAdoptedAfterALevelLoad",
     [](ScriptLevel& level)
     {
         MonoBehaviour& behaviour = level.Load("WideUpdate");
         level.Frame();
         level.Frame();
         // As when the collector's pass handed the object its wrapper back as
         // another reference: the object caches a wrapper that is not the
         // instance the component remembers.
         MonoObject* other = MonoAPI::mono_object_new(MonoAPI::mono_domain_get(), behaviour.GetScriptClass());
         behaviour.SetScriptObject(nullptr);
         behaviour.SetScriptObject(reinterpret_cast<ManagedObject*>(other));
         ReloadIncorrectlyUnloadedBehaviours();
         level.Mark(behaviour.GetInstance() == other ? "adopted" : "kept");
         level.Frame();
     },
     // The cached wrapper becomes the instance and is called from then on;
     // nothing is reloaded.
     "| WideUpdate.Update(1) | WideUpdate.Update(2) adopted | WideUpdate.Update(1)", "", "Incorrectly unloaded"},
    {"YieldKinds",
     [](ScriptLevel& level)
     {
         level.Load("YieldKinds");
         for (int i = 0; i < 8; ++i)
             level.Frame(0.5f, i == 3 ? 0 : 1);
     },
     // Start runs in the early pass: its WaitForFixedUpdate continues in the
     // same frame's fixed pass; one yielded from the update pass waits for the
     // next fixed pass (frame 4 has none). null and WaitForSeconds(0) wait for
     // the next frame's update pass, end of frame comes in the same frame.
     "| start fixed | null | seconds0 | | fixed again endOfFrame | | | done"},
    {"CoroutineWaitsForAnother",
     [](ScriptLevel& level)
     {
         level.Load("WaitsForAnother");
         level.Frame();
         level.Frame();
         level.Frame();
     },
     "| outer inner | inner ends outer resumed |"},
    {"CoroutineWaitsForADownload",
     [](ScriptLevel& level)
     {
         level.Load("AwaitsDownload");
         level.Frame();
         level.Frame();
         s_Download->done = true;
         level.Mark("done");
         level.Frame();
         level.Frame();
         level.Mark("references=" + std::to_string(s_Download->references));
         DisposeDownload();
     },
     // Never in the frame that yielded; in the first update pass that finds
     // the request done, after which the wait gives back its reference.
     "| asked | done | downloaded=True | references=1"},
    {"StoppedCoroutineNeverResumesAfterItsDownload",
     [](ScriptLevel& level)
     {
         level.Load("StopsAwaitingDownload");
         level.Frame();
         s_Download->done = true;
         level.Frame();
         level.Frame();
         level.Mark("references=" + std::to_string(s_Download->references));
         DisposeDownload();
     },
     "| stopped | | references=1"},
    {"DisposedDownloadCountsAsNull",
     [](ScriptLevel& level)
     {
         level.Load("YieldsDisposedDownload");
         level.Frame();
         level.Frame();
         DisposeDownload();
     },
     "| | resumed"},
    {"CoroutineFinishesAtOnce",
     [](ScriptLevel& level)
     {
         level.Load("FinishesAtOnce");
         level.Frame();
     },
     "| ran null"},
    {"StopCoroutineByName",
     [](ScriptLevel& level)
     {
         level.Load("StopsByName");
         for (int i = 0; i < 4; ++i)
             level.Frame();
     },
     // Only the coroutine started by name stops; the one started from an
     // enumerator goes on.
     "| loop0 loop0 | stop loop1 | loop2 | loop3"},
    {"InvokeAndInvokeRepeating",
     [](ScriptLevel& level)
     {
         level.Load("Invokes");
         for (int i = 0; i < 8; ++i)
             level.Frame(0.5f);
     },
     // The repeating call is due at once, then a second after it was
     // started, never catching up runs before it. Cancelling from inside
     // the third run ends it.
     "| invoking=True tick0 | once invoking=False | tick1 | | tick2 | | |"},
    {"TwoComponentsOfOneScriptInvoke",
     [](ScriptLevel& level)
     {
         level.Spawn("Twins", {"TwinInvoker", "TwinInvoker"});
         for (int i = 0; i < 4; ++i)
             level.Frame(0.5f);
     },
     // Cancelling one component's repeating call leaves the other's running.
     "| | first.tick1 second.tick1 | first.tick2 first=False second=True second.tick2 | second.tick3"},
    {"RefusedRepeatRate",
     [](ScriptLevel& level)
     {
         level.Load("RefusedRepeatRate");
         level.Frame();
         level.Frame();
     },
     "| Invoke repeat rate has to be larger than 0.00001F) Invoke repeat rate has to be larger than 0.00001F) "
     "invoking=True NotACoroutine |"},
    {"DestroyWaitsForTheNextPass",
     [](ScriptLevel& level)
     {
         level.Spawn("Doomed", {"DestroysItself"});
         level.Frame();
         level.Frame();
     },
     // Still there right after Destroy; gone by the fixed pass, before Update.
     "| alive=True |"},
    {"DestroyImmediate",
     [](ScriptLevel& level)
     {
         level.Spawn("Gone", {"DestroysImmediately"});
         level.Frame();
     },
     "| alive=False"},
    {"DestroyImmediateRefusedInPhysicsCallbacks",
     [](ScriptLevel& level)
     {
         level.Spawn("Kept", {"DestroysImmediately"});
         SetDestroyImmediateForbidden(true);
         level.Frame();
         SetDestroyImmediateForbidden(false);
     },
     "| alive=True",
     "Destroying object immediately is not permitted during physics trigger and contact callbacks. You must use "
     "Destroy instead."},
    {"FindObjectsOfTypeModes",
     [](ScriptLevel& level)
     {
         level.Spawn("Active", {"Findable"});
         level.Spawn("Inactive", {"Findable"}, nullptr, false);
         GameObject& hidden = level.Spawn("NotSaved", {"FindableChild"});
         hidden.GetComponentOfClass(MonoBehaviour::kClassID)->SetHideFlags(4);
         level.Spawn("Finder", {"Finder"});
         level.Frame();
     },
     // Script types count only their own script components; the scene mode
     // leaves out the inactive one, every mode but "all" the one not saved.
     "| scene=1 assets=2 all=3 children=1 string=null",
     "FindAllObjectsOfType: The type has to be derived from Object. Type is String."},
    {"ComponentQueries",
     [](ScriptLevel& level)
     {
         level.Spawn("Queried", {"Findable", "ComponentQueries"});
         level.Frame();
     },
     "| byType=True byName=True transform=True scripts=2 engineName=True missing=True"},
    {"Messages",
     [](ScriptLevel& level)
     {
         GameObject& parent = level.Spawn("Parent", {"Sender", "Receiver"});
         level.Spawn("Child", {"Receiver"}, &parent);
         level.Spawn("InactiveChild", {"Receiver"}, &parent, false);
         level.Frame();
     },
     // Numbers reach an int parameter truncated toward zero; a parameterless
     // method ignores the argument; the broadcast skips the inactive child;
     // a message nobody takes is dropped silently.
     "| Parent.TakeInt(2) Parent.TakeInt(-2) Parent.Ping Parent.Ping Child.Ping Child.Ping Parent.Ping"},
    {"RenderQueueHooks",
     [](ScriptLevel& level)
     {
         level.Load("DrawsAtDefaultQueue");
         level.Load("DrawsBeforeQueues");
         level.Load("DrawsWithoutQueue");
         level.RenderQueueHooks();
         level.Frame();
         level.RenderQueueHooks();
     },
     // Start comes before the first render call; a queue named by the
     // attribute replaces the default one, each in queue order.
     "render DrawsAtDefaultQueue.Start DrawsAtDefaultQueue.OnPreCullObject DrawsBeforeQueues.OnRenderObject(1000) "
     "DrawsAtDefaultQueue.OnRenderObject(2501) DrawsWithoutQueue.OnRenderObject DrawsBeforeQueues.OnRenderObject(3000) "
     "| render DrawsAtDefaultQueue.OnPreCullObject DrawsBeforeQueues.OnRenderObject(1000) "
     "DrawsAtDefaultQueue.OnRenderObject(2501) DrawsWithoutQueue.OnRenderObject "
     "DrawsBeforeQueues.OnRenderObject(3000)"},
    {"RenderQueueHooksFollowMembership",
     [](ScriptLevel& level)
     {
         MonoBehaviour& disabled = level.Load("DrawsWithoutQueue");
         MonoBehaviour& inactive = level.Load("DrawsBeforeQueues");
         MonoBehaviour& destroyed = level.Load("DrawsAtDefaultQueue");
         disabled.SetEnabled(false);
         level.Load("ThrowingDraw");
         inactive.GetGameObject().Deactivate();
         DestroyObject(&destroyed.GetGameObject());
         level.RenderQueueHooks();
         disabled.SetEnabled(true);
         level.RenderQueueHooks();
     },
     // A disabled, inactive or destroyed component draws nothing; a throw is
     // logged and the next hook still runs. Enabled again, a component draws
     // after those registered at its queue meanwhile.
     "render ThrowingDraw.OnRenderObject render ThrowingDraw.OnRenderObject DrawsWithoutQueue.OnRenderObject",
     "InvalidOperationException: draw failed"},
    {"ImageFilterScripts",
     [](ScriptLevel& level)
     {
         GameObject& gameObject = CreateGameObjectWithComponents("Filtered", {"Transform", "Camera"});
         for (const char* script : {"AlsoFiltersImage", "FiltersImage"})
         {
             level.Script(script);
             const Result<Component*> added = AddComponentByName(gameObject, script);
             EXPECT_TRUE(added) << added.Error();
         }
         auto* source = CreateObject<RenderTexture>();
         source->SetName("scene");
         auto* destination = CreateObject<RenderTexture>();
         destination->SetName("target");
         const auto runChain = [&]
         {
             for (ImageFilter* filter : gameObject.GetComponent<Camera>()->GetImageFilters().GetFilters())
                 filter->RenderImage(source, filter->GetFilterOrder() == 2 ? destination : nullptr);
         };
         runChain();
         static_cast<MonoBehaviour*>(gameObject.GetComponentAtIndex(2))->SetEnabled(false);
         level.Frame();
         runChain();
         DestroyObject(source);
         DestroyObject(destination);
     },
     // Filters run in the order of their components; Start comes first.
     "AlsoFiltersImage.Start AlsoFiltersImage.OnRenderImage(scene,target) FiltersImage.Start "
     "FiltersImage.OnRenderImage(scene,window) | FiltersImage.OnRenderImage(scene,window)"},
    {"GUIPasses",
     [](ScriptLevel& level)
     {
         GUIEventDispatcher& dispatcher = GetGUIEventDispatcher();
         const InstanceID clicks = level.Load("TakesClicks").GetInstanceID();
         MonoBehaviour& early = level.Load("LeavesGUIEarly");
         MonoBehaviour& failing = level.Load("ThrowingGUI");
         MonoBehaviour& answers = level.Load("AnswersGUI");
         dispatcher.DispatchQueuedEvents();
         level.Mark(dispatcher.GetReceivers().Contains(clicks) ? "receiver" : "no receiver");

         GUIEvent down;
         down.type = GUIEvent::kMouseDown;
         down.mouseX = 5.0f;
         down.button = 1;
         level.Mark(dispatcher.CallReceiver(clicks, down, false) ? "used" : "unused");
         GUIEvent repaint;
         repaint.type = GUIEvent::kRepaint;
         level.Mark(dispatcher.CallReceiver(clicks, repaint, true) ? "used" : "unused");
         level.Mark(early.DoGUI(repaint, true, false, 0) ? "used" : "unused");
         level.Mark(failing.DoGUI(repaint, true, false, 0) ? "used" : "unused");
         level.Mark(answers.DoGUI(down, true, false, 0) ? "used" : "unused");

         static_cast<MonoBehaviour*>(FindObjectByInstanceID(clicks))->SetEnabled(false);
         dispatcher.DispatchQueuedEvents();
         level.Mark(dispatcher.GetReceivers().Contains(clicks) ? "receiver" : "no receiver");
     },
     // Start runs before the first GUI pass; the script sees the event and
     // using it is reported; the exception that only ends a pass early is
     // not logged, any other is. An OnGUI with a result runs all the same.
     "receiver TakesClicks.Start TakesClicks.OnGUI(MouseDown,5,1) used TakesClicks.OnGUI(Repaint,0,0) unused "
     "LeavesGUIEarly.OnGUI unused ThrowingGUI.OnGUI unused AnswersGUI.OnGUI(MouseDown) used no receiver",
     "InvalidOperationException: gui failed", "ExitGUIException"},
    {"WindowsDrawnAfterAThrowingGUI",
     [](ScriptLevel& level)
     {
         // The lower id goes last in a repaint, with the windows.
         level.Load("ThrowingGUI");
         level.Load("ShowsWindow");
         ScopedRecordingDevice device;
         GUIEvent repaint;
         repaint.type = GUIEvent::kRepaint;
         GetGUIEventDispatcher().DispatchEvent(repaint, false);
         // What the GUI keeps for the whole run once it has drawn: the clip
         // texture and materials, and the styles' backgrounds.
         GUIClip::Release();
         ReleaseGUIMaterials();
         std::vector<Object*> textures;
         Object::FindAllDerivedObjectPointers(Texture2D::kClassID, &textures);
         for (Object* texture : textures)
             DestroyObject(texture);
     },
     // The script throws in the layout pass and in the repaint, after which
     // the windows are drawn all the same; the exception is logged as any
     // other.
     "ThrowingGUI.OnGUI ThrowingGUI.OnGUI ShowsWindow.Window(Repaint)", "InvalidOperationException: gui failed"},
    {"GUIButton",
     [](ScriptLevel& level)
     {
         GUIEventDispatcher& dispatcher = GetGUIEventDispatcher();
         level.Load("PressesButton");
         const auto click = [&](int type, float x)
         {
             GUIEvent event;
             event.type = type;
             event.mouseX = x;
             event.mouseY = 20.0f;
             event.pressure = 1.0f;
             event.clickCount = 1;
             dispatcher.QueueEvent(event);
             dispatcher.DispatchQueuedEvents();
             level.Mark(dispatcher.GetMouseUsed() ? "used" : "free");
         };
         click(GUIEvent::kMouseDown, 20.0f);
         click(GUIEvent::kMouseUp, 20.0f);
         click(GUIEvent::kMouseUp, 20.0f);
         click(GUIEvent::kMouseDown, 200.0f);
         click(GUIEvent::kMouseDown, 20.0f);
         click(GUIEvent::kMouseUp, 200.0f);
     },
     // A press and a release inside make one click; a press outside is not
     // the button's, and a release outside after a press inside is no click.
     "used PressesButton.clicked(Used) used free free used used"},
    {"GUITabFocus",
     [](ScriptLevel& level)
     {
         GUIEventDispatcher& dispatcher = GetGUIEventDispatcher();
         level.Load("TabFieldsLeft");
         level.Load("TabFieldsRight");
         const auto send = [&](GUIEvent event)
         {
             dispatcher.QueueEvent(event);
             dispatcher.DispatchQueuedEvents();
         };
         const auto type = [&](char16_t character)
         {
             GUIEvent event;
             event.type = GUIEvent::kKeyDown;
             event.character = character;
             send(event);
         };
         // The Tab key, then the character it types, as the window sends
         // them.
         const auto tab = [&](bool shift)
         {
             GUIEvent key;
             key.type = GUIEvent::kKeyDown;
             key.keyCode = 9;
             key.modifiers = shift ? GUIEvent::kShift : 0;
             send(key);
             GUIEvent character = key;
             character.keyCode = 0;
             character.character = u'\t';
             send(character);
         };
         GUIEvent press;
         press.type = GUIEvent::kMouseDown;
         press.mouseX = 15.0f;
         press.mouseY = 15.0f;
         press.pressure = 1.0f;
         press.clickCount = 1;
         send(press);
         press.type = GUIEvent::kMouseUp;
         send(press);
         type(u'a');
         for (const char16_t typed : {u'b', u'c', u'd', u'e'})
         {
             tab(false);
             type(typed);
         }
         for (const char16_t typed : {u'f', u'g', u'h'})
         {
             tab(true);
             type(typed);
         }
         GUIEvent report;
         report.type = GUIEvent::kKeyDown;
         report.keyCode = 282;
         send(report);
     },
     // Tab goes from a script's first field to its second, then to the
     // other script's first, and from the last field back to the first
     // script's; Shift+Tab goes the other way, from a script's first field to
     // the other script's last.
     "TabFieldsLeft=ae,bh TabFieldsRight=cg,df"},
    {"ScriptableObjects",
     [](ScriptLevel& level)
     {
         level.Script("Settings");
         level.Script("LifeCycle");
         level.Load("MakesScriptableObjects");
         level.Frame();
     },
     // Both ways of making one run OnEnable and Awake at once, field
     // initialisers first; a second construction makes no second object.
     // SetDirty sets the changed marks of the engine object; on a destroyed
     // one it raises.
     "| Settings.OnEnable(5) Settings.Awake made=True,5 Settings.OnEnable(5) Settings.Awake built=True count=2 "
     "missing=True behaviour=True marked=False marked=True destroyed=refused",
     "Instance of LifeCycle couldn't be created. The the script class needs to derive from ScriptableObject."},
    {"ScriptableObjectLifeCycle",
     [](ScriptLevel& level)
     {
         level.Script("Tracked");
         level.Load("EndsScriptableObjects");
         level.Frame();
         level.Frame();
     },
     // The name is given after OnEnable and Awake ran, so they see none.
     // Destroying at once runs OnDisable and OnDestroy there; Destroy waits
     // for the next pass.
     "| .OnEnable .Awake now.OnDisable now.OnDestroy now=True .OnEnable .Awake later=False later.OnDisable "
     "later.OnDestroy |"},
};

ScriptingBool IsMarkedChanged(MonoObject* target)
{
    const Object* object = ResolveManagedWrapper(target);
    return ToScriptingBool(object != nullptr && (object->GetFlags() & 1u) != 0);
}

void ClearChangedMarks(MonoObject* target)
{
    if (Object* object = ResolveManagedWrapper(target))
        object->ClearDirtyAfterRead();
}

const ScriptTestFunction kTestFunctions[] = {
    {"ChangeMarks::IsMarked", ToBindingFunction(&IsMarkedChanged)},
    {"ChangeMarks::Clear", ToBindingFunction(&ClearChangedMarks)},
    {"ArmedChange::Make", ToBindingFunction(&MakeArmedChange)},
    {"Downloads::Make", ToBindingFunction(&MakeDownload)},
};

// The GUI's layout records of a script go with it: creating and destroying
// a thousand GUI scripts leaves the count of records where it was. Outside
// the scenarios, whose collector stress run would make it take half a
// minute.
TEST(GUILayoutRecords, GoWithTheirScripts)
{
    RunInChildProcess(
        []
        {
            ASSERT_TRUE(StartScriptTestRuntime({"MonoBehaviourTestScripts.dll"}));
            {
                ScriptLevel level;
                level.Load("CountsLayoutRecords");
                level.Frame();
                GUIEvent layout;
                layout.type = GUIEvent::kLayout;
                level.Load("LaysOutGUI").DoGUI(layout, true, false, 0);
                level.Frame();
                for (int i = 0; i < 1000; ++i)
                {
                    MonoBehaviour& gone = level.Load("LaysOutGUI");
                    gone.DoGUI(layout, true, false, 0);
                    DestroyObject(&gone.GetGameObject());
                }
                level.Frame();
                // The live script's record stays; the destroyed ones' go.
                EXPECT_EQ(level.TakeTrace(), "| records +0 | records +1 | records +1");
            }
            StopScriptTestRuntime();
        });
}

// The runtime starts once per process, so one child runs every scenario,
// each in a level of its own.
TEST(MonoBehaviour, ScenariosSeeTheExpectedCalls)
{
    RunInChildProcess(
        []
        {
            ASSERT_TRUE(StartScriptTestRuntime({"MonoBehaviourTestScripts.dll"}));
            AddScriptTestFunctions(kTestFunctions);
            for (const Scenario& scenario : kScenarios)
            {
                SCOPED_TRACE(scenario.name);
                ScriptLevel level;
                scenario.run(level);
                EXPECT_EQ(level.TakeTrace(), scenario.expectedTrace) << level.Log().GetText();
                EXPECT_TRUE(level.Log().Contains(scenario.expectedLog)) << level.Log().GetText();
                if (*scenario.forbiddenLog != '\0')
                {
                    EXPECT_FALSE(level.Log().Contains(scenario.forbiddenLog)) << level.Log().GetText();
                }
            }
            StopScriptTestRuntime();
        });
}
} // namespace
