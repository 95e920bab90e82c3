#pragma once

#include "Backends/D3D9/D3D9Types.h"

// The Direct3D 9 objects the engine calls, as the runtime publishes them:
// each method takes and answers what the runtime's method of that name does.
// Objects are reference counted: every call that hands out an object (the
// Get... of a surface included) adds a reference the caller gives back with
// Release; the last Release destroys the object. Main thread only.
namespace d3d9
{
class IUnknown
{
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    virtual ~IUnknown() = default;
};

class IDirect3DSurface9 : public IUnknown
{
public:
    virtual HRESULT GetDesc(D3DSURFACE_DESC* outDesc) = 0;
    // rect null locks the whole surface.
    virtual HRESULT LockRect(D3DLOCKED_RECT* outLocked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect() = 0;
};

// Objects the device makes and takes back; nothing is read from them.
class IDirect3DVertexShader9 : public IUnknown
{
};

class IDirect3DPixelShader9 : public IUnknown
{
};

class IDirect3DVertexDeclaration9 : public IUnknown
{
};

// A texture of any kind, as bound to a sampler.
class IDirect3DBaseTexture9 : public IUnknown
{
public:
    virtual D3DRESOURCETYPE GetType() = 0;
};

class IDirect3DTexture9 : public IDirect3DBaseTexture9
{
public:
    virtual DWORD GetLevelCount() = 0;
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* outDesc) = 0;
    // rect null locks the whole level.
    virtual HRESULT LockRect(UINT level, D3DLOCKED_RECT* outLocked, const RECT* rect, DWORD flags) = 0;
    virtual HRESULT UnlockRect(UINT level) = 0;
    // The level as a surface (a render target or depth surface for textures
    // made with that usage); it shares the texture's reference count.
    virtual HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** outSurface) = 0;
};

// Six square faces of levels, each face locked and drawn into on its own.
class IDirect3DCubeTexture9 : public IDirect3DBaseTexture9
{
public:
    virtual DWORD GetLevelCount() = 0;
    virtual HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* outDesc) = 0;
    virtual HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* outLocked, const RECT* rect,
                             DWORD flags) = 0;
    virtual HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level) = 0;
    virtual HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** outSurface) = 0;
};

// Levels of slices of rows; each level locked as a box.
class IDirect3DVolumeTexture9 : public IDirect3DBaseTexture9
{
public:
    virtual DWORD GetLevelCount() = 0;
    virtual HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* outDesc) = 0;
    // box null locks the whole level.
    virtual HRESULT LockBox(UINT level, D3DLOCKED_BOX* outLocked, const D3DBOX* box, DWORD flags) = 0;
    virtual HRESULT UnlockBox(UINT level) = 0;
};

// Vertex and index buffers: bytes the device draws from.
class IDirect3DResourceBuffer9 : public IUnknown
{
public:
    virtual D3DRESOURCETYPE GetType() = 0;
    // offset and size 0 lock the whole buffer.
    virtual HRESULT Lock(UINT offset, UINT size, void** outData, DWORD flags) = 0;
    virtual HRESULT Unlock() = 0;
};

class IDirect3DVertexBuffer9 : public IDirect3DResourceBuffer9
{
};

class IDirect3DIndexBuffer9 : public IDirect3DResourceBuffer9
{
};

