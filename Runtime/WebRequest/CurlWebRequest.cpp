/*
 * Runs each web request as a blocking libcurl transfer on its own thread, while the main thread
 * watches it through atomics and locks. Start checks the arguments and the URL, enters the request
 * in a process-wide registry and launches ThreadMain. Perform then runs the transfer, whose
 * callbacks store bytes, send the post body, report progress and notice aborts; arriving data is
 * also offered to a web stream reader. At its end the thread publishes the result first and gives
 * up the request last, and either it or Release deletes the request. Quitting uses the registry to
 * abort transfers and wait for them.
 */
#include "Runtime/WebRequest/CurlWebRequest.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "PlatformDependent/SystemInfo/Timer.h"
#include "Runtime/Streaming/WebStreamReader.h"
#include "Runtime/Utilities/AsciiStrings.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/WebRequest/WebRequestSettings.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <set>
#include <string_view>
#include <type_traits>

// The header declares the callbacks with int64_t and does not include curl. curl_easy_setopt is
// variadic and converts nothing, so the types must match exactly.
static_assert(std::is_same_v<curl_off_t, int64_t>, "the progress callback's byte counts are curl_off_t");

namespace
{
constexpr const char* kCancelledMessage = "WWW request was cancelled";
constexpr int kMaximumRedirects = 10;
// Error texts stay within what scripts have always been given.
constexpr size_t kMaximumErrorLength = 255;

// The transfers whose threads run, so quitting can abort them and wait.
struct TransferRegistry
{
    std::mutex lock;
    std::condition_variable threadEnded;
    // Each points at the m_Abort of a live request and must be taken out before that request can
    // be deleted.
    std::set<std::atomic<bool>*> abortFlags;
    // Counted apart from the flags, because a thread withdraws its flag some steps before it is
    // through with the request.
    int runningThreads = 0;
    bool libraryReady = false;
};

TransferRegistry& GetTransferRegistry()
{
    static TransferRegistry registry;
    return registry;
}

// Seconds until total bytes have arrived at the rate seen so far.
double EstimateTimeLeft(double received, double total, double startTime)
{
    const double elapsed = std::max(GetTimeSinceStartup() - startTime, 0.1);
    // 1000 of 4000 bytes after 2 seconds give a rate of 500 and 3000 / 500 = 6 seconds left. With
    // nothing received the rate is 0 and the result infinity, the value Start sets too.
    const double rate = received / elapsed;
    return std::max(total - received, 0.0) / rate;
}

bool HoldsLineBreakOrZero(const std::string& text)
{
    // The length is given because the set itself holds a NUL, at which a plain literal would end.
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
}

// The real path of a file, or of the folder it would be in when it does not
// exist (the transfer then reports it missing); empty when neither resolves.
std::string RealPathOfFile(const std::string& path)
{
    if (char* real = realpath(path.c_str(), nullptr))
    {
        std::string result = real;
        free(real);
        return result;
    }
    const size_t slash = path.rfind('/');
    if (errno != ENOENT || slash == std::string::npos)
        return std::string();
    // The name is appended unresolved, so one that would step to another folder is turned down.
    // With /a/link pointing to /b, a missing /a/link/new.txt becomes /b/new.txt.
    const std::string name = path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return std::string();
    char* folder = realpath(slash == 0 ? "/" : path.substr(0, slash).c_str(), nullptr);
    if (folder == nullptr)
        return std::string();
    std::string result = folder;
    free(folder);
    return AppendPathName(result, name);
}

std::string RealPathOfFolder(const std::string& path)
{
    char* real = path.empty() ? nullptr : realpath(path.c_str(), nullptr);
    if (real == nullptr)
        return std::string();
    std::string result = real;
    free(real);
    return result;
}

// Copies the part so that libcurl's own allocation can be freed here. A part the URL lacks comes
// back as an empty string, like a failure.
std::string CopyCurlText(CURLU* url, CURLUPart part, unsigned int flags)
{
    char* text = nullptr;
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK || text == nullptr)
        return std::string();
    std::string result = text;
    curl_free(text);
    return result;
}
} // namespace

