#pragma once

#include "Runtime/Math/Vector3.h"

#include <string>
#include <string_view>
#include <vector>

// The text a sample game's level is written in (see SampleScene.txt): the
// game's settings, then its game objects with their transforms, engine
// components and script components.

// A public field of a script, stored with the scene: a number, or a
// reference to the transform of another object of the scene.
struct SceneFieldDescription
{
    std::string name;
    float number = 0.0f;
    // Not empty: the field refers to this object's transform.
    std::string objectName;
};

struct SceneScriptDescription
{
    std::string className;
    std::vector<SceneFieldDescription> fields;
};

struct SceneObjectDescription
{
    std::string name;
    // Where the object starts in the description, for messages.
    int line = 0;
    Vector3f position{0.0f, 0.0f, 0.0f};
    // Euler angles in degrees.
    Vector3f rotation{0.0f, 0.0f, 0.0f};
    Vector3f scale{1.0f, 1.0f, 1.0f};
    std::string parent;
    std::vector<std::string> components;
    std::vector<SceneScriptDescription> scripts;
    // Not empty: the object shows this built-in primitive mesh ("Cube",
    // "Sphere", "Capsule", "Cylinder", "Plane") through a mesh filter and a
    // mesh renderer.
    std::string mesh;
    // The diffuse colour of its material; without one the mesh is drawn with
    // the built-in default material.
    bool hasColor = false;
    Vector3f color{1.0f, 1.0f, 1.0f};
    // Not empty: the object is a light of this type ("directional", "point",
    // "spot"), white at full intensity, shining along its local +z.
    std::string light;
};

struct SceneDescription
{
    std::string companyName;
    std::string productName;
    // When the start-up configuration dialog shows: 0 never, 1 always, 2
    // while Shift, Ctrl or Alt is held.
    int resolutionDialog = 1;
    std::vector<SceneObjectDescription> objects;
};

// Empty on success; otherwise "line N: what is wrong", and out is unusable.
std::string ParseSceneDescription(std::string_view text, SceneDescription& out);
