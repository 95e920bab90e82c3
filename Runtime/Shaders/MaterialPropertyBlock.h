#pragma once

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

#include <cstddef>
#include <cstdint>
#include <mutex>

class Material;
class PropertySheet;

// Per-draw property overrides: records of (property name index, kind,
// payload) back to back in a fixed 144-byte buffer, applied to a material's
// runtime sheet before each pass of the draw and taken away again after it,
// so that the material and every other renderer using it keep their values.
// A record that does not fit is refused and the block stays as it was.
// Reference counted for the scripting side, whose finaliser may release it
// on another thread: the count is guarded; everything else is main thread
// only.
class MaterialPropertyBlock
{
public:
    static constexpr size_t kCapacity = 144;
    enum RecordKind : int32_t
    {
        kRecordFloat = 0,
        kRecordVector = 1,
        kRecordMatrix = 2,
    };
    // Name and kind, then the payload.
    static constexpr size_t kRecordHeaderSize = 8;
    static constexpr size_t kFloatRecordSize = kRecordHeaderSize + 4;
    static constexpr size_t kVectorRecordSize = kRecordHeaderSize + 16;
    static constexpr size_t kMatrixRecordSize = kRecordHeaderSize + 64;

    // A new block holding one reference.
    static MaterialPropertyBlock* Create() { return new MaterialPropertyBlock(); }
    void AddRef();
    // Deletes the block when the last reference goes.
    void Release();

    // Appends a record when it fits; false and unchanged otherwise.
    bool AddBytes(const void* record, size_t size);
    bool AddFloat(FastPropertyName name, float value);
    bool AddVector(FastPropertyName name, const Vector4f& value);
    bool AddMatrix(FastPropertyName name, const Matrix4x4f& value);
    void Clear() { m_Used = 0; }
    size_t GetUsedSize() const { return m_Used; }
    // The records back to back, GetUsedSize bytes.
    const uint8_t* GetBytes() const { return m_Bytes; }

    // Writes the records into the material's runtime sheet (built when
    // needed) in order, for one draw: RevertAppliedPropertyBlock puts back
    // what they replaced, and applying a block first puts back the last
    // one's. A record of an unknown kind, or one cut short, ends the walk.
    void ApplyTo(Material& material) const;

private:
    MaterialPropertyBlock() = default;
    ~MaterialPropertyBlock() = default;
    bool AddRecord(FastPropertyName name, RecordKind kind, const void* payload, size_t payloadSize);

    uint8_t m_Bytes[kCapacity] = {};
    size_t m_Used = 0;
    std::mutex m_CountMutex;
    int m_ReferenceCount = 1;
};

// Puts back the values the last applied block replaced in its material's
// sheet (taking out the ones it added); nothing when there is nothing to put
// back, or when the material dropped that sheet meanwhile (destroyed,
// rebuilt). The render loops call it after each draw.
void RevertAppliedPropertyBlock();
// Whether an applied block's values are in a material's sheet.
bool HasAppliedPropertyBlock();
// A sheet about to be deleted: a block's values in it need no putting back
// (a new sheet may later take its address).
void ForgetPropertyBlockAppliedTo(const PropertySheet& sheet);