class IDirect3DDevice9 : public IUnknown
{
public:
    virtual HRESULT TestCooperativeLevel() = 0;
    virtual HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* outParameters) = 0;
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS* parameters) = 0;
    virtual HRESULT Present(const RECT* sourceRect, const RECT* destRect, HWND destWindow, const void* dirtyRegion) = 0;
    virtual HRESULT GetRenderTarget(DWORD index, IDirect3DSurface9** outSurface) = 0;
    virtual HRESULT SetRenderTarget(DWORD index, IDirect3DSurface9* surface) = 0;
    virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9** outSurface) = 0;
    virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9* surface) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // rects null clears the whole target.
    virtual HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
    virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* outValue) = 0;
    virtual HRESULT CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE multiSample,
                                       DWORD multiSampleQuality, BOOL lockable, IDirect3DSurface9** outSurface,
                                       void* sharedHandle) = 0;
    virtual HRESULT CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9** outSurface, void* sharedHandle) = 0;
    virtual HRESULT StretchRect(IDirect3DSurface9* source, const RECT* sourceRect, IDirect3DSurface9* dest,
                                const RECT* destRect, D3DTEXTUREFILTERTYPE filter) = 0;
    virtual HRESULT GetRenderTargetData(IDirect3DSurface9* renderTarget, IDirect3DSurface9* destSurface) = 0;

    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) = 0;
    virtual HRESULT SetViewport(const D3DVIEWPORT9* viewport) = 0;
    virtual HRESULT SetScissorRect(const RECT* rect) = 0;
    virtual HRESULT SetMaterial(const D3DMATERIAL9* material) = 0;
    virtual HRESULT SetLight(DWORD index, const D3DLIGHT9* light) = 0;
    virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
    virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) = 0;
    virtual HRESULT SetSoftwareVertexProcessing(BOOL software) = 0;
    // elements ends with D3DDECL_END.
    virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                            IDirect3DVertexDeclaration9** outDeclaration) = 0;
    virtual HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) = 0;
    // Draws from the caller's memory, read during the call only.
    virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) = 0;
    virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT vertexCount, UINT primitiveCount,
                                           const void* indices, D3DFORMAT indexFormat, const void* vertices,
                                           UINT stride) = 0;
    // function is the assembled token stream, ending with its end token.
    virtual HRESULT CreateVertexShader(const DWORD* function, IDirect3DVertexShader9** outShader) = 0;
    virtual HRESULT CreatePixelShader(const DWORD* function, IDirect3DPixelShader9** outShader) = 0;
    // Null unbinds.
    virtual HRESULT SetVertexShader(IDirect3DVertexShader9* shader) = 0;
    virtual HRESULT SetPixelShader(IDirect3DPixelShader9* shader) = 0;
    // count registers of four floats from start.
    virtual HRESULT SetVertexShaderConstantF(UINT start, const float* data, UINT count) = 0;
    virtual HRESULT SetPixelShaderConstantF(UINT start, const float* data, UINT count) = 0;
    // levels 0 makes the whole chain down to 1 x 1.
    virtual HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture9** outTexture, void* sharedHandle) = 0;
    virtual HRESULT CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DCubeTexture9** outTexture, void* sharedHandle) = 0;
    virtual HRESULT CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DVolumeTexture9** outTexture, void* sharedHandle) = 0;
    virtual HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                              D3DMULTISAMPLE_TYPE multiSample, DWORD multiSampleQuality, BOOL discard,
                                              IDirect3DSurface9** outSurface, void* sharedHandle) = 0;
    // Null unbinds the sampler.
    virtual HRESULT SetTexture(DWORD sampler, IDirect3DBaseTexture9* texture) = 0;
    virtual HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) = 0;
    // length in bytes; fvf 0 (the engine always draws with declarations).
    virtual HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                       IDirect3DVertexBuffer9** outBuffer, void* sharedHandle) = 0;
    // format D3DFMT_INDEX16 or D3DFMT_INDEX32.
    virtual HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9** outBuffer, void* sharedHandle) = 0;
    // Null unbinds; offset in bytes.
    virtual HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) = 0;
    virtual HRESULT SetIndices(IDirect3DIndexBuffer9* buffer) = 0;
    // Draw from the bound stream 0 (and index buffer).
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) = 0;
    // startIndex counts indices; every index plus baseVertex must fall in
    // minIndex .. minIndex + vertexCount - 1.
    virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertex, UINT minIndex, UINT vertexCount,
                                         UINT startIndex, UINT primitiveCount) = 0;
};

class IDirect3D9 : public IUnknown
{
public:
    virtual UINT GetAdapterCount() = 0;
    virtual HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER9* outIdentifier) = 0;
    virtual UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) = 0;
    virtual HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* outMode) = 0;
    virtual HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* outMode) = 0;
    virtual HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                    D3DFORMAT backBufferFormat, BOOL windowed) = 0;
    virtual HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) = 0;
    // outQualityLevels may be null.
    virtual HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT surfaceFormat,
                                               BOOL windowed, D3DMULTISAMPLE_TYPE multiSampleType,
                                               DWORD* outQualityLevels) = 0;
    virtual HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, D3DFORMAT depthStencilFormat) = 0;
    virtual HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE deviceType, D3DCAPS9* outCaps) = 0;
    virtual HRESULT CreateDevice(UINT adapter, D3DDEVTYPE deviceType, HWND focusWindow, DWORD behaviorFlags,
                                 D3DPRESENT_PARAMETERS* parameters, IDirect3DDevice9** outDevice) = 0;
};

// The run-time library the objects come from: "d3d9.dll" loaded by name with
// its entry point "Direct3DCreate9". The steps are separate so that the
// caller can tell which one failed.
class D3D9Library
{
public:
    virtual ~D3D9Library() = default;
    // False when the library is not installed.
    virtual bool Load(const char* libraryName) = 0;
    // False when the loaded library lacks the entry point.
    virtual bool FindEntryPoint(const char* name) = 0;
    // The entry point: a new object with one reference, null when the
    // runtime does not offer this SDK version.
    virtual IDirect3D9* Direct3DCreate9(UINT sdkVersion) = 0;
    virtual void Free() = 0;
};

// The library the engine loads from: what the caller set, else the in-memory
// runtime when the environment switch KORVA_D3D9=memory asks for it (no
// picture; for developers and tests of the whole player), else the installed
// one: none on Linux, "d3d9.dll" in the Windows build.
D3D9Library& GetD3D9Library();
// The caller owns the library and keeps it alive until it is replaced; null
// restores the default.
void SetD3D9Library(D3D9Library* library);
} // namespace d3d9
