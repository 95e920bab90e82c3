/*
 * Checks how the in-memory Direct3D 9 device draws, locks and counts references, by calling it
 * through the ordinary interfaces and then reading back what it kept. The fixture makes a runtime,
 * a device and a declaration for 16-byte vertices; tests draw from caller memory or from buffers
 * and compare the bytes and indices found in GetDeviceState. Refusals are checked as
 * D3DERR_INVALIDCALL, often from tables of cases. Interface pointers are raw, so what a test makes
 * has to be released before TearDown counts what is still alive.
 */
#include "Backends/D3D9/MemoryD3D9.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace d3d9;

namespace
{
// A windowed 32 x 32 device with a two-element declaration made; every
// test gives back what it took.
class MemoryD3D9DrawingTest : public testing::Test
{
protected:
    // A failed ASSERT leaves SetUp at once and gtest skips the test body, but TearDown still runs;
    // the members start as null so that it can tell what was made.
    void SetUp() override
    {
        ASSERT_TRUE(m_Runtime.Load("d3d9.dll"));
        m_D3D = m_Runtime.Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(m_D3D, nullptr);
        D3DPRESENT_PARAMETERS parameters = {};
        parameters.BackBufferWidth = 32;
        parameters.BackBufferHeight = 32;
        parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
        parameters.BackBufferCount = 1;
        parameters.SwapEffect = D3DSWAPEFFECT_DISCARD;
        parameters.Windowed = 1;
        ASSERT_EQ(D3D_OK, m_D3D->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                              &parameters, &m_Device));
        // The position takes bytes 0 to 11 and the colour bytes 12 to 15, so one vertex is 16
        // bytes, the stride the draws in these tests pass.
        const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                              {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                              D3DDECL_END};
        ASSERT_EQ(D3D_OK, m_Device->CreateVertexDeclaration(elements, &m_Declaration));
    }

    // Releases in the reverse order of creation and counts only after the last release, because
    // the device and the Direct3D object are live objects too.
    void TearDown() override
    {
        if (m_Declaration != nullptr)
            m_Declaration->Release();
        if (m_Device != nullptr)
            m_Device->Release();
        if (m_D3D != nullptr)
            m_D3D->Release();
        EXPECT_EQ(0, m_Runtime.GetLiveObjectCount()) << "a reference was not released";
    }

    MemoryD3D9Runtime m_Runtime;
    IDirect3D9* m_D3D = nullptr;
    IDirect3DDevice9* m_Device = nullptr;
    IDirect3DVertexDeclaration9* m_Declaration = nullptr;
};

// A call that has to answer D3DERR_INVALIDCALL. The cases share one device and run in table order,
// so a case has to close the scene it opens and set the declaration it depends on.
struct RefusedCall
{
    const char* name;
    std::function<HRESULT(IDirect3DDevice9&, IDirect3DVertexDeclaration9*)> call;
};

