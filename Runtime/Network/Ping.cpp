/*
 * Measures round trips on a worker thread, one ping at a time. Start and Update on the main thread
 * hand the front of the queue to the worker, which runs RunPing and leaves the outcome in the
 * shared Ping, where a script can poll it.
 */
#include "Runtime/Network/Ping.h"

#include "PlatformDependent/Sockets/IcmpEcho.h"
#include "PlatformDependent/Sockets/PeerAddress.h"
#include "Runtime/Utilities/LogAssert.h"

#include <algorithm>
#include <iterator>

namespace
{
constexpr int kEchoDataBytes = 56;
constexpr int kEchoTimeoutMilliseconds = 1000;
} // namespace

int Ping::GetTime() const
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    return m_Time;
}

void Ping::SetTime(int milliseconds)
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    m_Time = milliseconds;
}

bool Ping::GetIsDone() const
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    return m_IsDone;
}

void Ping::SetIsDone(bool done)
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    m_IsDone = done;
}

std::string Ping::GetIP() const
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    return m_IP;
}

void Ping::SetIP(std::string ip)
{
    const std::lock_guard<std::mutex> lock(m_Lock);
    m_IP = std::move(ip);
}

void RunPing(Ping& ping)
{
    // Clears an earlier result first. A failed echo returns with these values, so the ping then
    // reads as not done with time -1.
    ping.SetTime(-1);
    ping.SetIsDone(false);
    PeerAddress target;
    target.FromDotted(ping.GetIP().c_str());
    uint8_t data[kEchoDataBytes];
    std::fill(std::begin(data), std::end(data), uint8_t('X'));
    // No lock is held while this blocks, so the getters stay quick on other threads.
    const IcmpEchoResult echo = SendIcmpEcho(target.ip, data, kEchoDataBytes, kEchoTimeoutMilliseconds);
    switch (echo.status)
    {
    case IcmpEchoResult::Status::NoSocket:
        PrintToConsole("Ping: Error creating icmp handle\n");
        return;
    case IcmpEchoResult::Status::NoAnswer:
        PrintToConsole("Ping: Error performing ICMP transmission. Possibly because of a timeout\n");
        return;
    case IcmpEchoResult::Status::Answered:
        // The time is set before the done flag, so a reader that sees done also finds the time.
        ping.SetTime(echo.roundTripMilliseconds);
        ping.SetIsDone(true);
        return;
    }
}

intptr_t PingQueue::WorkerMain(void* ping)
{
    RunPing(*static_cast<Ping*>(ping));
    return 0;
}

bool PingQueue::FinishIdleWorker()
{
    if (m_Worker.IsRunning())
        return false;
    // A ping still held here belongs to a worker that has ended; it is joined before its ping is
    // released.
    if (m_Current)
    {
        m_Worker.WaitForExit();
        m_Current.reset();
    }
    return true;
}

void PingQueue::Start(std::shared_ptr<Ping> ping)
{
    if (!ping)
        return;
    m_Queue.push_back(std::move(ping));
    if (!m_StartedThisFrame)
        StartNext();
}

void PingQueue::Update()
{
    m_StartedThisFrame = false;
    StartNext();
}

void PingQueue::StartNext()
{
    if (m_Queue.empty() || !FinishIdleWorker())
        return;
    // The worker gets a raw pointer, so m_Current has to own the ping before the thread starts.
    m_Current = std::move(m_Queue.front());
    m_Queue.pop_front();
    m_StartedThisFrame = true;
    // If no thread starts, the ping is dropped and the next one waits for a later Update.
    if (!m_Worker.Run(WorkerMain, m_Current.get()))
        m_Current.reset();
}

void PingQueue::Terminate()
{
    m_Queue.clear();
    m_StartedThisFrame = false;
    // The wait must come before the reset, because the worker may still be writing to the ping.
    m_Worker.WaitForExit();
    m_Current.reset();
}
