/*
 * Resolves the names animation clips use (class, path, attribute, script) into records that can be
 * written without any lookup by name. CurveBinder::BindCurves drives it: for each key BindCurve
 * walks to the transform and its component, then BindProperty chooses the transform, material,
 * script or engine resolver, which fills a CurveTarget. Keys that resolve become dense records;
 * the others are erased from the map. WriteBoundField later stores a sampled float or bool through
 * such a record. Engine type trees are shared between calls in one cache, which ClearCache
 * empties.
 */
#include "Runtime/Animation/CurveBinder.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptFieldLayout.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Utilities/AsciiStrings.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>

namespace
{
// Type trees built for binding: field offsets, no stored form.
constexpr uint32_t kBindingTreeOptions = 2;

// Keyed by class alone, as field offsets are the same for every object of an engine class. Script
// components stay out of it: they share one class ID while their fields differ by script.
std::map<ClassID, std::unique_ptr<TypeTree>>& GetTreeCache()
{
    static std::map<ClassID, std::unique_ptr<TypeTree>> cache;
    return cache;
}

// substr cuts the count to the text's length, so a text shorter than the prefix compares unequal.
bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// The component of the class on the game object; a script key also needs
// the script to match.
Object* FindTargetObject(GameObject& gameObject, ClassID classID, InstanceID script)
{
    // A material is not a component: its curves are bound through the renderer that uses it.
    if (classID == ClassIDs::kMaterial)
        classID = ClassIDs::kRenderer;
    if (classID != ClassIDs::kMonoBehaviour)
        return gameObject.GetComponentOfClass(classID);
    // One game object can carry several script components of the same class ID, so each is tested
    // for its script. The first match wins.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        auto* behaviour = ObjectCast<MonoBehaviour>(gameObject.GetComponentAtIndex(i));
        if (behaviour != nullptr && behaviour->GetScriptID() == script)
            return behaviour;
    }
    return nullptr;
}

// False leaves target untouched, so BindProperty can go on and try the attribute as an ordinary
// engine field.
bool BindTransformProperty(Object& targetObject, std::string_view attribute, CurveTarget& target)
{
    static constexpr struct
    {
        std::string_view name;
        int kind;
    } kProperties[] = {
        {"m_LocalPosition", kBindTransformPosition},
        {"m_LocalScale", kBindTransformScale},
        {"m_LocalRotation", kBindTransformRotation},
    };
    for (const auto& property : kProperties)
    {
        if (attribute == property.name)
        {
            target.targetObject = &targetObject;
            target.packedKind = property.kind;
            return true;
        }
    }
    return false;
}

// "[slot].property.component", the slot and component optional.
bool BindMaterialProperty(Object& renderer, std::string_view attribute, CurveTarget& target)
{
    int slot = 0;
    if (StartsWith(attribute, "["))
    {
        const size_t dot = attribute.find('.');
        if (dot == std::string_view::npos)
            return false;
        // For "[2]._Color.g" the dot is at 3, so "2]" is parsed as the slot and "_Color.g" remains
        // as the attribute.
        slot = StringToInt(attribute.substr(1, dot - 1));
        attribute = attribute.substr(dot + 1);
    }
    const size_t dot = attribute.find('.');
    if (dot == std::string_view::npos)
    {
        // Without a dot the whole attribute names a float property, which has a single component,
        // 0.
        target.packedKind = BoundCurve::PackMaterialKind(kBindMaterialFloat, FastPropertyName(attribute).index, 0);
    }
    else
    {
        const std::string_view suffix = attribute.substr(dot + 1);
        // Needed for two-part suffixes: in "_MainTex.offset.y" the first letter of the suffix
        // picks the kind and the last letter picks the axis.
        const char lastLetter = attribute.back();
        int kind = kBindMaterialColor;
        int component = 0;
        // The first letter alone decides the case. An empty suffix, as in "_Color.", becomes '\0'
        // and ends in the default, unbound.
        switch (suffix.empty() ? '\0' : suffix.front())
        {
        case 'a':
        case 'w':
            component = 3;
            break;
        case 'b':
        case 'z':
            component = 2;
            break;
        case 'g':
        case 'y':
            component = 1;
            break;
        case 'x':
            component = 0;
            break;
        case 'r':
            // A lone "r" is the red component, 0, of a colour; a longer suffix starting with r
            // means texture rotation.
            if (suffix.size() > 1)
                kind = kBindMaterialTextureRotation;
            break;
        case 'o':
            kind = kBindMaterialScaleOffset;
            // Scale and offset share one four-part value: scale x and y are components 0 and 1,
            // offset x and y are 2 and 3.
            component = lastLetter == 'x' ? 2 : 3;
            break;
        case 's':
            kind = kBindMaterialScaleOffset;
            component = lastLetter == 'x' ? 0 : 1;
            break;
        default:
            return false;
        }
        const FastPropertyName property(attribute.substr(0, dot));
        // Kind 7, property 5 and component 3 pack to 0x30000057: 7 in the low bits, 5 shifted by
        // 4, 3 shifted by 28.
        target.packedKind = BoundCurve::PackMaterialKind(kind, property.index, component);
    }
    target.targetObject = &renderer;
    target.materialSlot = slot;
    return true;
}

