#pragma once

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Utilities/IntrusiveList.h"
#include "Runtime/Video/MoviePlayback.h"

#include <cstdint>
#include <vector>

// A texture whose picture changes every frame: its owner writes each new
// picture into a buffer in main memory and the texture uploads it into a
// power-of-two device texture. The buffer is the picture plus one spare row
// and column where the power-of-two size leaves room (the owner repeats the
// picture's edge into them, so filtering at the edge does not pull in black),
// and one more row is allocated before it. Not a class of its own: its class
// is Texture's.
//
// Every live video texture is in one list, in creation order; the frame loop
// updates the playing ones, level loading pauses them all and quitting stops
// them all. Main thread only.
class VideoTexture : public Texture, public MovieFrameTarget
{
public:
    explicit VideoTexture(ObjectCreationMode mode);
    // Deletes the device texture, frees the buffer and leaves the list.
    ~VideoTexture() override;

    // Texture
    TextureDimension GetDimension() const override { return kTexDim2D; }
    // The picture (width x height) copied unscaled; false without a buffer.
    bool ExtractImage(ImageReference& image, int imageIndex) const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    int GetGLWidth() const override { return m_TextureWidth; }
    int GetGLHeight() const override { return m_TextureHeight; }
    // The next picture uploads everything there is.
    void Reload() override {}

    // Advances the picture; called each frame while playing.
    virtual void Update() = 0;
    virtual void Play() { m_IsPlaying = true; }
    virtual void Pause() { m_IsPlaying = false; }
    virtual void Stop() { m_IsPlaying = false; }
    virtual bool IsPlaying() const { return m_IsPlaying; }

    // Sizes the buffer and the device texture for a picture of width x
    // height, fills the buffer with opaque black and sets the UV scale.
    void InitVideoMemory(int width, int height);
    // Sends the buffer to the device texture.
    void UploadFrame();
    bool HasVideoMemory() const { return !m_Pixels.empty(); }
    int GetBufferWidth() const { return m_BufferWidth; }
    int GetBufferHeight() const { return m_BufferHeight; }

    // MovieFrameTarget
    MovieFrameBuffer GetMovieFrameBuffer() override;

    // The frame loop: Update of every playing video texture.
    static void UpdateAllVideoTextures();
    // Level loading: every video texture pauses (and keeps its position).
    static void PauseAllVideoTextures();
    // Quitting: every video texture stops.
    static void StopAllVideoTextures();

private:
    void DeleteDeviceTexture();

    int m_Width = 16;
    int m_Height = 16;
    int m_TextureWidth = 16;
    int m_TextureHeight = 16;
    int m_BufferWidth = 0;
    int m_BufferHeight = 0;
    // (buffer height + 1) x buffer width pixels; the picture starts one row in.
    std::vector<uint32_t> m_Pixels;
    bool m_IsPlaying = false;
    bool m_HasDeviceTexture = false;
    ListNode<VideoTexture> m_ListNode{this};
};
