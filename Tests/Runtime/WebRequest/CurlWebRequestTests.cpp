/*
 * Runs CurlWebRequest against an HTTP server on the loopback interface and against files in
 * temporary folders, and checks the body, result code, error text, progress and reference counting
 * as the main thread sees them. Responses are registered with the fixture's server before a
 * request is made through MakeRequest, and a test then waits by a blocking call or by polling with
 * WaitUntil. Where a transfer has to be seen halfway, a Drip holds the body back and lets out
 * counted bytes. The size limit, base folder and request threads outlive a single request, so the
 * fixture resets them after each test.
 */
#include "Runtime/WebRequest/CurlWebRequest.h"

#include "PlatformDependent/FileSystem/FileUtilities.h"
#include "Runtime/Streaming/WebStreamReader.h"
#include "Runtime/Utilities/EngineVersion.h"
#include "Runtime/WebRequest/WebRequestSettings.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TemporaryFolder.h"
#include "Tests/Support/WebArchiveWriter/WebArchiveWriter.h"
#include "Tests/Support/WebServer/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Gives a reference back instead of deleting: the transfer's thread can still be using the request
// when the test lets go of it, and the last release decides when it goes.
struct ReleaseRequest
{
    void operator()(WWW* request) const { request->Release(); }
};
// The test's reference to a request.
using RequestPtr = std::unique_ptr<CurlWebRequest, ReleaseRequest>;

// The defaults make a plain GET. A size of -1 means there is no post at all, whereas 0 means an
// empty POST, which is refused at creation.
RequestPtr MakeRequest(const std::string& url, const void* postData = nullptr, int postSize = -1,
                       const WWWHeaders& headers = {})
{
    auto* request = new CurlWebRequest(url.c_str(), postData, postSize, headers);
    // The count taken here is the one ReleaseRequest gives back; without it the deleter would
    // release a reference the test does not own.
    request->Retain();
    return RequestPtr(request);
}

// Polls what the main thread can see of a transfer, yielding between looks;
// the limit only ends a test that would otherwise hang.
bool WaitUntil(const std::function<bool()>& condition)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The condition is looked at before the clock, so one that already holds succeeds at once, and
    // false comes back only after thirty seconds of failed looks.
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        std::this_thread::yield();
    }
    return true;
}

int PartialSize(WWW& request)
{
    // The transfer's thread may be adding bytes, so the size is copied out under the lock and the
    // lock is given up before the caller compares it.
    request.LockPartialData();
    const int size = request.GetPartialSize();
    request.UnlockPartialData();
    return size;
}

std::string DataOf(WWW& request)
{
    // Tests call this on a request they have just made and expect the whole body, so GetData has
    // to wait for the end. The size is read after it for that reason: taken first, it could be
    // that of a partial body.
    const uint8_t* data = request.GetData();
    return std::string(reinterpret_cast<const char*>(data), size_t(request.GetSize()));
}

// Steps seven letters at a time: a, h, o, v, then 28 % 26 = 2 gives c. As 7 and 26 share no
// factor, all 26 letters appear before the text repeats, so a lost or shifted piece shows up
// unless it is a multiple of 26 bytes long.
std::string Pattern(size_t size)
{
    std::string text(size, '\0');
    for (size_t n = 0; n < size; ++n)
        text[n] = char('a' + n * 7 % 26);
    return text;
}

std::vector<uint8_t> RandomBytes(size_t size)
{
    // A fixed seed gives the same bytes on every run, so an archive built from them keeps its size
    // and a failure can be repeated.
    std::mt19937 random(1234);
    std::vector<uint8_t> bytes(size);
    for (uint8_t& byte : bytes)
        byte = uint8_t(random());
    return bytes;
}

ServedResponse Body(std::string body)
{
    ServedResponse response;
    response.body = std::move(body);
    return response;
}

// GoogleTest builds a new fixture for each test, so the server's list of received requests starts
// empty and holds only what the current test sent.
class CurlWebRequestTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // Comes first, so that transfers still running are ended before the limit and the folder
        // change under them. New requests can be made afterwards, which the next test relies on.
        ShutdownWebRequests();
        SetMaximumWebRequestSize(kDefaultMaximumWebRequestSize);
        SetBaseFolder(m_SavedBaseFolder);
    }

    // The drip is shared by the response handed to the server and the caller, who uses it to let
    // the body out. Whatever the caller's pointer held before is replaced.
    ServedResponse Dripped(std::string body, ServedResponse::Framing framing, std::shared_ptr<Drip>& drip)
    {
        drip = std::make_shared<Drip>();
        ServedResponse response;
        response.body = std::move(body);
        response.framing = framing;
        response.drip = drip;
        return response;
    }

    LoopbackHttpServer m_Server{true};
    // Read while the fixture is constructed, before a test body can call SetBaseFolder.
    const std::string m_SavedBaseFolder = GetBaseFolder();
};

