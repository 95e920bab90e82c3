// The layer over the installed Direct3D 9 runtime: "d3d9.dll" loaded by name,
// its objects wrapped in the layer's interfaces. The only file of the layer,
// with the constant checks and the window helper, that sees the platform's
// own headers, which come after the layer's: their macros would otherwise
// rewrite the layer's names of the same spelling.
#include "Backends/D3D9/D3D9Interfaces.h"
#include "Backends/D3D9/D3D9PlatformLibrary.h"

#include <cstddef>
#include <cstring>

#include <windows.h>

#include <d3d9.h>

namespace
{
// The structures the layer passes through unchanged have the runtime's
// layout, so they are handed over by address.
template <typename Ours, typename Theirs>
constexpr bool kSameSize = sizeof(Ours) == sizeof(Theirs) && alignof(Ours) == alignof(Theirs);
// With equal size, alignment and offset of the last member, a mismatch in a rectangle stops the
// build. Without this check, the pointer casts below would hand the runtime shifted coordinates.
static_assert(kSameSize<d3d9::RECT, ::RECT> && offsetof(d3d9::RECT, bottom) == offsetof(::RECT, bottom));
static_assert(kSameSize<d3d9::D3DRECT, ::D3DRECT> && offsetof(d3d9::D3DRECT, y2) == offsetof(::D3DRECT, y2));
static_assert(kSameSize<d3d9::D3DDISPLAYMODE, ::D3DDISPLAYMODE> &&
              offsetof(d3d9::D3DDISPLAYMODE, Format) == offsetof(::D3DDISPLAYMODE, Format));
// The window handle grows with the pointer size, so the members after it move. Seven four-byte
// members precede it, which puts it at offset 28 in a 32-bit build but at 32 in a 64-bit one,
// after four bytes of padding. The members checked on both sides of that gap show that the layer's
// structure moves in the same way.
static_assert(kSameSize<d3d9::D3DPRESENT_PARAMETERS, ::D3DPRESENT_PARAMETERS> &&
              offsetof(d3d9::D3DPRESENT_PARAMETERS, hDeviceWindow) ==
                  offsetof(::D3DPRESENT_PARAMETERS, hDeviceWindow) &&
              offsetof(d3d9::D3DPRESENT_PARAMETERS, Windowed) == offsetof(::D3DPRESENT_PARAMETERS, Windowed) &&
              offsetof(d3d9::D3DPRESENT_PARAMETERS, PresentationInterval) ==
                  offsetof(::D3DPRESENT_PARAMETERS, PresentationInterval));
// A window handle sits in the middle here too, so the flags behind it are the member whose offset
// depends on the pointer size: 12 in a 32-bit build, 16 in a 64-bit one.
static_assert(kSameSize<d3d9::D3DDEVICE_CREATION_PARAMETERS, ::D3DDEVICE_CREATION_PARAMETERS> &&
              offsetof(d3d9::D3DDEVICE_CREATION_PARAMETERS, BehaviorFlags) ==
                  offsetof(::D3DDEVICE_CREATION_PARAMETERS, BehaviorFlags));
static_assert(kSameSize<d3d9::D3DSURFACE_DESC, ::D3DSURFACE_DESC> &&
              offsetof(d3d9::D3DSURFACE_DESC, Height) == offsetof(::D3DSURFACE_DESC, Height));
// The pitch is four bytes and the pointer follows it, at offset 4 in a 32-bit build and 8 in a
// 64-bit one. The runtime writes both through the cast pointer, so a wrong offset would give
// callers a broken address.
static_assert(kSameSize<d3d9::D3DLOCKED_RECT, ::D3DLOCKED_RECT> &&
              offsetof(d3d9::D3DLOCKED_RECT, pBits) == offsetof(::D3DLOCKED_RECT, pBits));
static_assert(kSameSize<d3d9::D3DLOCKED_BOX, ::D3DLOCKED_BOX> &&
              offsetof(d3d9::D3DLOCKED_BOX, SlicePitch) == offsetof(::D3DLOCKED_BOX, SlicePitch) &&
              offsetof(d3d9::D3DLOCKED_BOX, pBits) == offsetof(::D3DLOCKED_BOX, pBits));
static_assert(kSameSize<d3d9::D3DBOX, ::D3DBOX> && offsetof(d3d9::D3DBOX, Back) == offsetof(::D3DBOX, Back));
// This layout differs from the surface description: it ends in a depth and has no multisample
// members, so its width lies at offset 16 and its depth at 24. It therefore needs its own check
// and its own cast in the volume texture.
static_assert(kSameSize<d3d9::D3DVOLUME_DESC, ::D3DVOLUME_DESC> &&
              offsetof(d3d9::D3DVOLUME_DESC, Width) == offsetof(::D3DVOLUME_DESC, Width) &&
              offsetof(d3d9::D3DVOLUME_DESC, Depth) == offsetof(::D3DVOLUME_DESC, Depth));
// Size and alignment are compared here but no offset: the matrix is one block of sixteen floats,
// 64 bytes, with no padding between them.
static_assert(kSameSize<d3d9::D3DMATRIX, ::D3DMATRIX>);
static_assert(kSameSize<d3d9::D3DVIEWPORT9, ::D3DVIEWPORT9> &&
              offsetof(d3d9::D3DVIEWPORT9, MinZ) == offsetof(::D3DVIEWPORT9, MinZ) &&
              offsetof(d3d9::D3DVIEWPORT9, MaxZ) == offsetof(::D3DVIEWPORT9, MaxZ));
// These two are building blocks of the material and the light below, so a difference here would
// also shift the members that follow them there.
static_assert(kSameSize<d3d9::D3DCOLORVALUE, ::D3DCOLORVALUE> && kSameSize<d3d9::D3DVECTOR, ::D3DVECTOR>);
// Four colours of 16 bytes each come before the power, which puts the emissive colour at offset 48
// and the power at 64.
static_assert(kSameSize<d3d9::D3DMATERIAL9, ::D3DMATERIAL9> &&
              offsetof(d3d9::D3DMATERIAL9, Emissive) == offsetof(::D3DMATERIAL9, Emissive) &&
              offsetof(d3d9::D3DMATERIAL9, Power) == offsetof(::D3DMATERIAL9, Power));
// The offsets are sampled along the whole structure, so two members of equal size swapped for each
// other near a checked one are noticed even though the total size would stay the same.
static_assert(kSameSize<d3d9::D3DLIGHT9, ::D3DLIGHT9> &&
              offsetof(d3d9::D3DLIGHT9, Position) == offsetof(::D3DLIGHT9, Position) &&
              offsetof(d3d9::D3DLIGHT9, Direction) == offsetof(::D3DLIGHT9, Direction) &&
              offsetof(d3d9::D3DLIGHT9, Range) == offsetof(::D3DLIGHT9, Range) &&
              offsetof(d3d9::D3DLIGHT9, Phi) == offsetof(::D3DLIGHT9, Phi));
// Elements are passed as an array, so the size matters as much as the offsets: at 8 bytes each, a
// single byte of difference would misplace the second element and those after it.
static_assert(kSameSize<d3d9::D3DVERTEXELEMENT9, ::D3DVERTEXELEMENT9> &&
              offsetof(d3d9::D3DVERTEXELEMENT9, Offset) == offsetof(::D3DVERTEXELEMENT9, Offset) &&
              offsetof(d3d9::D3DVERTEXELEMENT9, Type) == offsetof(::D3DVERTEXELEMENT9, Type) &&
              offsetof(d3d9::D3DVERTEXELEMENT9, Usage) == offsetof(::D3DVERTEXELEMENT9, Usage) &&
              offsetof(d3d9::D3DVERTEXELEMENT9, UsageIndex) == offsetof(::D3DVERTEXELEMENT9, UsageIndex));
// Shader code is passed as a pointer to these words, and the two types need not be the same C++
// type; equal size is what the cast in the shader creation calls relies on.
static_assert(sizeof(d3d9::DWORD) == sizeof(::DWORD));

// A layer object holding one reference to the runtime's object; its own
// count decides when that reference is given back. Each Get... hands out a
// new wrapper, as each hands out a new reference.
template <typename Interface, typename Real> class Wrapper : public Interface
{
public:
    // Takes over the reference that came with the pointer and does not add one. The pointer must
    // not be null, because the destructor calls through it unconditionally.
    explicit Wrapper(Real* real)
        : m_Real(real)
    {
    }

    // Counts on the wrapper alone. However many references the layer's callers hold, the runtime
    // sees one per wrapper.
    d3d9::ULONG AddRef() override { return ++m_References; }

    // The result is the wrapper's own count, not the runtime's, so 0 means that this wrapper is
    // gone while the runtime's object may live on through other references, such as another
    // wrapper or a binding on the device.
    d3d9::ULONG Release() override
    {
        // The count is kept in a local because the object, with its member, may be destroyed
        // before the return statement.
        d3d9::ULONG left = --m_References;
        if (left == 0)
            delete this;
        return left;
    }

    // The pointer is borrowed: no reference is added, so it is good only while the wrapper lives,
    // unless the receiver takes a reference of its own.
    Real* GetReal() const { return m_Real; }

protected:
    // Protected, so that outside code cannot delete a wrapper and has to go through Release. This
    // is the one place where the wrapper's reference to the runtime's object is given back.
    ~Wrapper() override { m_Real->Release(); }

    // Never null and never replaced after construction; derived classes call straight through it
    // without a check.
    Real* m_Real;

private:
    // Starts at one for the caller who receives the new wrapper, so a wrapper that is handed out
    // and released once is destroyed without any AddRef.
    d3d9::ULONG m_References = 1;
};

// A surface reached through a texture, the device or a create call. The device turns it back into
// the runtime's surface with RealSurface when it is passed in again.
class WindowsSurface final : public Wrapper<d3d9::IDirect3DSurface9, ::IDirect3DSurface9>
{
public:
    using Wrapper::Wrapper;