void InitializeWebRequests()
{
    TransferRegistry& registry = GetTransferRegistry();
    std::lock_guard<std::mutex> lock(registry.lock);
    if (registry.libraryReady)
        return;
    // Called under the lock, so two requests cannot set the library up at once. On failure the
    // flag stays false and the next request tries again.
    const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK)
    {
        ErrorString(FormatString("The web request library could not be set up: %s", curl_easy_strerror(result)));
        return;
    }
    registry.libraryReady = true;
}

void ShutdownWebRequests()
{
    TransferRegistry& registry = GetTransferRegistry();
    std::unique_lock<std::mutex> lock(registry.lock);
    for (std::atomic<bool>* abort : registry.abortFlags)
        abort->store(true, std::memory_order_release);
    // Waiting lets go of the lock, which the ending threads need to withdraw their flags and lower
    // the count. The clean-up comes after it, since no transfer may still be using the library
    // then.
    registry.threadEnded.wait(lock, [&] { return registry.runningThreads == 0; });
    if (registry.libraryReady)
        curl_global_cleanup();
    registry.libraryReady = false;
}

CurlWebRequest::CurlWebRequest(const char* url, const void* postData, int postSize, const WWWHeaders& headers)
{
    Start(url, postData, postSize, headers);
}

CurlWebRequest::~CurlWebRequest()
{
    // Deleted on the main thread the transfer has ended, so the join is
    // short; deleted by its own thread, the record has been let go already.
    m_Thread.WaitForExit();
    // No transfer uses these any more. The three calls accept null, which a refused request may
    // hold.
    free(m_Data);
    curl_slist_free_all(m_HeaderList);
    curl_url_cleanup(m_TransferUrl);
}

// Runs in the constructor. An argument that is refused returns before a thread exists, so
// m_Running is still false and the request counts as done. The reference count is 0 afterwards;
// the creator has to call Retain.
void CurlWebRequest::Start(const char* url, const void* postData, int postSize, const WWWHeaders& headers)
{
    m_Capacity = 2;
    m_Data = static_cast<uint8_t*>(malloc(m_Capacity));
    m_TimeLeft.store(std::numeric_limits<double>::infinity());
    m_StartTime = GetTimeSinceStartup();
    m_Url = url != nullptr ? url : "";
    m_MaximumSize = GetMaximumWebRequestSize();
    m_UserAgent = GetWebRequestUserAgent();

    if (postData == nullptr && postSize > 0)
        return Refuse("Internal error when creating request. Post data is NULL but length is larger than 0");
    if (postSize < 0 && !headers.empty())
        return Refuse("Error when creating request. GET request with custom headers is not supported.");
    if (postData != nullptr && postSize == 0)
        return Refuse("Error when creating request. POST request with a zero-sized post buffer is not supported.");
    // A line break would end the header early and make a header of its own out of the remainder; a
    // NUL would cut the text short at c_str.
    for (const auto& [name, value] : headers)
    {
        if (HoldsLineBreakOrZero(name) || HoldsLineBreakOrZero(value))
            return Refuse("Error when creating request. A header name or value holds a line break or a NUL "
                          "character.");
    }
    if (const char* refusal = PrepareUrl())
        return Refuse(refusal);

    m_Headers = headers;
    if (postData != nullptr && postSize > 0)
    {
        const auto* bytes = static_cast<const uint8_t*>(postData);
        m_PostData.assign(bytes, bytes + postSize);
        // Stays -1 for a GET, which is how Perform tells the two apart.
        m_PostSize = postSize;
        // One length, the body's own, which the transfer sends from the post
        // size. Not as a custom header: those go with every request of the
        // transfer, and a redirect answered with a GET would announce a body
        // it never sends.
        std::erase_if(m_Headers, [](const auto& entry) { return StrICmp(entry.first, "Content-Length") == 0; });
    }
    // libcurl copies each text, so the temporary string may go at once. With no headers the list
    // stays null.
    for (const auto& [name, value] : m_Headers)
        m_HeaderList = curl_slist_append(m_HeaderList, (name + ": " + value).c_str());

    InitializeWebRequests();
    TransferRegistry& registry = GetTransferRegistry();
    {
        std::lock_guard<std::mutex> lock(registry.lock);
        // Entered before the thread starts, as a short transfer may withdraw its flag and lower
        // the count before Run returns.
        registry.abortFlags.insert(&m_Abort);
        ++registry.runningThreads;
    }
    // Set before the thread runs, because the thread clears it at its end; set afterwards, it
    // could mark a finished request as running for good.
    m_Running.store(true, std::memory_order_release);
    if (!m_Thread.Run(&CurlWebRequest::ThreadMain, this))
    {
        m_Running.store(false, std::memory_order_release);
        {
            // No thread will undo the entry, so it is undone here; otherwise ShutdownWebRequests
            // would wait for ever.
            std::lock_guard<std::mutex> lock(registry.lock);
            registry.abortFlags.erase(&m_Abort);
            --registry.runningThreads;
            registry.threadEnded.notify_all();
        }
        Refuse("Internal error when creating request. The transfer thread could not be started.");
    }
}

