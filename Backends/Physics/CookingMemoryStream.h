#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

// A growable byte stream that cooked meshes are written into and read back
// from, in native byte order. Writes append; reads take bytes from the read
// position onwards and never past what was written: a read that would go
// further copies nothing (a typed read then answers 0). Main thread only.
class CookingMemoryStream
{
public:
    // With no buffer: an owned, empty buffer of `size` bytes of capacity.
    // With a buffer: reads the caller's `size` bytes without owning them;
    // such a stream is only read, and a write to it is refused.
    explicit CookingMemoryStream(const uint8_t* buffer = nullptr, size_t size = 0);
    CookingMemoryStream(const CookingMemoryStream&) = delete;
    CookingMemoryStream& operator=(const CookingMemoryStream&) = delete;

    uint8_t ReadByte();
    uint16_t ReadWord();
    uint32_t ReadDword();
    float ReadFloat();
    double ReadDouble();
    // Copies n bytes and advances; false, copying nothing, when fewer than n
    // written bytes are left.
    bool ReadBuffer(void* destination, size_t n);

    void StoreByte(uint8_t value);
    void StoreWord(uint16_t value);
    void StoreDword(uint32_t value);
    void StoreFloat(float value);
    void StoreDouble(double value);
    // Appends n bytes. When they would reach the capacity, the buffer grows
    // by 4096 bytes, or by 2n when n is larger, into a new allocation.
    void StoreBuffer(const void* source, size_t n);

    size_t GetCapacity() const { return m_Capacity; }
    size_t GetWritePosition() const { return m_WritePosition; }
    size_t GetReadPosition() const { return m_ReadPosition; }
    const uint8_t* GetData() const { return m_Data; }
    // Reads again from the first byte.
    void Rewind() { m_ReadPosition = 0; }

private:
    template <class T> T ReadValue();

    std::unique_ptr<uint8_t[]> m_Owned;
    const uint8_t* m_Data = nullptr;
    size_t m_ReadPosition = 0;
    size_t m_WritePosition = 0;
    size_t m_Capacity = 0;
};