    d3d9::HRESULT GetDesc(d3d9::D3DSURFACE_DESC* outDesc) override
    {
        // The runtime fills the caller's structure directly, with no copy in between; the layout
        // checks at the top of the file are what make this cast valid.
        return m_Real->GetDesc(reinterpret_cast<::D3DSURFACE_DESC*>(outDesc));
    }

    // A null rectangle locks the whole surface. The pitch returned is the distance in bytes
    // between rows and can be larger than the width times the pixel size, so rows have to be
    // stepped by it.
    d3d9::HRESULT LockRect(d3d9::D3DLOCKED_RECT* outLocked, const d3d9::RECT* rect, d3d9::DWORD flags) override
    {
        return m_Real->LockRect(reinterpret_cast<::D3DLOCKED_RECT*>(outLocked), reinterpret_cast<const ::RECT*>(rect),
                                flags);
    }

    d3d9::HRESULT UnlockRect() override { return m_Real->UnlockRect(); }
};

::IDirect3DSurface9* RealSurface(d3d9::IDirect3DSurface9* surface)
{
    // The downcast is unchecked: the surface must be one that this file wrapped. Null stays null,
    // because the device's setters use it to detach a surface.
    return surface != nullptr ? static_cast<WindowsSurface*>(surface)->GetReal() : nullptr;
}

// Wraps what a runtime call handed out, when it succeeded. The call is made
// before: in one expression the surface could be read before it is written.
d3d9::HRESULT HandOut(HRESULT result, ::IDirect3DSurface9* real, d3d9::IDirect3DSurface9** outSurface)
{
    // On failure the caller's pointer becomes null instead of keeping an old value. On success the
    // reference the runtime added passes into the wrapper, so no AddRef is needed here.
    if (outSurface != nullptr)
        *outSurface = SUCCEEDED(result) && real != nullptr ? new WindowsSurface(real) : nullptr;
    return result;
}

// The objects the device makes and takes back: only their runtime objects
// are ever used.
using WindowsVertexShader = Wrapper<d3d9::IDirect3DVertexShader9, ::IDirect3DVertexShader9>;
using WindowsPixelShader = Wrapper<d3d9::IDirect3DPixelShader9, ::IDirect3DPixelShader9>;
using WindowsVertexDeclaration = Wrapper<d3d9::IDirect3DVertexDeclaration9, ::IDirect3DVertexDeclaration9>;

// The runtime type cannot be deduced from the argument, so callers name both types. They must be
// the pair the object was wrapped with, since the cast is not checked at run time.
template <typename Ours, typename Real> Real* RealObject(Ours* object)
{
    // Casting to the Wrapper base is enough to reach the pointer, so this works for a plain
    // Wrapper as well as for a class derived from it, such as the buffers.
    return object != nullptr ? static_cast<Wrapper<Ours, Real>*>(object)->GetReal() : nullptr;
}

// Both types are deduced from the arguments. It creates a plain Wrapper, which is possible only
// for interfaces that declare nothing beyond the reference counting.
template <typename Ours, typename Real> d3d9::HRESULT HandOutObject(HRESULT result, Real* real, Ours** outObject)
{
    // Success without a place to put the object still leaves one reference in hand, and the second
    // branch gives it back so the object does not leak. The caller gets the runtime's result
    // either way.
    if (outObject != nullptr)
        *outObject = SUCCEEDED(result) && real != nullptr ? new Wrapper<Ours, Real>(real) : nullptr;
    else if (SUCCEEDED(result) && real != nullptr)
        real->Release();
    return result;
}

// One of the three texture kinds. RealBaseTexture picks the matching class from GetType, so each
// kind has to report its own type.
class WindowsTexture final : public Wrapper<d3d9::IDirect3DTexture9, ::IDirect3DTexture9>
{
public:
    using Wrapper::Wrapper;

    // The value is converted by number alone, so the layer's enumeration has to use the runtime's
    // values.
    d3d9::D3DRESOURCETYPE GetType() override { return static_cast<d3d9::D3DRESOURCETYPE>(m_Real->GetType()); }
    // Counts the levels the texture really has, which matters when it was created with a level
    // count of 0 and the runtime chose the number.
    d3d9::DWORD GetLevelCount() override { return m_Real->GetLevelCount(); }

    d3d9::HRESULT GetLevelDesc(d3d9::UINT level, d3d9::D3DSURFACE_DESC* outDesc) override
    {
        return m_Real->GetLevelDesc(level, reinterpret_cast<::D3DSURFACE_DESC*>(outDesc));
    }

