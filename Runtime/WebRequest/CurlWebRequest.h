#pragma once

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/WebRequest/WWW.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct curl_slist;
struct Curl_URL;

// Custom request headers, sorted by name.
using WWWHeaders = std::map<std::string, std::string>;

// One blocking libcurl transfer on a thread of its own per request. The
// request is checked when it is made: a GET carries no custom headers, a
// POST a non-empty body, header names and values hold no line break or NUL,
// and a "file://" URL names a file inside the data folder. A refused request
// is done at once with result -1, progress 1 and the reason as its error.
// Transfers speak http, https and file, follow at most 10 redirects (never
// to a file), verify every secure peer and its host name, and keep the
// data in memory up to the maximum size setting. A POST sends one
// Content-Length, its body's; redirected by 301, 302 or 303 it goes on as a
// GET without a body, by 307 or 308 it sends its body again.
class CurlWebRequest final : public WWW
{
public:
    // postData null or postSize negative: a GET. The post bytes are copied.
    CurlWebRequest(const char* url, const void* postData, int postSize, const WWWHeaders& headers);

    void Retain() override;
    void Release() override;
    const uint8_t* GetData() override;
    int GetSize() override;
    const uint8_t* GetPartialData() const override;
    int GetPartialSize() const override;
    void LockPartialData() override { m_PartialDataLock.Lock(); }
    void UnlockPartialData() override { m_PartialDataLock.Unlock(); }
    float GetETA() const override;
    float GetProgress() const override { return m_Progress.load(std::memory_order_acquire); }
    float GetUploadProgress() const override { return m_UploadProgress.load(std::memory_order_acquire); }
    bool IsDone() const override;
    void Cancel() override;
    const char* GetError() override;
    const char* GetUrl() const override { return m_Url.c_str(); }
    void BlockUntilDone() override;
    bool IsLocalFile() const override { return m_IsLocalFile; }

    // libcurl's result of the transfer (0 success), -1 for a refused
    // request; meaningful once done.
    int GetResultCode() const { return m_Result.load(std::memory_order_acquire); }

    // libcurl's callbacks, with the request as their user data.
    static size_t WriteCallback(char* bytes, size_t size, size_t count, void* request);
    static size_t ReadCallback(char* buffer, size_t size, size_t count, void* request);
    // Moves the post position, so the body can be sent again.
    static int SeekCallback(void* request, int64_t offset, int origin);
    static int ProgressCallback(void* request, int64_t downloadTotal, int64_t downloaded, int64_t uploadTotal,
                                int64_t uploaded);

private:
    ~CurlWebRequest() override;

    void Start(const char* url, const void* postData, int postSize, const WWWHeaders& headers);
    // Sets the refusal's result, error and progress; the request is done.
    void Refuse(const char* message);
    // Refusal text for a URL the transfer may not reach, or null; parses the
    // URL for the transfer.
    const char* PrepareUrl();
    static intptr_t ThreadMain(void* request);
    // libcurl's result; error gets its text.
    int Perform(std::string& error);
    // False once the body would pass the maximum size.
    bool AppendData(const uint8_t* bytes, size_t count);
    void FeedWebStream(bool final);

    // The received bytes; the block moves only under the partial-data lock,
    // and the size is published after the bytes below it are written.
    uint8_t* m_Data = nullptr;
    size_t m_Capacity = 0;
    std::atomic<size_t> m_Size{0};
    int64_t m_MaximumSize = 0;
    mutable Mutex m_PartialDataLock;

    // The error text and the cancel request, for the main thread and the
    // transfer's end.
    mutable Mutex m_ResultLock;
    std::string m_Error;
    bool m_Cancelled = false;
    // The transfer has stored its result.
    bool m_Finished = false;
    std::atomic<int> m_Result{0};
    // What GetError shows for a failed web archive (main thread).
    std::string m_StreamError;

    std::atomic<bool> m_Abort{false};
    std::atomic<bool> m_TooLarge{false};
    std::atomic<bool> m_Running{false};
    std::atomic<float> m_Progress{0.0f};
    std::atomic<float> m_UploadProgress{0.0f};
    std::atomic<double> m_TimeLeft{0.0};
    double m_StartTime = 0.0;

    std::vector<uint8_t> m_PostData;
    int m_PostSize = -1;
    size_t m_PostPosition = 0;
    WWWHeaders m_Headers;
    curl_slist* m_HeaderList = nullptr;
    Curl_URL* m_TransferUrl = nullptr;
    std::string m_Url;
    std::string m_UserAgent;
    bool m_IsLocalFile = false;

    Thread m_Thread;
    Mutex m_ReferenceLock;
    int m_ReferenceCount = 0;
    // The transfer thread holds the last reference: it deletes the request.
    bool m_OrphanedWhileRunning = false;
};

// libcurl's process-wide set-up; made on the main thread before any
// transfer. Creating a request makes sure of it, so calling it is optional.
void InitializeWebRequests();
// Aborts every running transfer, waits until their threads have ended and
// undoes the set-up. Main thread, at quit; requests still held stay valid
// (and done).
void ShutdownWebRequests();
