#pragma once

#include <cstdint>
#include <cstring>

class Object;

// The argument of one message delivery: its type name (null for none) and
// one pointer-sized value holding an int, a bool, a float's bits or a
// pointer.
struct MessageData
{
    const char* type = nullptr;
    intptr_t value = 0;

    static MessageData None() { return MessageData(); }
    static MessageData FromInt(const char* type, int value) { return {type, static_cast<intptr_t>(value)}; }
    static MessageData FromFloat(const char* type, float value)
    {
        uint32_t bits;
        memcpy(&bits, &value, sizeof(bits));
        return {type, static_cast<intptr_t>(bits)};
    }
    static MessageData FromPointer(const char* type, const void* pointer)
    {
        return {type, reinterpret_cast<intptr_t>(pointer)};
    }

    int GetInt() const { return static_cast<int>(value); }
    bool GetBool() const { return value != 0; }
    float GetFloat() const
    {
        const uint32_t bits = static_cast<uint32_t>(value);
        float result;
        memcpy(&result, &bits, sizeof(result));
        return result;
    }
    template <class T> T* GetPointer() const { return reinterpret_cast<T*>(value); }
};
