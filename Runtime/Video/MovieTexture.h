#pragma once

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Video/MoviePlayback.h"
#include "Runtime/Video/VideoTexture.h"

#include <cstdint>
#include <memory>
#include <vector>

// A texture that plays an Ogg Theora movie with its Vorbis sound, from the
// movie stored in the asset or from a download in progress. The movie is
// read when the asset has loaded (or, for a download, once enough of it has
// arrived: each Play or IsReadyToPlay tries again); a movie that cannot be
// read stays unloaded, keeps the 16 x 16 size and has no device texture.
// Movies larger than the device's largest texture are refused. Main thread
// only.
class MovieTexture : public VideoTexture
{
    KORVA_SERIALIZED_CLASS(MovieTexture, VideoTexture)
public:
    explicit MovieTexture(ObjectCreationMode mode);
    // Lets go of the download, frees the decoders and the movie.
    ~MovieTexture() override;

    // Object
    void AfterLoad(AfterLoadMode mode) override;

    // A movie streamed from download (shared with whoever else holds it);
    // replaces any stored movie. The audio side gives the clip of the sound.
    void InitStream(std::shared_ptr<MovieDownload> download);
    // A movie from these bytes (the stored form's data).
    void SetMovieData(std::vector<uint8_t> data);

    // VideoTexture
    void Update() override;
    void Play() override;
    void Pause() override;
    void Stop() override;
    bool IsPlaying() const override;

    // True when the movie can play through: a stored movie once loaded; a
    // download when the rest will arrive before playback reaches it, with ten
    // percent to spare. False while it cannot tell (no progress or no bit
    // rate yet).
    bool IsReadyToPlay();
    bool GetLoop() const { return m_Playback.GetLoop(); }
    void SetLoop(bool loop) { m_Playback.SetLoop(loop); }
    InstanceID GetAudioClipID() const { return m_AudioClip.GetInstanceID(); }

    MoviePlayback& GetPlayback() { return m_Playback; }

private:
    void LoadMovie();
    // The clip of "m_AudioClip", when it carries movie sound.
    MovieAudioClip* ResolveAudioClip() const;

    std::vector<uint8_t> m_MovieData;
    MoviePlayback m_Playback;
    ClassIDPPtr<ClassIDs::kAudioClip> m_AudioClip;
    std::shared_ptr<MovieDownload> m_Download;
};
