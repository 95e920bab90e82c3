#pragma once

#include <atomic>
#include <cstdint>

class Object;
class WebStreamReader;

// A web request: downloads one URL, or uploads a POST body to it, on a
// thread of its own while the main thread polls it and takes its data once
// it is done. Reference-counted: made with a count of 0, the maker takes the
// first reference with Retain, and the last Release deletes it; a request
// whose transfer still runs then aborts the transfer and its own thread
// deletes it. CurlWebRequest is the implementation.
//
// Every operation is made from the main thread, except Retain and Release
// (any thread). The data pointer and size may be read while the transfer
// runs only between LockPartialData and UnlockPartialData.
class WWW
{
public:
    // What CallWhenDone runs on the main thread once the request is done,
    // and what it runs when that call goes away (done or cancelled).
    using DoneCallback = void (*)(Object* object, void* userData);
    using DoneCleanup = void (*)(void* userData);

    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    virtual void Retain() = 0;
    virtual void Release() = 0;

    // Wait for the transfer to end (BlockUntilDone), then the bytes and
    // their count.
    virtual const uint8_t* GetData() = 0;
    virtual int GetSize() = 0;
    // The bytes received so far; under the partial-data lock.
    virtual const uint8_t* GetPartialData() const = 0;
    virtual int GetPartialSize() const = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;

    // Estimated seconds left; 0 once done.
    virtual float GetETA() const = 0;
    // Download and upload progress, 0 to 1; 1 once the transfer has ended.
    virtual float GetProgress() const = 0;
    virtual float GetUploadProgress() const = 0;
    // True unless the transfer still runs; while it runs, true once the data
    // turned out to be a web archive that is complete or failed.
    virtual bool IsDone() const = 0;
    // Aborts a running transfer; the error text becomes the cancel text.
    virtual void Cancel() = 0;
    // Null while all is well; else why the request failed.
    virtual const char* GetError() = 0;
    virtual const char* GetUrl() const = 0;
    // Waits until the transfer has ended; returns at once when it has.
    virtual void BlockUntilDone() = 0;
    // True for a URL naming a local file, which the data calls may wait for.
    virtual bool IsLocalFile() const = 0;

    // The guard of everything that uses the data: logs an error and answers
    // false when the request failed or has not finished downloading; true
    // when it is done, or when it reads a local file (the caller may wait
    // for it).
    bool HasDownloadedOrMayBlock();

    // Runs callback(object, userData) once, in the first update pass in
    // which the request is done (never in the frame this is called in),
    // through the delayed-call manager, keyed by the object's instance id.
    // Keeps a reference to the request until the call goes away, then
    // releases it and runs cleanup(userData) when there is one; the call
    // goes away with the object or with a cancel of WWWDoneCallStep.
    // Defined beside the delayed calls (Runtime/GameCode/WWWDoneCall.cpp),
    // so the transfer itself needs no engine object.
    void CallWhenDone(DoneCallback callback, Object* object, void* userData, DoneCleanup cleanup);

    // The reader of the web archive the data turned out to be, or null
    // (not one, or not known yet). Read under the partial-data lock while
    // the transfer runs.
    WebStreamReader* GetWebStreamReader() const { return m_WebStream.load(std::memory_order_acquire); }

protected:
    WWW() = default;
    // Releases the web-stream reader.
    virtual ~WWW();

    // Set once by the transfer thread, under the partial-data lock.
    std::atomic<WebStreamReader*> m_WebStream{nullptr};
    // Whether the start of the data has been examined for a web-archive
    // header; the transfer thread's own.
    bool m_WebStreamExamined = false;
};