TEST_F(CurlWebRequestTest, BodiesArriveWholeHoweverTheServerFramesThem)
{
    const struct
    {
        const char* what;
        ServedResponse::Framing framing;
        size_t size;
        int redirects;
    } cases[] = {
        {"fixed length", ServedResponse::Framing::kLength, 100000, 0},
        {"chunked", ServedResponse::Framing::kChunked, 100000, 0},
        {"no length", ServedResponse::Framing::kUntilClose, 100000, 0},
        {"empty", ServedResponse::Framing::kLength, 0, 0},
        {"after ten redirects", ServedResponse::Framing::kLength, 5000, 10},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Subtracting the array from the element's address gives the case's index, so each case
        // has paths of its own and cannot be answered with another's response.
        const std::string path = "/case" + std::to_string(&c - cases);
        ServedResponse response;
        response.body = Pattern(c.size);
        response.framing = c.framing;
        m_Server.Serve(path + "/0", response);
        // Hop n points at hop n - 1 and hop 0 holds the body. With ten redirects the request
        // starts at /case4/10 and reaches /case4/0 after exactly ten; with none it starts at the
        // body.
        for (int hop = 1; hop <= c.redirects; ++hop)
        {
            ServedResponse redirect;
            redirect.status = 302;
            redirect.headers = {{"Location", path + "/" + std::to_string(hop - 1)}};
            m_Server.Serve(path + "/" + std::to_string(hop), redirect);
        }

        const std::string url = m_Server.GetUrl(path + "/" + std::to_string(c.redirects));
        RequestPtr request = MakeRequest(url);
        // Nothing has waited for the transfer yet, so this call also checks that asking for the
        // data blocks until it is complete. The checks below depend on that.
        EXPECT_EQ(DataOf(*request), response.body);
        EXPECT_TRUE(request->IsDone());
        EXPECT_EQ(request->GetError(), nullptr);
        EXPECT_EQ(request->GetResultCode(), 0);
        EXPECT_EQ(request->GetProgress(), 1.0f);
        EXPECT_EQ(request->GetETA(), 0.0f);
        // The URL stays the one the request was made with, even after redirects have led
        // elsewhere.
        EXPECT_STREQ(request->GetUrl(), url.c_str());
        EXPECT_TRUE(request->HasDownloadedOrMayBlock());
    }
    const std::vector<ReceivedRequest> received = m_Server.GetRequests();
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received[0].method, "GET");
    EXPECT_EQ(received[0].GetHeader("User-Agent"),
              std::string("KorvaPlayer/") + kEngineVersion + " (" + kDefaultWebRequestUserAgentAddress + ")");
}