    // A null rectangle locks the whole level. Levels are locked separately, and each lock is ended
    // by UnlockRect with the same level.
    d3d9::HRESULT LockRect(d3d9::UINT level, d3d9::D3DLOCKED_RECT* outLocked, const d3d9::RECT* rect,
                           d3d9::DWORD flags) override
    {
        return m_Real->LockRect(level, reinterpret_cast<::D3DLOCKED_RECT*>(outLocked),
                                reinterpret_cast<const ::RECT*>(rect), flags);
    }

    d3d9::HRESULT UnlockRect(d3d9::UINT level) override { return m_Real->UnlockRect(level); }

    // Asking twice for the same level gives two different wrappers around the same runtime
    // surface, so comparing the layer's pointers does not tell whether two surfaces are the same.
    // Each has to be released on its own.
    d3d9::HRESULT GetSurfaceLevel(d3d9::UINT level, d3d9::IDirect3DSurface9** outSurface) override
    {
        ::IDirect3DSurface9* real = nullptr;
        // The runtime adds a reference to the surface for this call, and the wrapper made on the
        // next line takes it over.
        HRESULT result = m_Real->GetSurfaceLevel(level, &real);
        return HandOut(result, real, outSurface);
    }
};

// Works like the flat texture, except that a surface is chosen by face and level together, so
// locks and surfaces take both.
class WindowsCubeTexture final : public Wrapper<d3d9::IDirect3DCubeTexture9, ::IDirect3DCubeTexture9>
{
public:
    using Wrapper::Wrapper;

    d3d9::D3DRESOURCETYPE GetType() override { return static_cast<d3d9::D3DRESOURCETYPE>(m_Real->GetType()); }
    d3d9::DWORD GetLevelCount() override { return m_Real->GetLevelCount(); }

    d3d9::HRESULT GetLevelDesc(d3d9::UINT level, d3d9::D3DSURFACE_DESC* outDesc) override
    {
        return m_Real->GetLevelDesc(level, reinterpret_cast<::D3DSURFACE_DESC*>(outDesc));
    }

    d3d9::HRESULT LockRect(d3d9::D3DCUBEMAP_FACES face, d3d9::UINT level, d3d9::D3DLOCKED_RECT* outLocked,
                           const d3d9::RECT* rect, d3d9::DWORD flags) override
    {
        return m_Real->LockRect(static_cast<::D3DCUBEMAP_FACES>(face), level,
                                reinterpret_cast<::D3DLOCKED_RECT*>(outLocked), reinterpret_cast<const ::RECT*>(rect),
                                flags);
    }

    // Face and level have to be the pair that was locked; two faces of the same level are locked
    // independently.
    d3d9::HRESULT UnlockRect(d3d9::D3DCUBEMAP_FACES face, d3d9::UINT level) override
    {
        return m_Real->UnlockRect(static_cast<::D3DCUBEMAP_FACES>(face), level);
    }

    // Gives a single face as an ordinary surface, which can then be set as a render target like
    // any other. The caller owns the new wrapper.
    d3d9::HRESULT GetCubeMapSurface(d3d9::D3DCUBEMAP_FACES face, d3d9::UINT level,
                                    d3d9::IDirect3DSurface9** outSurface) override
    {
        ::IDirect3DSurface9* real = nullptr;
        HRESULT result = m_Real->GetCubeMapSurface(static_cast<::D3DCUBEMAP_FACES>(face), level, &real);
        return HandOut(result, real, outSurface);
    }
};

// Has depth as well as width and height, so it is locked by box instead of by rectangle and has no
// method that hands out a surface.
class WindowsVolumeTexture final : public Wrapper<d3d9::IDirect3DVolumeTexture9, ::IDirect3DVolumeTexture9>
{
public:
    using Wrapper::Wrapper;

    d3d9::D3DRESOURCETYPE GetType() override { return static_cast<d3d9::D3DRESOURCETYPE>(m_Real->GetType()); }
    d3d9::DWORD GetLevelCount() override { return m_Real->GetLevelCount(); }

    d3d9::HRESULT GetLevelDesc(d3d9::UINT level, d3d9::D3DVOLUME_DESC* outDesc) override
    {
        return m_Real->GetLevelDesc(level, reinterpret_cast<::D3DVOLUME_DESC*>(outDesc));
    }

    // A null box locks the whole level. Two pitches come back: one steps to the next row, the
    // other to the next depth slice, so a texel is found at slice times the slice pitch plus row
    // times the row pitch plus its offset in the row.
    d3d9::HRESULT LockBox(d3d9::UINT level, d3d9::D3DLOCKED_BOX* outLocked, const d3d9::D3DBOX* box,
                          d3d9::DWORD flags) override
    {
        return m_Real->LockBox(level, reinterpret_cast<::D3DLOCKED_BOX*>(outLocked),
                               reinterpret_cast<const ::D3DBOX*>(box), flags);
    }

    d3d9::HRESULT UnlockBox(d3d9::UINT level) override { return m_Real->UnlockBox(level); }
};

// The runtime's texture behind one of the layer's, by its kind.
::IDirect3DBaseTexture9* RealBaseTexture(d3d9::IDirect3DBaseTexture9* texture)
{
    // Null is a legal argument, because SetTexture uses it to clear a sampler.
    if (texture == nullptr)
        return nullptr;
    // The base interface does not say which wrapper class is behind it, and each class stores a
    // pointer of a different runtime type. The reported type selects the cast, so a new texture
    // class needs a case here.
    switch (texture->GetType())
    {
    case d3d9::D3DRTYPE_TEXTURE:
        // The first cast goes from the base to the kind's interface, the second to the wrapper
        // class, whose pointer then converts to the runtime's base texture on return.
        return static_cast<WindowsTexture*>(static_cast<d3d9::IDirect3DTexture9*>(texture))->GetReal();
    case d3d9::D3DRTYPE_CUBETEXTURE:
        return static_cast<WindowsCubeTexture*>(static_cast<d3d9::IDirect3DCubeTexture9*>(texture))->GetReal();
    case d3d9::D3DRTYPE_VOLUMETEXTURE:
        return static_cast<WindowsVolumeTexture*>(static_cast<d3d9::IDirect3DVolumeTexture9*>(texture))->GetReal();
    // An unknown kind is treated like no texture, so SetTexture would clear the sampler with it.
    default:
        return nullptr;
    }
}

// Wraps a texture a runtime call handed out, when it succeeded.
template <typename Wrapped, typename Ours, typename Real>
d3d9::HRESULT HandOutTexture(HRESULT result, Real* real, Ours** outTexture)
{
    // Same ownership rule as in HandOutObject, but the wrapper class is named by the caller: a
    // texture needs a class that implements its interface's methods, and a plain Wrapper would
    // stay abstract.
    if (outTexture != nullptr)
        *outTexture = SUCCEEDED(result) && real != nullptr ? new Wrapped(real) : nullptr;
    else if (SUCCEEDED(result) && real != nullptr)
        real->Release();
    return result;
}

// A vertex or index buffer: the runtime's two kinds lock alike.
template <typename Ours, typename Real, d3d9::D3DRESOURCETYPE kType>
class WindowsBuffer final : public Wrapper<Ours, Real>
{
public:
    using Wrapper<Ours, Real>::Wrapper;

