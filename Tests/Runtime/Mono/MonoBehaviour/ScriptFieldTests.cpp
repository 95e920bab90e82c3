/*
 * Sends the fields of script components through direct streams, type-tree reads, cloning, pointer
 * remapping and level files, and checks what arrives. A check usually fills a component through a
 * managed method, moves its state along one path, and compares the text that the script returns
 * about itself before and after. Expected text is therefore captured before the source is written,
 * changed or destroyed. The tests at the end run the checks in child processes, with a ScriptLevel
 * per check that is gone before the next one starts and before the runtime stops.
 */
#include "PlatformDependent/RuntimeLibraries/MonoFunctions.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Mono/BehaviourReload.h"
#include "Runtime/Mono/ManagedStrings.h"
#include "Runtime/Mono/ManagedWrappers.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Serialize/MemoryBlockCache.h"
#include "Runtime/Serialize/SerializedClass.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileManager.h"
#include "Runtime/Serialize/TransferFunctions/ReadByNameConversions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Mono/MonoBehaviour/ScriptLevel.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"
#include "Tests/Support/Serialize/InstalledFileManager.h"
#include "Tests/Support/Serialize/StoredTypeTree.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tools/serdump/SerializedFileDump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

// The fields of script components through every transfer kind, with the
// scripts of Scripts/FieldScripts.cs: each describes its fields as a line,
// stored fields before " | ", fields that are never stored after it.
namespace
{
// Writer, tree builder and reader in a round trip get the same options, so that both sides agree
// on what the stream holds.
constexpr uint32_t kNoHierarchy = kTransferSkipHierarchyLinks;

// A missing method is recorded as a failure and gives an empty string, so the caller's comparison
// still runs instead of invoking null.
std::string CallDescribe(MonoBehaviour& behaviour, const char* method = "Describe")
{
    MonoMethod* describe = behaviour.FindMethod(method);
    EXPECT_NE(describe, nullptr) << method;
    if (describe == nullptr)
        return "";
    MonoObject* exception = nullptr;
    MonoObject* text = MonoAPI::mono_runtime_invoke(describe, behaviour.GetInstance(), nullptr, &exception);
    EXPECT_EQ(exception, nullptr) << method;
    return ManagedStringToString(reinterpret_cast<MonoString*>(text));
}

// A null argument means a method without parameters, not a parameter that is null: the invoke then
// gets no argument array. The script must have the method, as the lookup result goes straight to
// the invoke.
void CallWithObject(MonoBehaviour& behaviour, const char* method, Object* argument)
{
    // Mono takes a reference-type argument as the object pointer itself, so the wrapper goes into
    // the array directly and not by address.
    void* arguments[] = {GetOrCreateManagedWrapper(argument)};
    MonoObject* exception = nullptr;
    MonoAPI::mono_runtime_invoke(behaviour.FindMethod(method), behaviour.GetInstance(), argument ? arguments : nullptr,
                                 &exception);
    EXPECT_EQ(exception, nullptr) << method;
}

std::string StoredPart(const std::string& text)
{
    // Without a separator find gives npos, and substr then returns the whole text: a script that
    // describes stored fields alone needs no " | ".
    return text.substr(0, text.find(" | "));
}

// Keeps the separator at the front, so "a=1 | b=2" gives " | b=2" and StoredPart + UnstoredPart is
// again a full line. CheckLevelLoad joins the parts of two components this way.
std::string UnstoredPart(const std::string& text)
{
    const size_t separator = text.find(" | ");
    return separator == std::string::npos ? "" : text.substr(separator);
}

// A script component of no game object, as a reader fills it.
MonoBehaviour& NewDetachedBehaviour()
{
    return *CreateObject<MonoBehaviour>();
}

// Hands back the component alone; callers reach its game object through GetGameObject, which is
// also what they destroy to remove both.
MonoBehaviour& NewScriptComponent(ScriptLevel& level, const char* className, const char* gameObjectName)
{
    GameObject& gameObject = CreateGameObjectWithComponents(gameObjectName, {"Transform"});
    auto& behaviour = *CreateObject<MonoBehaviour>();
    gameObject.AttachComponent(behaviour);
    behaviour.SetScript(level.Script(className).GetInstanceID());
    return behaviour;
}

// Reads bytes laid out as tree says, which may differ from the object's current layout. Returns
// the stream position after the read, for the caller to compare with the byte count.
int ReadByStoredTree(Object& object, const TypeTree& tree, const std::vector<uint8_t>& bytes, uint32_t options)
{
    // Declared before the reader, so that it is destroyed after the reader whose stream works on
    // it.
    MemoryBlockCache cache(bytes.data(), static_cast<int>(bytes.size()));
    SafeBinaryRead reader;
    reader.Init(tree, 0, static_cast<int>(bytes.size()), options);
    reader.GetStream().BeginRead(cache, 0, static_cast<int>(bytes.size()));
    // The reset comes before the read, so that members the tree does not mention start from
    // defaults and not from earlier state.
    object.ResetToDefaults();
    object.ReadByTypeTree(reader);
    return reader.GetStream().End();
}

// Replaces one id, passes others through unchanged, and records the flags of every reference it is
// asked about, replaced or not.
class IdRemap final : public RemapCallback
{
public:
    IdRemap(InstanceID from, InstanceID to)
        : m_From(from)
        , m_To(to)
    {
    }
    InstanceID Remap(InstanceID id, uint32_t metaFlags) override
    {
        flags.push_back(metaFlags);
        return id == m_From ? m_To : id;
    }
    // One entry per Remap call, in the order of the calls.
    std::vector<uint32_t> flags;

private:
    InstanceID m_From;
    InstanceID m_To;
};

struct RoundTrip
{
    const char* name;
    // Copies source into copy; false when the copy's stream did not end
    // where its bytes did.
    std::function<bool(MonoBehaviour& source, MonoBehaviour& copy)> copy;
};

// The first two entries read the bytes directly, the last two by a type tree, and the second and
// fourth reverse the byte order first. CheckRoundTrips and CheckFieldSelection use entry 0 by
// index as the plain copy, so it has to stay first.
const RoundTrip kRoundTrips[] = {
    {"stream",
     [](MonoBehaviour& source, MonoBehaviour& copy)
     {
         const std::vector<uint8_t> bytes = WriteObject(source, kNoHierarchy);
         // Equality catches both a reader that stops early and one that runs past what was
         // written.
         return ReadObject(copy, bytes, false, kNoHierarchy) == int(bytes.size());
     }},
    {"swapped stream",
     [](MonoBehaviour& source, MonoBehaviour& copy)
     {
         TypeTree tree;
         // The tree serves here just to find the values whose bytes are to be reversed; the read
         // below does not use it.
         BuildObjectTypeTree(source, tree, kNoHierarchy);
         std::vector<uint8_t> bytes = WriteObject(source, kNoHierarchy);
         if (!ReverseStoredByteOrder(tree, bytes))
             return false;
         return ReadObject(copy, bytes, true, kNoHierarchy) == int(bytes.size());
     }},
    {"by type tree",
     [](MonoBehaviour& source, MonoBehaviour& copy)
     {
         TypeTree tree;
         BuildObjectTypeTree(source, tree, kNoHierarchy);
         const std::vector<uint8_t> bytes = WriteObject(source, kNoHierarchy);
         return ReadByStoredTree(copy, tree, bytes, kNoHierarchy) == int(bytes.size());
     }},
    {"by big-endian type tree",
     [](MonoBehaviour& source, MonoBehaviour& copy)
     {
         TypeTree tree;
         BuildObjectTypeTree(source, tree, kNoHierarchy);
         std::vector<uint8_t> bytes = WriteObject(source, kNoHierarchy);
         if (!ReverseStoredByteOrder(tree, bytes))
             return false;
         // The swap option concerns the object's bytes. The tree is still the one built in memory
         // and is passed on as it is.
         return ReadByStoredTree(copy, tree, bytes, kNoHierarchy | kTransferSwapEndian) == int(bytes.size());
     }},
};

// Every kind reads back exactly what was written, and only the stored
// fields; a component that was never filled shows the rules for nulls.
void CheckRoundTrips(ScriptLevel& level)
{
    GameObject& target = CreateGameObjectWithComponents("Target", {"Transform"});
    MonoBehaviour& filled = NewScriptComponent(level, "EveryField", "Source");
    CallWithObject(filled, "Fill", &target);
    MonoBehaviour& unfilled = NewScriptComponent(level, "EveryField", "Plain");
    // Taken before the first write, because writing replaces some null fields of the source by
    // objects. Described any later, unfilled would no longer show inner=null and curve=null, which
    // are checked below.
    const std::string defaults = CallDescribe(unfilled);

    const std::string filledText = CallDescribe(filled);
    // Without a difference here, a copy that read nothing could still match the source in the
    // comparisons below.
    EXPECT_NE(StoredPart(filledText), StoredPart(defaults));
    // Spelled-out samples guard against a fault that source and copy share. The curve keys read as
    // time, value, in slope, out slope: from 0 to 2 over one second with slope 2 at both facing
    // ends, the slope terms cancel and the middle is 1.
    for (const char* stored :
         {"title=stored \xc3\xa9t\xc3\xa9", "other=Target peer=Source inner={42 nested Target}", "flags=[T,F,T]",
          "objects=[Target,null]", "inners=[{1 first null},{2 second null fade=[0 4 0 0] at 0.5: 4}]",
          "tiny=Low wide=Positive", "curve=[0 0 0 2;1 2 2 0] at 0.5: 1 post=2"})
        EXPECT_NE(filledText.find(stored), std::string::npos) << stored << " in " << filledText;

    for (const RoundTrip& trip : kRoundTrips)
    {
        SCOPED_TRACE(trip.name);
        MonoBehaviour& copy = NewDetachedBehaviour();
        EXPECT_TRUE(trip.copy(filled, copy));
        // Reading the script reference has to produce the managed instance. Stops the check
        // otherwise, since the description is invoked on that instance.
        ASSERT_NE(copy.GetInstance(), nullptr);
        const std::string copied = CallDescribe(copy);
        EXPECT_EQ(StoredPart(copied), StoredPart(filledText));
        // The comparison is with the untouched component and not with the source: what Fill did to
        // unstored fields must not arrive.
        EXPECT_EQ(UnstoredPart(copied), UnstoredPart(defaults));
        DestroyObject(&copy);

        // Null arrays come back empty; the null serializable-class and
        // curve fields were given objects by the write itself.
        MonoBehaviour& plainCopy = NewDetachedBehaviour();
        EXPECT_TRUE(trip.copy(unfilled, plainCopy));
        const std::string plain = CallDescribe(plainCopy);
        for (const char* stored : {"inner={3 inner null}", "ratios=[] flags=[] bytes=[] names=[] modes=[] tinies=[]",
                                   "objects=[] inners=[]", "numbers=[1,2,3]", "curve=[] at 0.5: 0"})
            EXPECT_NE(plain.find(stored), std::string::npos) << stored << " in " << plain;
        DestroyObject(&plainCopy);
    }
    EXPECT_NE(defaults.find("inner=null numbers=[1,2,3] ratios=null"), std::string::npos) << defaults;
    EXPECT_NE(defaults.find("curve=null other=null"), std::string::npos) << defaults;
    // Asks the source again after the writes: inner was null in defaults and is now {3 inner
    // null}.
    for (const char* made : {"inner={3 inner null}", "curve=[] at 0.5: 0"})
        EXPECT_NE(CallDescribe(unfilled).find(made), std::string::npos) << made;

    // Remapping changes the references only, under the script fields' flag.
    GameObject& replacement = CreateGameObjectWithComponents("Replacement", {"Transform"});
    // Remapping works on a detached copy in memory, so the ids in filled stay as they were.
    MonoBehaviour& copy = NewDetachedBehaviour();
    kRoundTrips[0].copy(filled, copy);
    IdRemap remap(target.GetInstanceID(), replacement.GetInstanceID());
    PointerRemapTransfer transfer;
    transfer.SetCallback(&remap);
    copy.RemapPointers(transfer);
    std::string expected = StoredPart(filledText);
    // Renames each reference to the target in the expected text: other, the one nested in inner,
    // and the first of objects. peer=Source has another id and must stay. The loop ends because
    // "Replacement" does not contain "Target".
    for (size_t at = expected.find("Target"); at != std::string::npos; at = expected.find("Target", at + 1))
        expected.replace(at, 6, "Replacement");
    EXPECT_EQ(StoredPart(CallDescribe(copy)), expected);
    // One matching entry is enough, because the callback may also be asked about references that
    // are not script fields.
    EXPECT_NE(std::find(remap.flags.begin(), remap.flags.end(), uint32_t(kFieldFlagSetting)), remap.flags.end());
    DestroyObject(&copy);
}

// Instantiate copies a curve key for key, beside the int, into a curve of
// the copy's own.
void CheckInstantiateCopiesCurves(ScriptLevel& level)
{
    MonoBehaviour& source = NewScriptComponent(level, "CurveCopy", "Source");
    CallWithObject(source, "Fill", nullptr);
    const std::string filled = CallDescribe(source);
    // At 0.5 the curve is a quarter into a segment of length 2. The Hermite terms are 0.84375*1
    // for the first value, 0.140625*2*-3 for its out slope, 0.15625*-1 for the second value and
    // -0.046875*2*0.5 for its in slope, together -0.203125. Unequal slopes make a mix-up of in and
    // out visible.
    EXPECT_EQ(filled, "count=7 curve=[0 1 0 -3;2 -1 0.5 0] at 0.5: -0.203125");
    // The whole game object is cloned, and the script component is then looked up on the clone.
    auto* clone = static_cast<GameObject*>(CloneObjectForScript(&source.GetGameObject()));
    ASSERT_NE(clone, nullptr);
    auto& copy = *static_cast<MonoBehaviour*>(clone->GetComponentOfClass(MonoBehaviour::kClassID));
    EXPECT_EQ(CallDescribe(copy), filled);
    // Changes a key of the source after cloning. Its own text must change, which proves that the
    // call had an effect, while the copy's must not, which it would if both used one curve.
    CallWithObject(source, "MoveFirstKey", nullptr);
    EXPECT_NE(CallDescribe(source), filled);
    EXPECT_EQ(CallDescribe(copy), filled);
}

// The fields that are stored: SerializePrivateVariables opens the private
// fields of its own class only; a cycle of serializable classes ends at the
// nesting limit; a throwing constructor leaves its object in place.
void CheckFieldSelection(ScriptLevel& level)
{
    // fill tells whether Fill is called before the copy; without it the script's initial state is
    // what gets written.
    struct Case
    {
        const char* script;
        bool fill;
        const char* expected;
    };
    // In the first case the private field of the base class reads 1 in the copy, while the two
    // stored fields arrive as 20 and 30.
    const Case cases[] = {
        {"PrivateDerived", true, "basePrivate=1 basePublic=20 derivedPrivate=30"},
        {"HoldsRing", false, "ring depth 4"},
        {"HoldsThrowing", false, "nested=11 list=11"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.script);
        MonoBehaviour& source = NewScriptComponent(level, c.script, c.script);
        if (c.fill)
            CallWithObject(source, "Fill", nullptr);
        MonoBehaviour& copy = NewDetachedBehaviour();
        EXPECT_TRUE(kRoundTrips[0].copy(source, copy));
        EXPECT_EQ(CallDescribe(copy), c.expected);
        DestroyObject(&copy);
    }
    // The constructor's exception does not stop the transfer, so the log is where it has to show
    // up.
    EXPECT_TRUE(level.Log().Contains("InvalidOperationException: nested constructor failed")) << level.Log().GetText();
}

// Other layouts read by name: a stored field under an old name, fields the
// script no longer has, fields stored with another type that converts or
// that does not, and fields not stored at all.
void CheckOtherLayouts(ScriptLevel& level)
{
    // Both registrations must precede the read, which relies on them to turn int into byte and
    // float into double, and to find title under its old name.
    RegisterDefaultConversions();
    RegisterFieldRename("MonoBehaviour", "oldTitle", "title");
    GameObject& target = CreateGameObjectWithComponents("Target", {"Transform"});
    const InstanceID script = level.Script("EveryField").GetInstanceID();

    // No file stands behind these bytes, so the first int of a reference carries the instance ID
    // itself and the second is 0.
    const TypeTree pointer =
        Record("PPtr<GameObject>", "", {Leaf("SInt32", "m_FileID", 4), Leaf("SInt32", "m_PathID", 4)});
    // Takes the node by value, so the shared pointer record can be named twice without changing
    // it.
    auto named = [](TypeTree node, const char* name)
    {
        node.m_Name = name;
        return node;
    };
    // The order of these nodes is the order of the values appended to bytes below. A node added,
    // removed or moved here needs the same change there, including its alignment.
    const TypeTree tree =
        Record("MonoBehaviour", "Base",
               {named(pointer, "m_GameObject"), AlignedAfter(Leaf("UInt8", "m_Enabled", 1)),
                Record("PPtr<MonoScript>", "m_Script", {Leaf("SInt32", "m_FileID", 4), Leaf("SInt32", "m_PathID", 4)}),
                StringField("m_Name"), Leaf("int", "gone", 4), Leaf("int", "small", 4), Leaf("float", "precise", 4),
                Leaf("int", "ratio", 4), StringField("oldTitle"), AlignedAfter(Leaf("UInt16", "mode", 2)),
                Record("Vector3f", "flat", {Leaf("float", "x", 4), Leaf("float", "y", 4), Leaf("float", "z", 4)}),
                named(pointer, "other"), ArrayField("vector", "numbers", Leaf("SInt32", "data", 4))});
    StoredBytes bytes;
    // The engine's own members: no game object, enabled plus padding, the script reference and the
    // name.
    bytes.Int(0).Int(0).Byte(1).Align().Int(script).Int(0).String("stored");
    // gone=5, small=300, precise=1.5, ratio=9, then the title under its old name.
    bytes.Int(5).Int(300).Float(1.5f).Int(9).String("renamed");
    // The two bytes of mode, then the padding its node asks for.
    bytes.Byte(0).Byte(0).Align();
    // The three floats of flat, the reference other, then numbers as a count of 2 followed by 4
    // and 5. The script's flat shows two components, so the stored z of 3 is dropped.
    bytes.Float(1).Float(2).Float(3).Int(target.GetInstanceID()).Int(0).Int(2).Int(4).Int(5);

    MonoBehaviour& copy = NewDetachedBehaviour();
    // A read by name need not finish at the last stored byte, so the check is just that it did not
    // go beyond.
    EXPECT_LE(ReadByStoredTree(copy, tree, bytes.Get(), kTransferNoOptions), int(bytes.Get().size()));
    ASSERT_NE(copy.GetInstance(), nullptr);
    // small: 300 converted to a byte; precise: float to double; ratio: an
    // int is not converted to a float and keeps its initial value; number
    // is not stored and keeps its initial value too; the curve is not
    // stored either, and the null field got a curve without keys.
    EXPECT_EQ(StoredPart(CallDescribe(copy)),
              "flag=True small=44 number=-12 ratio=0.5 precise=1.5 title=renamed mode=Off tiny=High wide=Negative "
              "flat=(1 2) point=(0 0 0) quad=(0 0 0 0) turn=0,0,0,0 area=0,0,0,0 tint=0,0,0,0 matrix=0,0,0,0 mask=0 "
              "curve=[] at 0.5: 0 post=8 other=Target peer=null inner={3 inner null} numbers=[4,5] ratios=[] flags=[] "
              "bytes=[] names=[] "
              "modes=[] tinies=[] points=[] quads=[] objects=[] inners=[]");
    // Shows that the engine's own members are read from the same foreign layout, beside the
    // script's fields.
    EXPECT_EQ(copy.GetName(), "stored");
    DestroyObject(&copy);
}

// The stored layout of a script component with a field of every kind, as
// serdump prints it.
void CheckGoldenDump(ScriptLevel& level)
{
    GameObject& target = CreateGameObjectWithComponents("Target", {"Transform"});
    MonoBehaviour& hero = NewScriptComponent(level, "EveryField", "Hero");
    CallWithObject(hero, "Fill", &target);
    SerializedFileWriter writer(6, false);
    // Instance IDs can differ from run to run, while the dump must not, so references are written
    // with fixed ids. Their numbers follow the object list of CheckLevelLoad, where 2 and 5 are
    // the transforms. Hero's component is the one object added; the others are mapped as targets
    // of references.
    writer.MapInstanceID(hero.GetGameObject().GetInstanceID(), {0, 1});
    writer.MapInstanceID(hero.GetInstanceID(), {0, 3});
    writer.MapInstanceID(target.GetInstanceID(), {0, 4});
    writer.MapInstanceID(hero.GetScriptID(), {0, 6});
    writer.AddEngineObject(3, hero);
    const std::vector<uint8_t> bytes = writer.Build();
    SerializedFile file;
    // Opens the file over bytes, which is declared earlier and therefore outlives it.
    ASSERT_TRUE(file.OpenFromMemory("hero", bytes.data(), int(bytes.size()), 0));
    std::string dump;
    EXPECT_TRUE(DumpSerializedFile(file, "hero", SerializedFileDumpOptions(), dump));

    // If the golden file cannot be opened, the expected text stays empty and the comparison fails.
    std::ifstream goldenFile(KORVA_SCRIPT_FIELDS_GOLDEN_DUMP);
    std::stringstream golden;
    golden << goldenFile.rdbuf();
    EXPECT_EQ(dump, golden.str());
    // Leaves the actual dump in the temporary folder, where it can be compared with the golden
    // file.
    if (dump != golden.str())
        std::ofstream(testing::TempDir() + "ScriptFieldsDump.txt") << dump;
}

// A level the writer made from live objects loads, and the script sees its
// stored fields in Awake.
void CheckLevelLoad(ScriptLevel& level)
{
    // Declared before the file manager, so that the manager is destroyed first and the folder with
    // the loaded file after it.
    TemporaryFolder folder;
    InstalledFileManager files;
    GameObject& target = CreateGameObjectWithComponents("Target", {"Transform"});
    MonoBehaviour& hero = NewScriptComponent(level, "EveryField", "Hero");
    CallWithObject(hero, "Fill", &target);
    const std::string stored = StoredPart(CallDescribe(hero));
    MonoBehaviour& plain = NewScriptComponent(level, "EveryField", "Plain");
    // An unfilled component supplies the expected unstored fields, since those must come out of
    // loading with their initial values.
    const std::string unstored = UnstoredPart(CallDescribe(plain));

    SerializedFileWriter writer(6, false);
    // The index decides the id in the file, i + 1. The script is part of the list, so that the
    // component's reference to it resolves within the same file.
    Object* objects[] = {&hero.GetGameObject(),
                         hero.GetGameObject().GetComponent<Transform>(),
                         &hero,
                         &target,
                         target.GetComponent<Transform>(),
                         hero.GetScript()};
    // All ids are mapped before the first object is added, because the objects refer to each other
    // in both directions, such as a game object to its component and back.
    for (int32_t i = 0; i < 6; ++i)
        writer.MapInstanceID(objects[i]->GetInstanceID(), {0, i + 1});
    for (int32_t i = 0; i < 6; ++i)
        writer.AddEngineObject(i + 1, *objects[i]);
    const std::string path = folder.GetPath() + "/level0";
    ASSERT_TRUE(writer.WriteFile(path));
    // The originals go before the load, so that what runs in the next frame comes from the file.
    // The texts needed for the comparison were taken above.
    DestroyObject(&hero.GetGameObject());
    DestroyObject(&target);
    DestroyObject(&plain.GetGameObject());
    // Discards the calls traced so far, leaving the trace to the loaded objects.
    level.TakeTrace();

    ASSERT_EQ(files.LoadObjectsOfFile(path, nullptr), 0);
    level.Frame();
    // The leading "| " belongs to the frame; the one before the unstored fields comes with
    // unstored.
    EXPECT_EQ(level.TakeTrace(), "| Awake " + stored + unstored);

    std::vector<Object*> loaded;
    Object::FindAllDerivedObjectPointers(GameObject::kClassID, &loaded);
    Object::FindAllDerivedObjectPointers(MonoScript::kClassID, &loaded);
    for (Object* object : loaded)
    {
        // The search also finds the script that the level holds itself. That one is kept, and the
        // script read from the file is destroyed with the game objects.
        if (object != &level.Script("EveryField"))
            DestroyObject(object);
    }
}

// A component read from a level file whose wrapper the collector took is
// destroyed and read again from its file: it starts over from what was
// stored, and the lost instance is never called again.
void CheckLostInstanceReadAgain(ScriptLevel& level)
{
    TemporaryFolder folder;
    InstalledFileManager files;
    MonoBehaviour& keeper = NewScriptComponent(level, "StoredCounter", "Keeper");
    MonoClassField* stored = MonoAPI::mono_class_get_field_from_name(keeper.GetScriptClass(), "stored");
    ASSERT_NE(stored, nullptr);
    // For a value type Mono takes the address of the value, unlike an object, which is passed as
    // its pointer.
    int32_t value = 40;
    MonoAPI::mono_field_set_value(keeper.GetInstance(), stored, &value);
    SerializedFileWriter writer(6, false);
    Object* objects[] = {&keeper.GetGameObject(), keeper.GetGameObject().GetComponent<Transform>(), &keeper,
                         keeper.GetScript()};
    for (int32_t i = 0; i < 4; ++i)
        writer.MapInstanceID(objects[i]->GetInstanceID(), {0, i + 1});
    for (int32_t i = 0; i < 4; ++i)
        writer.AddEngineObject(i + 1, *objects[i]);
    const std::string path = folder.GetPath() + "/level0";
    ASSERT_TRUE(writer.WriteFile(path));
    DestroyObject(&keeper.GetGameObject());
    level.TakeTrace();

    ASSERT_EQ(files.LoadObjectsOfFile(path, nullptr), 0);
    std::vector<Object*> found;
    Object::FindAllDerivedObjectPointers(MonoBehaviour::kClassID, &found);
    // The original was destroyed before loading, so a single script component proves that this one
    // came from the file.
    ASSERT_EQ(found.size(), 1u);
    auto* loaded = static_cast<MonoBehaviour*>(found[0]);
    // A component without a file behind it could not be read again, so the rest of the check
    // depends on this.
    ASSERT_TRUE(loaded->IsPersistent());
    // The id is kept because the reload destroys the component: loaded must not be used
    // afterwards, and the new object is found under the same id.
    const InstanceID id = loaded->GetInstanceID();
    level.Frame();
    level.Frame();
    // As when the collector took the wrapper while assets were unloaded.
    loaded->SetScriptObject(nullptr);
    ReloadIncorrectlyUnloadedBehaviours();
    auto* reread = ObjectCast<MonoBehaviour>(FindObjectByInstanceID(id));
    ASSERT_NE(reread, nullptr);
    EXPECT_NE(reread->GetInstance(), nullptr);
    // Wrapper and instance must be one managed object again, after the wrapper alone was cleared
    // above.
    EXPECT_EQ(reinterpret_cast<MonoObject*>(reread->GetScriptObject()), reread->GetInstance());
    level.Frame();
    // Each "| " opens a frame. The stored value rises by 10 per Update, from 40 to 50 and 60.
    // After the reload it is 40 in Awake again and the second number restarts at 1; the lost
    // instance would have gone on with 70,3.
    EXPECT_EQ(level.TakeTrace(), "| StoredCounter.Awake(40) StoredCounter.Update(50,1) | StoredCounter.Update(60,2) | "
                                 "StoredCounter.Awake(40) StoredCounter.Update(50,1)");
    EXPECT_TRUE(level.Log().Contains("Incorrectly unloaded behaviour, forcing reload: Keeper"))
        << level.Log().GetText();

    // The objects are collected first and destroyed afterwards, so that the search does not run
    // while objects disappear.
    std::vector<Object*> gameObjects;
    Object::FindAllDerivedObjectPointers(GameObject::kClassID, &gameObjects);
    Object::FindAllDerivedObjectPointers(MonoScript::kClassID, &gameObjects);
    for (Object* object : gameObjects)
    {
        if (object != &level.Script("StoredCounter"))
            DestroyObject(object);
    }
}

TEST(ScriptFields, OtherLayoutsAndTheStoredTypeTree)
{
    // A Mono runtime that was shut down cannot be started again in the same process, so each test
    // gives its runtime a process of its own.
    RunInChildProcess(
        []
        {
            ASSERT_TRUE(StartScriptTestRuntime({"MonoBehaviourTestScripts.dll"}));
            {
                // The braces end the level before the next one is created; the last level likewise
                // ends before the runtime is stopped.
                ScriptLevel level;
                CheckOtherLayouts(level);
            }
            {
                ScriptLevel level;
                CheckGoldenDump(level);
            }
            StopScriptTestRuntime();
        });
}

TEST(ScriptFields, WriterMadeLevelLoadsAndAwakeSeesTheStoredFields)
{
    RunInChildProcess(
        []
        {
            // A failed start leaves the lambda here, before a level or a script is touched.
            ASSERT_TRUE(StartScriptTestRuntime({"MonoBehaviourTestScripts.dll"}));
            {
                ScriptLevel level;
                CheckLevelLoad(level);
            }
            {
                ScriptLevel level;
                CheckLostInstanceReadAgain(level);
            }
            StopScriptTestRuntime();
        });
}

TEST(ScriptFields, EveryTransferKindKeepsTheStoredFields)
{
    RunInChildProcess(
        []
        {
            ASSERT_TRUE(StartScriptTestRuntime({"MonoBehaviourTestScripts.dll"}));
            {
                ScriptLevel level;
                CheckRoundTrips(level);
            }
            {
                ScriptLevel level;
                CheckFieldSelection(level);
            }
            {
                ScriptLevel level;
                CheckInstantiateCopiesCurves(level);
            }
            StopScriptTestRuntime();
        });
}
} // namespace