TEST_F(CurlWebRequestTest, FailedTransfersGiveLibcurlsResultAndText)
{
    // A server must not be able to steer a request to a local file, so following this redirect has
    // to fail as an unsupported protocol.
    ServedResponse fileRedirect;
    fileRedirect.status = 302;
    fileRedirect.headers = {{"Location", "file:///etc/hostname"}};
    m_Server.Serve("/to-file", fileRedirect);
    ServedResponse body;
    body.body = "end";
    m_Server.Serve("/hop/0", body);
    // One hop more than the ten that are followed: starting at /hop/11, the body at /hop/0 would
    // need an eleventh redirect.
    for (int hop = 1; hop <= 11; ++hop)
    {
        ServedResponse redirect;
        redirect.status = 302;
        redirect.headers = {{"Location", "/hop/" + std::to_string(hop - 1)}};
        m_Server.Serve("/hop/" + std::to_string(hop), redirect);
    }

    const struct
    {
        const char* what;
        std::string url;
        int result;
        // Only a fragment is compared, as the rest of the wording belongs to libcurl. For the
        // redirects the fragment is the limit, 10, and not the length of the chain.
        const char* textPart;
    } cases[] = {
        {"404", m_Server.GetUrl("/missing"), CURLE_HTTP_RETURNED_ERROR, "404"},
        {"self-signed certificate", m_Server.GetSecureUrl("/anything"), CURLE_PEER_FAILED_VERIFICATION, "certificate"},
        {"eleven redirects", m_Server.GetUrl("/hop/11"), CURLE_TOO_MANY_REDIRECTS, "10"},
        {"redirect to a file", m_Server.GetUrl("/to-file"), CURLE_UNSUPPORTED_PROTOCOL, "file"},
        {"another protocol", "ftp://127.0.0.1/x", CURLE_UNSUPPORTED_PROTOCOL, "ftp"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RequestPtr request = MakeRequest(c.url);
        request->BlockUntilDone();
        EXPECT_TRUE(request->IsDone());
        EXPECT_EQ(request->GetResultCode(), c.result);
        // Has to stop the test on failure, because the next check builds a string from the
        // pointer.
        ASSERT_NE(request->GetError(), nullptr);
        EXPECT_NE(std::string(request->GetError()).find(c.textPart), std::string::npos) << request->GetError();
        // Progress reaches 1 on failure too, so it tells that a transfer has ended and not that it
        // succeeded.
        EXPECT_EQ(request->GetProgress(), 1.0f);

        // Capturing starts after the transfer has ended, so the message found below comes from
        // asking for the data of a failed request.
        LogCapture log;
        EXPECT_FALSE(request->HasDownloadedOrMayBlock());
        EXPECT_TRUE(log.Contains(std::string("You are trying to load data from a www stream which had the following "
                                             "error when downloading.\n") +
                                 request->GetError()));
    }
}

TEST_F(CurlWebRequestTest, RequestsThatCannotBeMadeAreRefusedAtCreation)
{
    TemporaryFolder data;
    TemporaryFolder elsewhere;
    SetBaseFolder(data.GetPath());
    const std::string outsideFile = elsewhere.WriteFile("secret.txt", "secret");
    data.WriteFile("inside.txt", "inside");
    // The link's own path lies inside the data folder and only its target lies outside, so
    // comparing the path's text would let it through; the link has to be resolved.
    ASSERT_EQ(symlink(outsideFile.c_str(), (data.GetPath() + "/link.txt").c_str()), 0);

    const char kPostNull[] = "Internal error when creating request. Post data is NULL but length is larger than 0";
    const char kGetHeaders[] = "Error when creating request. GET request with custom headers is not supported.";
    const char kEmptyPost[] = "Error when creating request. POST request with a zero-sized post buffer is not "
                              "supported.";
    const char kBadHeader[] = "Error when creating request. A header name or value holds a line break or a NUL "
                              "character.";
    const char kOutside[] = "Error when creating request. A file:// URL must name a file inside the data folder.";
    const char body[] = "body";
    const std::string http = m_Server.GetUrl("/never");
    // The file cases each reach outside by another route. In the escaped one, %2e%2e decodes to
    // two dots, so the path names inside.txt beside the data folder although a file of that name
    // exists within it. The NUL case gives the length 3 explicitly, since a string built from the
    // bare literal would end at the NUL.
    const struct
    {
        const char* what;
        std::string url;
        const void* post;
        int postSize;
        WWWHeaders headers;
        const char* error;
    } cases[] = {
        {"post size without data", http, nullptr, 4, {}, kPostNull},
        {"GET with headers", http, nullptr, -1, {{"X-A", "b"}}, kGetHeaders},
        {"empty POST", http, body, 0, {{"X-A", "b"}}, kEmptyPost},
        {"CR in a value", http, body, 4, {{"X-A", "b\rInjected: 1"}}, kBadHeader},
        {"LF in a name", http, body, 4, {{"X\nA", "b"}}, kBadHeader},
        {"NUL in a value", http, body, 4, {{"X-A", std::string("b\0c", 3)}}, kBadHeader},
        {"file outside", "file://" + outsideFile, nullptr, -1, {}, kOutside},
        {"file through ..",
         "file://" + data.GetPath() + "/../" + std::filesystem::path(elsewhere.GetPath()).filename().string() +
             "/secret.txt",
         nullptr,
         -1,
         {},
         kOutside},
        {"file through a link", "file://" + data.GetPath() + "/link.txt", nullptr, -1, {}, kOutside},
        {"file with an escaped ..", "file://" + data.GetPath() + "/%2e%2e/inside.txt", nullptr, -1, {}, kOutside},
        {"the data folder itself", "file://" + data.GetPath(), nullptr, -1, {}, kOutside},
        {"upper-case scheme", "FILE://" + outsideFile, nullptr, -1, {}, kOutside},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RequestPtr request = MakeRequest(c.url, c.post, c.postSize, c.headers);
        // Checked without waiting: a refused request is finished as soon as its constructor
        // returns.
        EXPECT_TRUE(request->IsDone());
        // A refusal has -1 as its result, which keeps it apart from libcurl's codes, where 0 is
        // success and failures are positive.
        EXPECT_EQ(request->GetResultCode(), -1);
        EXPECT_EQ(request->GetProgress(), 1.0f);
        EXPECT_STREQ(request->GetError(), c.error);
        EXPECT_EQ(request->GetSize(), 0);
    }
    // The refusals of the http cases have to come before a connection is made, so the server has
    // seen nothing.
    EXPECT_TRUE(m_Server.GetRequests().empty());
}

TEST_F(CurlWebRequestTest, APostSendsItsBodyWithOneLengthOfItsOwn)
{
    m_Server.Serve("/upload", Body("stored"));
    // libcurl asks a larger body's server to continue first.
    for (const size_t size : {size_t(10), size_t(2 * 1024 * 1024)})
    {
        SCOPED_TRACE(size);
        const std::string body = Pattern(size);
        // The caller's length is wrong and in lower case. Header names ignore case, so it has to
        // be recognised and dropped in favour of the real size, while the other header passes
        // through.
        const WWWHeaders headers = {{"content-length", "3"}, {"X-Custom", "yes"}};
        RequestPtr request = MakeRequest(m_Server.GetUrl("/upload"), body.data(), int(body.size()), headers);
        EXPECT_EQ(DataOf(*request), "stored");
        EXPECT_EQ(request->GetUploadProgress(), 1.0f);

        // The last request on the list is this pass's, because DataOf has already waited for its
        // answer.
        const ReceivedRequest received = m_Server.GetRequests().back();
        EXPECT_EQ(received.method, "POST");
        EXPECT_EQ(received.CountHeaders("Content-Length"), 1);
        EXPECT_EQ(received.GetHeader("Content-Length"), std::to_string(size));
        EXPECT_EQ(received.GetHeader("X-Custom"), "yes");
        // Compared as a bool, so that a mismatch does not print two megabytes of text.
        EXPECT_TRUE(received.body == body);
    }
}

// A score or login endpoint that redirects its POST: after 301, 302 and 303
// the landing page is fetched with a GET that announces no body, after 307
// and 308 the body is sent again with its one length. The server reads as
// many body bytes as a request announces, so a GET that announced the POST's
// length would wait for them and never be answered.
TEST_F(CurlWebRequestTest, APostThatMeetsARedirectLandsWithTheRightBody)
{
    m_Server.Serve("/landing", Body("thanks"));
    const std::string body = "score=42";
    const struct
    {
        int status;
        const char* landingMethod;
        std::string landingBody;
    } cases[] = {
        {301, "GET", ""}, {302, "GET", ""}, {303, "GET", ""}, {307, "POST", body}, {308, "POST", body},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.status);
        const std::string path = "/score/" + std::to_string(c.status);
        ServedResponse redirect;
        redirect.status = c.status;
        redirect.headers = {{"Location", "/landing"}};
        m_Server.Serve(path, redirect);
        const WWWHeaders headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
        RequestPtr request = MakeRequest(m_Server.GetUrl(path), body.data(), int(body.size()), headers);

        // Polls with a limit instead of blocking, so a landing request that is left unanswered
        // fails the test and does not hang it.
        ASSERT_TRUE(WaitUntil([&] { return request->IsDone(); }));
        EXPECT_EQ(request->GetError(), nullptr) << request->GetError();
        EXPECT_EQ(DataOf(*request), "thanks");
        const std::vector<ReceivedRequest> received = m_Server.GetRequests();
        // The list also holds the requests of earlier cases, so the pair is counted from its end:
        // the POST is second to last and the landing request is last. With fewer than two entries
        // the index below would wrap around.
        ASSERT_GE(received.size(), 2u);
        const ReceivedRequest& posted = received[received.size() - 2];
        const ReceivedRequest& landed = received.back();
        EXPECT_EQ(posted.target, path);
        EXPECT_EQ(posted.body, body);
        EXPECT_EQ(posted.CountHeaders("Content-Length"), 1);
        EXPECT_EQ(landed.target, "/landing");
        EXPECT_EQ(landed.method, c.landingMethod);
        EXPECT_EQ(landed.body, c.landingBody);
        // A GET has to show no length, which reads as an empty string here. A repeated POST shows
        // 8, the size of "score=42".
        EXPECT_EQ(landed.GetHeader("Content-Length"), c.landingBody.empty() ? "" : std::to_string(body.size()));
        EXPECT_LE(landed.CountHeaders("Content-Length"), 1);
    }
}