// 0 means the type cannot be animated; no BoundCurveKind has that value.
int KindOfFieldType(const std::string& type)
{
    if (type == "float")
        return kBindFloat;
    if (type == "bool")
        return kBindBool;
    return 0;
}

// The float or bool field of the script stored under name: its place in the
// instance, header included, and its binding kind. A managed Boolean is
// stored as "UInt8", like a byte, so only the class's layout tells which of
// the two a field is; the type tree is built from copies of the values, so
// the place comes from the layout too. False for any other field.
bool FindScriptField(const MonoBehaviour& behaviour, const std::string& name, CurveTarget& target)
{
    for (const ScriptField& field : CollectScriptFields(behaviour.GetScriptClass(), 0))
    {
        if (field.isArray || name != field.name)
            continue;
        // The name is found but holds another type, so the search ends here.
        if (field.kind != ScriptFieldKind::kFloat && field.kind != ScriptFieldKind::kBool)
            return false;
        target.packedKind = field.kind == ScriptFieldKind::kFloat ? kBindFloat : kBindBool;
        // The offset is kept instead of an address because the managed instance may move between
        // writes.
        target.managedOffset = static_cast<int32_t>(field.offset);
        return true;
    }
    return false;
}

bool BindScriptField(MonoBehaviour& behaviour, std::string_view attribute, CurveTarget& target)
{
    if (behaviour.GetInstance() == nullptr)
        return false;
    TypeTree tree;
    // Built anew for every key, since the tree depends on this behaviour's script.
    BuildObjectTypeTree(behaviour, tree, kBindingTreeOptions);
    const TypeTree* node = FindTypeTreeNodeByPath(tree, attribute);
    if (node == nullptr)
        return false;
    if (node->m_ByteOffset >= 0)
    {
        // A field of the component itself.
        const int kind = KindOfFieldType(node->m_Type);
        if (kind == 0)
            return false;
        target.address = reinterpret_cast<uint8_t*>(&behaviour) + node->m_ByteOffset;
        target.packedKind = kind;
    }
    else
    {
        // Only the script's own top-level fields live in the instance; a
        // nested record or an array element may be another object.
        if (node->m_Father != &tree || !FindScriptField(behaviour, node->m_Name, target))
            return false;
    }
    target.targetObject = &behaviour;
    return true;
}

bool BindEngineField(ClassID classID, Object& targetObject, std::string_view attribute, CurveTarget& target)
{
    // The reference into the map lets a missing entry be filled in place. The first object bound
    // of a class supplies the tree for all later ones.
    std::unique_ptr<TypeTree>& cached = GetTreeCache()[classID];
    if (cached == nullptr)
    {
        cached = std::make_unique<TypeTree>();
        BuildObjectTypeTree(targetObject, *cached, kBindingTreeOptions);
    }
    const TypeTree* node = FindTypeTreeNodeByPath(*cached, attribute);
    if (node == nullptr || node->m_ByteOffset < 0)
        return false;
    const int kind = KindOfFieldType(node->m_Type);
    if (kind == 0)
        return false;
    target.targetObject = &targetObject;
    // The offset comes from the shared tree but the address is this object's own, so it holds only
    // while the object lives.
    target.address = reinterpret_cast<uint8_t*>(&targetObject) + node->m_ByteOffset;
    target.packedKind = kind;
    return true;
}

// Animated transforms taken from the root down; below an animated one
// nothing more is looked at.
void CollectAffectedTransforms(Transform& transform, const std::set<Transform*>& animated, std::vector<Transform*>& out)
{
    if (animated.count(&transform) != 0)
    {
        out.push_back(&transform);
        return;
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        if (Transform* child = transform.GetChild(i))
            CollectAffectedTransforms(*child, animated, out);
    }
}
} // namespace

// Transform attributes other than position, rotation and scale fall through to BindEngineField.
// Material keys do not fall through: their result is final.
bool CurveBinder::BindProperty(ClassID classID, Object& targetObject, std::string_view attribute, CurveTarget& target)
{
    target = CurveTarget{};
    if (classID == ClassIDs::kTransform && BindTransformProperty(targetObject, attribute, target))
        return true;
    if (classID == ClassIDs::kMaterial)
        return BindMaterialProperty(targetObject, attribute, target);
    if (auto* behaviour = ObjectCast<MonoBehaviour>(&targetObject))
        return BindScriptField(*behaviour, attribute, target);
    return BindEngineField(classID, targetObject, attribute, target);
}

