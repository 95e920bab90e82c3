/*
 * Holds the table of engine classes and the compile-time functions that look things up in it and
 * check declarations against it. FindClassTableRow turns a class name into a row index, and the id
 * lookups and agreement checks below read the row through that index. The static_assert tests the
 * table wherever this header is included, so an ill-formed row stops the build before an id from
 * it is used. The paired overloads tell a class that gives its own id from one that gives none by
 * the argument count alone. The constants in ClassIDs are derived from the same rows, so no id is
 * written twice.
 */
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

// Class ids are stored in serialized files: this table is part of the file
// format and no row may change. Every engine class is a row here, with its
// name, base and abstract flag; ids the table leaves out are not assigned.
// KORVA_CLASS takes a class's id from its row and refuses a base other than
// the row's, so classes that exist only as stand-ins (in tests) or that are
// not written yet still have one id, here. Code that needs the id of a class
// it cannot include names it through ClassIDs (ClassIDs::kMaterial).

using ClassID = int32_t;
// Lies below every id of the table, so it can mark a failed lookup and also serve as the starting
// value of the ascending-order check. Zero could not do this, because it is the id of Object.
constexpr ClassID kNoClassID = -1;

// Test-only classes (outside the table) give their own id, from here up.
constexpr ClassID kFirstTestOnlyClassID = 1000;

// One class of the table. The string views point at literals, which live as long as the program,
// so rows can be copied and kept freely.
struct ClassTableRow
{
    // Between 0 and kFirstTestOnlyClassID - 1, and unique; IsClassTableWellFormed enforces both.
    ClassID classID;
    // The lookup key, compared exactly and with case. FindClassTableRow returns the first match,
    // so a name has to stand in one row only.
    std::string_view name;
    // The direct base, not just some ancestor: Cubemap names Texture2D, and Texture is reached
    // only through the row of Texture2D.
    std::string_view baseName; // empty for Object
    // Says whether the class itself is abstract, not whether others derive from it: Texture2D is
    // false here and is still the base of Cubemap.
    bool isAbstract;
};