TEST_F(CurlWebRequestTest, ALocalFileInsideTheDataFolderMayBeWaitedFor)
{
    TemporaryFolder data;
    SetBaseFolder(data.GetPath());
    const std::string contents = Pattern(70000);
    // The name holds a space and a hash sign, which the URL below writes as %20 and %23. A bare
    // hash sign would start a fragment and cut the path short, so the escapes have to be decoded
    // before the file is opened.
    data.WriteFile("Sub Folder/level #1.txt", contents);

    RequestPtr request = MakeRequest("file://" + data.GetPath() + "/Sub%20Folder/level%20%231.txt");
    // Whether or not the thread has read it yet.
    EXPECT_TRUE(request->HasDownloadedOrMayBlock());
    EXPECT_TRUE(request->IsLocalFile());
    EXPECT_EQ(DataOf(*request), contents);
    EXPECT_EQ(request->GetError(), nullptr);

    // A missing file inside the folder passes the checks made at creation and fails only in the
    // transfer, hence libcurl's code and not -1.
    RequestPtr missing = MakeRequest("file://" + data.GetPath() + "/missing.txt");
    missing->BlockUntilDone();
    EXPECT_EQ(missing->GetResultCode(), CURLE_FILE_COULDNT_READ_FILE);
}

TEST_F(CurlWebRequestTest, WithoutALengthProgressStaysZeroUntilTheEnd)
{
    std::shared_ptr<Drip> drip;
    m_Server.Serve("/stream", Dripped(Pattern(50000), ServedResponse::Framing::kUntilClose, drip));
    RequestPtr request = MakeRequest(m_Server.GetUrl("/stream"));
    drip->Release(1000);
    // Waiting for exactly 1000 bytes gives a steady state: the server holds the rest back, so the
    // checks below cannot race with more data.
    ASSERT_TRUE(WaitUntil([&] { return PartialSize(*request) == 1000; }));
    EXPECT_FALSE(request->IsDone());
    // With no announced length there is no total to divide by. Progress stays 0 though bytes have
    // arrived, and the time left is infinite.
    EXPECT_EQ(request->GetProgress(), 0.0f);
    EXPECT_TRUE(std::isinf(request->GetETA()));
    {
        LogCapture log;
        // Unlike a local file, an unfinished download may not be waited for here, so the answer is
        // no and the log tells the script to yield.
        EXPECT_FALSE(request->HasDownloadedOrMayBlock());
        EXPECT_TRUE(log.Contains("You are trying to load data from a www stream which has not completed the "
                                 "download yet.\nYou need to yield the download or wait until isDone returns true."));
    }

    // Has to come before the blocking call, which would otherwise wait for bytes that nobody lets
    // out.
    drip->ReleaseAll();
    request->BlockUntilDone();
    EXPECT_EQ(request->GetProgress(), 1.0f);
    EXPECT_EQ(request->GetSize(), 50000);
}

