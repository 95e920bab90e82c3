#pragma once

#include "Runtime/Video/MovieLinks.h"

class WWW;

// A streamed movie's download over a web request. Holds its own reference
// to the request for as long as the movie keeps the download.
class WWWMovieDownload final : public MovieDownload
{
public:
    explicit WWWMovieDownload(WWW& request);
    ~WWWMovieDownload() override;
    WWWMovieDownload(const WWWMovieDownload&) = delete;
    WWWMovieDownload& operator=(const WWWMovieDownload&) = delete;

    void LockPartialData() override;
    void UnlockPartialData() override;
    const uint8_t* GetPartialData() const override;
    size_t GetPartialSize() const override;
    float GetProgress() const override;
    float GetETA() const override;
    bool IsDone() const override;

private:
    WWW& m_Request;
};
