#pragma once

#include "Backends/D3D9/MemoryD3D9.h"

namespace d3d9
{
// The reference count every object of the in-memory runtime has: the last
// Release destroys the object, and the runtime stops counting it as live.
template <typename Interface> class MemoryObject : public Interface
{
public:
    explicit MemoryObject(MemoryD3D9Runtime& runtime)
        : m_Runtime(runtime)
    {
        m_Runtime.CountObject(1);
    }

    ULONG AddRef() override { return ++m_References; }
    ULONG Release() override
    {
        const ULONG left = --m_References;
        if (left == 0)
        {
            OnLastRelease();
            m_Runtime.CountObject(-1);
            delete this;
        }
        return left;
    }
    ULONG GetReferences() const { return m_References; }

protected:
    ~MemoryObject() override = default;
    // What the object gives back before it goes.
    virtual void OnLastRelease() {}

    MemoryD3D9Runtime& m_Runtime;

private:
    ULONG m_References = 1;
};

// Bytes per pixel of the formats an in-memory surface can hold; 0 for others.
int GetMemorySurfaceBytesPerPixel(D3DFORMAT format);

// A device of the in-memory runtime on the adapter of the creation parameters, with its back buffer and, when asked
// for, its automatic depth surface. The parameters were checked by the
// caller; the format fields are final.
IDirect3DDevice9* CreateMemoryDevice(MemoryD3D9Runtime& runtime, const D3DDEVICE_CREATION_PARAMETERS& creation,
                                     const D3DPRESENT_PARAMETERS& parameters);

// A 2D texture when the adapter takes its format and size (levels 0: the
// whole chain); D3DERR_INVALIDCALL otherwise.
HRESULT CreateMemoryTexture(MemoryD3D9Runtime& runtime, const MemoryAdapter& adapter, UINT width, UINT height,
                            UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** outTexture);

// A cube texture (levels 0: the whole chain) or a volume texture of pixels,
// when the adapter has them and takes the format, usage and size;
// D3DERR_INVALIDCALL otherwise. Render targets and depth textures live in
// the default pool only; a texture with automatic mips has one level.
HRESULT CreateMemoryCubeTexture(MemoryD3D9Runtime& runtime, const MemoryAdapter& adapter, UINT edge, UINT levels,
                                DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9** outTexture);
HRESULT CreateMemoryVolumeTexture(MemoryD3D9Runtime& runtime, const MemoryAdapter& adapter, UINT width, UINT height,
                                  UINT depth, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DVolumeTexture9** outTexture);

// Buffers of length bytes; an index buffer of 32-bit indices only on an
// adapter whose MaxVertexIndex is above 0xFFFF. D3DERR_INVALIDCALL otherwise.
HRESULT CreateMemoryVertexBuffer(MemoryD3D9Runtime& runtime, UINT length, DWORD usage, D3DPOOL pool,
                                 IDirect3DVertexBuffer9** outBuffer);
HRESULT CreateMemoryIndexBuffer(MemoryD3D9Runtime& runtime, const MemoryAdapter& adapter, UINT length, DWORD usage,
                                D3DFORMAT format, D3DPOOL pool, IDirect3DIndexBuffer9** outBuffer);

// D3D_OK when the adapter takes these presentation parameters; fills in the
// back-buffer format a windowed swap chain leaves unknown.
HRESULT CheckMemoryPresentParameters(const MemoryAdapter& adapter, D3DPRESENT_PARAMETERS& parameters);
} // namespace d3d9
