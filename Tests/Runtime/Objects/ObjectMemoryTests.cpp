#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ObjectMemory.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define OBJECT_TEST_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OBJECT_TEST_POISONS 1
#endif
#endif
#if defined(OBJECT_TEST_POISONS)
#include <sanitizer/asan_interface.h>
#endif

namespace
{
int g_Destroyed = 0;

// Objects of three kinds of size: pooled, too large for a pool, and aligned
// beyond the heap's default. Each keeps a pattern it checks when destroyed.
template <size_t PayloadSize> struct Payload
{
    std::array<unsigned char, PayloadSize> bytes{};
};

class SmallProbe : public EditorExtension
{
    KORVA_CLASS(SmallProbe, EditorExtension, 1050)
public:
    Payload<24> payload;
    ~SmallProbe() override { ++g_Destroyed; }
};
KORVA_IMPLEMENT_CLASS(SmallProbe);

class LargeProbe : public EditorExtension
{
    KORVA_CLASS(LargeProbe, EditorExtension, 1051)
public:
    Payload<kMaxPooledObjectSize> payload;
    ~LargeProbe() override { ++g_Destroyed; }
};
KORVA_IMPLEMENT_CLASS(LargeProbe);

class alignas(64) AlignedProbe : public EditorExtension
{
    KORVA_CLASS(AlignedProbe, EditorExtension, 1052)
public:
    Payload<8> payload;
    ~AlignedProbe() override { ++g_Destroyed; }
};
KORVA_IMPLEMENT_CLASS(AlignedProbe);

static_assert(sizeof(SmallProbe) <= kMaxPooledObjectSize);
static_assert(sizeof(LargeProbe) > kMaxPooledObjectSize);

template <class T> void FillAndCheck(std::vector<T*>& objects, bool check)
{
    for (size_t i = 0; i < objects.size(); ++i)
        for (unsigned char& byte : objects[i]->payload.bytes)
        {
            if (check)
            {
                ASSERT_EQ(byte, static_cast<unsigned char>(i + 1));
            }
            byte = static_cast<unsigned char>(i + 1);
        }
}

// Made through the class registry and with new, destroyed with
// DestroyObject and through an Object pointer: each object is whole,
// aligned, destroyed once and its memory given back (poisoned under the
// address sanitizer).
template <class T> void MakeAndDestroy()
{
    SCOPED_TRACE(T::kClassName);
    g_Destroyed = 0;
    std::vector<T*> objects;
    for (int i = 0; i < 50; ++i)
        objects.push_back(CreateObject<T>());
    for (int i = 0; i < 50; ++i)
        objects.push_back(new T(kCreateObjectUnregistered));
    for (T* object : objects)
    {
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(object) % alignof(T), 0u);
    }
    FillAndCheck(objects, false);
    FillAndCheck(objects, true);

    LogCapture capture;
    for (size_t i = 0; i < objects.size(); ++i)
    {
        const InstanceID id = objects[i]->GetInstanceID();
        if (i % 2 == 0)
            DestroyObject(objects[i]);
        else
            delete static_cast<Object*>(objects[i]);
        if (i < 50)
        {
            EXPECT_EQ(FindObjectByInstanceID(id), nullptr);
        }
#if defined(OBJECT_TEST_POISONS)
        EXPECT_TRUE(__asan_address_is_poisoned(objects[i])) << i;
#endif
    }
    EXPECT_EQ(g_Destroyed, 100);
    EXPECT_TRUE(capture.GetText().empty()) << capture.GetText();
}

TEST(ObjectMemory, ObjectsOfEverySizeAreWholeAlignedAndGivenBack)
{
    MakeAndDestroy<SmallProbe>();
    MakeAndDestroy<LargeProbe>();
    MakeAndDestroy<AlignedProbe>();
}

// Memory released while objects of the same size live on stays theirs:
// making, destroying and making again never disturbs the survivors.
TEST(ObjectMemory, SurvivorsKeepTheirValuesWhileNeighboursComeAndGo)
{
    std::vector<SmallProbe*> survivors;
    for (int round = 0; round < 4; ++round)
    {
        std::vector<SmallProbe*> transient;
        for (int i = 0; i < 300; ++i)
        {
            transient.push_back(CreateObject<SmallProbe>());
            if (i % 10 == 0)
            {
                survivors.push_back(transient.back());
                transient.pop_back();
            }
        }
        FillAndCheck(survivors, false);
        for (SmallProbe* object : transient)
            DestroyObject(object);
        FillAndCheck(survivors, true);
    }
    for (SmallProbe* object : survivors)
        DestroyObject(object);
}
} // namespace
