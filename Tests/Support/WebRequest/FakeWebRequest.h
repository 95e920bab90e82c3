/*
 * Lets a test play the part of the network: it sets the public fields, and the WWW overrides
 * report them back without any transfer taking place. The object has to be created with new, since
 * its destructor is private and Release deletes it.
 */
#pragma once

#include "Runtime/WebRequest/WWW.h"

#include <cstdint>
#include <string>
#include <vector>

// A request the test finishes by hand: its data, progress and done flag are
// plain fields. Counts its references like a real one and sets *deleted
// when the last one goes.
class FakeWebRequest final : public WWW
{
public:
    explicit FakeWebRequest(bool* deleted = nullptr)
        : m_Deleted(deleted)
    {
    }

    void Retain() override { ++references; }
    void Release() override
    {
        // The count starts at 0, so the first owner must call Retain; a Release without one
        // deletes the object at once.
        if (--references < 1)
            delete this;
    }
    const uint8_t* GetData() override { return data.data(); }
    int GetSize() override { return int(data.size()); }
    const uint8_t* GetPartialData() const override { return data.data(); }
    int GetPartialSize() const override { return int(data.size()); }
    void LockPartialData() override { ++locks; }
    // Back at 0 when each lock was matched by an unlock.
    void UnlockPartialData() override { --locks; }
    float GetETA() const override { return done ? 0.0f : eta; }
    float GetProgress() const override { return progress; }
    float GetUploadProgress() const override { return progress; }
    bool IsDone() const override { return done; }
    // Leaves `done` as it is; a test that wants the request finished sets it.
    void Cancel() override { error = "WWW request was cancelled"; }
    const char* GetError() override { return error.empty() ? nullptr : error.c_str(); }
    const char* GetUrl() const override { return "http://127.0.0.1/fake"; }
    // Returns at once, whether or not `done` is set.
    void BlockUntilDone() override {}
    bool IsLocalFile() const override { return false; }

    int references = 0;
    int locks = 0;
    bool done = false;
    float progress = 0.0f;
    float eta = 0.0f;
    std::string error;
    std::vector<uint8_t> data;

private:
    ~FakeWebRequest() override
    {
        if (m_Deleted != nullptr)
            *m_Deleted = true;
    }
    bool* m_Deleted;
};