    // Answered from the template argument without asking the runtime, since the buffer's kind is
    // fixed when the class is chosen.
    d3d9::D3DRESOURCETYPE GetType() override { return kType; }

    d3d9::HRESULT Lock(d3d9::UINT offset, d3d9::UINT size, void** outData, d3d9::DWORD flags) override
    {
        // The explicit this is required: the base class depends on the template parameters, so the
        // compiler would not look for the member there by its bare name. Offset and size are in
        // bytes, and 0 for both locks the whole buffer.
        return this->m_Real->Lock(offset, size, outData, flags);
    }

    d3d9::HRESULT Unlock() override { return this->m_Real->Unlock(); }
};

using WindowsVertexBuffer =
    WindowsBuffer<d3d9::IDirect3DVertexBuffer9, ::IDirect3DVertexBuffer9, d3d9::D3DRTYPE_VERTEXBUFFER>;
using WindowsIndexBuffer =
    WindowsBuffer<d3d9::IDirect3DIndexBuffer9, ::IDirect3DIndexBuffer9, d3d9::D3DRTYPE_INDEXBUFFER>;

// Wraps a buffer a runtime call handed out, when it succeeded.
template <typename Wrapped, typename Ours, typename Real>
d3d9::HRESULT HandOutBuffer(HRESULT result, Real* real, Ours** outBuffer)
{
    // The caller ends up with a wrapper holding the runtime's only new reference, with null after
    // a failure, or with nothing to release when it gave no place for the buffer.
    if (outBuffer != nullptr)
        *outBuffer = SUCCEEDED(result) && real != nullptr ? new Wrapped(real) : nullptr;
    else if (SUCCEEDED(result) && real != nullptr)
        real->Release();
    return result;
}

// Most calls follow one of three patterns. Values and structures are cast and passed on; layer
// objects passed in are unwrapped to the runtime's pointer; objects coming out are received in a
// local and then wrapped. The runtime's result code is returned unchanged throughout, and no
// device state is cached here.
class WindowsDevice final : public Wrapper<d3d9::IDirect3DDevice9, ::IDirect3DDevice9>
{
public:
    using Wrapper::Wrapper;

    // The result codes tell a caller whether a lost device must still wait or can now be reset, so
    // they have to reach it unaltered.
    d3d9::HRESULT TestCooperativeLevel() override { return m_Real->TestCooperativeLevel(); }

    d3d9::HRESULT GetCreationParameters(d3d9::D3DDEVICE_CREATION_PARAMETERS* outParameters) override
    {
        return m_Real->GetCreationParameters(reinterpret_cast<::D3DDEVICE_CREATION_PARAMETERS*>(outParameters));
    }

    // The runtime refuses the reset while resources in the default pool are still alive. An
    // unreleased wrapper counts here, because it holds a real reference, even one that only came
    // from GetRenderTarget.
    d3d9::HRESULT Reset(d3d9::D3DPRESENT_PARAMETERS* parameters) override
    {
        // The structure is passed by address and not copied, so values the runtime fills in, such
        // as a back buffer size given as 0 for a windowed device, are visible to the caller
        // afterwards.
        return m_Real->Reset(reinterpret_cast<::D3DPRESENT_PARAMETERS*>(parameters));
    }

    // Null rectangles stand for the whole area and a null window for the one given in the
    // presentation parameters. The dirty region is typed as a plain pointer in the layer, but has
    // to point to the platform's RGNDATA when it is not null.
    d3d9::HRESULT Present(const d3d9::RECT* sourceRect, const d3d9::RECT* destRect, d3d9::HWND destWindow,
                          const void* dirtyRegion) override
    {
        return m_Real->Present(reinterpret_cast<const ::RECT*>(sourceRect), reinterpret_cast<const ::RECT*>(destRect),
                               static_cast<::HWND>(destWindow), static_cast<const RGNDATA*>(dirtyRegion));
    }

    // Adds a reference through a fresh wrapper, so the caller must release it even if it only
    // wanted to look at or restore the target.
    d3d9::HRESULT GetRenderTarget(d3d9::DWORD index, d3d9::IDirect3DSurface9** outSurface) override
    {
        ::IDirect3DSurface9* real = nullptr;
        HRESULT result = m_Real->GetRenderTarget(index, &real);
        return HandOut(result, real, outSurface);
    }

    // Null switches off an additional target; the runtime rejects it for index 0, which must stay
    // set. The runtime keeps its own reference to a bound surface, so the wrapper may be released
    // afterwards.
    d3d9::HRESULT SetRenderTarget(d3d9::DWORD index, d3d9::IDirect3DSurface9* surface) override
    {
        return m_Real->SetRenderTarget(index, RealSurface(surface));
    }

    // When no depth surface is set, the runtime reports that none was found and the caller
    // receives null together with that code.
    d3d9::HRESULT GetDepthStencilSurface(d3d9::IDirect3DSurface9** outSurface) override
    {
        ::IDirect3DSurface9* real = nullptr;
        HRESULT result = m_Real->GetDepthStencilSurface(&real);
        return HandOut(result, real, outSurface);
    }

    // Null detaches the current depth surface, so rendering goes on without one.
    d3d9::HRESULT SetDepthStencilSurface(d3d9::IDirect3DSurface9* surface) override
    {
        return m_Real->SetDepthStencilSurface(RealSurface(surface));
    }

    d3d9::HRESULT BeginScene() override { return m_Real->BeginScene(); }
    d3d9::HRESULT EndScene() override { return m_Real->EndScene(); }

    // A count of 0 with null rectangles clears the whole viewport. The flags choose which of
    // colour, depth and stencil are cleared; the values for the others are ignored.
    d3d9::HRESULT Clear(d3d9::DWORD count, const d3d9::D3DRECT* rects, d3d9::DWORD flags, d3d9::D3DCOLOR color, float z,
                        d3d9::DWORD stencil) override
    {
        return m_Real->Clear(count, reinterpret_cast<const ::D3DRECT*>(rects), flags, color, z, stencil);
    }

    d3d9::HRESULT SetRenderState(d3d9::D3DRENDERSTATETYPE state, d3d9::DWORD value) override
    {
        return m_Real->SetRenderState(static_cast<::D3DRENDERSTATETYPE>(state), value);
    }

    // The value goes through a local of the runtime's own type and starts at 0. A null output is
    // therefore never passed down, and after a failed call the caller's variable is overwritten
    // too, so the result code has to be checked.
    d3d9::HRESULT GetRenderState(d3d9::D3DRENDERSTATETYPE state, d3d9::DWORD* outValue) override
    {
        ::DWORD value = 0;
        HRESULT result = m_Real->GetRenderState(static_cast<::D3DRENDERSTATETYPE>(state), &value);
        if (outValue != nullptr)
            *outValue = value;
        return result;
    }

    // The shared handle is a plain pointer in the layer, but the runtime takes it as the address
    // of a handle, not as the handle itself. The same holds for the other create calls here.
    d3d9::HRESULT CreateRenderTarget(d3d9::UINT width, d3d9::UINT height, d3d9::D3DFORMAT format,
                                     d3d9::D3DMULTISAMPLE_TYPE multiSample, d3d9::DWORD multiSampleQuality,
                                     d3d9::BOOL lockable, d3d9::IDirect3DSurface9** outSurface,
                                     void* sharedHandle) override
    {
        ::IDirect3DSurface9* real = nullptr;
        HRESULT result = m_Real->CreateRenderTarget(width, height, static_cast<::D3DFORMAT>(format),
                                                    static_cast<::D3DMULTISAMPLE_TYPE>(multiSample), multiSampleQuality,
                                                    lockable, &real, static_cast<HANDLE*>(sharedHandle));
        return HandOut(result, real, outSurface);
    }