// Takes no lock, because no transfer thread exists when it is called. The text is written before
// the result that announces it.
void CurlWebRequest::Refuse(const char* message)
{
    m_Error = message;
    m_Result.store(-1, std::memory_order_release);
    m_Progress.store(1.0f, std::memory_order_release);
}

const char* CurlWebRequest::PrepareUrl()
{
    m_TransferUrl = curl_url();
    // Parsed as the transfer would parse it, and handed to it as parsed, so
    // what is checked here is what the transfer reaches.
    if (m_TransferUrl == nullptr || curl_url_set(m_TransferUrl, CURLUPART_URL, m_Url.c_str(),
                                                 CURLU_GUESS_SCHEME | CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    {
        // The transfer reports the malformed URL in its own words.
        curl_url_cleanup(m_TransferUrl);
        // Keeps the destructor from freeing the handle twice, and tells Perform to pass the URL as
        // text and leave out the file protocol.
        m_TransferUrl = nullptr;
        return nullptr;
    }
    if (CopyCurlText(m_TransferUrl, CURLUPART_SCHEME, 0) != "file")
        return nullptr;

    m_IsLocalFile = true;
    constexpr const char* kOutside = "Error when creating request. A file:// URL must name a file inside the data "
                                     "folder.";
    const std::string host = CopyCurlText(m_TransferUrl, CURLUPART_HOST, 0);
    if (!host.empty() && StrICmp(host, "localhost") != 0)
        return kOutside;
    // Decoded, because the file system knows no escapes: a%20b names the file "a b". The resolved
    // path is encoded again when it is put back.
    const std::string path = CopyCurlText(m_TransferUrl, CURLUPART_PATH, CURLU_URLDECODE);
    const std::string dataFolder = RealPathOfFolder(GetBaseFolder());
    const std::string file = path.empty() ? std::string() : RealPathOfFile(path);
    // Both paths are resolved, so links and .. are gone before the comparison: with the data in
    // /game/data, /game/data/../x becomes /game/x and is refused. A path that does not resolve is
    // refused as well.
    if (dataFolder.empty() || file.empty() || !IsPathInsideFolder(file, dataFolder))
        return kOutside;
    // The transfer opens the resolved file, not the path through links.
    if (curl_url_set(m_TransferUrl, CURLUPART_HOST, nullptr, 0) != CURLUE_OK ||
        curl_url_set(m_TransferUrl, CURLUPART_PATH, file.c_str(), CURLU_URLENCODE) != CURLUE_OK)
        return kOutside;
    return nullptr;
}

void CurlWebRequest::Retain()
{
    Mutex::AutoLock lock(m_ReferenceLock);
    ++m_ReferenceCount;
}

// Decides who deletes the request. m_Running is read under the same lock under which ThreadMain
// clears it, so either the thread will still see the orphan mark, or it is through and the request
// is deleted here.
void CurlWebRequest::Release()
{
    {
        Mutex::AutoLock lock(m_ReferenceLock);
        if (--m_ReferenceCount > 0)
            return;
        if (m_Running.load(std::memory_order_acquire))
        {
            // The thread takes the last reference: it aborts the transfer
            // and deletes the request when it ends.
            m_ReferenceCount = 1;
            m_OrphanedWhileRunning = true;
            m_Abort.store(true, std::memory_order_release);
            return;
        }
    }
    // Outside the block, so the lock is released before it is destroyed with the request.
    delete this;
}

// The closing steps have a fixed order: result, abort flag, m_Running, thread count. Each one lets
// another thread go further, so none may move up.
intptr_t CurlWebRequest::ThreadMain(void* userData)
{
    auto* request = static_cast<CurlWebRequest*>(userData);
    std::string error;
    const int result = request->Perform(error);
    // Only a complete body is fed as final. This comes before m_Running is cleared, so a
    // successful request that has ended has its archive fed to the end.
    if (result == CURLE_OK)
        request->FeedWebStream(true);

    {
        Mutex::AutoLock lock(request->m_ResultLock);
        if (result != CURLE_OK)
        {
            // Looked at only after a failure, so a cancel that comes too late leaves a success
            // standing. An abort for quitting sets neither flag and keeps libcurl's text.
            if (request->m_Cancelled)
                error = kCancelledMessage;
            else if (request->m_TooLarge.load(std::memory_order_acquire))
                error = FormatString("The download is larger than the largest allowed, %lld bytes",
                                     static_cast<long long>(request->m_MaximumSize));
            request->m_Error = error.substr(0, kMaximumErrorLength);
        }
        request->m_Result.store(result, std::memory_order_release);
        request->m_Finished = true;
    }

    TransferRegistry& registry = GetTransferRegistry();
    {
        std::lock_guard<std::mutex> lock(registry.lock);
        // Must come before m_Running is cleared: after that the main thread may delete the
        // request, and ShutdownWebRequests would write through a dead pointer.
        registry.abortFlags.erase(&request->m_Abort);
    }
    bool orphaned = false;
    {
        Mutex::AutoLock lock(request->m_ReferenceLock);
        request->m_Running.store(false, std::memory_order_release);
        orphaned = request->m_OrphanedWhileRunning;
    }
    // From here on the main thread may delete a request it still holds.
    if (orphaned)
    {
        // Nobody else holds the request. Kill only lets go of this thread's
        // record; the thread goes on and returns right after.
        request->m_Thread.Kill();
        delete request;
    }

    // Notified under the lock: once a waiter in ShutdownWebRequests sees the
    // count, this thread touches nothing of the registry any more.
    std::lock_guard<std::mutex> lock(registry.lock);
    // Lowered last, after an orphan has been deleted, so quitting waits for that too before it
    // cleans libcurl up.
    --registry.runningThreads;
    registry.threadEnded.notify_all();
    return 0;
}

int CurlWebRequest::Perform(std::string& error)
{
    CURL* curl = curl_easy_init();
    CURLcode result = CURLE_FAILED_INIT;
    if (curl == nullptr)
    {
        error = "The transfer could not be set up";
    }
    else
    {
        char errorBuffer[CURL_ERROR_SIZE] = {};
        // A URL the check could not parse reaches no file whatever libcurl
        // makes of it.
        if (m_TransferUrl != nullptr)
            curl_easy_setopt(curl, CURLOPT_CURLU, m_TransferUrl);
        else
            curl_easy_setopt(curl, CURLOPT_URL, m_Url.c_str());
        // Files are allowed only for a URL that PrepareUrl has parsed and checked.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, m_TransferUrl != nullptr ? "http,https,file" : "http,https");
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        // A server's error status fails the request with its code in the
        // error text, rather than handing its error page over as the data.
        curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, long(kMaximumRedirects));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        // Ends a transfer whose announced size is already too large. AppendData keeps the limit
        // for data that comes without a size.
        curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(m_MaximumSize));
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CurlWebRequest::WriteCallback);
        if (m_PostSize >= 0)
        {
            m_PostPosition = 0;
            curl_easy_setopt(curl, CURLOPT_POST, 1L);
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(m_PostSize));
            curl_easy_setopt(curl, CURLOPT_READDATA, this);
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, &CurlWebRequest::ReadCallback);
            // A redirect that keeps the POST (307, 308) sends the body again.
            curl_easy_setopt(curl, CURLOPT_SEEKDATA, this);
            curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, &CurlWebRequest::SeekCallback);
        }
        if (m_HeaderList != nullptr)
            curl_easy_setopt(curl, CURLOPT_HTTPHEADER, m_HeaderList);
        // libcurl calls no progress function unless this is set to 0.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CurlWebRequest::ProgressCallback);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, m_UserAgent.c_str());
        result = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        // The buffer holds the details of a failure; where libcurl wrote none, the general text
        // for the code serves.
        error = errorBuffer[0] != '\0' ? errorBuffer : curl_easy_strerror(result);
    }
    m_Progress.store(1.0f, std::memory_order_release);
    m_UploadProgress.store(1.0f, std::memory_order_release);
    m_TimeLeft.store(0.0, std::memory_order_release);
    return result;
}

