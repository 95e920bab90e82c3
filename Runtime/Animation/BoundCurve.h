#pragma once

#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/LazyObjectRef.h"

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

class Material;
class Object;
class Renderer;
class Transform;

// What one animated target is, as clips name it: the class of the component,
// the path of its transform below the animated one, the attribute (a field
// path or a transform property) and, for script components, the script.
struct CurveBindingKey
{
    ClassID classID = kNoClassID;
    std::string path;
    std::string attribute;
    InstanceID script = 0;

    bool operator<(const CurveBindingKey& other) const
    {
        return std::tie(classID, path, attribute, script) <
               std::tie(other.classID, other.path, other.attribute, other.script);
    }
};
// Every key to the index of its bound record.
using CurveBindingKeyMap = std::map<CurveBindingKey, int>;

// How a bound record writes its value.
enum BoundCurveKind : int32_t
{
    kBindFloat = 1,
    kBindTransformRotation = 2,
    kBindTransformPosition = 3,
    kBindTransformScale = 4,
    kBindBool = 5,
    kBindMaterialFloat = 6,
    kBindMaterialColor = 7,
    kBindMaterialTextureRotation = 8,
    kBindMaterialScaleOffset = 9,
};

// One animated value, resolved so that sampling writes it without names.
struct BoundCurve
{
    // The low 4 bits are the kind; material kinds keep the property index in
    // bits 4-23 and the component in bits 28-31.
    int32_t packedKind = 0;
    // Blends of bit j of the first 31 states animate this record.
    uint32_t stateMask = 0;
    // The component (or renderer) that holds the value.
    Object* targetObject = nullptr;
    // Float and bool fields of engine components: the value's address.
    void* address = nullptr;
    // Script fields: the value's offset in the managed instance of the
    // script component (the instance may move, the offset does not); -1 for
    // others.
    int32_t managedOffset = -1;
    // Material kinds: the index of the bound material.
    int32_t materialIndex = -1;

    int Kind() const { return packedKind & 0xF; }
    int PropertyIndex() const { return (packedKind >> 4) & 0xFFFFF; }
    int Component() const { return (packedKind >> 28) & 0xF; }
    static int32_t PackMaterialKind(int kind, int propertyIndex, int component)
    {
        return kind | ((propertyIndex & 0xFFFFF) << 4) | (component << 28);
    }
};

// A material slot of a renderer that curves write to, and the renderer's own
// instance of it once the first write of an update made one.
struct BoundMaterial
{
    int32_t index = 0;
    Renderer* renderer = nullptr;
    Material* resolved = nullptr;
};

// The change bits a transform property adds to what transforms are told
// after sampling.
constexpr int kAnimatedPositionBit = 1;
constexpr int kAnimatedRotationBit = 2;
constexpr int kAnimatedScaleBit = 8;

struct CurveBindings
{
    std::vector<BoundCurve> records;
    std::vector<BoundMaterial> materials;
    // The top-most animated transforms at and below the animated one.
    std::vector<Transform*> affectedTransforms;
    int changeMask = 0;
};
