#pragma once

#include "Backends/D3D9/D3D9Interfaces.h"
#include "Runtime/GfxDevice/d3d/D3D9Context.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

// What render textures, cube faces, depth surfaces and volumes do on the
// context's device, run on the in-memory runtime and on the installed one
// under Wine, so that the real runtime referees the in-memory one. The
// device is windowed and its back buffer is the target when this starts and
// when it ends.
namespace d3d9_checks
{
using namespace d3d9;

// The top-left and bottom-right pixels of a render target, read back through system memory.
inline void ExpectTargetColor(IDirect3DDevice9& device, IDirect3DSurface9& target, UINT size, uint32_t expected)
{
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(D3D_OK,
              device.CreateOffscreenPlainSurface(size, size, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr));
    EXPECT_EQ(D3D_OK, device.GetRenderTargetData(&target, copy));
    D3DLOCKED_RECT locked = {};
    ASSERT_EQ(D3D_OK, copy->LockRect(&locked, nullptr, D3DLOCK_READONLY));
    const auto* bits = static_cast<const uint8_t*>(locked.pBits);
    uint32_t first = 0, last = 0;
    std::memcpy(&first, bits, 4);
    std::memcpy(&last, bits + (size - 1) * size_t(locked.Pitch) + (size - 1) * 4, 4);
    copy->UnlockRect();
    copy->Release();
    EXPECT_EQ(expected, first);
    EXPECT_EQ(expected, last);
}

inline void CheckTextureTargets()
{
    IDirect3DDevice9& device = *GetD3DDevice();
    // Render-target textures live in video memory only.
    IDirect3DTexture9* texture = nullptr;
    EXPECT_TRUE(FAILED(
        device.CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr)));

    // A 2D render texture: its level is a target that Clear fills.
    ASSERT_EQ(D3D_OK, device.CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture,
                                           nullptr));
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(D3D_OK, texture->GetSurfaceLevel(0, &level));
    D3DSURFACE_DESC desc = {};
    ASSERT_EQ(D3D_OK, level->GetDesc(&desc));
    EXPECT_EQ(16u, desc.Width);
    EXPECT_EQ(D3DUSAGE_RENDERTARGET, desc.Usage);
    EXPECT_EQ(D3DPOOL_DEFAULT, desc.Pool);
    IDirect3DSurface9* depth = nullptr;
    ASSERT_EQ(D3D_OK,
              device.CreateDepthStencilSurface(16, 16, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, 0, 1, &depth, nullptr));
    ASSERT_EQ(D3D_OK, depth->GetDesc(&desc));
    EXPECT_EQ(D3DFMT_D24S8, desc.Format);
    EXPECT_EQ(D3DUSAGE_DEPTHSTENCIL, desc.Usage);
    ASSERT_EQ(D3D_OK, device.SetRenderTarget(0, level));
    ASSERT_EQ(D3D_OK, device.SetDepthStencilSurface(depth));
    EXPECT_EQ(D3D_OK,
              device.Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF00FF00u, 1.0f, 0));
    ExpectTargetColor(device, *level, 16, 0xFF00FF00u);

    // A cube face is a target of its own.
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(D3D_OK,
              device.CreateCubeTexture(8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &cube, nullptr));
    IDirect3DSurface9* face = nullptr;
    ASSERT_EQ(D3D_OK, cube->GetCubeMapSurface(D3DCUBEMAP_FACE_NEGATIVE_Y, 0, &face));
    ASSERT_EQ(D3D_OK, device.SetRenderTarget(0, face));
    ASSERT_EQ(D3D_OK, device.SetDepthStencilSurface(nullptr));
    EXPECT_EQ(D3D_OK, device.Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0));
    ExpectTargetColor(device, *face, 8, 0xFF0000FFu);
    RestoreD3DBackBuffer();

    // A surface shares its texture's count: the texture lives while it does.
    face->Release();
    cube->Release();
    level->Release();

    // Nothing resets while anything made in video memory lives.
    EXPECT_FALSE(ResetD3DDevice9());
    texture->Release();
    depth->Release();
    EXPECT_TRUE(ResetD3DDevice9());

    // Managed cubes and volumes lock per face and level, and per level as boxes.
    ASSERT_EQ(D3D_OK, device.CreateCubeTexture(4, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube, nullptr));
    EXPECT_EQ(3u, cube->GetLevelCount());
    D3DLOCKED_RECT rect = {};
    ASSERT_EQ(D3D_OK, cube->LockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 2, &rect, nullptr, 0));
    EXPECT_GE(rect.Pitch, 4);
    EXPECT_EQ(D3D_OK, cube->UnlockRect(D3DCUBEMAP_FACE_NEGATIVE_Z, 2));
    cube->Release();
    IDirect3DVolumeTexture9* volume = nullptr;
    ASSERT_EQ(D3D_OK, device.CreateVolumeTexture(4, 2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &volume, nullptr));
    D3DVOLUME_DESC volumeDesc = {};
    ASSERT_EQ(D3D_OK, volume->GetLevelDesc(0, &volumeDesc));
    EXPECT_EQ(2u, volumeDesc.Depth);
    D3DLOCKED_BOX box = {};
    ASSERT_EQ(D3D_OK, volume->LockBox(0, &box, nullptr, 0));
    EXPECT_GE(box.RowPitch, 16);
    EXPECT_GE(box.SlicePitch, 2 * box.RowPitch);
    // The last texel of the last slice is inside the box.
    static_cast<uint8_t*>(box.pBits)[size_t(box.SlicePitch) + size_t(box.RowPitch) + 12] = 0x5A;
    EXPECT_EQ(D3D_OK, volume->UnlockBox(0));
    volume->Release();
}
} // namespace d3d9_checks
