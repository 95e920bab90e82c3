#pragma once

#include "Runtime/Serialize/PersistentPointerMapping.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/TransferKind.h"

#include <utility>
#include <vector>

// Answers the new instance id of every persistent pointer a remap visits;
// implemented by cloning, the owned-object collection and the unused-asset
// collection.
class RemapCallback
{
public:
    virtual ~RemapCallback() = default;
    virtual InstanceID Remap(InstanceID id, uint32_t metaFlags) = 0;
};

// Visits every persistent pointer of an object in routine order, inside
// records and containers too, and stores what the callback answers. The
// current meta flags are the OR of the flags of every enclosing field.
class PointerRemapTransfer final : public TransferKind<false, false, true, false>
{
public:
    static constexpr bool ReversesByteOrder() { return false; }

    explicit PointerRemapTransfer(uint32_t options = kTransferNoOptions);

    void SetCallback(RemapCallback* callback) { m_Callback = callback; }
    uint32_t GetCurrentFlags() const { return m_CurrentFlags; }
    size_t GetFlagStackDepth() const { return m_FlagStack.size(); }

    void EnterFieldFlags(uint32_t flags);
    void LeaveFieldFlags();

    template <class T> void Transfer(T& data, const char* /*name*/, FieldMetaFlags flags = kFieldFlagsNone)
    {
        if constexpr (!SerializeTraits<T>::kIsBasicType)
            TransferInside(data, flags);
    }
    template <class T>
    void TransferWithTypeName(T& data, const char* /*name*/, const char* /*typeName*/,
                              FieldMetaFlags flags = kFieldFlagsNone)
    {
        if constexpr (!SerializeTraits<T>::kIsBasicType)
            TransferInside(data, flags);
    }

    template <class T> void TransferBasicData(T& /*data*/) {}

    template <class Container>
    void TransferSTLStyleArray(Container& data, FieldMetaFlags /*arrayFlags*/ = kFieldFlagsNone)
    {
        using Element = ContainerElementType<Container>;
        if constexpr (SerializeTraits<Element>::kIsPlainStreamData || std::is_same_v<Element, std::string>)
        {
            (void)data;
        }
        else if constexpr (ResizableSequence<Container>)
        {
            for (Element& element : data)
                SerializeTraits<Element>::Transfer(element, *this);
        }
        else
        {
            // Keys may change: rebuild the container from remapped copies.
            Container remapped;
            for (const auto& stored : data)
            {
                Element element(stored);
                SerializeTraits<Element>::Transfer(element, *this);
                remapped.insert(remapped.end(), std::move(element));
            }
            data.swap(remapped);
        }
    }

    void TransferPersistentPointer(InstanceID& id)
    {
        if (m_Callback != nullptr)
            id = m_Callback->Remap(id, m_CurrentFlags);
    }

    void TransferTypelessHeader(int32_t& /*byteCount*/, int32_t& /*dataPosition*/, const char* /*name*/,
                                FieldMetaFlags /*flags*/ = kFieldFlagsNone)
    {
    }
    void TransferTypelessBody(int32_t /*dataPosition*/, int32_t /*offset*/, int32_t /*size*/, void* /*data*/) {}
    void AlignTo4() {}
    void DeclareVersion(int /*version*/) {}
    void AddFlagsToCurrentField(uint32_t /*flags*/) {}

private:
    template <class T> void TransferInside(T& data, FieldMetaFlags flags)
    {
        if (flags != kFieldFlagsNone)
            EnterFieldFlags(flags);
        SerializeTraits<T>::Transfer(data, *this);
        if (flags != kFieldFlagsNone)
            LeaveFieldFlags();
    }

    RemapCallback* m_Callback = nullptr;
    std::vector<uint32_t> m_FlagStack;
    uint32_t m_CurrentFlags = 0;
};
