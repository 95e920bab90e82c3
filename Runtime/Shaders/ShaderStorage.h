#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

// The memory of one parsed shader's sub-shaders, passes and texture stages.
// A large shader text makes thousands of them; taking them from growing
// blocks and giving the blocks back at once costs a fraction of one heap
// allocation each. Nothing is returned before the end: what is destroyed
// early (an unusable sub-shader) keeps its bytes until the storage goes.
//
// Reference counted: the shader holds one reference and every pass made
// here holds one, so a pass another shader uses (UsePass) keeps the memory
// alive after its own shader is gone. Main thread only, like the passes.
class ShaderStorage
{
public:
    // Starts with one reference, the caller's.
    ShaderStorage() = default;
    ShaderStorage(const ShaderStorage&) = delete;
    ShaderStorage& operator=(const ShaderStorage&) = delete;

    void AddRef() { ++m_ReferenceCount; }
    // The last one frees every block.
    void Release()
    {
        if (--m_ReferenceCount == 0)
            delete this;
    }

    // alignment is at most that of max_align_t.
    void* Allocate(size_t size, size_t alignment)
    {
        const size_t start = (m_Used + alignment - 1) & ~(alignment - 1);
        if (m_Block == nullptr || start + size > m_BlockSize)
            return AllocateInNewBlock(size);
        m_Used = start + size;
        return m_Block->bytes + start;
    }

    // Constructs a T here. Its destructor must still be run (see
    // ShaderStorageDestroy); its bytes are not reused.
    template <class T, class... Args> T* New(Args&&... args)
    {
        static_assert(alignof(T) <= alignof(std::max_align_t));
        return ::new (Allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
    }

private:
    struct Block
    {
        Block* previous;
        alignas(std::max_align_t) unsigned char bytes[1];
    };

    ~ShaderStorage();
    void* AllocateInNewBlock(size_t size);

    Block* m_Block = nullptr;
    size_t m_BlockSize = 0;
    size_t m_Used = 0;
    int m_ReferenceCount = 1;
};

// Runs the destructor of an object made by ShaderStorage::New; the storage
// keeps the bytes.
struct ShaderStorageDestroy
{
    template <class T> void operator()(T* object) const { std::destroy_at(object); }
};