TEST_F(CurlWebRequestTest, ABodyPastTheMaximumSizeEndsTheTransferWithBoundedMemory)
{
    constexpr int kMaximum = 64 * 1024;
    SetMaximumWebRequestSize(kMaximum);
    // An announced length gives the excess away before the body is read. With the other two
    // framings it shows only as bytes arrive, so the receiving side has to refuse them, which
    // libcurl reports as a write error.
    const struct
    {
        const char* what;
        ServedResponse::Framing framing;
        int result;
    } cases[] = {
        {"declared length", ServedResponse::Framing::kLength, CURLE_FILESIZE_EXCEEDED},
        {"chunked", ServedResponse::Framing::kChunked, CURLE_WRITE_ERROR},
        {"no length", ServedResponse::Framing::kUntilClose, CURLE_WRITE_ERROR},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = "/big" + std::to_string(&c - cases);
        ServedResponse response;
        response.body = Pattern(1024 * 1024);
        response.framing = c.framing;
        m_Server.Serve(path, response);
        RequestPtr request = MakeRequest(m_Server.GetUrl(path));
        request->BlockUntilDone();
        EXPECT_EQ(request->GetResultCode(), c.result);
        ASSERT_NE(request->GetError(), nullptr);
        // The body is sixteen times the limit, so a request that kept everything it was sent would
        // be caught here. What arrived before the refusal may stay.
        EXPECT_LE(request->GetSize(), kMaximum);
        if (c.result == CURLE_WRITE_ERROR)
        {
            // The limit in the text is the one set above: 64 * 1024 = 65536.
            EXPECT_STREQ(request->GetError(), "The download is larger than the largest allowed, 65536 bytes");
        }
    }
}

