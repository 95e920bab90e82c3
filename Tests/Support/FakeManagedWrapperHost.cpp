/*
 * Keeps wrappers and handles in plain containers so that tests can follow how they are used. A
 * handle is a number that leads to its target through a map; collecting a wrapper clears weak
 * handles to it and leaves pinned ones alone. Wrapper records last as long as the host, even when
 * collected.
 */
#include "Tests/Support/FakeManagedWrapperHost.h"

FakeManagedWrapperHost::FakeManagedWrapperHost()
    : m_Previous(GetManagedWrapperHost())
{
    // The destructor puts the earlier host back, so nested hosts must go in reverse order.
    SetManagedWrapperHost(this);
}

FakeManagedWrapperHost::~FakeManagedWrapperHost()
{
    SetManagedWrapperHost(m_Previous);
}

ManagedObject* FakeManagedWrapperHost::NewWrapper(int32_t instanceID, void* object)
{
    // Each record is allocated on its own, so its address holds when the vector grows.
    m_Wrappers.push_back(std::make_unique<FakeManagedWrapper>(FakeManagedWrapper{instanceID, object}));
    return reinterpret_cast<ManagedObject*>(m_Wrappers.back().get());
}

FakeManagedWrapper* FakeManagedWrapperHost::GetWrapper(ManagedObject* wrapper) const
{
    return reinterpret_cast<FakeManagedWrapper*>(wrapper);
}

void FakeManagedWrapperHost::Collect(ManagedObject* wrapper)
{
    for (auto& [id, handle] : m_Handles)
    {
        // The handle stays in the map and counts as live until FreeHandle.
        if (handle.weak && handle.target == wrapper)
            handle.target = nullptr;
    }
}

bool FakeManagedWrapperHost::IsHandleWeak(uint32_t handle) const
{
    auto it = m_Handles.find(handle);
    return it != m_Handles.end() && it->second.weak;
}

uint32_t FakeManagedWrapperHost::NewPinnedHandle(ManagedObject* wrapper)
{
    // Numbers rise from 1 and are not reused after a free, so a stale handle finds no target.
    m_Handles[m_NextHandle] = {wrapper, false};
    return m_NextHandle++;
}

uint32_t FakeManagedWrapperHost::NewWeakHandle(ManagedObject* wrapper)
{
    m_Handles[m_NextHandle] = {wrapper, true};
    return m_NextHandle++;
}

ManagedObject* FakeManagedWrapperHost::GetHandleTarget(uint32_t handle)
{
    auto it = m_Handles.find(handle);
    return it != m_Handles.end() ? it->second.target : nullptr;
}

void FakeManagedWrapperHost::FreeHandle(uint32_t handle)
{
    m_Handles.erase(handle);
}

void FakeManagedWrapperHost::ClearCachedObjectPointer(ManagedObject* wrapper)
{
    GetWrapper(wrapper)->cachedObject = nullptr;
}

void FakeManagedWrapperHost::CollectGarbage()
{
    for (ManagedObject* wrapper : m_Unreferenced)
        Collect(wrapper);
}
