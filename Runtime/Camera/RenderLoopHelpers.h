#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/PersistentObjectSource.h"

#include <string>

class BaseRenderer;
class Camera;
class Material;
class Shader;
class GfxDevice;
class Transform;
struct SceneNode;

// Small pieces the render loop, the shadow code and scripts share when they
// draw objects.

// Multiplies the device's world matrix by an object's matrix and sets the
// normal handling and the mirroring its type flags (Transform scale flags)
// call for: rescaled normals under uniform scale, renormalised ones under
// non-uniform scale only, and the winding flip under odd negative scale.
void SetupObjectMatrix(GfxDevice& device, const Matrix4x4f& matrix, int typeFlags);
// The same, loading the product of the view matrix and the object's matrix
// in place of whatever world matrix the device holds.
void SetupObjectMatrix(GfxDevice& device, const Matrix4x4f& viewMatrix, const Matrix4x4f& matrix, int typeFlags);
// The same with the transform's local-to-world matrix, on the global device.
void SetupObjectMatrixNow(Transform& transform);

// A renderer's per-draw properties (a queued mesh's property block) for
// the draws within the scope: its material holds them from construction and
// gets its own values back at the end, whatever the draw did.
class CustomPropertiesScope
{
public:
    CustomPropertiesScope(BaseRenderer& renderer, int materialIndex);
    ~CustomPropertiesScope();
    CustomPropertiesScope(const CustomPropertiesScope&) = delete;
    CustomPropertiesScope& operator=(const CustomPropertiesScope&) = delete;

    // Whether the renderer put values of its own into its material.
    bool AppliesProperties() const { return m_Applies; }

private:
    bool m_Applies;
};

// How objects sort for drawing: the key orders them, the depth is the
// camera-space z of their bounds' centre. Orthographic cameras sort by that
// depth; perspective ones by minus the squared distance from the camera.
struct SortDepth
{
    float sortKey;
    float depth;
};
SortDepth CalculateSortDepth(Camera& camera, const SceneNode& node);
// What the sort depth reads of a camera, taken once for a frame's objects.
struct SortDepthView
{
    Matrix4x4f worldToCamera;
    Vector3f position;
    bool orthographic;
};
SortDepthView GetSortDepthView(Camera& camera);
SortDepth CalculateSortDepth(const SortDepthView& view, const SceneNode& node);

// What a pass of a given light mode does for an object lit by vertex lights
// (or not) and by pixelLightCount pixel lights.
enum PassKind : int
{
    kPassSkip = 0,
    kPassOnce = 1,
    kPassOnceUnlit = 2,
    kPassPerPixelLight = 3,
};
PassKind GetPassKind(bool vertexLit, int pixelLightCount, int lightMode);

// The device and shader state of an object's first pass (replacing what is
// behind it, writing depth, with the level's ambient and fog) or of a later
// pass (adding to it, depth write off, biased towards the viewer).
void SetupFirstPassState(bool firstPass, const ColorRGBA& materialColor);

// What a material's shader draws as under a replacement shader (null: none)
// and its tag: the shader and sub-shader to use, or a null shader when the
// object is not drawn at all.
struct ResolvedShader
{
    Shader* shader;
    int subShader;
};
ResolvedShader ResolveReplacementShader(Shader& shader, Shader* replacement, const std::string& replacementTag);

// A material the engine makes for itself from shader text, known by its
// instance id in `cached`: made on first use and made again when something
// destroyed it. Null when the text makes no material.
Material* GetOrMakeEngineMaterial(InstanceID& cached, const char* shaderText, uint32_t hideFlags);