// An empty path means root itself. A missing transform, game object or component makes the key
// unbound.
bool CurveBinder::BindCurve(const CurveBindingKey& key, Transform& root, CurveTarget& target)
{
    Transform* transform = key.path.empty() ? &root : root.Find(key.path);
    if (transform == nullptr)
        return false;
    GameObject* gameObject = transform->GetGameObjectOrNull();
    if (gameObject == nullptr)
        return false;
    Object* targetObject = FindTargetObject(*gameObject, key.classID, key.script);
    if (targetObject == nullptr)
        return false;
    return BindProperty(key.classID, *targetObject, key.attribute, target);
}

// The indices in keys must be distinct and below keys.size(), as they address the two scratch
// vectors. On return the map holds new numbers, so anything indexed by the old ones has to be
// rebuilt. The new records start with a stateMask of 0.
void CurveBinder::BindCurves(CurveBindingKeyMap& keys, Transform& root, CurveBindings& bindings)
{
    bindings.materials.clear();
    bindings.affectedTransforms.clear();
    bindings.changeMask = 0;
    std::set<Transform*> animated;
    std::vector<BoundCurve> kept(keys.size());
    std::vector<bool> bound(keys.size(), false);

    for (auto it = keys.begin(); it != keys.end(); ++it)
    {
        const CurveBindingKey& key = it->first;
        const size_t index = static_cast<size_t>(it->second);
        CurveTarget target;
        if (!BindCurve(key, root, target))
            continue;
        BoundCurve& record = kept[index];
        record.packedKind = target.packedKind;
        record.targetObject = target.targetObject;
        record.address = target.address;
        record.managedOffset = target.managedOffset;
        bound[index] = true;
        const int kind = record.Kind();
        if (kind == kBindTransformRotation || kind == kBindTransformPosition || kind == kBindTransformScale)
        {
            animated.insert(static_cast<Transform*>(target.targetObject));
            // Bits add up over all keys: position and rotation curves together give 1 | 2 = 3.
            bindings.changeMask |= kind == kBindTransformRotation   ? kAnimatedRotationBit
                                   : kind == kBindTransformPosition ? kAnimatedPositionBit
                                                                    : kAnimatedScaleBit;
        }
        else if (kind >= kBindMaterialFloat)
        {
            // The cast holds because material keys were resolved to a renderer in
            // FindTargetObject. The range test relies on the material kinds being the last in the
            // enum.
            auto* renderer = static_cast<Renderer*>(target.targetObject);
            auto found = std::find_if(bindings.materials.begin(), bindings.materials.end(),
                                      [&](const BoundMaterial& material) {
                                          return material.renderer == renderer && material.index == target.materialSlot;
                                      });
            // Records writing the same slot of the same renderer share one entry: "_Color.r" and
            // "_Color.g" get the same materialIndex. insert returns a valid iterator even when the
            // vector has grown.
            if (found == bindings.materials.end())
                found =
                    bindings.materials.insert(bindings.materials.end(), BoundMaterial{target.materialSlot, renderer});
            record.materialIndex = static_cast<int32_t>(found - bindings.materials.begin());
        }
    }

    // Unbound keys leave; the rest are numbered again in key order, so
    // records of one component sit side by side.
    bindings.records.clear();
    // If three keys in map order hold 2, 0 and 1 and the second is unbound, it is erased, the
    // first becomes 0 and the third becomes 1. The old index must be read before it is
    // overwritten, since kept and bound still go by it.
    for (auto it = keys.begin(); it != keys.end();)
    {
        const size_t index = static_cast<size_t>(it->second);
        if (!bound[index])
        {
            it = keys.erase(it);
            continue;
        }
        it->second = static_cast<int>(bindings.records.size());
        bindings.records.push_back(kept[index]);
        ++it;
    }
    CollectAffectedTransforms(root, animated, bindings.affectedTransforms);
}

// Meant for float and bool records: every kind but kBindFloat is written as a single bool byte.
void WriteBoundField(Object& targetObject, void* address, int32_t managedOffset, int kind, float value)
{
    uint8_t* written = static_cast<uint8_t*>(address);
    if (managedOffset >= 0)
    {
        // Looked up on each write, as the instance may have moved since binding. With no instance
        // the value is dropped.
        MonoObject* instance = static_cast<MonoBehaviour&>(targetObject).GetInstance();
        if (instance == nullptr)
            return;
        written = reinterpret_cast<uint8_t*>(instance) + managedOffset;
    }
    // A bool turns true only beyond 0.001 either side of zero: 0.0005 writes 0, while 0.5 and -1
    // write 1.
    if (kind == kBindFloat)
        std::memcpy(written, &value, sizeof(value));
    else
        *written = (value > 0.001f || value < -0.001f) ? 1 : 0;
}

// Existing records stay usable, as they keep addresses and kinds and no pointer into a tree. The
// next engine field bound builds its class's tree again.
void CurveBinder::ClearCache()
{
    GetTreeCache().clear();
}