TEST_F(MemoryD3D9DrawingTest, TheDeviceRefusesWhatTheRuntimeRefuses)
{
    // Static, so the lambdas can use the arrays without capturing them. The 12 floats are three
    // vertices of 16 bytes.
    static const float vertices[3 * 4] = {};
    static const uint16_t indices[3] = {0, 1, 3};
    static const float constants[4 * 2] = {};
    static const DWORD vertexShader[] = {0xFFFE0101u, 0x0000FFFFu};
    const RefusedCall cases[] = {
        {"a draw outside a scene",
         [](IDirect3DDevice9& d, IDirect3DVertexDeclaration9* decl)
         {
             d.SetVertexDeclaration(decl);
             return d.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 16);
         }},
        {"a draw without a declaration",
         [](IDirect3DDevice9& d, IDirect3DVertexDeclaration9*)
         {
             d.BeginScene();
             // The case before left a declaration set, so it is taken away here; the open scene
             // rules out the other reason for refusal.
             d.SetVertexDeclaration(nullptr);
             const HRESULT result = d.DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, vertices, 16);
             // Ends the scene even after a refused draw, since a later BeginScene would fail
             // inside an open one.
             d.EndScene();
             return result;
         }},
        {"an index past the vertices given",
         [](IDirect3DDevice9& d, IDirect3DVertexDeclaration9* decl)
         {
             d.BeginScene();
             d.SetVertexDeclaration(decl);
             const HRESULT result =
                 d.DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 3, 1, indices, D3DFMT_INDEX16, vertices, 16);
             d.EndScene();
             return result;
         }},
        {"a ninth texture stage", [](IDirect3DDevice9& d, IDirect3DVertexDeclaration9*)
         { return d.SetTextureStageState(8, D3DTSS_COLOROP, D3DTOP_DISABLE); }},
        {"vertex constants past register 255", [](IDirect3DDevice9& d, IDirect3DVertexDeclaration9*)
         { return d.SetVertexShaderConstantF(255, constants, 2); }},
        {"a pixel shader from vertex shader tokens",
         [](IDirect3DDevice9& d, IDirect3DVertexDeclaration9*)
         {
             IDirect3DPixelShader9* shader = nullptr;
             return d.CreatePixelShader(vertexShader, &shader);
         }},
        {"software vertex processing on a hardware device",
         [](IDirect3DDevice9& d, IDirect3DVertexDeclaration9*) { return d.SetSoftwareVertexProcessing(1); }},
        {"a viewport larger than the target",
         [](IDirect3DDevice9& d, IDirect3DVertexDeclaration9*)
         {
             // Neither size is too large by itself: the left edge of 16 plus a width of 32 reaches
             // 48 on a target 32 wide.
             const D3DVIEWPORT9 viewport{16, 0, 32, 32, 0.0f, 1.0f};
             return d.SetViewport(&viewport);
         }},
        {"a texture in a format the adapter does not list",
         [](IDirect3DDevice9& d, IDirect3DVertexDeclaration9*)
         {
             // The pointer is not released: a refused creation hands nothing over, and a texture
             // made by mistake would show up in TearDown's count.
             IDirect3DTexture9* texture = nullptr;
             return d.CreateTexture(8, 8, 1, 0, D3DFMT_R32F, D3DPOOL_MANAGED, &texture, nullptr);
         }},
        {"more levels than the chain has",
         [](IDirect3DDevice9& d, IDirect3DVertexDeclaration9*)
         {
             IDirect3DTexture9* texture = nullptr;
             // An 8 x 4 chain is 8 x 4, 4 x 2, 2 x 1 and 1 x 1, so the fifth level asked for does
             // not exist.
             return d.CreateTexture(8, 4, 5, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
         }},
        {"a seventeenth sampler", [](IDirect3DDevice9& d, IDirect3DVertexDeclaration9*)
         { return d.SetSamplerState(16, D3DSAMP_MINFILTER, D3DTEXF_POINT); }},
    };
    for (const RefusedCall& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(D3DERR_INVALIDCALL, c.call(*m_Device, m_Declaration));
    }
}