TEST_F(CurlWebRequestTest, ReleasingTheLastReferenceMidDownloadAbortsAndTheThreadDeletesTheRequest)
{
    std::shared_ptr<Drip> drip;
    m_Server.Serve("/abandoned", Dripped(Pattern(200000), ServedResponse::Framing::kLength, drip));
    RequestPtr request = MakeRequest(m_Server.GetUrl("/abandoned"));
    drip->Release(1000);
    // Makes sure that the thread is in the middle of the body before the reference goes; otherwise
    // the release might come before the transfer has begun.
    ASSERT_TRUE(WaitUntil([&] { return PartialSize(*request) == 1000; }));

    // The thread's own reference keeps the request alive from here on, and the test can no longer
    // look at it. What follows is watched from the server's side.
    request.reset();
    // The next bytes meet the abort; the leak checker finds a request the
    // thread did not delete, the address checker one deleted twice.
    drip->ReleaseAll();
    // The connection closing is the sign that the client has given up the transfer.
    EXPECT_TRUE(drip->WaitUntilClosed());
    // Gives the thread its chance to delete the request before the test ends. TearDown calls this
    // again, so a second call with nothing left to stop has to be allowed.
    ShutdownWebRequests();
}

TEST_F(CurlWebRequestTest, CancelReleaseAndShutdownEndTransfersCleanly)
{
    const struct
    {
        const char* what;
        bool cancel;
        bool releaseWhileRunning;
        // More data arrives after the cancel or release; else only the
        // progress callback, called while the server is silent, sees it.
        bool moreData;
    } cases[] = {
        {"cancel, data arrives", true, false, true},
        {"cancel, server silent", true, false, false},
        {"cancel then release while running", true, true, true},
        {"shutdown while held", false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::shared_ptr<Drip> drip;
        const std::string path = "/cancel" + std::to_string(&c - cases);
        m_Server.Serve(path, Dripped(Pattern(200000), ServedResponse::Framing::kChunked, drip));
        RequestPtr request = MakeRequest(m_Server.GetUrl(path));
        drip->Release(1000);
        ASSERT_TRUE(WaitUntil([&] { return PartialSize(*request) == 1000; }));

        if (c.cancel)
            request->Cancel();
        // Leaves the pointer null, which is what the check after the shutdown looks for.
        if (c.releaseWhileRunning)
            request.reset();
        if (c.moreData)
            drip->Release(1000);
        // Has to return even when the server is silent and no data comes to wake the transfer. The
        // next case then makes a new request, so shutting down is not final.
        ShutdownWebRequests();
        if (request == nullptr)
            continue;
        // No wait comes before this: once the shutdown has returned, a request that is still held
        // must already be finished and carry an error.
        EXPECT_TRUE(request->IsDone());
        ASSERT_NE(request->GetError(), nullptr);
        // The text is fixed only for a cancel. A request ended by the shutdown alone must have an
        // error, whatever its wording.
        if (c.cancel)
        {
            EXPECT_STREQ(request->GetError(), "WWW request was cancelled");
        }
        EXPECT_LT(request->GetSize(), 200000);
    }
}

TEST_F(CurlWebRequestTest, CancellingAFinishedRequestChangesOnlyItsErrorText)
{
    m_Server.Serve("/done", Body("done"));
    RequestPtr succeeded = MakeRequest(m_Server.GetUrl("/done"));
    succeeded->BlockUntilDone();
    // A cancel that comes after success has nothing to stop, so the data stays readable and no
    // error appears.
    succeeded->Cancel();
    EXPECT_EQ(succeeded->GetError(), nullptr);
    EXPECT_EQ(DataOf(*succeeded), "done");

    RequestPtr failed = MakeRequest(m_Server.GetUrl("/missing"));
    failed->BlockUntilDone();
    // The request already has libcurl's text for the 404; the cancel replaces it.
    failed->Cancel();
    EXPECT_STREQ(failed->GetError(), "WWW request was cancelled");
}

// Level 0 is a small file, level 1 a large one that does not compress, so
// the first level is complete long before the archive has arrived; a file
// after the last level is not needed to start the game.
std::vector<uint8_t> TwoLevelArchive()
{
    WebArchiveWriter writer;
    writer.AddFile("level0", std::vector<uint8_t>(300, 7));
    // Ends a level at the files added up to this point, so the order of calls matters: level0
    // makes up the first level, level1 completes the second, and extras comes after both.
    writer.AddLevelAtFilesSoFar();
    writer.AddFile("level1", RandomBytes(200000));
    writer.AddLevelAtFilesSoFar();
    writer.AddFile("extras", RandomBytes(2000));
    return writer.Build();
}

TEST_F(CurlWebRequestTest, ADrippedWebArchiveReportsItsFirstLevelBeforeTheEnd)
{
    const std::vector<uint8_t> archive = TwoLevelArchive();
    std::shared_ptr<Drip> drip;
    // One byte more than the archive keeps the connection open once the
    // archive has gone out.
    std::string body(archive.begin(), archive.end());
    body += 'x';
    m_Server.Serve("/game.korvaweb", Dripped(body, ServedResponse::Framing::kUntilClose, drip));
    RequestPtr request = MakeRequest(m_Server.GetUrl("/game.korvaweb"));

    // Gives -1 while there is no reader, which differs from a reader with no complete level. The
    // reader is used only under the lock, since the thread feeds it as data arrives.
    const auto levelsComplete = [&]
    {
        request->LockPartialData();
        const WebStreamReader* reader = request->GetWebStreamReader();
        const int levels = reader != nullptr ? reader->GetLevelsComplete() : -1;
        request->UnlockPartialData();
        return levels;
    };
    size_t released = 0;
    constexpr size_t kPiece = 2048;
    // Each piece has to arrive before the next is let out, so the level count belongs to exactly
    // the bytes released and the loop stops at the first piece that completes a level. The second
    // condition ends it if none does.
    while (levelsComplete() < 1 && released < archive.size())
    {
        const size_t piece = std::min(kPiece, archive.size() - released);
        drip->Release(piece);
        released += piece;
        ASSERT_TRUE(WaitUntil([&] { return PartialSize(*request) == int(released); }));
    }
    EXPECT_EQ(levelsComplete(), 1);
    // The second level's random bytes make up nearly all of the archive, so a first level reported
    // only near the end would fail here.
    EXPECT_LT(released, archive.size() / 2);
    EXPECT_FALSE(request->IsDone());

    // Every level is there while the transfer still runs: done.
    drip->Release(archive.size() - released);
    // The extra byte is still held back, so the connection is open and only the completed levels
    // can have made the request done.
    ASSERT_TRUE(WaitUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(levelsComplete(), 2);
    EXPECT_EQ(request->GetETA(), 0.0f);
    drip->ReleaseAll();
}

TEST_F(CurlWebRequestTest, AWebArchiveTheReaderRefusesGivesItsErrorWithTheUrl)
{
    // A sound header over a stream whose LZMA properties are impossible.
    WebArchiveWriter writer;
    writer.AddFile("a", {1, 2, 3});
    writer.AddLevelAtFilesSoFar();
    // LZMA's first property byte must be below 225, and 0xff is 255, so the reader can refuse the
    // stream at its start.
    writer.SetStream(std::vector<uint8_t>(64, 0xff));
    const std::vector<uint8_t> archive = writer.Build();
    ServedResponse response;
    response.body.assign(archive.begin(), archive.end());
    m_Server.Serve("/broken.korvaweb", response);

    LogCapture log;
    RequestPtr request = MakeRequest(m_Server.GetUrl("/broken.korvaweb"));
    request->BlockUntilDone();
    // The transfer itself succeeded, so the result is 0 although there is an error text. A caller
    // that looks only at the code would take the archive for a good one.
    EXPECT_EQ(request->GetResultCode(), 0);
    const std::string expected = std::string(kInvalidWebArchiveMessage) + " URL: " + request->GetUrl();
    EXPECT_STREQ(request->GetError(), expected.c_str());
}
} // namespace