    // A surface made in the system memory pool is the kind that GetRenderTargetData can copy into
    // and that can then be locked for reading.
    d3d9::HRESULT CreateOffscreenPlainSurface(d3d9::UINT width, d3d9::UINT height, d3d9::D3DFORMAT format,
                                              d3d9::D3DPOOL pool, d3d9::IDirect3DSurface9** outSurface,
                                              void* sharedHandle) override
    {
        ::IDirect3DSurface9* real = nullptr;
        HRESULT result = m_Real->CreateOffscreenPlainSurface(width, height, static_cast<::D3DFORMAT>(format),
                                                             static_cast<::D3DPOOL>(pool), &real,
                                                             static_cast<HANDLE*>(sharedHandle));
        return HandOut(result, real, outSurface);
    }

    // Either rectangle may be null to mean the whole surface. Both surfaces are unwrapped, so
    // neither may come from outside this layer.
    d3d9::HRESULT StretchRect(d3d9::IDirect3DSurface9* source, const d3d9::RECT* sourceRect,
                              d3d9::IDirect3DSurface9* dest, const d3d9::RECT* destRect,
                              d3d9::D3DTEXTUREFILTERTYPE filter) override
    {
        return m_Real->StretchRect(RealSurface(source), reinterpret_cast<const ::RECT*>(sourceRect), RealSurface(dest),
                                   reinterpret_cast<const ::RECT*>(destRect),
                                   static_cast<::D3DTEXTUREFILTERTYPE>(filter));
    }

    // Copies from video memory to system memory, and the runtime demands that both surfaces have
    // the same size and format.
    d3d9::HRESULT GetRenderTargetData(d3d9::IDirect3DSurface9* renderTarget,
                                      d3d9::IDirect3DSurface9* destSurface) override
    {
        return m_Real->GetRenderTargetData(RealSurface(renderTarget), RealSurface(destSurface));
    }

    d3d9::HRESULT SetTransform(d3d9::D3DTRANSFORMSTATETYPE state, const d3d9::D3DMATRIX* matrix) override
    {
        return m_Real->SetTransform(static_cast<::D3DTRANSFORMSTATETYPE>(state),
                                    reinterpret_cast<const ::D3DMATRIX*>(matrix));
    }

    d3d9::HRESULT SetViewport(const d3d9::D3DVIEWPORT9* viewport) override
    {
        return m_Real->SetViewport(reinterpret_cast<const ::D3DVIEWPORT9*>(viewport));
    }

    d3d9::HRESULT SetScissorRect(const d3d9::RECT* rect) override
    {
        return m_Real->SetScissorRect(reinterpret_cast<const ::RECT*>(rect));
    }

    d3d9::HRESULT SetMaterial(const d3d9::D3DMATERIAL9* material) override
    {
        return m_Real->SetMaterial(reinterpret_cast<const ::D3DMATERIAL9*>(material));
    }

    // Setting a light only stores its properties; LightEnable decides whether it takes part in the
    // lighting.
    d3d9::HRESULT SetLight(d3d9::DWORD index, const d3d9::D3DLIGHT9* light) override
    {
        return m_Real->SetLight(index, reinterpret_cast<const ::D3DLIGHT9*>(light));
    }

    d3d9::HRESULT LightEnable(d3d9::DWORD index, d3d9::BOOL enable) override
    {
        return m_Real->LightEnable(index, enable);
    }

    d3d9::HRESULT SetTextureStageState(d3d9::DWORD stage, d3d9::D3DTEXTURESTAGESTATETYPE type,
                                       d3d9::DWORD value) override
    {
        return m_Real->SetTextureStageState(stage, static_cast<::D3DTEXTURESTAGESTATETYPE>(type), value);
    }

    // Takes effect for a device created with mixed vertex processing, which is chosen by the
    // behaviour flags in CreateDevice.
    d3d9::HRESULT SetSoftwareVertexProcessing(d3d9::BOOL software) override
    {
        return m_Real->SetSoftwareVertexProcessing(software);
    }

    // No element count is passed: the runtime reads the array until it meets the end marker, so
    // the list must be terminated by one.
    d3d9::HRESULT CreateVertexDeclaration(const d3d9::D3DVERTEXELEMENT9* elements,
                                          d3d9::IDirect3DVertexDeclaration9** outDeclaration) override
    {
        ::IDirect3DVertexDeclaration9* real = nullptr;
        HRESULT result = m_Real->CreateVertexDeclaration(reinterpret_cast<const ::D3DVERTEXELEMENT9*>(elements), &real);
        // The interface adds no methods of its own, so a plain Wrapper is enough for the
        // declaration and, further below, for the two shader kinds.
        return HandOutObject(result, real, outDeclaration);
    }

    d3d9::HRESULT SetVertexDeclaration(d3d9::IDirect3DVertexDeclaration9* declaration) override
    {
        return m_Real->SetVertexDeclaration(
            RealObject<d3d9::IDirect3DVertexDeclaration9, ::IDirect3DVertexDeclaration9>(declaration));
    }

    // The vertex count follows from the type and the primitive count: 10 triangles of a list read
    // 30 vertices of the given stride. The runtime clears stream 0 afterwards, so a vertex buffer
    // set there before must be set again.
    d3d9::HRESULT DrawPrimitiveUP(d3d9::D3DPRIMITIVETYPE type, d3d9::UINT primitiveCount, const void* vertices,
                                  d3d9::UINT stride) override
    {
        return m_Real->DrawPrimitiveUP(static_cast<::D3DPRIMITIVETYPE>(type), primitiveCount, vertices, stride);
    }

    // Besides stream 0, the runtime clears the index buffer after this call, so SetIndices is
    // needed again before the next DrawIndexedPrimitive. The index format tells it whether the
    // indices are 16 or 32 bits wide.
    d3d9::HRESULT DrawIndexedPrimitiveUP(d3d9::D3DPRIMITIVETYPE type, d3d9::UINT minIndex, d3d9::UINT vertexCount,
                                         d3d9::UINT primitiveCount, const void* indices, d3d9::D3DFORMAT indexFormat,
                                         const void* vertices, d3d9::UINT stride) override
    {
        return m_Real->DrawIndexedPrimitiveUP(static_cast<::D3DPRIMITIVETYPE>(type), minIndex, vertexCount,
                                              primitiveCount, indices, static_cast<::D3DFORMAT>(indexFormat), vertices,
                                              stride);
    }

    // The code carries its own end token, so there is no length to pass. The words must be
    // complete up to that token, or the runtime would read past the array.
    d3d9::HRESULT CreateVertexShader(const d3d9::DWORD* function, d3d9::IDirect3DVertexShader9** outShader) override
    {
        ::IDirect3DVertexShader9* real = nullptr;
        HRESULT result = m_Real->CreateVertexShader(reinterpret_cast<const ::DWORD*>(function), &real);
        return HandOutObject(result, real, outShader);
    }