// In ascending id order.
inline constexpr ClassTableRow kClassTable[] = {
    {0, "Object", "", true},
    {1, "GameObject", "EditorExtension", false},
    {2, "Component", "EditorExtension", false},
    {3, "LevelGameManager", "GameManager", true},
    {4, "Transform", "Component", false},
    {5, "TimeManager", "GlobalGameManager", false},
    {6, "GlobalGameManager", "GameManager", true},
    {7, "BehaviourManager", "BaseBehaviourManager", false},
    {8, "Behaviour", "Component", true},
    {9, "GameManager", "EditorExtension", true},
    {11, "AudioManager", "GlobalGameManager", false},
    {12, "ParticleAnimator", "Component", false},
    {13, "InputManager", "GlobalGameManager", false},
    {15, "EllipsoidParticleEmitter", "ParticleEmitter", false},
    {16, "Filter", "Component", true},
    {17, "Pipeline", "Component", false},
    {18, "EditorExtension", "Object", false},
    {20, "Camera", "Behaviour", false},
    {21, "Material", "NamedObject", false},
    {23, "MeshRenderer", "Renderer", false},
    {25, "Renderer", "Component", true},
    {26, "ParticleRenderer", "Renderer", false},
    {27, "Texture", "NamedObject", true},
    {28, "Texture2D", "Texture", false},
    {29, "Scene", "LevelGameManager", false},
    {30, "RenderManager", "GlobalGameManager", false},
    {31, "PipelineManager", "LevelGameManager", false},
    {33, "MeshFilter", "Component", false},
    {34, "BaseBehaviourManager", "LevelGameManager", true},
    {35, "LateBehaviourManager", "BaseBehaviourManager", false},
    {43, "Mesh", "NamedObject", false},
    {45, "Skybox", "RenderLayer", false},
    {46, "FixedBehaviourManager", "BaseBehaviourManager", false},
    {47, "QualitySettings", "GlobalGameManager", false},
    {48, "Shader", "TextAsset", false},
    {49, "TextAsset", "NamedObject", false},
    {52, "NotificationManager", "GlobalGameManager", false},
    {54, "Rigidbody", "Component", false},
    {55, "PhysicsManager", "GlobalGameManager", false},
    {56, "Collider", "Component", true},
    {57, "Joint", "Component", true},
    {59, "HingeJoint", "Joint", false},
    {63, "UpdateManager", "BaseBehaviourManager", false},
    {64, "MeshCollider", "Collider", false},
    {65, "BoxCollider", "Collider", false},
    {67, "RenderLayer", "Behaviour", true},
    {71, "AnimationManager", "GlobalGameManager", false},
    {74, "AnimationClip", "NamedObject", false},
    {75, "ConstantForce", "Behaviour", false},
    {76, "WorldParticleCollider", "Component", false},
    {78, "TagManager", "GlobalGameManager", false},
    {81, "AudioListener", "Behaviour", false},
    {82, "AudioSource", "Behaviour", false},
    {83, "AudioClip", "NamedObject", false},
    {84, "RenderTexture", "Texture", false},
    {87, "MeshParticleEmitter", "ParticleEmitter", false},
    {88, "ParticleEmitter", "Component", true},
    {89, "Cubemap", "Texture2D", false},
    {92, "GUILayer", "RenderLayer", false},
    {93, "TextureRect", "Texture2D", false},
    {94, "ScriptMapper", "GlobalGameManager", false},
    {96, "TrailRenderer", "Renderer", false},
    {98, "DelayedCallManager", "GlobalGameManager", false},
    {102, "TextMesh", "Component", false},
    {104, "RenderSettings", "LevelGameManager", false},
    {108, "Light", "Behaviour", false},
    {109, "CGProgram", "TextAsset", false},
    {111, "Animation", "Behaviour", false},
    {114, "MonoBehaviour", "Behaviour", false},
    {115, "MonoScript", "TextAsset", false},
    {116, "MonoManager", "GlobalGameManager", false},
    {117, "Texture3D", "Texture2D", false},
    {119, "Projector", "Behaviour", false},
    {120, "LineRenderer", "Renderer", false},
    {121, "Flare", "NamedObject", false},
    {122, "Halo", "Behaviour", false},
    {123, "LensFlare", "Behaviour", false},
    {124, "FlareLayer", "RenderLayer", false},
    {125, "HaloLayer", "RenderLayer", false},
    {127, "HaloManager", "LevelGameManager", false},
    {128, "Font", "NamedObject", false},
    {129, "PlayerSettings", "GlobalGameManager", false},
    {130, "NamedObject", "EditorExtension", true},
    {131, "GUITexture", "GUIElement", false},
    {132, "GUIText", "GUIElement", false},
    {133, "GUIElement", "Behaviour", true},
    {134, "PhysicMaterial", "NamedObject", false},
    {135, "SphereCollider", "Collider", false},
    {136, "CapsuleCollider", "Collider", false},
    {137, "SkinnedMeshRenderer", "Renderer", false},
    {138, "FixedJoint", "Joint", false},
    {140, "RaycastCollider", "Collider", false},
    {141, "BuildSettings", "GlobalGameManager", false},
    {142, "AssetBundle", "NamedObject", false},
    {143, "CharacterController", "Collider", false},
    {144, "CharacterJoint", "Joint", false},
    {145, "SpringJoint", "Joint", false},
    {146, "WheelCollider", "Collider", false},
    {147, "ResourceManager", "GlobalGameManager", false},
    {148, "NetworkView", "Behaviour", false},
    {149, "NetworkManager", "GlobalGameManager", false},
    {150, "PreloadData", "NamedObject", false},
    {152, "MovieTexture", "Texture", false},
    {153, "ConfigurableJoint", "Joint", false},
    {154, "TerrainCollider", "Collider", false},
    {155, "MasterServerInterface", "GlobalGameManager", false},
    {156, "TerrainData", "NamedObject", false},
    {157, "LightmapSettings", "LevelGameManager", false},
};

// Rows in ascending id order, each base a row of the table.
consteval bool IsClassTableWellFormed()
{
    // Starting at -1 lets the first row have id 0, while a negative first id already fails the
    // comparison below.
    ClassID previous = kNoClassID;
    for (const ClassTableRow& row : kClassTable)
    {
        // The comparison is strict, so a repeated id fails as well as one out of order: 9 followed
        // by 11 passes, 11 followed by 11 does not. The upper bound makes 999 the highest id a row
        // can have, which keeps the table apart from the ids of test-only classes.
        if (row.classID <= previous || row.classID >= kFirstTestOnlyClassID)
            return false;
        // Gaps between ids are allowed, so only the last id seen has to be remembered.
        previous = row.classID;
        // A row without a base is a root and needs no search.
        bool baseFound = row.baseName.empty();
        // The whole table is searched, not just the rows above, because a base may have a higher
        // id than its derived class: LevelGameManager is 3 and its base GameManager is 9.
        for (const ClassTableRow& base : kClassTable)
            baseFound = baseFound || base.name == row.baseName;
        // Catches a misspelt base name here, where otherwise the mismatch would show up only when
        // the class itself is declared.
        if (!baseFound)
            return false;
    }
    // Reached only when every row has passed both tests.
    return true;
}
// Being consteval, the check costs nothing at run time; a table that breaks a rule does not
// compile.
static_assert(IsClassTableWellFormed());

