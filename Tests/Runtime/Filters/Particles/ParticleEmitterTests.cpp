// The emitter base through the ellipsoid emitter: emission timing, bursts,
// the particle limit, script access to the particles, the list of emitters
// and the stored form; then where the ellipsoid puts its particles.
#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"

#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Filters/Particles/ParticleTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/Serialize/StoredObjectReading.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

#include <cmath>
#include <vector>

namespace
{
// Each test gets one ellipsoid emitter on its own game object and feeds it either through Frame,
// which lets it emit by itself for a time step, or by direct calls such as Emit, EmitOne and
// SetParticles. Results are read back from the emitter's parallel arrays of positions and records,
// in which one index means one particle. With no animator on the object nothing ages, so counts
// change only by births and explicit clearing. Tests that rely on exact draws start from the
// generator's initial state, so extra draws before them would shift the expected numbers.
class EmitterTest : public ParticleSystemTest
{
protected:
    // Emission stays switched on, so a call to Frame gives birth to particles without a further
    // call.
    EmitterTest() { emitter = Add<EllipsoidParticleEmitter>(); }

    EllipsoidParticleEmitter* emitter = nullptr;
};

TEST_F(EmitterTest, AContinuousEmitterCarriesTheFractionalParticleToTheNextFrame)
{
    // 50 a second at 0.01 s a frame: half a particle each frame.
    std::vector<int> counts;
    // The running totals are 0.5, 1.0, 1.5 and 2.0, so a whole particle falls due in the second
    // and the fourth frame.
    for (int frame = 0; frame < 4; ++frame)
    {
        // The difference counts births alone, since no particle is removed between the two
        // readings.
        const int before = emitter->GetParticleCount();
        Frame(0.01f);
        counts.push_back(emitter->GetParticleCount() - before);
    }
    EXPECT_EQ(counts, (std::vector<int>{0, 1, 0, 1}));
    // maxEnergy x maxEmission + 1 slots are reserved.
    EXPECT_EQ(emitter->GetCapacity(), 151u);
}

TEST_F(EmitterTest, WithoutAnAnimatorParticlesStayUntilTheReservedSlotsAreFull)
{
    // One second at this rate asks for 1000 particles, far more than the slots that the short
    // lifetime reserves.
    emitter->minEmission = emitter->maxEmission = 1000.0f;
    emitter->maxEnergy = 0.01f;
    Frame(1.0f);
    // trunc(0.01 x 1000) + 1 slots.
    EXPECT_EQ(emitter->GetParticleCount(), 11);
    // The second frame lasts far longer than maxEnergy, yet nobody runs the energy down, so the
    // slots stay taken and no birth fits.
    Frame(1.0f);
    EXPECT_EQ(emitter->GetParticleCount(), 11);
}

TEST_F(EmitterTest, AOneShotEmitterBurstsOnlyWhenItHasNoParticles)
{
    emitter->SetOneShot(true);
    // Both ends of the range round to 4, so the burst size does not hinge on the later draws.
    emitter->minEmission = 4.0f;
    emitter->maxEmission = 4.4f;
    // The first emission draw is 41 of 32767: nearly the maximum, 4.4
    // rounds to 4.
    Frame(0.01f);
    EXPECT_EQ(emitter->GetParticleCount(), 4);
    Frame(0.01f);
    EXPECT_EQ(emitter->GetParticleCount(), 4);
    // Emptying the emitter is what lets the next frame burst again.
    emitter->ClearParticles();
    Frame(0.01f);
    EXPECT_EQ(emitter->GetParticleCount(), 4);
}

TEST_F(EmitterTest, TheLiveCountNeverPassesTheLimit)
{
    emitter->Emit(20000);
    EXPECT_EQ(emitter->GetParticleCount(), kMaxParticleCount);
    // On a full emitter the single particle is dropped and the count stays put.
    emitter->EmitOne({1, 2, 3}, {0, 0, 0}, 1.0f, 1.0f, {255, 0, 0, 255});
    EXPECT_EQ(emitter->GetParticleCount(), kMaxParticleCount);
    // A negative count from a script is a huge unsigned one.
    emitter->ClearParticles();
    // The cast turns -1 into 4294967295, which has to be cut to the limit just as 20000 is.
    emitter->Emit(static_cast<uint32_t>(-1));
    EXPECT_EQ(emitter->GetParticleCount(), kMaxParticleCount);
}

TEST_F(EmitterTest, EmitOneAppendsTheParticleWithItsExtraTick)
{
    emitter->EmitOne({1, 2, 3}, {4, 5, 6}, 0.5f, 2.0f, {1, 2, 3, 4});
    ASSERT_EQ(emitter->GetParticleCount(), 1);
    const ParticleRecord& record = emitter->GetRecords()[0];
    EXPECT_EQ(emitter->GetPositions()[0], (Vector3f{1, 2, 3}));
    EXPECT_EQ(record.velocity, (Vector3f{4, 5, 6}));
    EXPECT_EQ(record.size, 0.5f);
    // Energy is kept in ticks of 1/1024 s: 2.0 x 1024 = 2048, plus the extra tick.
    EXPECT_EQ(record.energy, 2049);
    EXPECT_EQ(record.color, (ColorRGBA32{1, 2, 3, 4}));
    // Lifetimes beyond 2^20 s either way saturate; not a number is none.
    const struct
    {
        // The expected values already hold the extra tick. The upper one, 0x7fffffff, is the
        // largest int32_t, so the cap must leave room for adding it; not a number counts as 0
        // ticks and ends at 1.
        float seconds;
        int32_t ticks;
    } saturated[] = {{1e30f, 0x7fffffff}, {-1e30f, -0x7ffffffe + 1}, {std::nanf(""), 1}};
    for (const auto& c : saturated)
    {
        SCOPED_TRACE(c.seconds);
        emitter->ClearParticles();
        emitter->EmitOne({0, 0, 0}, {0, 0, 0}, 1.0f, c.seconds, {0, 0, 0, 0});
        EXPECT_EQ(emitter->GetRecords()[0].energy, c.ticks);
    }
}

TEST_F(EmitterTest, AssignedParticlesDropTheDeadAndKeepAtMostTheLimit)
{
    std::vector<ScriptParticle> particles(20000);
    // The x coordinate is the index, which lets later checks tell which particles survived. Even
    // indices live for 1 s; odd ones have no energy and count as dead.
    for (size_t i = 0; i < particles.size(); ++i)
        particles[i] = {{static_cast<float>(i), 0, 0}, {0, 1, 0}, 0.5f, i % 2 == 0 ? 1.0f : 0.0f, {0, 0, 0, 1}};
    // Colour channels round to the nearest byte, halves to even.
    particles[0].color = {0.5f, 2.5f / 255.0f, 1.5f / 255.0f, 2.0f};
    // The capture has to exist before SetParticles, which logs the message during the call.
    LogCapture log;
    emitter->SetParticles(particles.data(), static_cast<int>(particles.size()));
    EXPECT_TRUE(log.Contains("You are assigning more than 16250 particles"));
    // Of the first 16250, every other one is alive; the live ones close up.
    ASSERT_EQ(emitter->GetParticleCount(), 8125);
    // Index 1 was dead, so slot 1 now holds the particle assigned at index 2.
    EXPECT_EQ(emitter->GetPositions()[1], (Vector3f{2, 0, 0}));
    // Assignment converts 1 s to exactly 1024 ticks, without the extra tick that EmitOne adds.
    EXPECT_EQ(emitter->GetRecords()[1].energy, 1024);
    // Scaled by 255 the channels are 127.5, 2.5, 1.5 and 510: the halves go to 128, 2 and 2, and
    // the last is clamped to 255.
    EXPECT_EQ(emitter->GetRecords()[0].color, (ColorRGBA32{128, 2, 2, 255}));
    // The bounds take every assigned position, the dead ones too.
    EXPECT_EQ(emitter->GetInfo().bounds.max, (Vector3f{16249, 0, 0}));

    ScriptParticle out[2];
    // Reading starts at live slot 1 and takes two, the particles assigned at indices 2 and 4.
    ASSERT_TRUE(emitter->GetParticles(out, 1, 2));
    EXPECT_EQ(out[0].position, (Vector3f{2, 0, 0}));
    EXPECT_EQ(out[0].energy, 1.0f);
    EXPECT_EQ(out[1].velocity, (Vector3f{0, 1, 0}));
}

TEST_F(EmitterTest, ReadingParticlesOutsideTheLiveOnesIsRefused)
{
    emitter->Emit(3);
    struct Case
    {
        int first;
        int count;
    };
    // With three live particles these are a negative start, a range running from 2 past the end, a
    // count above the total, and a start just past the last one.
    const Case cases[] = {{-1, 1}, {2, 2}, {0, 4}, {3, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.first);
        // Zeroed up front, so that a size still 0 afterwards shows that a refused read wrote
        // nothing there.
        ScriptParticle out[4] = {};
        LogCapture log;
        EXPECT_FALSE(emitter->GetParticles(out, c.first, c.count));
        EXPECT_TRUE(log.Contains("Reading out of bounds particles"));
        EXPECT_EQ(out[0].size, 0.0f);
    }
}

TEST_F(EmitterTest, AnEmitterOnAnInactiveGameObjectIsLeftOutOfTheWalk)
{
    EXPECT_TRUE(emitter->IsInEmitterList());
    gameObject->Deactivate();
    EXPECT_FALSE(emitter->IsInEmitterList());
    Frame(1.0f);
    EXPECT_EQ(emitter->GetParticleCount(), 0);
    gameObject->Activate();
    EXPECT_TRUE(emitter->IsInEmitterList());
    Frame(1.0f);
    // One second at 50 a second: the second spent inactive is not made up for.
    EXPECT_EQ(emitter->GetParticleCount(), 50);
}

TEST_F(EmitterTest, TheStoredFormReadsBackAndTheFirstVersionScalesTheEmitterVelocity)
{
    ObjectPtr<EllipsoidParticleEmitter> written =
        CreateOwnedObject<EllipsoidParticleEmitter>(0, kCreateObjectUnregistered);
    written->minSize = 0.25f;
    written->maxEmission = 7.0f;
    written->emitterVelocityScale = 2.0f;
    written->tangentVelocity = {1, 2, 3};
    written->SetOneShot(true);
    written->ellipsoid = {4, 5, 6};
    written->minEmitterRange = 0.5f;
    TypeTree tree;
    BuildObjectTypeTree(*written, tree, kTransferBuildingForFile);
    // The emitter's flags align the stream; the ellipsoid's fields follow
    // an aligned one-shot flag.
    const std::vector<const TypeTree*> fields = ChildFields(tree);
    ASSERT_GE(fields.size(), 3u);
    // Counting from the end finds the flag whatever the number of base fields before it; the
    // ellipsoid and minEmitterRange are the two behind it.
    EXPECT_EQ(fields[fields.size() - 3]->m_Name, "m_OneShot");
    EXPECT_NE(fields[fields.size() - 3]->m_MetaFlag & kFieldFlagAlignAfter, 0u);
    for (const int version : {2, 1})
    {
        SCOPED_TRACE(version);
        // Only the version in the tree changes. The written values stay the same, so any
        // difference in the result comes from reading them as version 1.
        tree.m_Version = version;
        ObjectPtr<Object> object =
            LoadStoredObject(EllipsoidParticleEmitter::kClassID, tree, WriteObject(*written), false);
        const auto* read = ObjectCast<EllipsoidParticleEmitter>(object.get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->minSize, 0.25f);
        EXPECT_EQ(read->maxEmission, 7.0f);
        // For version 1 the stored 2.0 is multiplied by 0.025, giving 0.05.
        EXPECT_EQ(read->emitterVelocityScale, version == 2 ? 2.0f : 0.05f);
        EXPECT_EQ(read->tangentVelocity, (Vector3f{1, 2, 3}));
        EXPECT_TRUE(read->GetOneShot());
        EXPECT_EQ(read->ellipsoid, (Vector3f{4, 5, 6}));
        EXPECT_EQ(read->minEmitterRange, 0.5f);
    }
}

TEST_F(EmitterTest, TheEllipsoidDrawsEnergyFirstAndSizeLast)
{
    emitter->minEnergy = 1.0f;
    emitter->maxEnergy = 3.0f;
    emitter->minSize = 0.0f;
    emitter->maxSize = 1.0f;
    clock.SetDeltaTime(0.0f);
    emitter->Emit(1);
    // The generator's draws from its start: 41, 18467, 6334, ...; the
    // tenth, 24464, gives the size.
    const ParticleRecord& record = emitter->GetRecords()[0];
    // A draw moves down from the maximum: 3 - 2 x 41 / 32767 is about 2.9975 s, or 3069 whole
    // ticks, plus the extra one.
    EXPECT_EQ(record.energy, 3070);
    // Likewise 1 - 24464 / 32767 = 0.2534.
    EXPECT_FLOAT_EQ(record.size, 0.2533952f);
    EXPECT_EQ(record.color, (ColorRGBA32{255, 255, 255, 255}));
}

TEST_F(EmitterTest, TheEllipsoidPlacesParticlesInsideOrOnItsSurface)
{
    struct Case
    {
        const char* what;
        Vector3f ellipsoid;
        float minEmitterRange;
    };
    const Case cases[] = {{"a point", {0, 0, 0}, 0.0f}, {"the surface", {1, 2, 3}, 1.0f}, {"inside", {1, 2, 3}, 0.0f}};
    transform->SetPosition({10, 0, 0});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        emitter->ClearParticles();
        emitter->ellipsoid = c.ellipsoid;
        emitter->minEmitterRange = c.minEmitterRange;
        // Forgets the position before the move; otherwise the particles could be spread along the
        // way from the origin to x = 10.
        emitter->ResetEmitterPosition();
        emitter->Emit(50);
        for (const Vector3f& position : emitter->GetPositions())
        {
            const Vector3f offset = position - Vector3f{10, 0, 0};
            // Zero radii cannot be divided by below, so the point case is compared directly and
            // skips the rest.
            if (c.ellipsoid == Vector3f{0, 0, 0})
            {
                EXPECT_EQ(offset, (Vector3f{0, 0, 0}));
                continue;
            }
            // Dividing by the radii maps the ellipsoid to a unit sphere: with {1, 2, 3} an offset
            // of (0, 2, 0) has radius 1, on the surface.
            const float radius =
                Magnitude(Vector3f{offset.x / c.ellipsoid.x, offset.y / c.ellipsoid.y, offset.z / c.ellipsoid.z});
            if (c.minEmitterRange == 1.0f)
                EXPECT_NEAR(radius, 1.0f, 1e-5f);
            else
                EXPECT_LE(radius, 1.0f + 1e-5f);
        }
    }
}

