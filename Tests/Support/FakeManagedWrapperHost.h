#pragma once

#include "Runtime/Objects/ManagedWrapperHost.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

// Stands in for the scripting runtime's GC handles. Wrappers are plain
// records that hold an instance id and a cached object pointer, as managed
// wrappers do; the test decides which wrappers the "collector" released.
struct FakeManagedWrapper
{
    int32_t instanceID = 0;
    void* cachedObject = nullptr;
};

class FakeManagedWrapperHost : public ManagedWrapperHost
{
public:
    // Installs itself for its lifetime.
    FakeManagedWrapperHost();
    ~FakeManagedWrapperHost() override;

    ManagedObject* NewWrapper(int32_t instanceID, void* object);
    FakeManagedWrapper* GetWrapper(ManagedObject* wrapper) const;
    // Simulates a collection of the wrapper: weak handles to it read null.
    void Collect(ManagedObject* wrapper);
    // The wrappers no script references any more; CollectGarbage collects
    // them.
    void SetUnreferencedWrappers(std::vector<ManagedObject*> wrappers) { m_Unreferenced = std::move(wrappers); }
    size_t GetLiveHandleCount() const { return m_Handles.size(); }
    bool IsHandleWeak(uint32_t handle) const;

    uint32_t NewPinnedHandle(ManagedObject* wrapper) override;
    uint32_t NewWeakHandle(ManagedObject* wrapper) override;
    ManagedObject* GetHandleTarget(uint32_t handle) override;
    void FreeHandle(uint32_t handle) override;
    void ClearCachedObjectPointer(ManagedObject* wrapper) override;
    void CollectGarbage() override;

private:
    struct Handle
    {
        ManagedObject* target;
        bool weak;
    };

    std::vector<std::unique_ptr<FakeManagedWrapper>> m_Wrappers;
    std::map<uint32_t, Handle> m_Handles;
    std::vector<ManagedObject*> m_Unreferenced;
    uint32_t m_NextHandle = 1;
    ManagedWrapperHost* m_Previous;
};
