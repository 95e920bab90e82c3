/*
 * Drives one ShadowedLights object through a table of runs and checks the records it holds after
 * each. A run clears the records, asks for one per index handed over and adds an entry to it each
 * time, then compares the resulting ids with the expected ones. The test keeps its own count of
 * hand-overs per light, checked before each addition and again over the finished records.
 */
#include "Runtime/Camera/ShadowedLights.h"

#include "Runtime/Camera/ForwardRenderLoop.h"
#include "Runtime/Camera/Light.h"
#include "Tests/Support/ObjectPtr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
std::vector<InstanceID> GetIds(ShadowedLights& lights)
{
    std::vector<InstanceID> ids;
    for (const ShadowedLight& record : lights.GetLights())
        ids.push_back(record.id);
    return ids;
}

// Lights render their shadows in the order of their ids, whatever order
// the receivers hand them their passes in; a run after a clear starts from
// empty records although it reuses the last run's.
TEST(ShadowedLights, KeepsEachRunsLightsInIdOrderAndStartsEveryRunEmpty)
{
    std::vector<ObjectPtr<Light>> owned;
    for (int i = 0; i < 4; ++i)
        owned.push_back(CreateOwnedObject<Light>());
    std::vector<Light*> byId;
    for (const auto& light : owned)
        byId.push_back(light.get());
    // Creation order need not be id order; after this sort an index in the run table is a light's
    // rank by id, 0 being the lowest.
    std::sort(byId.begin(), byId.end(), [](Light* a, Light* b) { return a->GetInstanceID() < b->GetInstanceID(); });

    const struct
    {
        const char* name;
        std::vector<int> handedOver;
        std::vector<int> expected;
    } runs[] = {
        {"in id order", {0, 1, 2}, {0, 1, 2}},
        {"reversed, with repeats", {3, 1, 3, 0, 1}, {0, 1, 3}},
        {"one light", {2}, {2}},
        {"every light, mixed", {2, 0, 3, 1, 0}, {0, 1, 2, 3}},
        {"none", {}, {}},
    };
    ShadowedLights lights;
    for (const auto& run : runs)
    {
        lights.Clear();
        EXPECT_TRUE(lights.IsEmpty()) << run.name;
        std::vector<size_t> handed(byId.size(), 0);
        for (const int index : run.handedOver)
        {
            ShadowedLight& record = lights.Get(*byId[static_cast<size_t>(index)]);
            EXPECT_EQ(byId[static_cast<size_t>(index)], record.light) << run.name;
            EXPECT_EQ(handed[static_cast<size_t>(index)], record.entries.size()) << run.name;
            // Bounds must be invalid exactly at a light's first hand-over, since the point added
            // below makes them valid. In {3, 1, 3, 0, 1} the third step finds light 3 with one
            // entry and valid bounds.
            EXPECT_EQ(handed[static_cast<size_t>(index)] == 0, !record.receiverBounds.IsValid()) << run.name;
            record.entries.push_back({});
            record.receiverBounds.Encapsulate({1.0f, 2.0f, 3.0f});
            ++handed[static_cast<size_t>(index)];
        }
        std::vector<InstanceID> expected;
        for (const int index : run.expected)
            expected.push_back(byId[static_cast<size_t>(index)]->GetInstanceID());
        EXPECT_EQ(expected, GetIds(lights)) << run.name;
        for (const ShadowedLight& record : lights.GetLights())
        {
            EXPECT_EQ(record.id, record.light->GetInstanceID()) << run.name;
            // The position in byId is also the index into handed: light 3 of the second run must
            // end with two entries.
            const auto found = std::find(byId.begin(), byId.end(), record.light);
            EXPECT_EQ(handed[static_cast<size_t>(found - byId.begin())], record.entries.size()) << run.name;
        }
    }
}
} // namespace