// The index of the row of the class named `name`, -1 when the table has none.
constexpr int FindClassTableRow(std::string_view name)
{
    // A linear scan, since the rows are sorted by id and not by name. The size is cast to int so
    // that the index has the same signed type as the result, which needs -1 for a miss.
    for (int index = 0; index < static_cast<int>(std::size(kClassTable)); ++index)
    {
        // The result is a position in the table, not a class id: Material is found at an index
        // smaller than its id 21, because of the gaps. Callers have to go through
        // kClassTable[index].classID.
        if (kClassTable[index].name == name)
            return index;
    }
    // Callers must test for this before indexing; each function below does so with row < 0 or row
    // >= 0.
    return -1;
}

// The id of a class of the table; a name outside it does not compile.
consteval ClassID ClassIDOf(std::string_view name)
{
    // For "Material" this finds the row {21, "Material", ...}, and the function yields 21.
    const int row = FindClassTableRow(name);
    // A throw cannot be part of a constant expression, so reaching it turns the call into a
    // compile error that points at this line. No exception is ever thrown at run time.
    if (row < 0)
        throw "not a class of the class table";
    return kClassTable[row].classID;
}

// The checks behind KORVA_CLASS. A class of the table gives no id and takes
// its row's; any other class is test-only and gives an id from
// kFirstTestOnlyClassID up.
consteval ClassID DeclaredClassID(std::string_view name)
{
    // Overload for a class declared without an id of its own.
    const int row = FindClassTableRow(name);
    // An unknown name gives kNoClassID instead of a compile error as in ClassIDOf;
    // IsOtherClassWithTestOnlyID, called with the same single argument, is the check that reports
    // it.
    return row >= 0 ? kClassTable[row].classID : kNoClassID;
}

// Overload for a class declared with its own id. The id is passed through untested and without a
// look at the table, so it is only valid together with the two checks below, which cover the name
// and the range.
consteval ClassID DeclaredClassID(std::string_view /*name*/, ClassID testOnlyID)
{
    // For a test class given 1000 the result is 1000.
    return testOnlyID;
}

// Without an id there is nothing for this check to refuse, whatever the name. The overload exists
// so that the same call can be written with or without an id.
consteval bool IsTableClassWithoutOwnID(std::string_view /*name*/)
{
    return true;
}

// False only when a class of the table also brings an id: ("Material", 1000) fails, since Material
// has to take 21 from its row.
consteval bool IsTableClassWithoutOwnID(std::string_view name, ClassID /*testOnlyID*/)
{
    return FindClassTableRow(name) < 0;
}

// With no id given, the name has to be in the table, as there is no other source for an id.
consteval bool IsOtherClassWithTestOnlyID(std::string_view name)
{
    return FindClassTableRow(name) >= 0;
}

// Passes any class of the table, because an id given for one of those is already refused by
// IsTableClassWithoutOwnID. That way each wrong declaration fails exactly one of the two checks,
// and its message can be specific.
consteval bool IsOtherClassWithTestOnlyID(std::string_view name, ClassID testOnlyID)
{
    // For a name outside the table, 1000 passes and 999 fails. There is no upper limit, and two
    // test classes with the same id are not detected here.
    return FindClassTableRow(name) >= 0 || testOnlyID >= kFirstTestOnlyClassID;
}

// Compares with the direct base only: for Cubemap, "Texture2D" agrees and "Texture" does not,
// although Texture is an ancestor.
consteval bool ClassTableAgreesOnBase(std::string_view name, std::string_view baseName)
{
    // A class outside the table has no row to contradict, so a test-only class may have any base.
    const int row = FindClassTableRow(name);
    return row < 0 || kClassTable[row].baseName == baseName;
}

// A class of the table is implemented abstract exactly when its row says so.
consteval bool ClassTableAgreesOnAbstract(std::string_view name, bool isAbstract)
{
    // The comparison works in both directions: an abstract Texture2D is refused just like a
    // concrete Texture. Classes outside the table pass either way.
    const int row = FindClassTableRow(name);
    return row < 0 || kClassTable[row].isAbstract == isAbstract;
}