    d3d9::HRESULT CreatePixelShader(const d3d9::DWORD* function, d3d9::IDirect3DPixelShader9** outShader) override
    {
        ::IDirect3DPixelShader9* real = nullptr;
        HRESULT result = m_Real->CreatePixelShader(reinterpret_cast<const ::DWORD*>(function), &real);
        return HandOutObject(result, real, outShader);
    }

    // Null returns to the fixed vertex pipeline. The device refers to the runtime's shader, not to
    // the wrapper.
    d3d9::HRESULT SetVertexShader(d3d9::IDirect3DVertexShader9* shader) override
    {
        return m_Real->SetVertexShader(RealObject<d3d9::IDirect3DVertexShader9, ::IDirect3DVertexShader9>(shader));
    }

    d3d9::HRESULT SetPixelShader(d3d9::IDirect3DPixelShader9* shader) override
    {
        return m_Real->SetPixelShader(RealObject<d3d9::IDirect3DPixelShader9, ::IDirect3DPixelShader9>(shader));
    }

    // Start and count are in registers of four floats, not in floats: a count of 4, enough for one
    // matrix, reads 16 floats from the data.
    d3d9::HRESULT SetVertexShaderConstantF(d3d9::UINT start, const float* data, d3d9::UINT count) override
    {
        return m_Real->SetVertexShaderConstantF(start, data, count);
    }

    d3d9::HRESULT SetPixelShaderConstantF(d3d9::UINT start, const float* data, d3d9::UINT count) override
    {
        return m_Real->SetPixelShaderConstantF(start, data, count);
    }

    // A level count of 0 asks for the complete chain down to one texel, so a 256 by 256 texture
    // gets 9 levels. GetLevelCount on the result gives the actual number.
    d3d9::HRESULT CreateTexture(d3d9::UINT width, d3d9::UINT height, d3d9::UINT levels, d3d9::DWORD usage,
                                d3d9::D3DFORMAT format, d3d9::D3DPOOL pool, d3d9::IDirect3DTexture9** outTexture,
                                void* sharedHandle) override
    {
        ::IDirect3DTexture9* real = nullptr;
        HRESULT result = m_Real->CreateTexture(width, height, levels, usage, static_cast<::D3DFORMAT>(format),
                                               static_cast<::D3DPOOL>(pool), &real, static_cast<HANDLE*>(sharedHandle));
        // Naming the class here ties this interface to the type that RealBaseTexture later casts
        // to; a different class for the same kind would make that cast wrong.
        return HandOutTexture<WindowsTexture>(result, real, outTexture);
    }

    // One edge length serves for both dimensions, because the faces are square; the six faces
    // share the level count, usage and pool.
    d3d9::HRESULT CreateCubeTexture(d3d9::UINT edgeLength, d3d9::UINT levels, d3d9::DWORD usage, d3d9::D3DFORMAT format,
                                    d3d9::D3DPOOL pool, d3d9::IDirect3DCubeTexture9** outTexture,
                                    void* sharedHandle) override
    {
        ::IDirect3DCubeTexture9* real = nullptr;
        HRESULT result =
            m_Real->CreateCubeTexture(edgeLength, levels, usage, static_cast<::D3DFORMAT>(format),
                                      static_cast<::D3DPOOL>(pool), &real, static_cast<HANDLE*>(sharedHandle));
        return HandOutTexture<WindowsCubeTexture>(result, real, outTexture);
    }

    d3d9::HRESULT CreateVolumeTexture(d3d9::UINT width, d3d9::UINT height, d3d9::UINT depth, d3d9::UINT levels,
                                      d3d9::DWORD usage, d3d9::D3DFORMAT format, d3d9::D3DPOOL pool,
                                      d3d9::IDirect3DVolumeTexture9** outTexture, void* sharedHandle) override
    {
        ::IDirect3DVolumeTexture9* real = nullptr;
        HRESULT result =
            m_Real->CreateVolumeTexture(width, height, depth, levels, usage, static_cast<::D3DFORMAT>(format),
                                        static_cast<::D3DPOOL>(pool), &real, static_cast<HANDLE*>(sharedHandle));
        return HandOutTexture<WindowsVolumeTexture>(result, real, outTexture);
    }

    // With discard set, the depth contents may be lost once another depth surface is bound, so a
    // surface that is to be reused with its contents must be made without it.
    d3d9::HRESULT CreateDepthStencilSurface(d3d9::UINT width, d3d9::UINT height, d3d9::D3DFORMAT format,
                                            d3d9::D3DMULTISAMPLE_TYPE multiSample, d3d9::DWORD multiSampleQuality,
                                            d3d9::BOOL discard, d3d9::IDirect3DSurface9** outSurface,
                                            void* sharedHandle) override
    {
        ::IDirect3DSurface9* real = nullptr;
        HRESULT result = m_Real->CreateDepthStencilSurface(
            width, height, static_cast<::D3DFORMAT>(format), static_cast<::D3DMULTISAMPLE_TYPE>(multiSample),
            multiSampleQuality, discard, &real, static_cast<HANDLE*>(sharedHandle));
        return HandOut(result, real, outSurface);
    }

    // Accepts the three texture kinds through their common base. The runtime holds its own
    // reference while the texture is bound, so a wrapper released in the meantime does not unbind
    // it.
    d3d9::HRESULT SetTexture(d3d9::DWORD sampler, d3d9::IDirect3DBaseTexture9* texture) override
    {
        return m_Real->SetTexture(sampler, RealBaseTexture(texture));
    }

    d3d9::HRESULT SetSamplerState(d3d9::DWORD sampler, d3d9::D3DSAMPLERSTATETYPE type, d3d9::DWORD value) override
    {
        return m_Real->SetSamplerState(sampler, static_cast<::D3DSAMPLERSTATETYPE>(type), value);
    }

    // The length is in bytes. A vertex format of 0 leaves the layout to the vertex declaration set
    // at draw time.
    d3d9::HRESULT CreateVertexBuffer(d3d9::UINT length, d3d9::DWORD usage, d3d9::DWORD fvf, d3d9::D3DPOOL pool,
                                     d3d9::IDirect3DVertexBuffer9** outBuffer, void* sharedHandle) override
    {
        ::IDirect3DVertexBuffer9* real = nullptr;
        const HRESULT result = m_Real->CreateVertexBuffer(length, usage, fvf, static_cast<::D3DPOOL>(pool), &real,
                                                          static_cast<HANDLE*>(sharedHandle));
        return HandOutBuffer<WindowsVertexBuffer>(result, real, outBuffer);
    }

    // The format fixes the width of an index, so a buffer of 600 bytes holds 300 indices of 16
    // bits or 150 of 32 bits.
    d3d9::HRESULT CreateIndexBuffer(d3d9::UINT length, d3d9::DWORD usage, d3d9::D3DFORMAT format, d3d9::D3DPOOL pool,
                                    d3d9::IDirect3DIndexBuffer9** outBuffer, void* sharedHandle) override
    {
        ::IDirect3DIndexBuffer9* real = nullptr;
        const HRESULT result =
            m_Real->CreateIndexBuffer(length, usage, static_cast<::D3DFORMAT>(format), static_cast<::D3DPOOL>(pool),
                                      &real, static_cast<HANDLE*>(sharedHandle));
        return HandOutBuffer<WindowsIndexBuffer>(result, real, outBuffer);
    }

