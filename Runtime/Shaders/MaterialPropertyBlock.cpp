/*
 * Packs overrides into a byte buffer and lends them to a material's runtime sheet for a draw.
 * ApplyTo walks the records, and for each one Remember notes the sheet's old value before the new
 * one is written. RevertAppliedPropertyBlock then undoes the notes through PutBack. The notes live
 * in the single s_Applied, so one block at most is in effect at a time, across materials too. The
 * sheet is written directly, leaving the material's saved values and dirty state alone.
 */
#include "Runtime/Shaders/MaterialPropertyBlock.h"

#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"

#include <cstring>

namespace
{
// A value as it was before a block's record replaced it.
struct ReplacedValue
{
    FastPropertyName name;
    int32_t kind;
    // False makes PutBack remove the name instead of writing a value, so the sheet again reports
    // it as absent.
    bool existed;
    // Sized for the largest kind; a float uses data[0] and a vector data[0] to data[3].
    Matrix4x4f value;
};

// What the last applied block replaced, and in which sheet; a material
// forgets it when it deletes that sheet. A block holds at most
// kCapacity / kFloatRecordSize records.
struct AppliedBlock
{
    PropertySheet* sheet = nullptr;
    int count = 0;
    // 144 / 12 = 12 entries. Other records are longer, so a walk over a full buffer cannot
    // remember more.
    ReplacedValue replaced[MaterialPropertyBlock::kCapacity / MaterialPropertyBlock::kFloatRecordSize];
};

AppliedBlock s_Applied;

// Must run before the sheet is written. It does not check the count, relying on each walk starting
// at 0.
void Remember(const PropertySheet& sheet, FastPropertyName name, int32_t kind)
{
    ReplacedValue& replaced = s_Applied.replaced[s_Applied.count++];
    replaced.name = name;
    replaced.kind = kind;
    replaced.existed = false;
    if (kind == MaterialPropertyBlock::kRecordFloat)
    {
        if (const float* value = sheet.FindFloat(name))
        {
            replaced.existed = true;
            replaced.value.data[0] = *value;
        }
    }
    else if (kind == MaterialPropertyBlock::kRecordVector)
    {
        if (const Vector4f* value = sheet.FindVector(name))
        {
            replaced.existed = true;
            std::memcpy(replaced.value.data, value->GetPtr(), sizeof(float) * 4);
        }
    }
    else if (const Matrix4x4f* value = sheet.FindMatrix(name))
    {
        replaced.existed = true;
        replaced.value = *value;
    }
}

void PutBack(PropertySheet& sheet, const ReplacedValue& replaced)
{
    const float* value = replaced.value.data;
    switch (replaced.kind)
    {
    case MaterialPropertyBlock::kRecordFloat:
        if (replaced.existed)
            sheet.SetFloat(replaced.name, value[0]);
        else
            sheet.RemoveFloat(replaced.name);
        break;
    case MaterialPropertyBlock::kRecordVector:
        if (replaced.existed)
            sheet.SetVector(replaced.name, Vector4f{value[0], value[1], value[2], value[3]});
        else
            sheet.RemoveVector(replaced.name);
        break;
    default:
        if (replaced.existed)
            sheet.SetMatrix(replaced.name, replaced.value);
        else
            sheet.RemoveMatrix(replaced.name);
        break;
    }
}
} // namespace

void MaterialPropertyBlock::AddRef()
{
    std::lock_guard<std::mutex> lock(m_CountMutex);
    ++m_ReferenceCount;
}

void MaterialPropertyBlock::Release()
{
    bool last = false;
    {
        std::lock_guard<std::mutex> lock(m_CountMutex);
        last = --m_ReferenceCount == 0;
    }
    // Deleted after the lock's scope has ended, because the mutex is a member and must not be
    // destroyed while held.
    if (last)
        delete this;
}

bool MaterialPropertyBlock::AddBytes(const void* record, size_t size)
{
    // m_Used never exceeds kCapacity, so the subtraction cannot wrap, whereas m_Used + size could.
    // With 132 bytes used a 12-byte float still fits; the next one is refused.
    if (size > kCapacity - m_Used)
        return false;
    std::memcpy(m_Bytes + m_Used, record, size);
    m_Used += size;
    return true;
}

