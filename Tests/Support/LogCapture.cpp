/*
 * Redirects console output into one global string while a capture lives, then restores the
 * previous writer.
 */
#include "Tests/Support/LogCapture.h"

#include "Runtime/Utilities/LogAssert.h"

#include <mutex>

namespace
{
std::mutex g_CaptureMutex;
std::string g_Captured;

void CaptureWriter(const char* text, size_t length)
{
    std::lock_guard<std::mutex> lock(g_CaptureMutex);
    g_Captured.append(text, length);
}

ConsoleWriter g_PreviousWriter = nullptr;
} // namespace

LogCapture::LogCapture()
{
    // Clearing before the writer is installed starts the capture empty without losing any of its
    // own output.
    Clear();
    g_PreviousWriter = SetConsoleWriter(CaptureWriter);
}

LogCapture::~LogCapture()
{
    SetConsoleWriter(g_PreviousWriter);
}

const std::string& LogCapture::GetText() const
{
    return g_Captured;
}

void LogCapture::Clear()
{
    std::lock_guard<std::mutex> lock(g_CaptureMutex);
    g_Captured.clear();
}
