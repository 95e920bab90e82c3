#pragma once

#include "Runtime/Math/Vector3.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The text a game's level is written in (see SampleScene.txt and
// README.md beside this file): the game's settings, then its game objects
// with their transforms, engine components and script components.

// What a stored script field holds; an array field holds elements of one of
// these kinds.
enum class SceneFieldKind
{
    kInt,
    kBool,
    kFloat,
    kDouble,
    kByte,
    kEnum,
    kString,
    kVector2,
    kVector3,
    kVector4,
    kQuaternion,
    kColor,
    kRect,
    kMatrix4x4,
    kLayerMask,
    // A game object of the level, by name.
    kGameObject,
    // A component of an object of the level: an engine class or a script.
    kComponent,
    // An asset of the level, by name.
    kAsset,
    // An object of a serializable script class, field by field.
    kClass,
    // An AnimationCurve: its keys, four numbers each (time, value, in and
    // out tangent), times increasing. Never an array.
    kAnimationCurve,
};

struct SceneFieldDescription;

// One value of a field, or one element of an array field.
struct SceneFieldValue
{
    // Where the value is written, for messages.
    int line = 0;
    // Numbers, in their order in the text (a matrix row by row, a curve key
    // by key). Floats are read as floats and kept exactly.
    std::vector<double> numbers;
    // A string's text, or the name of the object or asset referred to.
    std::string text;
    // The class of the component referred to.
    std::string className;
    // The fields of a serializable class's object.
    std::vector<SceneFieldDescription> fields;
};

// A public field of a script, stored with the scene.
struct SceneFieldDescription
{
    std::string name;
    int line = 0;
    SceneFieldKind kind = SceneFieldKind::kFloat;
    bool isArray = false;
    // The serializable class of a kClass field or array.
    std::string className;
    // One value for a single field; the elements of an array.
    std::vector<SceneFieldValue> values;
};

struct SceneScriptDescription
{
    std::string className;
    std::vector<SceneFieldDescription> fields;
};

// One curve of a clip: the transform path below the animated object ("" for
// the object itself), the component class, the animated attribute and keys
// joined by straight lines.
struct SceneCurveDescription
{
    int line = 0;
    std::string path;
    std::string className;
    std::string attribute;
    // (time, value), times increasing.
    std::vector<std::pair<float, float>> keys;
};

// A script method a clip calls as playback crosses its time.
struct SceneEventDescription
{
    float time = 0.0f;
    std::string functionName;
};

// A clip the object's animation component plays; the first is its default
// and plays as the level starts.
struct SceneClipDescription
{
    int line = 0;
    std::string name;
    // 0 the clip's own, 1 once, 2 loop, 4 ping-pong, 8 clamp forever.
    int wrapMode = 0;
    std::vector<SceneCurveDescription> curves;
    std::vector<SceneEventDescription> events;
};

// A joint component of the object: its anchor and axis in the object's
// local space, tied to the body of another object of the level, or to the
// world when none is named.
struct SceneJointDescription
{
    int line = 0;
    std::string className;
    Vector3f anchor{0.0f, 0.0f, 0.0f};
    Vector3f axis{1.0f, 0.0f, 0.0f};
    std::string connectedObject;
};