TEST_F(EmitterTest, AMovingEmitterSpreadsTheFramesParticlesAlongItsPath)
{
    // With a point for an ellipsoid, all spread in z comes from the motion.
    emitter->ellipsoid = {0, 0, 0};
    emitter->minEmission = emitter->maxEmission = 1000.0f;
    // Gives birth to ten particles at the origin and leaves the emitter a previous position to
    // move from.
    Frame(0.01f);
    transform->SetPosition({0, 0, 4});
    Frame(0.01f);
    // Each starts at the opposite end, so if the loop saw no particles the checks below would
    // fail.
    float lowest = 4.0f, highest = 0.0f;
    // Skips the ten particles of the first frame.
    for (size_t i = 10; i < emitter->GetPositions().size(); ++i)
    {
        const Vector3f& position = emitter->GetPositions()[i];
        EXPECT_EQ(position.x, 0.0f);
        lowest = std::min(lowest, position.z);
        highest = std::max(highest, position.z);
    }
    // The emitter's own speed, 400 units a second, scaled by 0.05, moves
    // them a little beyond: up to 0.2 of the frame.
    EXPECT_LT(lowest, 1.0f);
    EXPECT_GT(highest, 3.0f);
    // 400 x 0.05 is 20 units a second, which over 0.01 s adds 0.2 to the path's end at 4.
    EXPECT_LE(highest, 4.2f + 1e-5f);
}
} // namespace