namespace ClassIDs
{
// Each constant is looked up by name at compile time, so renaming or removing a row breaks the
// build here instead of leaving a stale number. A new row does not get a constant by itself; it
// has to be added by hand. Being inline, each constant is one entity across all translation units
// that include the header.
inline constexpr ClassID kObject = ClassIDOf("Object");
inline constexpr ClassID kGameObject = ClassIDOf("GameObject");
inline constexpr ClassID kComponent = ClassIDOf("Component");
inline constexpr ClassID kLevelGameManager = ClassIDOf("LevelGameManager");
inline constexpr ClassID kTransform = ClassIDOf("Transform");
inline constexpr ClassID kTimeManager = ClassIDOf("TimeManager");
inline constexpr ClassID kGlobalGameManager = ClassIDOf("GlobalGameManager");
inline constexpr ClassID kBehaviourManager = ClassIDOf("BehaviourManager");
inline constexpr ClassID kBehaviour = ClassIDOf("Behaviour");
inline constexpr ClassID kGameManager = ClassIDOf("GameManager");
inline constexpr ClassID kAudioManager = ClassIDOf("AudioManager");
inline constexpr ClassID kParticleAnimator = ClassIDOf("ParticleAnimator");
inline constexpr ClassID kInputManager = ClassIDOf("InputManager");
inline constexpr ClassID kEllipsoidParticleEmitter = ClassIDOf("EllipsoidParticleEmitter");
inline constexpr ClassID kFilter = ClassIDOf("Filter");
inline constexpr ClassID kPipeline = ClassIDOf("Pipeline");
inline constexpr ClassID kEditorExtension = ClassIDOf("EditorExtension");
inline constexpr ClassID kCamera = ClassIDOf("Camera");
inline constexpr ClassID kMaterial = ClassIDOf("Material");
inline constexpr ClassID kMeshRenderer = ClassIDOf("MeshRenderer");
inline constexpr ClassID kRenderer = ClassIDOf("Renderer");
inline constexpr ClassID kParticleRenderer = ClassIDOf("ParticleRenderer");
inline constexpr ClassID kTexture = ClassIDOf("Texture");
inline constexpr ClassID kTexture2D = ClassIDOf("Texture2D");
inline constexpr ClassID kScene = ClassIDOf("Scene");
inline constexpr ClassID kRenderManager = ClassIDOf("RenderManager");
inline constexpr ClassID kPipelineManager = ClassIDOf("PipelineManager");
inline constexpr ClassID kMeshFilter = ClassIDOf("MeshFilter");
inline constexpr ClassID kBaseBehaviourManager = ClassIDOf("BaseBehaviourManager");
inline constexpr ClassID kLateBehaviourManager = ClassIDOf("LateBehaviourManager");
inline constexpr ClassID kMesh = ClassIDOf("Mesh");
inline constexpr ClassID kSkybox = ClassIDOf("Skybox");
inline constexpr ClassID kFixedBehaviourManager = ClassIDOf("FixedBehaviourManager");
inline constexpr ClassID kQualitySettings = ClassIDOf("QualitySettings");
inline constexpr ClassID kShader = ClassIDOf("Shader");
inline constexpr ClassID kTextAsset = ClassIDOf("TextAsset");
inline constexpr ClassID kNotificationManager = ClassIDOf("NotificationManager");
inline constexpr ClassID kRigidbody = ClassIDOf("Rigidbody");
inline constexpr ClassID kPhysicsManager = ClassIDOf("PhysicsManager");
inline constexpr ClassID kCollider = ClassIDOf("Collider");
inline constexpr ClassID kJoint = ClassIDOf("Joint");
inline constexpr ClassID kHingeJoint = ClassIDOf("HingeJoint");
inline constexpr ClassID kUpdateManager = ClassIDOf("UpdateManager");
inline constexpr ClassID kMeshCollider = ClassIDOf("MeshCollider");
inline constexpr ClassID kBoxCollider = ClassIDOf("BoxCollider");
inline constexpr ClassID kRenderLayer = ClassIDOf("RenderLayer");
inline constexpr ClassID kAnimationManager = ClassIDOf("AnimationManager");
inline constexpr ClassID kAnimationClip = ClassIDOf("AnimationClip");
inline constexpr ClassID kConstantForce = ClassIDOf("ConstantForce");
inline constexpr ClassID kWorldParticleCollider = ClassIDOf("WorldParticleCollider");
inline constexpr ClassID kTagManager = ClassIDOf("TagManager");
inline constexpr ClassID kAudioListener = ClassIDOf("AudioListener");
inline constexpr ClassID kAudioSource = ClassIDOf("AudioSource");
inline constexpr ClassID kAudioClip = ClassIDOf("AudioClip");
inline constexpr ClassID kRenderTexture = ClassIDOf("RenderTexture");
inline constexpr ClassID kMeshParticleEmitter = ClassIDOf("MeshParticleEmitter");
inline constexpr ClassID kParticleEmitter = ClassIDOf("ParticleEmitter");
inline constexpr ClassID kCubemap = ClassIDOf("Cubemap");
inline constexpr ClassID kGUILayer = ClassIDOf("GUILayer");
inline constexpr ClassID kTextureRect = ClassIDOf("TextureRect");
inline constexpr ClassID kScriptMapper = ClassIDOf("ScriptMapper");
inline constexpr ClassID kTrailRenderer = ClassIDOf("TrailRenderer");
inline constexpr ClassID kDelayedCallManager = ClassIDOf("DelayedCallManager");
inline constexpr ClassID kTextMesh = ClassIDOf("TextMesh");
inline constexpr ClassID kRenderSettings = ClassIDOf("RenderSettings");
inline constexpr ClassID kLight = ClassIDOf("Light");
inline constexpr ClassID kCGProgram = ClassIDOf("CGProgram");
inline constexpr ClassID kAnimation = ClassIDOf("Animation");
inline constexpr ClassID kMonoBehaviour = ClassIDOf("MonoBehaviour");
inline constexpr ClassID kMonoScript = ClassIDOf("MonoScript");
inline constexpr ClassID kMonoManager = ClassIDOf("MonoManager");
inline constexpr ClassID kTexture3D = ClassIDOf("Texture3D");
inline constexpr ClassID kProjector = ClassIDOf("Projector");
inline constexpr ClassID kLineRenderer = ClassIDOf("LineRenderer");
inline constexpr ClassID kFlare = ClassIDOf("Flare");
inline constexpr ClassID kHalo = ClassIDOf("Halo");
inline constexpr ClassID kLensFlare = ClassIDOf("LensFlare");
inline constexpr ClassID kFlareLayer = ClassIDOf("FlareLayer");
inline constexpr ClassID kHaloLayer = ClassIDOf("HaloLayer");
inline constexpr ClassID kHaloManager = ClassIDOf("HaloManager");
inline constexpr ClassID kFont = ClassIDOf("Font");
inline constexpr ClassID kPlayerSettings = ClassIDOf("PlayerSettings");
inline constexpr ClassID kNamedObject = ClassIDOf("NamedObject");
inline constexpr ClassID kGUITexture = ClassIDOf("GUITexture");
inline constexpr ClassID kGUIText = ClassIDOf("GUIText");
inline constexpr ClassID kGUIElement = ClassIDOf("GUIElement");
inline constexpr ClassID kPhysicMaterial = ClassIDOf("PhysicMaterial");
inline constexpr ClassID kSphereCollider = ClassIDOf("SphereCollider");
inline constexpr ClassID kCapsuleCollider = ClassIDOf("CapsuleCollider");
inline constexpr ClassID kSkinnedMeshRenderer = ClassIDOf("SkinnedMeshRenderer");
inline constexpr ClassID kFixedJoint = ClassIDOf("FixedJoint");
inline constexpr ClassID kRaycastCollider = ClassIDOf("RaycastCollider");
inline constexpr ClassID kBuildSettings = ClassIDOf("BuildSettings");
inline constexpr ClassID kAssetBundle = ClassIDOf("AssetBundle");
inline constexpr ClassID kCharacterController = ClassIDOf("CharacterController");
inline constexpr ClassID kCharacterJoint = ClassIDOf("CharacterJoint");
inline constexpr ClassID kSpringJoint = ClassIDOf("SpringJoint");
inline constexpr ClassID kWheelCollider = ClassIDOf("WheelCollider");
inline constexpr ClassID kResourceManager = ClassIDOf("ResourceManager");
inline constexpr ClassID kNetworkView = ClassIDOf("NetworkView");
inline constexpr ClassID kNetworkManager = ClassIDOf("NetworkManager");
inline constexpr ClassID kPreloadData = ClassIDOf("PreloadData");
inline constexpr ClassID kMovieTexture = ClassIDOf("MovieTexture");
inline constexpr ClassID kConfigurableJoint = ClassIDOf("ConfigurableJoint");
inline constexpr ClassID kTerrainCollider = ClassIDOf("TerrainCollider");
inline constexpr ClassID kMasterServerInterface = ClassIDOf("MasterServerInterface");
inline constexpr ClassID kTerrainData = ClassIDOf("TerrainData");
inline constexpr ClassID kLightmapSettings = ClassIDOf("LightmapSettings");
} // namespace ClassIDs
