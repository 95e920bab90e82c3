#pragma once

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/TransferFunctions/SerializeMath.h"

#include <map>

class PropertySheet;

// The stored value of a texture property: the texture and its tiling.
struct KorvaTexEnv
{
    PPtr<Texture> m_Texture;
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};

    static const char* GetTypeString() { return "KorvaTexEnv"; }
    static constexpr int kMinimumStreamSize = 24;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Offset, "m_Offset");
    }
};

// The property values a material or a shader stores: textures, floats
// (ranges too) and colours (vectors too), each keyed by property name. Maps
// are ordered by interned index, which differs between runs: never compare
// stored bytes across runs. It is the saved view of a material's values; the
// passes read a PropertySheet built from it. Main thread only.
class KorvaPropertySheet
{
public:
    using TexEnvs = std::map<FastPropertyName, KorvaTexEnv>;
    using Floats = std::map<FastPropertyName, float>;
    using Colors = std::map<FastPropertyName, ColorRGBA>;

    static const char* GetTypeString() { return "KorvaPropertySheet"; }
    static constexpr int kMinimumStreamSize = 12;
    // Reading empties each map first; a name stored twice keeps its first
    // value. A pointer remap visits the textures without changing them.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.DeclareVersion(2);
        if constexpr (TransferFunction::IsRemappingPointers())
        {
            for (auto& entry : m_TexEnvs)
            {
                InstanceID texture = entry.second.m_Texture.GetInstanceID();
                transfer.TransferPersistentPointer(texture);
            }
        }
        else
        {
            transfer.Transfer(m_TexEnvs, "m_TexEnvs");
            transfer.Transfer(m_Floats, "m_Floats");
            transfer.Transfer(m_Colors, "m_Colors");
        }
    }

    // Inserts every entry of other whose name this sheet lacks.
    void AddMissingFrom(const KorvaPropertySheet& other);
    // Inserts the floats, vectors and textures (with the scale and offset of
    // their texture matrix) of a runtime sheet whose names this sheet lacks.
    void AddFromPropertySheet(const PropertySheet& sheet);
    // Erases the textures the runtime sheet has no texture property for.
    void RemoveTexEnvsNotIn(const PropertySheet& sheet);
    // Overwrites the runtime sheet's values of the names it declares with
    // the stored ones; stored names it does not declare are ignored. Loads
    // stored textures as needed.
    void ApplyTo(PropertySheet& sheet) const;
    // Unbinds every stored texture whose dimension differs from the bind
    // dimension of the runtime sheet's property of that name (unless that
    // takes any dimension). May load textures. True when one was unbound.
    bool ClearMismatchedTextures(const PropertySheet& sheet);
    void Clear();

    TexEnvs m_TexEnvs;
    Floats m_Floats;
    Colors m_Colors;
};