    // Offset and stride are in bytes. A null buffer clears the stream.
    d3d9::HRESULT SetStreamSource(d3d9::UINT stream, d3d9::IDirect3DVertexBuffer9* buffer, d3d9::UINT offset,
                                  d3d9::UINT stride) override
    {
        // RealObject casts only as far as the Wrapper base that the buffer class derives from, so
        // the concrete buffer type need not be named.
        return m_Real->SetStreamSource(
            stream, RealObject<d3d9::IDirect3DVertexBuffer9, ::IDirect3DVertexBuffer9>(buffer), offset, stride);
    }

    d3d9::HRESULT SetIndices(d3d9::IDirect3DIndexBuffer9* buffer) override
    {
        return m_Real->SetIndices(RealObject<d3d9::IDirect3DIndexBuffer9, ::IDirect3DIndexBuffer9>(buffer));
    }

    d3d9::HRESULT DrawPrimitive(d3d9::D3DPRIMITIVETYPE type, d3d9::UINT startVertex, d3d9::UINT primitiveCount) override
    {
        return m_Real->DrawPrimitive(static_cast<::D3DPRIMITIVETYPE>(type), startVertex, primitiveCount);
    }

    // The base vertex is signed and is added to each index after it is read: index 5 with a base
    // of 100 fetches vertex 105. The minimum index and vertex count describe the range used before
    // that addition.
    d3d9::HRESULT DrawIndexedPrimitive(d3d9::D3DPRIMITIVETYPE type, int32_t baseVertex, d3d9::UINT minIndex,
                                       d3d9::UINT vertexCount, d3d9::UINT startIndex,
                                       d3d9::UINT primitiveCount) override
    {
        return m_Real->DrawIndexedPrimitive(static_cast<::D3DPRIMITIVETYPE>(type), baseVertex, minIndex, vertexCount,
                                            startIndex, primitiveCount);
    }
};

// The layer's capability structure is not among those checked for equal layout, so it is filled
// member by member instead of by a cast. A member added to it needs a line here, or callers would
// see whatever their structure held before.
void CopyCaps(const ::D3DCAPS9& from, d3d9::D3DCAPS9& to)
{
    to.DeviceType = static_cast<d3d9::D3DDEVTYPE>(from.DeviceType);
    to.AdapterOrdinal = from.AdapterOrdinal;
    to.Caps2 = from.Caps2;
    to.PresentationIntervals = from.PresentationIntervals;
    to.DevCaps = from.DevCaps;
    to.RasterCaps = from.RasterCaps;
    to.SrcBlendCaps = from.SrcBlendCaps;
    to.DestBlendCaps = from.DestBlendCaps;
    to.TextureCaps = from.TextureCaps;
    to.TextureFilterCaps = from.TextureFilterCaps;
    to.TextureAddressCaps = from.TextureAddressCaps;
    to.MaxTextureWidth = from.MaxTextureWidth;
    to.MaxTextureHeight = from.MaxTextureHeight;
    to.MaxAnisotropy = from.MaxAnisotropy;
    to.TextureOpCaps = from.TextureOpCaps;
    to.MaxSimultaneousTextures = from.MaxSimultaneousTextures;
    to.VertexProcessingCaps = from.VertexProcessingCaps;
    to.MaxActiveLights = from.MaxActiveLights;
    to.MaxVertexIndex = from.MaxVertexIndex;
    // Copied in the runtime's packed form, with the major version in the second lowest byte and
    // the minor in the lowest, so 3.0 ends in 0x0300.
    to.VertexShaderVersion = from.VertexShaderVersion;
    to.PixelShaderVersion = from.PixelShaderVersion;
    to.MaxPixelShader30InstructionSlots = from.MaxPixelShader30InstructionSlots;
}

// The starting point of the runtime: it answers questions about adapters before any device exists
// and then creates the device. Results that share the runtime's layout are written in place, while
// the identifier and the capabilities go through a local and are copied.
class WindowsD3D9Object final : public Wrapper<d3d9::IDirect3D9, ::IDirect3D9>
{
public:
    using Wrapper::Wrapper;

    d3d9::UINT GetAdapterCount() override { return m_Real->GetAdapterCount(); }

    // Fetches the runtime's structure into a local and copies the members the layer keeps. After a
    // failure the caller's structure is left as it was.
    d3d9::HRESULT GetAdapterIdentifier(d3d9::UINT adapter, d3d9::DWORD flags,
                                       d3d9::D3DADAPTER_IDENTIFIER9* outIdentifier) override
    {
        ::D3DADAPTER_IDENTIFIER9 real = {};
        HRESULT result = m_Real->GetAdapterIdentifier(adapter, flags, &real);
        if (SUCCEEDED(result) && outIdentifier != nullptr)
        {
            // The copies below take their length from the source, so equal array sizes are what
            // keeps them within the destination. Checking at compile time means no truncation has
            // to be handled.
            static_assert(sizeof(outIdentifier->Driver) == sizeof(real.Driver));
            static_assert(sizeof(outIdentifier->Description) == sizeof(real.Description));
            static_assert(sizeof(outIdentifier->DeviceName) == sizeof(real.DeviceName));
            // The whole array is copied, including the terminating zero and the bytes after it, so
            // no string length is needed.
            std::memcpy(outIdentifier->Driver, real.Driver, sizeof(real.Driver));
            std::memcpy(outIdentifier->Description, real.Description, sizeof(real.Description));
            std::memcpy(outIdentifier->DeviceName, real.DeviceName, sizeof(real.DeviceName));
            // The runtime gives the version as a signed 64-bit number made of four 16-bit parts.
            // The cast keeps the bits, so shifts by 48, 32 and 16 take the upper parts out without
            // sign extension.
            outIdentifier->DriverVersion = static_cast<uint64_t>(real.DriverVersion.QuadPart);
            outIdentifier->VendorId = real.VendorId;
            outIdentifier->DeviceId = real.DeviceId;
            outIdentifier->SubSysId = real.SubSysId;
            outIdentifier->Revision = real.Revision;
            outIdentifier->WHQLLevel = real.WHQLLevel;
        }
        return result;
    }

    // Modes are counted per format, so the count is an upper limit for the mode index of
    // EnumAdapterModes with the same adapter and format: with 20 modes the valid indices are 0 to
    // 19.
    d3d9::UINT GetAdapterModeCount(d3d9::UINT adapter, d3d9::D3DFORMAT format) override
    {
        return m_Real->GetAdapterModeCount(adapter, static_cast<::D3DFORMAT>(format));
    }

    d3d9::HRESULT EnumAdapterModes(d3d9::UINT adapter, d3d9::D3DFORMAT format, d3d9::UINT mode,
                                   d3d9::D3DDISPLAYMODE* outMode) override
    {
        return m_Real->EnumAdapterModes(adapter, static_cast<::D3DFORMAT>(format), mode,
                                        reinterpret_cast<::D3DDISPLAYMODE*>(outMode));
    }

    // Reports the mode the desktop is using now, whereas EnumAdapterModes lists those the adapter
    // offers.
    d3d9::HRESULT GetAdapterDisplayMode(d3d9::UINT adapter, d3d9::D3DDISPLAYMODE* outMode) override
    {
        return m_Real->GetAdapterDisplayMode(adapter, reinterpret_cast<::D3DDISPLAYMODE*>(outMode));
    }