size_t CurlWebRequest::WriteCallback(char* bytes, size_t size, size_t count, void* userData)
{
    auto* request = static_cast<CurlWebRequest*>(userData);
    // Taking fewer bytes than offered makes libcurl end with a write error.
    if (request->m_Abort.load(std::memory_order_acquire))
        return 0;
    const size_t total = size * count;
    if (!request->AppendData(reinterpret_cast<const uint8_t*>(bytes), total))
        return 0;
    request->FeedWebStream(false);
    return total;
}

// Hands over the next piece of the body. 100000 bytes into a 65536-byte buffer go as 65536, then
// 34464, then 0, which tells libcurl that the body is at its end.
size_t CurlWebRequest::ReadCallback(char* buffer, size_t size, size_t count, void* userData)
{
    auto* request = static_cast<CurlWebRequest*>(userData);
    if (request->m_Abort.load(std::memory_order_acquire))
        return CURL_READFUNC_ABORT;
    const size_t left = size_t(request->m_PostSize) - request->m_PostPosition;
    const size_t taken = std::min(size * count, left);
    std::memcpy(buffer, request->m_PostData.data() + request->m_PostPosition, taken);
    request->m_PostPosition += taken;
    return taken;
}

int CurlWebRequest::SeekCallback(void* userData, int64_t offset, int origin)
{
    auto* request = static_cast<CurlWebRequest*>(userData);
    // The offset may equal the size, which leaves nothing to send.
    if (origin != SEEK_SET || offset < 0 || offset > int64_t(request->m_PostSize))
        return CURL_SEEKFUNC_FAIL;
    request->m_PostPosition = size_t(offset);
    return CURL_SEEKFUNC_OK;
}

