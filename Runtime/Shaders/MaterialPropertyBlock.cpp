#include "Runtime/Shaders/MaterialPropertyBlock.h"

#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"

#include <cstring>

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
    if (last)
        delete this;
}

bool MaterialPropertyBlock::AddBytes(const void* record, size_t size)
{
    if (size > kCapacity - m_Used)
        return false;
    std::memcpy(m_Bytes + m_Used, record, size);
    m_Used += size;
    return true;
}

bool MaterialPropertyBlock::AddRecord(FastPropertyName name, RecordKind kind, const void* payload, size_t payloadSize)
{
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
    PropertySheet& sheet = material.GetProperties();
    size_t offset = 0;
    while (offset + kRecordHeaderSize <= m_Used)
    {
        int32_t header[2];
        std::memcpy(header, m_Bytes + offset, sizeof(header));
        FastPropertyName name;
        name.index = header[0];
        const uint8_t* payload = m_Bytes + offset + kRecordHeaderSize;
        const size_t left = m_Used - offset;
        if (header[1] == kRecordFloat && left >= kFloatRecordSize)
        {
            float value;
            std::memcpy(&value, payload, sizeof(value));
            sheet.SetFloat(name, value);
            offset += kFloatRecordSize;
        }
        else if (header[1] == kRecordVector && left >= kVectorRecordSize)
        {
            Vector4f value;
            std::memcpy(&value, payload, sizeof(value));
            sheet.SetVector(name, value);
            offset += kVectorRecordSize;
        }
        else if (header[1] == kRecordMatrix && left >= kMatrixRecordSize)
        {
            Matrix4x4f value;
            std::memcpy(value.data, payload, sizeof(value.data));
            sheet.SetMatrix(name, value);
            offset += kMatrixRecordSize;
        }
        else
        {
            break;
        }
    }
}