    d3d9::HRESULT CheckDeviceType(d3d9::UINT adapter, d3d9::D3DDEVTYPE deviceType, d3d9::D3DFORMAT adapterFormat,
                                  d3d9::D3DFORMAT backBufferFormat, d3d9::BOOL windowed) override
    {
        return m_Real->CheckDeviceType(adapter, static_cast<::D3DDEVTYPE>(deviceType),
                                       static_cast<::D3DFORMAT>(adapterFormat),
                                       static_cast<::D3DFORMAT>(backBufferFormat), windowed);
    }

    // The answer lies in the result code alone: success means that the format can be used for this
    // resource and usage while the adapter is in the given display format.
    d3d9::HRESULT CheckDeviceFormat(d3d9::UINT adapter, d3d9::D3DDEVTYPE deviceType, d3d9::D3DFORMAT adapterFormat,
                                    d3d9::DWORD usage, d3d9::D3DRESOURCETYPE resourceType,
                                    d3d9::D3DFORMAT checkFormat) override
    {
        return m_Real->CheckDeviceFormat(
            adapter, static_cast<::D3DDEVTYPE>(deviceType), static_cast<::D3DFORMAT>(adapterFormat), usage,
            static_cast<::D3DRESOURCETYPE>(resourceType), static_cast<::D3DFORMAT>(checkFormat));
    }

    d3d9::HRESULT CheckDeviceMultiSampleType(d3d9::UINT adapter, d3d9::D3DDEVTYPE deviceType,
                                             d3d9::D3DFORMAT surfaceFormat, d3d9::BOOL windowed,
                                             d3d9::D3DMULTISAMPLE_TYPE multiSampleType,
                                             d3d9::DWORD* outQualityLevels) override
    {
        ::DWORD qualities = 0;
        HRESULT result = m_Real->CheckDeviceMultiSampleType(
            adapter, static_cast<::D3DDEVTYPE>(deviceType), static_cast<::D3DFORMAT>(surfaceFormat), windowed,
            static_cast<::D3DMULTISAMPLE_TYPE>(multiSampleType), &qualities);
        // Written after a failure as well, where it is normally the 0 from the initialisation. On
        // success the usable quality values run from 0 to one less than this number.
        if (outQualityLevels != nullptr)
            *outQualityLevels = qualities;
        return result;
    }

    // Checks the pair of formats together, since a depth format the device supports may still not
    // work with a particular render target format.
    d3d9::HRESULT CheckDepthStencilMatch(d3d9::UINT adapter, d3d9::D3DDEVTYPE deviceType, d3d9::D3DFORMAT adapterFormat,
                                         d3d9::D3DFORMAT renderTargetFormat,
                                         d3d9::D3DFORMAT depthStencilFormat) override
    {
        return m_Real->CheckDepthStencilMatch(
            adapter, static_cast<::D3DDEVTYPE>(deviceType), static_cast<::D3DFORMAT>(adapterFormat),
            static_cast<::D3DFORMAT>(renderTargetFormat), static_cast<::D3DFORMAT>(depthStencilFormat));
    }

    d3d9::HRESULT GetDeviceCaps(d3d9::UINT adapter, d3d9::D3DDEVTYPE deviceType, d3d9::D3DCAPS9* outCaps) override
    {
        ::D3DCAPS9 real = {};
        HRESULT result = m_Real->GetDeviceCaps(adapter, static_cast<::D3DDEVTYPE>(deviceType), &real);
        // Copied only after success, so a failed query does not replace the caller's structure
        // with the zeros of the local.
        if (SUCCEEDED(result) && outCaps != nullptr)
            CopyCaps(real, *outCaps);
        return result;
    }

    // The presentation parameters are read and written in place, as in Reset, so the caller may
    // find values adjusted by the runtime after the call.
    d3d9::HRESULT CreateDevice(d3d9::UINT adapter, d3d9::D3DDEVTYPE deviceType, d3d9::HWND focusWindow,
                               d3d9::DWORD behaviorFlags, d3d9::D3DPRESENT_PARAMETERS* parameters,
                               d3d9::IDirect3DDevice9** outDevice) override
    {
        ::IDirect3DDevice9* real = nullptr;
        HRESULT result =
            m_Real->CreateDevice(adapter, static_cast<::D3DDEVTYPE>(deviceType), static_cast<::HWND>(focusWindow),
                                 behaviorFlags, reinterpret_cast<::D3DPRESENT_PARAMETERS*>(parameters), &real);
        // Wrapping the device here is what makes every later call go through the layer. After a
        // failure the caller gets null and the runtime's code.
        if (outDevice != nullptr)
            *outDevice = SUCCEEDED(result) && real != nullptr ? new WindowsDevice(real) : nullptr;
        return result;
    }
};

using Direct3DCreate9Function = ::IDirect3D9*(WINAPI*)(UINT);

// Holds the loaded module and the creation function found in it. The order is Load,
// FindEntryPoint, Direct3DCreate9 and finally Free; each step relies on what the one before it
// stored.
class WindowsD3D9Library final : public d3d9::D3D9Library
{
public:
    // False means that the module could not be loaded, and the stored handle is then null, so a
    // following Free has nothing to unload.
    bool Load(const char* libraryName) override
    {
        m_Module = LoadLibraryA(libraryName);
        return m_Module != nullptr;
    }

    bool FindEntryPoint(const char* name) override
    {
        // The address comes back as a generic function pointer, and the step through a void
        // pointer avoids the warning some compilers give for a direct cast between unlike function
        // types. Nothing checks the signature, so the name must be that of a function of exactly
        // this type and calling convention.
        m_Create = reinterpret_cast<Direct3DCreate9Function>(reinterpret_cast<void*>(GetProcAddress(m_Module, name)));
        return m_Create != nullptr;
    }

    // Needs a FindEntryPoint that returned true, because the stored function is called without a
    // check. The runtime returns null when it does not accept the version, and that null is passed
    // on without making a wrapper.
    d3d9::IDirect3D9* Direct3DCreate9(d3d9::UINT sdkVersion) override
    {
        ::IDirect3D9* real = m_Create(sdkVersion);
        return real != nullptr ? new WindowsD3D9Object(real) : nullptr;
    }

    // Everything obtained through this library must be released first: the wrappers call into code
    // that lives in the module, and even their destructors do so.
    void Free() override
    {
        if (m_Module != nullptr)
            FreeLibrary(m_Module);
        // Clearing both members lets Free be called again without unloading twice and leaves the
        // object ready for another Load.
        m_Module = nullptr;
        m_Create = nullptr;
    }

private:
    HMODULE m_Module = nullptr;
    // Points into the loaded module, so it is valid only as long as that module is, which is why
    // Free clears the two together.
    Direct3DCreate9Function m_Create = nullptr;
};

} // namespace

namespace d3d9
{
D3D9Library& GetPlatformD3D9Library()
{
    // Built on the first call and shared by all callers, so a module loaded through one reference
    // is the one seen, and freed, through any other.
    static WindowsD3D9Library s_Windows;
    return s_Windows;
}
} // namespace d3d9