// Reads the kept draw after EndScene, so the vertices and indices have to outlast the scene; the
// second half follows a pixel shader's references through being set and unset.
TEST_F(MemoryD3D9DrawingTest, DrawsKeepWhatTheyWereGivenAndShadersLiveUntilReleased)
{
    const float vertices[4 * 4] = {1.0f, 2.0f, 3.0f, 0.0f, 4.0f, 5.0f, 6.0f, 0.0f,
                                   7.0f, 8.0f, 9.0f, 0.0f, 1.0f, 1.0f, 1.0f, 0.0f};
    const uint16_t indices[6] = {1, 2, 0, 2, 3, 0};
    ASSERT_EQ(D3D_OK, m_Device->BeginScene());
    ASSERT_EQ(D3D_OK, m_Device->SetVertexDeclaration(m_Declaration));
    ASSERT_EQ(D3D_OK,
              m_Device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, vertices, 16));
    ASSERT_EQ(D3D_OK, m_Device->EndScene());
    const MemoryDeviceState& state = m_Runtime.GetDeviceState();
    // Bytes, not vertices: four vertices of 16 bytes each.
    EXPECT_EQ(64u, state.drawnVertices.size());
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 0, 2, 3, 0}), state.drawnIndices);
    EXPECT_EQ(2u, state.declaration.size());

    const DWORD pixelShader[] = {0xFFFF0101u, 0x00000042u, 0xB00F0000u, 0x0000FFFFu};
    IDirect3DPixelShader9* shader = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->CreatePixelShader(pixelShader, &shader));
    // CreatePixelShader is given no length, so the device finds the end from the tokens
    // themselves; the record's first argument is their count, four with the closing one.
    EXPECT_EQ(4u, m_Runtime.GetCalls().back().first);
    ASSERT_EQ(D3D_OK, m_Device->SetPixelShader(shader));
    // The device holds a reference of its own while the shader is set.
    shader->Release();
    ASSERT_EQ(D3D_OK, m_Device->SetPixelShader(nullptr));
}
TEST_F(MemoryD3D9DrawingTest, TexturesLockPerLevelAndLiveWhileBound)
{
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->CreateTexture(8, 2, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &texture, nullptr));
    // 8 x 2, 4 x 1, 2 x 1, 1 x 1.
    ASSERT_EQ(4u, texture->GetLevelCount());
    D3DLOCKED_RECT locked = {};
    // Block rows: two blocks of 8 bytes per row, the rectangle's block first.
    const RECT secondBlock{4, 0, 8, 2};
    // The rectangle starts at a block edge, x = 4, and may end at y = 2, short of a full block of
    // 4 rows, because the level itself ends there.
    ASSERT_EQ(D3D_OK, texture->LockRect(0, &locked, &secondBlock, 0));
    EXPECT_EQ(16, locked.Pitch);
    // pBits points at the locked rectangle rather than at the level, so this writes byte 8 of the
    // level, the start of its second block.
    static_cast<uint8_t*>(locked.pBits)[0] = 0xAB;
    D3DLOCKED_RECT again = {};
    // Level 0 refuses a second lock while the first is held, yet level 3 can be locked beside it.
    EXPECT_EQ(D3DERR_INVALIDCALL, texture->LockRect(0, &again, nullptr, 0));
    EXPECT_EQ(D3D_OK, texture->LockRect(3, &again, nullptr, 0));
    EXPECT_EQ(D3D_OK, texture->UnlockRect(3));
    EXPECT_EQ(D3D_OK, texture->UnlockRect(0));
    EXPECT_EQ(D3DERR_INVALIDCALL, texture->UnlockRect(0));
    MemoryTextureLevel level = {};
    ASSERT_TRUE(ViewMemoryTextureLevel(texture, 0, level));
    EXPECT_EQ(0xAB, level.bits[8]);
    EXPECT_FALSE(ViewMemoryTextureLevel(texture, 4, level));

    ASSERT_EQ(D3D_OK, m_Device->SetTexture(3, texture));
    texture->Release();
    // The sampler keeps it alive until unbound.
    EXPECT_EQ(texture, m_Runtime.GetDeviceState().samplerTextures[3]);
    // Counted after the test's own release, so the drop by one below comes from unbinding alone.
    const int live = m_Runtime.GetLiveObjectCount();
    ASSERT_EQ(D3D_OK, m_Device->SetTexture(3, nullptr));
    EXPECT_EQ(live - 1, m_Runtime.GetLiveObjectCount());
}

TEST_F(MemoryD3D9DrawingTest, ATexturesSurfacesShareItsCountAndVideoMemoryLocksOnlyWhenDynamic)
{
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                              nullptr));
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(D3D_OK, target->GetSurfaceLevel(0, &level));
    // Texture and level surface count as one live object: releasing both lowers the count by one.
    const int live = m_Runtime.GetLiveObjectCount();
    // The surface holds the texture: it goes with the last of the two.
    EXPECT_EQ(1u, target->Release());
    EXPECT_EQ(live, m_Runtime.GetLiveObjectCount());
    EXPECT_EQ(1, m_Runtime.GetDefaultPoolObjectCount());
    EXPECT_EQ(0u, level->Release());
    EXPECT_EQ(live - 1, m_Runtime.GetLiveObjectCount());
    EXPECT_EQ(0, m_Runtime.GetDefaultPoolObjectCount());

    struct Case
    {
        const char* what;
        DWORD usage;
        D3DPOOL pool;
        bool locks;
    };
    const Case cases[] = {
        {"managed", 0, D3DPOOL_MANAGED, true},
        {"video memory", 0, D3DPOOL_DEFAULT, false},
        {"dynamic video memory", D3DUSAGE_DYNAMIC, D3DPOOL_DEFAULT, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        IDirect3DTexture9* texture = nullptr;
        ASSERT_EQ(D3D_OK, m_Device->CreateTexture(4, 4, 1, c.usage, D3DFMT_A8R8G8B8, c.pool, &texture, nullptr));
        D3DLOCKED_RECT locked = {};
        EXPECT_EQ(c.locks ? D3D_OK : D3DERR_INVALIDCALL, texture->LockRect(0, &locked, nullptr, 0));
        if (c.locks)
        {
            EXPECT_EQ(D3D_OK, texture->UnlockRect(0));
        }
        texture->Release();
    }

    // Automatic mips keep one level the device fills; asking for more is refused.
    IDirect3DTexture9* mipped = nullptr;
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->CreateTexture(8, 8, 3, D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP,
                                                          D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &mipped, nullptr));
    // Zero levels would mean a chain of four for 8 x 8, but with automatic mips the texture
    // reports one.
    ASSERT_EQ(D3D_OK, m_Device->CreateTexture(8, 8, 0, D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8,
                                              D3DPOOL_DEFAULT, &mipped, nullptr));
    EXPECT_EQ(1u, mipped->GetLevelCount());
    mipped->Release();
}

