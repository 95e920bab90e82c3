// Writes the scene fuzzer's seed corpus into the folder named on the command
// line: small levels of game objects, transforms and components, sound ones
// and ones with every kind of bad link the loader cuts.
#include "Runtime/BaseClasses/ClassRegistry.h"
#include "Runtime/Graphics/Transform.h"
#include "Tests/Support/SceneFileWriter/SceneFileWriter.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: SceneFuzzSeeds <existing folder>\n");
        return 2;
    }
    GetClassRegistry().RegisterAllClasses();
    const std::string folder = argv[1];
    bool written = true;
    auto write = [&](const char* name, const SceneFileWriter& writer)
    { written = writer.WriteFile(folder + "/" + name) && written; };

    SceneFileWriter hierarchy;
    hierarchy.AddGameObject(1, "Root", {{Transform::kClassID, 2}, {Component::kClassID, 7}});
    hierarchy.AddTransform(2, 1, 0, {4, 6}, Vector3f{1.0f, 0.0f, 0.0f});
    hierarchy.AddGameObject(3, "Arm", {{Transform::kClassID, 4}});
    hierarchy.AddTransform(4, 3, 2, {}, Vector3f{0.0f, 2.0f, 0.0f});
    hierarchy.AddGameObject(5, "Leg", {{Transform::kClassID, 6}});
    hierarchy.AddTransform(6, 5, 2, {}, Vector3f{0.0f, 0.0f, 3.0f});
    hierarchy.AddComponent(7, Component::kClassID, 1);
    write("hierarchy", hierarchy);

    SceneFileWriter wrongClass;
    wrongClass.AddGameObject(1, "Holder", {{Transform::kClassID, 2}});
    wrongClass.AddComponent(2, Component::kClassID, 1);
    write("wrong-class", wrongClass);

    SceneFileWriter shared;
    shared.AddGameObject(1, "Owner", {{Transform::kClassID, 3}});
    shared.AddGameObject(2, "Stranger", {{Transform::kClassID, 3}, {Transform::kClassID, 3}});
    shared.AddTransform(3, 1, 0, {});
    write("shared", shared);

    SceneFileWriter cycle;
    cycle.AddGameObject(1, "A", {{Transform::kClassID, 2}});
    cycle.AddTransform(2, 1, 4, {2, 4});
    cycle.AddGameObject(3, "B", {{Transform::kClassID, 4}});
    cycle.AddTransform(4, 3, 2, {2});
    write("cycle", cycle);

    write("chain", WriteTransformChain(40, false));
    return written ? 0 : 1;
}