int CurlWebRequest::ProgressCallback(void* userData, int64_t downloadTotal, int64_t downloaded, int64_t uploadTotal,
                                     int64_t uploaded)
{
    auto* request = static_cast<CurlWebRequest*>(userData);
    // Also called while nothing arrives, so an abandoned transfer that waits
    // on a silent server ends too.
    if (request->m_Abort.load(std::memory_order_acquire))
        return 1;
    // The total is 0 while no size is known; progress and time left then keep their last values.
    // 250 of 1000 bytes store a progress of 0.25.
    if (downloadTotal > 0)
    {
        const double total = double(downloadTotal);
        const double received = double(downloaded);
        request->m_Progress.store(float(received / total), std::memory_order_release);
        request->m_TimeLeft.store(EstimateTimeLeft(std::round(received), std::round(total), request->m_StartTime),
                                  std::memory_order_release);
        request->m_UploadProgress.store(1.0f, std::memory_order_release);
    }
    else if (uploadTotal > 0)
    {
        request->m_UploadProgress.store(float(double(uploaded) / double(uploadTotal)), std::memory_order_release);
    }
    return 0;
}

bool CurlWebRequest::AppendData(const uint8_t* bytes, size_t count)
{
    // Only this thread changes the size and the block.
    const size_t size = m_Size.load(std::memory_order_relaxed);
    const size_t maximum = size_t(m_MaximumSize);
    // Written as a subtraction so that a huge count cannot overflow a sum. The size never passes
    // the maximum, so the difference does not wrap.
    if (count > maximum - size)
    {
        m_TooLarge.store(true, std::memory_order_release);
        return false;
    }
    if (size + count > m_Capacity)
    {
        // More than doubles, to keep the number of moves low, and stops at the maximum. From a
        // capacity of 2, a chunk of 1000 gives 1004; a second one needs 2000 and gives 1000 + 2008
        // = 3008. The lock is held because realloc may move the block under a reader.
        const size_t capacity = std::min(count + 2 * m_Capacity, maximum);
        Mutex::AutoLock lock(m_PartialDataLock);
        auto* grown = static_cast<uint8_t*>(realloc(m_Data, capacity));
        if (grown == nullptr)
        {
            m_TooLarge.store(true, std::memory_order_release);
            return false;
        }
        m_Data = grown;
        m_Capacity = capacity;
    }
    // Readers look only below the published size.
    std::memcpy(m_Data + size, bytes, count);
    m_Size.store(size + count, std::memory_order_release);
    return true;
}