TEST_F(MemoryD3D9DrawingTest, VolumesLockBoxesInsideALevelOneAtATime)
{
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(D3D_OK, m_Device->CreateVolumeTexture(4, 2, 3, 0, 0, D3DFMT_L8, D3DPOOL_MANAGED, &volume, nullptr));
    // 4 x 2 x 3, 2 x 1 x 1, 1 x 1 x 1.
    ASSERT_EQ(3u, volume->GetLevelCount());
    D3DLOCKED_BOX locked = {};
    // D3DBOX lists left, top, right, bottom, front, back with exclusive ends: columns 1 and 2 of
    // row 1 in slice 2.
    const D3DBOX inside = {1, 1, 3, 2, 2, 3};
    ASSERT_EQ(D3D_OK, volume->LockBox(0, &locked, &inside, 0));
    EXPECT_EQ(4, locked.RowPitch);
    EXPECT_EQ(8, locked.SlicePitch);
    static_cast<uint8_t*>(locked.pBits)[0] = 0xAB;
    D3DLOCKED_BOX again = {};
    EXPECT_EQ(D3DERR_INVALIDCALL, volume->LockBox(0, &again, nullptr, 0));
    EXPECT_EQ(D3D_OK, volume->UnlockBox(0));
    MemoryVolumeLevel level = {};
    ASSERT_TRUE(ViewMemoryVolumeLevel(volume, 0, level));
    // Slice 2, row 1, column 1 is byte 16 + 4 + 1 = 21.
    EXPECT_EQ(0xAB, level.bits[2 * 8 + 1 * 4 + 1]);
    // Slices run from 0 to 2, so the exclusive back edge may be 3 at most.
    const D3DBOX pastTheBack = {0, 0, 1, 1, 0, 4};
    const D3DBOX empty = {1, 0, 1, 1, 0, 1};
    EXPECT_EQ(D3DERR_INVALIDCALL, volume->LockBox(0, &again, &pastTheBack, 0));
    EXPECT_EQ(D3DERR_INVALIDCALL, volume->LockBox(0, &again, &empty, 0));
    EXPECT_EQ(D3DERR_INVALIDCALL, volume->LockBox(3, &again, nullptr, 0));
    volume->Release();

    // Nothing draws into a volume, and blocks have no volumes here.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->CreateVolumeTexture(4, 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                                                D3DPOOL_DEFAULT, &volume, nullptr));
    EXPECT_EQ(D3DERR_INVALIDCALL,
              m_Device->CreateVolumeTexture(4, 4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &volume, nullptr));
}

// New filled buffers; null when the device refuses them.
IDirect3DVertexBuffer9* MakeVertexBuffer(IDirect3DDevice9& device, UINT vertexCount)
{
    IDirect3DVertexBuffer9* buffer = nullptr;
    if (device.CreateVertexBuffer(vertexCount * 16, D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &buffer, nullptr) != D3D_OK)
        return nullptr;
    void* data = nullptr;
    EXPECT_EQ(D3D_OK, buffer->Lock(0, 0, &data, 0));
    // Each vertex's first byte is its number.
    for (UINT i = 0; i < vertexCount; ++i)
        static_cast<uint8_t*>(data)[i * 16] = static_cast<uint8_t>(i);
    EXPECT_EQ(D3D_OK, buffer->Unlock());
    return buffer;
}

