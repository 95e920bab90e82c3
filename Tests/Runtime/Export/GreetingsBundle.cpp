/*
 * Builds a small asset bundle's serialized file in memory: it creates live objects, enters them in
 * the bundle's container, writes them out under local ids 1 to 5 and destroys them, so that the
 * returned bytes are all that remains.
 */
#include "Tests/Runtime/Export/GreetingsBundle.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Misc/AssetBundle.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"

std::vector<uint8_t> WriteGreetingsFile()
{
    AssetBundle& bundle = *CreateObject<AssetBundle>();
    AnimationClip& clip = *CreateObject<AnimationClip>();
    TextAsset& text = *CreateObject<TextAsset>();
    text.SetName("Hello");
    text.SetScript("hi there");
    GameObject& holder = CreateGameObjectWithComponents("Holder", {"Transform"});
    Object& transform = *holder.GetComponentAtIndex(0);
    // Two entries share one name, and the clip is inserted first so that it precedes the text.
    bundle.GetContainerInternal().emplace("greeting", AssetInfo{0, 0, PPtr<Object>(&clip)});
    bundle.GetContainerInternal().emplace("greeting", AssetInfo{0, 0, PPtr<Object>(&text)});
    bundle.GetContainerInternal().emplace("holder", AssetInfo{0, 0, PPtr<Object>(&holder)});
    bundle.GetMainAssetInfoInternal().asset.AssignObject(&text);

    Object* const objects[] = {&bundle, &clip, &text, &holder, &transform};
    SerializedFileWriter writer(6, false);
    // Every id is mapped before any object is written, because the bundle, written first as 1,
    // refers to objects 2, 3 and 4.
    for (int32_t i = 0; i < 5; ++i)
        writer.MapInstanceID(objects[i]->GetInstanceID(), {0, i + 1});
    for (int32_t i = 0; i < 5; ++i)
        writer.AddEngineObject(i + 1, *objects[i]);
    std::vector<uint8_t> file = writer.Build();
    // The transform goes with its game object and is not destroyed separately.
    DestroyObject(&holder);
    DestroyObject(&bundle);
    DestroyObject(&clip);
    DestroyObject(&text);
    return file;
}
