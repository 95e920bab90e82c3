#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Tests/Runtime/Export/ScriptScene.h"
#include "Tests/Support/Mono/RuntimeProcessSupport.h"
#include "Tests/Support/Mono/ScriptTestHarness.h"

#include <gtest/gtest.h>

#include <vector>

// The Terrain bindings as scripts use them (Scripts/TerrainBindingTests.cs).
namespace
{
TEST(TerrainBindings, SuitePasses)
{
    RunInChildProcess(
        []
        {
            ScriptScene scene;
            ASSERT_TRUE(scene.IsRunning());
            ExpectScriptSuitePasses("KorvaEngine.Tests.TerrainBindings");
            // What the suite kept, as a level change would clean it up.
            for (ClassID classID : {ClassIDs::kGameObject, ClassIDs::kTerrainData, ClassIDs::kMesh, ClassIDs::kTexture})
            {
                std::vector<Object*> objects;
                Object::FindAllDerivedObjectPointers(classID, &objects);
                for (Object* object : objects)
                    DestroyObject(object);
            }
        });
}
} // namespace