// Writes each index byte by byte in the width of the format: index 9 becomes 09 00 for 16 bits and
// 09 00 00 00 for 32. The caller owns the returned reference.
IDirect3DIndexBuffer9* MakeIndexBuffer(IDirect3DDevice9& device, D3DFORMAT format, const std::vector<uint32_t>& indices)
{
    const UINT size = format == D3DFMT_INDEX32 ? 4 : 2;
    IDirect3DIndexBuffer9* buffer = nullptr;
    if (device.CreateIndexBuffer(static_cast<UINT>(indices.size()) * size, D3DUSAGE_WRITEONLY, format, D3DPOOL_MANAGED,
                                 &buffer, nullptr) != D3D_OK)
        return nullptr;
    void* data = nullptr;
    EXPECT_EQ(D3D_OK, buffer->Lock(0, 0, &data, 0));
    // Little-endian, as the runtime reads them.
    for (size_t i = 0; i < indices.size(); ++i)
        for (UINT byte = 0; byte < size; ++byte)
            static_cast<uint8_t*>(data)[i * size + byte] = static_cast<uint8_t>(indices[i] >> (8 * byte));
    EXPECT_EQ(D3D_OK, buffer->Unlock());
    return buffer;
}

// The arguments of DrawIndexedPrimitive after the primitive type.
struct IndexedDraw
{
    // Added to each index when vertices are fetched; it does not change the indices kept by the
    // device.
    int32_t baseVertex;
    // With vertexCount this bounds the indices before the base is added: 1 and 3 allow 1 to 3.
    UINT minIndex;
    UINT vertexCount;
    UINT startIndex;
    UINT primitiveCount;
};

struct BufferDrawCase
{
    const char* name;
    D3DFORMAT format;
    std::vector<uint32_t> indices;
    D3DPRIMITIVETYPE type;
    IndexedDraw draw;
    // Empty when the draw is refused.
    std::vector<uint32_t> drawn;
};

// Worked examples from the table: the strip starts at index 2, so its two triangles take four
// indices, 0 1 2 3, and pass over the 9s. A base of 3 with 3 vertices uses vertices 3 to 5 of 6
// and still keeps 0 1 2, while a base of 4 would need a seventh vertex. Starting at index 1 of 3,
// one triangle would need a fourth index.
TEST_F(MemoryD3D9DrawingTest, IndexedDrawsFromBuffersReadTheIndicesAskedForAndRefuseOnesOutsideTheRange)
{
    using V = std::vector<uint32_t>;
    // Six vertices in the stream.
    const BufferDrawCase cases[] = {
        {"16-bit list", D3DFMT_INDEX16, V{0, 1, 2, 2, 1, 3}, D3DPT_TRIANGLELIST, {0, 0, 4, 0, 2}, V{0, 1, 2, 2, 1, 3}},
        {"a strip from the third index",
         D3DFMT_INDEX16,
         V{9, 9, 0, 1, 2, 3},
         D3DPT_TRIANGLESTRIP,
         {0, 0, 4, 2, 2},
         V{0, 1, 2, 3}},
        {"32-bit indices with a base vertex",
         D3DFMT_INDEX32,
         V{0, 1, 2},
         D3DPT_TRIANGLELIST,
         {3, 0, 3, 0, 1},
         V{0, 1, 2}},
        {"an index above the range", D3DFMT_INDEX16, V{0, 1, 4}, D3DPT_TRIANGLELIST, {0, 0, 4, 0, 1}, V{}},
        {"an index below the range", D3DFMT_INDEX16, V{1, 2, 0}, D3DPT_TRIANGLELIST, {0, 1, 3, 0, 1}, V{}},
        {"a range past the stream's vertices", D3DFMT_INDEX32, V{0, 1, 2}, D3DPT_TRIANGLELIST, {4, 0, 3, 0, 1}, V{}},
        {"more indices than the buffer holds", D3DFMT_INDEX16, V{0, 1, 2}, D3DPT_TRIANGLELIST, {0, 0, 3, 1, 1}, V{}},
    };
    IDirect3DVertexBuffer9* vertices = MakeVertexBuffer(*m_Device, 6);
    ASSERT_NE(vertices, nullptr);
    ASSERT_EQ(D3D_OK, m_Device->SetStreamSource(0, vertices, 0, 16));
    // The stream keeps its own reference, so the buffer stays until the stream is set to null at
    // the end.
    vertices->Release();
    ASSERT_EQ(D3D_OK, m_Device->SetVertexDeclaration(m_Declaration));
    ASSERT_EQ(D3D_OK, m_Device->BeginScene());
    for (const BufferDrawCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        IDirect3DIndexBuffer9* indices = MakeIndexBuffer(*m_Device, c.format, c.indices);
        ASSERT_NE(indices, nullptr);
        ASSERT_EQ(D3D_OK, m_Device->SetIndices(indices));
        indices->Release();
        // A refused draw must keep nothing, so the last case's indices are removed before the
        // comparison with an empty list.
        m_Runtime.GetDeviceState().drawnIndices.clear();
        const IndexedDraw& d = c.draw;
        EXPECT_EQ(c.drawn.empty() ? D3DERR_INVALIDCALL : D3D_OK,
                  m_Device->DrawIndexedPrimitive(c.type, d.baseVertex, d.minIndex, d.vertexCount, d.startIndex,
                                                 d.primitiveCount));
        const MemoryDeviceState& state = m_Runtime.GetDeviceState();
        EXPECT_EQ(c.drawn, state.drawnIndices);
        // Works because byte 0 of each vertex is its number and minIndex is 0 in the accepted
        // cases.
        if (!c.drawn.empty())
        {
            // The kept vertices start at the base vertex.
            EXPECT_EQ(d.baseVertex, state.drawnVertices[0]);
        }
    }
    ASSERT_EQ(D3D_OK, m_Device->EndScene());
    ASSERT_EQ(D3D_OK, m_Device->SetIndices(nullptr));
    ASSERT_EQ(D3D_OK, m_Device->SetStreamSource(0, nullptr, 0, 0));
}