bool MaterialPropertyBlock::AddRecord(FastPropertyName name, RecordKind kind, const void* payload, size_t payloadSize)
{
    // 72 bytes, the longest record, so the payload may be at most 64.
    uint8_t record[kMatrixRecordSize];
    const int32_t header[2] = {name.index, kind};
    std::memcpy(record, header, sizeof(header));
    std::memcpy(record + kRecordHeaderSize, payload, payloadSize);
    return AddBytes(record, kRecordHeaderSize + payloadSize);
}

bool MaterialPropertyBlock::AddFloat(FastPropertyName name, float value)
{
    return AddRecord(name, kRecordFloat, &value, sizeof(value));
}

bool MaterialPropertyBlock::AddVector(FastPropertyName name, const Vector4f& value)
{
    return AddRecord(name, kRecordVector, &value, sizeof(value));
}

bool MaterialPropertyBlock::AddMatrix(FastPropertyName name, const Matrix4x4f& value)
{
    return AddRecord(name, kRecordMatrix, value.data, sizeof(value.data));
}

void MaterialPropertyBlock::ApplyTo(Material& material) const
{
    // Without this, a second block would remember the first one's values as the originals: a sheet
    // value of 1 overridden with 2 would later be put back as 2.
    RevertAppliedPropertyBlock();
    PropertySheet& sheet = material.GetProperties();
    // Set even when the block is empty; the revert then has no values to restore and just clears
    // it.
    s_Applied.sheet = &sheet;
    size_t offset = 0;
    while (offset + kRecordHeaderSize <= m_Used)
    {
        int32_t header[2];
        std::memcpy(header, m_Bytes + offset, sizeof(header));
        FastPropertyName name;
        name.index = header[0];
        const uint8_t* payload = m_Bytes + offset + kRecordHeaderSize;
        // Measured from the record's start, header included: a vector record with 20 bytes left
        // needs 24 and ends the walk.
        const size_t left = m_Used - offset;
        if (header[1] == kRecordFloat && left >= kFloatRecordSize)
        {
            float value;
            std::memcpy(&value, payload, sizeof(value));
            Remember(sheet, name, kRecordFloat);
            sheet.SetFloat(name, value);
            offset += kFloatRecordSize;
        }
        else if (header[1] == kRecordVector && left >= kVectorRecordSize)
        {
            Vector4f value;
            std::memcpy(&value, payload, sizeof(value));
            Remember(sheet, name, kRecordVector);
            sheet.SetVector(name, value);
            offset += kVectorRecordSize;
        }
        else if (header[1] == kRecordMatrix && left >= kMatrixRecordSize)
        {
            Matrix4x4f value;
            std::memcpy(value.data, payload, sizeof(value.data));
            Remember(sheet, name, kRecordMatrix);
            sheet.SetMatrix(name, value);
            offset += kMatrixRecordSize;
        }
        else
        {
            // An unknown kind has no known length, so the next record cannot be found. Records
            // already written stay applied and can still be reverted.
            break;
        }
    }
}

void RevertAppliedPropertyBlock()
{
    // If the name was absent and the block set 2 and then 3, going backwards restores 2 first and
    // then removes the name.
    if (s_Applied.sheet == nullptr)
        return;
    // Last first: a name the block set twice gets its first old value.
    for (int i = s_Applied.count - 1; i >= 0; --i)
        PutBack(*s_Applied.sheet, s_Applied.replaced[i]);
    s_Applied.count = 0;
    s_Applied.sheet = nullptr;
}

bool HasAppliedPropertyBlock()
{
    return s_Applied.sheet != nullptr;
}

void ForgetPropertyBlockAppliedTo(const PropertySheet& sheet)
{
    // Deleting some other sheet must not discard the notes still needed for this one.
    if (s_Applied.sheet != &sheet)
        return;
    s_Applied.count = 0;
    s_Applied.sheet = nullptr;
}