// Runs on the transfer thread after each stored chunk and once more after a success. Until the
// header can be judged, each call parses it again from the first byte; m_WebStreamExamined then
// ends the attempts.
void CurlWebRequest::FeedWebStream(bool final)
{
    if (!m_WebStreamExamined)
    {
        Mutex::AutoLock lock(m_PartialDataLock);
        WebStreamHeader header;
        switch (WebStreamReader::ParseHeader(header, m_Data, int64_t(m_Size.load(std::memory_order_relaxed))))
        {
        case WebStreamHeaderResult::kComplete:
        {
            auto* reader = new WebStreamReader();
            reader->Retain();
            // Published only when built and referenced, as the main thread may pick it up at once.
            m_WebStream.store(reader, std::memory_order_release);
            m_WebStreamExamined = true;
            break;
        }
        case WebStreamHeaderResult::kInvalid:
            m_WebStreamExamined = true;
            break;
        case WebStreamHeaderResult::kNeedsMoreData:
            break;
        }
    }
    if (WebStreamReader* reader = m_WebStream.load(std::memory_order_relaxed))
    {
        Mutex::AutoLock lock(m_PartialDataLock);
        // Passes the whole body from its start each time, not just the new chunk, under the lock
        // that IsDone and GetError take to query the reader.
        reader->FeedData(m_Data, int64_t(m_Size.load(std::memory_order_relaxed)), final);
    }
}

// After the wait nothing moves the block again, so the pointer needs no lock and holds as long as
// the request does. A failed transfer leaves the bytes that had arrived.
const uint8_t* CurlWebRequest::GetData()
{
    BlockUntilDone();
    return m_Data;
}

int CurlWebRequest::GetSize()
{
    BlockUntilDone();
    return int(m_Size.load(std::memory_order_acquire));
}

const uint8_t* CurlWebRequest::GetPartialData() const
{
    return m_Data;
}

int CurlWebRequest::GetPartialSize() const
{
    return int(m_Size.load(std::memory_order_acquire));
}

float CurlWebRequest::GetETA() const
{
    return IsDone() ? 0.0f : float(m_TimeLeft.load(std::memory_order_acquire));
}

// An archive may be ready while the transfer still runs, so true does not mean that the thread has
// ended.
bool CurlWebRequest::IsDone() const
{
    if (!m_Running.load(std::memory_order_acquire))
        return true;
    // A web archive that has all it needs, or has failed, waits for nothing.
    const WebStreamReader* reader = GetWebStreamReader();
    if (reader == nullptr)
        return false;
    Mutex::AutoLock lock(m_PartialDataLock);
    return reader->HasFailed() || reader->IsComplete();
}

void CurlWebRequest::Cancel()
{
    Mutex::AutoLock lock(m_ResultLock);
    // ThreadMain stores its result under this same lock, so a cancel either comes in time to be
    // reported as one, or finds the transfer finished and replaces just the text. It does not
    // wait; the next callback to run sees the flag.
    if (m_Running.load(std::memory_order_acquire) && !m_Finished)
    {
        m_Cancelled = true;
        m_Abort.store(true, std::memory_order_release);
        return;
    }
    m_Error = kCancelledMessage;
}

const char* CurlWebRequest::GetError()
{
    {
        Mutex::AutoLock lock(m_ResultLock);
        if (m_Result.load(std::memory_order_acquire) != 0)
            return m_Error.c_str();
    }
    const WebStreamReader* reader = GetWebStreamReader();
    if (reader == nullptr)
        return nullptr;
    Mutex::AutoLock lock(m_PartialDataLock);
    if (!reader->HasFailed())
        return nullptr;
    // Kept in a member so that the pointer outlives the call, until the next one replaces the
    // text. The URL stands last, so a long URL is cut before the reason is.
    m_StreamError = (reader->GetError() + " URL: " + m_Url).substr(0, kMaximumErrorLength);
    return m_StreamError.c_str();
}

// Waits for the thread itself and not for IsDone, so even an archive that is ready early waits for
// the whole transfer.
void CurlWebRequest::BlockUntilDone()
{
    m_Thread.WaitForExit();
}