TEST_F(MemoryD3D9DrawingTest, BuffersRefuseWhatTheRuntimeRefuses)
{
    // Four vertices make 64 bytes, so the lock of 32 bytes from 48 below would end at 80.
    IDirect3DVertexBuffer9* vertices = MakeVertexBuffer(*m_Device, 4);
    ASSERT_NE(vertices, nullptr);
    void* data = nullptr;
    // Only a dynamic buffer may be discarded, and a lock stays inside the buffer.
    EXPECT_EQ(D3DERR_INVALIDCALL, vertices->Lock(0, 16, &data, D3DLOCK_DISCARD));
    EXPECT_EQ(D3DERR_INVALIDCALL, vertices->Lock(48, 32, &data, 0));
    ASSERT_EQ(D3D_OK, m_Device->SetStreamSource(0, vertices, 0, 16));
    vertices->Release();
    ASSERT_EQ(D3D_OK, m_Device->SetVertexDeclaration(m_Declaration));
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1)) << "outside a scene";
    ASSERT_EQ(D3D_OK, m_Device->BeginScene());
    // Vertices 2, 3 and 4 are needed, but the last one is 3.
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->DrawPrimitive(D3DPT_TRIANGLELIST, 2, 1)) << "past the stream";
    // A strip of one triangle needs vertices 1 to 3, which just fit; the first byte kept is then
    // vertex 1's number.
    EXPECT_EQ(D3D_OK, m_Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 1, 1));
    EXPECT_EQ(1, m_Runtime.GetDeviceState().drawnVertices[0]);
    EXPECT_EQ(D3DERR_INVALIDCALL, m_Device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1))
        << "without an index buffer";
    ASSERT_EQ(D3D_OK, m_Device->EndScene());
    ASSERT_EQ(D3D_OK, m_Device->SetStreamSource(0, nullptr, 0, 0));

    IDirect3DIndexBuffer9* indices = nullptr;
    EXPECT_EQ(D3DERR_INVALIDCALL,
              m_Device->CreateIndexBuffer(64, D3DUSAGE_DYNAMIC, D3DFMT_INDEX16, D3DPOOL_MANAGED, &indices, nullptr))
        << "a managed dynamic buffer";
    // Changed after the device was made, so the device has to consult the adapter's limits when
    // the buffer is created.
    m_Runtime.GetAdapters()[0].caps.MaxVertexIndex = 0xFFFF;
    EXPECT_EQ(D3DERR_INVALIDCALL,
              m_Device->CreateIndexBuffer(64, 0, D3DFMT_INDEX32, D3DPOOL_MANAGED, &indices, nullptr))
        << "32-bit indices on an adapter limited to 16-bit ones";
}
} // namespace