struct SceneObjectDescription
{
    std::string name;
    // Where the object starts in the description, for messages.
    int line = 0;
    // Started by "prefab": the object is no part of the level but an asset
    // of the game's prefab file, listed for network instantiation.
    bool prefab = false;
    // The level the object belongs to: 0 for the first, 1 for the one the
    // first "level" line starts, and so on.
    int level = 0;
    Vector3f position{0.0f, 0.0f, 0.0f};
    // Euler angles in degrees.
    Vector3f rotation{0.0f, 0.0f, 0.0f};
    Vector3f scale{1.0f, 1.0f, 1.0f};
    std::string parent;
    std::vector<std::string> components;
    std::vector<SceneScriptDescription> scripts;
    std::vector<SceneJointDescription> joints;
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
    // How far the light reaches (its halo is half as large).
    float lightRange = 10.0f;
    // The light draws a halo around itself.
    bool halo = false;
    // The light has the level's lens flare, which the builder draws into a
    // texture of its own.
    bool flare = false;
    // Its shadows: "" (none), "hard" or "soft".
    std::string lightShadows;
    // Its material is lit per pixel and receives shadows (with "color").
    bool pixelLit = false;
    // The object's camera clears to a sky of these colours: the zenith, the
    // horizon (the sides fade from it up to the zenith) and the ground below
    // the horizon.
    bool hasSkybox = false;
    Vector3f skyZenith{0.0f, 0.0f, 0.0f};
    Vector3f skyHorizon{0.0f, 0.0f, 0.0f};
    Vector3f skyGround{0.0f, 0.0f, 0.0f};
    // Not empty: an animation component plays these clips.
    std::vector<SceneClipDescription> clips;
    // Not empty: the object shows this text in the world in the built-in
    // font, through a text mesh and a mesh renderer, at this character size
    // and anchor (0 upper left to 8 lower right).
    std::string text;
    float textSize = 1.0f;
    int textAnchor = 0;
    // Not empty: a GUI text showing this, pixel correct in the built-in font,
    // at the object's position in fractions of the screen.
    std::string guiText;
    // Above 0: a GUI texture of a square image this many pixels wide, of
    // this colour inside a white frame of 4 pixels kept at its size, centred
    // at the object's position in fractions of the screen.
    int guiTextureSize = 0;
    Vector3f guiTextureColor{1.0f, 1.0f, 1.0f};
    // Above 0: the object plays a looping tone of this pitch in hertz from
    // the start, through an audio source; the clip is Ogg Vorbis made when
    // the level is built.
    float soundHz = 0.0f;
    // Above 0: the object has a short tone of this pitch in hertz that its
    // scripts play (as "audio"): an audio source that does not start by
    // itself.
    float bounceHz = 0.0f;
    // Above 0: the object leaves a trail that lasts this many seconds, this
    // wide at the object and a quarter as wide at its tail, in this colour
    // fading out towards the tail.
    float trailTime = 0.0f;
    float trailWidth = 0.0f;
    Vector3f trailColor{1.0f, 1.0f, 1.0f};
    // Above 0: a fountain of this many sparks a second of this colour rises
    // from the object, falls and bounces off the colliders it meets.
    float sparksRate = 0.0f;
    Vector3f sparksColor{1.0f, 1.0f, 1.0f};
    // Two or more: a line of this width and colour through these world
    // positions.
    std::vector<Vector3f> linePoints;
    float lineWidth = 0.0f;
    Vector3f lineColor{1.0f, 1.0f, 1.0f};
    // Not empty: the object shows a tentacle up its local y axis, skinned to
    // these objects as bones, through a skinned mesh renderer in its colour;
    // skinWidth wide at the base, a third of it at the tip, skinLength long.
    std::vector<std::string> skinBones;
    float skinWidth = 0.0f;
    float skinLength = 0.0f;
    // A network view synchronises the object's transform, reliably and
    // delta compressed.
    bool networkView = false;
};

// A text asset of the game's resources, found by scripts under its path.
struct SceneTextResource
{
    std::string path;
    std::string text;
};

struct SceneDescription
{
    std::string companyName;
    std::string productName;
    // When the start-up configuration dialog shows: 0 never, 1 always, 2
    // while Shift, Ctrl or Alt is held.
    int resolutionDialog = 1;
    // The audio manager's settings: the volume every sound is heard at, the
    // speed of sound in units a second and the Doppler factor (0 is no
    // Doppler shift, 1 the natural one).
    float audioVolume = 1.0f;
    float speedOfSound = 343.3f;
    float dopplerFactor = 0.0f;
    // Script classes that get a script asset although no object of the
    // level starts with them, so scripts can add them by name or create
    // them.
    std::vector<std::string> scripts;
    std::vector<SceneTextResource> textResources;
    // The names of the levels after the first, in their order.
    std::vector<std::string> levels;
    std::vector<SceneObjectDescription> objects;
};

// Empty on success; otherwise "line N: what is wrong", and out is unusable.
std::string ParseSceneDescription(std::string_view text, SceneDescription& out);
