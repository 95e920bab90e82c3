#pragma once

#include "Runtime/Threads/Thread.h"

#include <deque>
#include <memory>
#include <mutex>
#include <string>

// A round-trip measurement to an IPv4 address by one ICMP echo. Shared by the
// script that made it and the ping worker, so a script may drop it while the
// echo is in flight; every field is guarded by the ping's own lock, since the
// worker writes them on its thread.
class Ping
{
public:
    explicit Ping(std::string ip)
        : m_IP(std::move(ip))
    {
    }

    // Milliseconds; -1 until measured.
    int GetTime() const;
    void SetTime(int milliseconds);
    bool GetIsDone() const;
    void SetIsDone(bool done);
    std::string GetIP() const;
    void SetIP(std::string ip);

private:
    mutable std::mutex m_Lock;
    int m_Time = -1;
    bool m_IsDone = false;
    std::string m_IP;
};

// The echo itself, as the worker runs it: 56 bytes of 'X', one request,
// 1000 ms to answer. A text that is no dotted address is 255.255.255.255,
// which the system refuses. Prints the failure to the console.
void RunPing(Ping& ping);

// The one ping worker and the pings waiting for it, in order. Only the main
// thread calls these; the worker runs one echo at a time, each on a thread of
// its own, and the queue starts the next at most once a frame.
class PingQueue
{
public:
    PingQueue() = default;
    PingQueue(const PingQueue&) = delete;
    PingQueue& operator=(const PingQueue&) = delete;
    ~PingQueue() { Terminate(); }

    // Runs the worker on `ping` at once when it is idle and has not started
    // an echo this frame, else queues it: a worker that ends quickly must
    // not take several pings of one frame.
    void Start(std::shared_ptr<Ping> ping);
    // Once a frame: the first queued ping goes to the worker when it is idle.
    void Update();
    // Waits for the echo in flight (at most its time-out) and drops the queue.
    void Terminate();

    bool IsWorking() const { return m_Worker.IsRunning(); }
    size_t GetQueuedCount() const { return m_Queue.size(); }

private:
    static intptr_t WorkerMain(void* ping);
    // Lets go of the ping of a worker that has ended; false while it runs.
    bool FinishIdleWorker();
    void StartNext();

    Thread m_Worker;
    // Kept alive for the worker until it has ended.
    std::shared_ptr<Ping> m_Current;
    std::deque<std::shared_ptr<Ping>> m_Queue;
    bool m_StartedThisFrame = false;
};
