#pragma once

#include "Runtime/Math/Vector3.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Tests/Support/SerializedFileWriter/SerializedFileWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A scene file of game objects, transforms and components whose links are
// written exactly as given, so a test can store what the engine itself would
// never write: a component listed under another class or by two game
// objects, a transform that is its own father, a cycle. Every link names the
// local id of an object of the same file, 0 for none. The objects are written
// by the engine's own write transfer in file version 6, little-endian.
class SceneFileWriter
{
public:
    struct ComponentEntry
    {
        ClassID classID;
        int32_t component;
    };

    void AddGameObject(int32_t localID, const std::string& name, const std::vector<ComponentEntry>& components);
    void AddTransform(int32_t localID, int32_t gameObject, int32_t father, const std::vector<int32_t>& children,
                      const Vector3f& localPosition = Vector3f{0.0f, 0.0f, 0.0f});
    // A component of a class without links of its own besides its game object.
    void AddComponent(int32_t localID, ClassID classID, int32_t gameObject);

    std::vector<uint8_t> Build() const { return m_Writer.Build(); }
    bool WriteFile(const std::string& path) const { return m_Writer.WriteFile(path); }

private:
    // The stand-in id that the objects' links hold while they are written.
    InstanceID StandIn(int32_t localID);

    SerializedFileWriter m_Writer{6, false};
};

// A chain of game objects with transforms, each the child of the one before,
// at local ids 1, 2, 3... (game object, then transform); the root first, or
// the deepest first when deepestFirst is set.
SceneFileWriter WriteTransformChain(int32_t length, bool deepestFirst);
