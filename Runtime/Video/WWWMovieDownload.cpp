/*
 * Passes each call of the movie download interface straight to a web request; its only state is
 * the counted reference that keeps that request alive.
 */
#include "Runtime/Video/WWWMovieDownload.h"

#include "Runtime/WebRequest/WWW.h"

WWWMovieDownload::WWWMovieDownload(WWW& request)
    : m_Request(request)
{
    m_Request.Retain();
}

WWWMovieDownload::~WWWMovieDownload()
{
    m_Request.Release();
}

// Hold this while reading through GetPartialData, since the block may move as data arrives.
void WWWMovieDownload::LockPartialData()
{
    m_Request.LockPartialData();
}

void WWWMovieDownload::UnlockPartialData()
{
    m_Request.UnlockPartialData();
}

const uint8_t* WWWMovieDownload::GetPartialData() const
{
    return m_Request.GetPartialData();
}

size_t WWWMovieDownload::GetPartialSize() const
{
    return size_t(m_Request.GetPartialSize());
}

float WWWMovieDownload::GetProgress() const
{
    return m_Request.GetProgress();
}

float WWWMovieDownload::GetETA() const
{
    return m_Request.GetETA();
}

bool WWWMovieDownload::IsDone() const
{
    return m_Request.IsDone();
}
