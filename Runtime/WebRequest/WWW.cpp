/*
 * Guards reads of a request's data: a failed request is turned away first, a finished or local one
 * is let through, and the rest are refused with a logged error.
 */
#include "Runtime/WebRequest/WWW.h"

#include "Runtime/Streaming/WebStreamReader.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "..\\..\\Runtime\\Export\\WWW";
} // namespace

WWW::~WWW()
{
    // The member is emptied before the reference is dropped.
    if (WebStreamReader* reader = m_WebStream.exchange(nullptr))
        reader->Release();
}

bool WWW::HasDownloadedOrMayBlock()
{
    // Asked first, since a failed request can also report itself done.
    if (const char* error = GetError())
    {
        LogStringMessage(FormatString("You are trying to load data from a www stream which had the following error "
                                      "when downloading.\n%s",
                                      error),
                         0, kSourceFile, 652, kLogError, nullptr);
        return false;
    }
    if (IsDone() || IsLocalFile())
        return true;
    LogStringMessage("You are trying to load data from a www stream which has not completed the download yet.\nYou "
                     "need to yield the download or wait until isDone returns true.",
                     0, kSourceFile, 664, kLogError, nullptr);
    return false;
}
