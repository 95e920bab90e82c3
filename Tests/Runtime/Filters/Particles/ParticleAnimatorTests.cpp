// The animator driven by its emitter's frame: ageing in ticks with the
// carried remainder, the forces in their order, the colour ramp, freezing
// and autodestruction, and the stored form.
#include "Runtime/Filters/Particles/ParticleAnimator.h"

#include "Runtime/Filters/Particles/EllipsoidParticleEmitter.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Filters/Particles/ParticleTestSupport.h"
#include "Tests/Support/Serialize/StoredObjectReading.h"
#include "Tests/Support/Serialize/StreamTestSupport.h"

namespace
{
// An emitter that does not emit by itself, with an animator; particles are
// put in by hand.
class AnimatorTest : public ParticleSystemTest
{
protected:
    AnimatorTest()
    {
        emitter = Add<EllipsoidParticleEmitter>();
        emitter->SetEmit(false);
        animator = Add<ParticleAnimator>();
    }

    // One particle at the origin moving along velocity, with energy ticks.
    ParticleRecord& AddParticle(const Vector3f& velocity, int32_t ticks = 100000)
    {
        emitter->EmitOne({0, 0, 0}, velocity, 1.0f, 0.0f, {255, 255, 255, 255});
        ParticleRecord& record = emitter->GetRecords().back();
        record.energy = ticks;
        return record;
    }

    EllipsoidParticleEmitter* emitter = nullptr;
    ParticleAnimator* animator = nullptr;
};

TEST_F(AnimatorTest, DampingAndGrowthFollowTheSecondsNotTheFrames)
{
    animator->damping = 0.5f;
    animator->sizeGrow = 1.0f;
    struct Case
    {
        float dt;
        float speed;
        float size;
    };
    const Case cases[] = {{1.0f, 0.5f, 2.0f}, {0.5f, 0.70710677f, 1.4142135f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dt);
        emitter->ClearParticles();
        AddParticle({1, 0, 0});
        Frame(c.dt);
        const ParticleRecord& record = emitter->GetRecords()[0];
        EXPECT_FLOAT_EQ(record.velocity.x, c.speed);
        EXPECT_FLOAT_EQ(record.size, c.size);
        EXPECT_FLOAT_EQ(emitter->GetPositions()[0].x, c.speed * c.dt);
    }
}

TEST_F(AnimatorTest, EnergyRunsDownInWholeTicksAndCarriesTheRest)
{
    ParticleRecord& record = AddParticle({0, 0, 0}, 10000);
    // 0.01 s is 10.24 ticks: 10 go each frame and 0.24 of one is carried,
    // in seconds. As 0.01 in single precision is a little less, the sixth
    // carried tick comes with the 26th frame.
    for (int frame = 0; frame < 25; ++frame)
        Frame(0.01f);
    EXPECT_EQ(record.energy, 10000 - 250 - 5);
    Frame(0.01f);
    EXPECT_EQ(record.energy, 10000 - 260 - 6);
    // A particle with one tick left dies at the next whole tick.
    AddParticle({0, 0, 0}, 1);
    Frame(0.001f);
    EXPECT_EQ(emitter->GetParticleCount(), 1);
    // The remainder goes when the emitter is empty.
    emitter->ClearParticles();
    Frame(0.0f);
    EXPECT_EQ(animator->GetEnergyRemainder(), 0.0f);
}

TEST_F(AnimatorTest, ForcesApplyInOrderWithTheRandomForceDrawnZFirst)
{
    animator->rndForce = {1, 2, 4};
    AddParticle({0, 0, 0});
    Frame(1.0f);
    // The animator's draws from its start: 41, then 18467, then 6334.
    const Vector3f velocity = emitter->GetRecords()[0].velocity;
    EXPECT_FLOAT_EQ(velocity.z, 3.98999f);
    EXPECT_FLOAT_EQ(velocity.y, -0.25434136f);
    EXPECT_FLOAT_EQ(velocity.x, 0.6133915f);

    // The rotation adds its cross product with the velocity once a frame.
    animator->rndForce = {0, 0, 0};
    animator->force = {0, -1, 0};
    animator->worldRotationAxis = {0, 0, 2};
    emitter->ClearParticles();
    AddParticle({1, 0, 0});
    Frame(0.5f);
    // (1, -0.5, 0) + (0, 0, 1) x (1, -0.5, 0).
    EXPECT_EQ(emitter->GetRecords()[0].velocity, (Vector3f{1.5f, 0.5f, 0.0f}));
    EXPECT_EQ(emitter->GetPositions()[0], (Vector3f{0.75f, 0.25f, 0.0f}));
    EXPECT_EQ(emitter->GetInfo().bounds.max, (Vector3f{0.75f, 0.25f, 0.0f}));
}

TEST_F(AnimatorTest, TheDefaultColoursFadeInToTheMiddleOfTheLifeAndOutAgain)
{
    emitter->maxEnergy = 3.0f;
    struct Case
    {
        int32_t ticks;
        uint8_t alpha;
    };
    // Full energy shows the first key, half the middle one, none the last.
    const Case cases[] = {{3072, 10}, {2304, 180}, {1536, 255}, {768, 180}, {1, 10}, {100000, 10}};
    for (const Case& c : cases)
        AddParticle({0, 0, 0}, c.ticks);
    Frame(0.0f);
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        SCOPED_TRACE(cases[i].ticks);
        EXPECT_EQ(emitter->GetRecords()[i].color.a, cases[i].alpha);
        EXPECT_EQ(emitter->GetRecords()[i].color.r, 255);
    }
}

TEST_F(AnimatorTest, StoppedSimulationFreezesTheParticles)
{
    animator->stopSimulation = true;
    AddParticle({1, 0, 0}, 5);
    Frame(1.0f);
    EXPECT_EQ(emitter->GetPositions()[0], (Vector3f{0, 0, 0}));
    EXPECT_EQ(emitter->GetRecords()[0].energy, 5);
}

TEST_F(AnimatorTest, AnAutodestructingOneShotSystemGoesAfterItsBurst)
{
    emitter->SetEmit(true);
    emitter->SetOneShot(true);
    emitter->minEmission = emitter->maxEmission = 3.0f;
    emitter->minEnergy = emitter->maxEnergy = 0.5f;
    animator->SetAutodestruct(true);
    Frame(0.1f);
    EXPECT_EQ(emitter->GetParticleCount(), 3);
    Frame(1.0f);
    EXPECT_EQ(emitter->GetParticleCount(), 0);
    EXPECT_TRUE(GameObjectAlive());
    // No second burst: the armed animator has the object destroyed.
    Frame(0.1f);
    EXPECT_FALSE(GameObjectAlive());
}

TEST_F(AnimatorTest, TheStoredFormKeepsTheColoursAndAnArmedAutodestruct)
{
    ObjectPtr<ParticleAnimator> written = CreateOwnedObject<ParticleAnimator>(0, kCreateObjectUnregistered);
    const ColorRGBA colors[5] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 0}, {0, 0, 0, 0.5f}};
    written->SetColorAnimation(colors);
    written->doesAnimateColor = false;
    written->damping = 0.25f;
    written->rndForce = {1, 2, 3};
    written->SetAutodestruct(true);
    TypeTree tree;
    BuildObjectTypeTree(*written, tree, kTransferBuildingForFile);
    ObjectPtr<Object> object = LoadStoredObject(ParticleAnimator::kClassID, tree, WriteObject(*written), true);
    const auto* read = ObjectCast<ParticleAnimator>(object.get());
    ASSERT_NE(read, nullptr);
    EXPECT_FALSE(read->doesAnimateColor);
    EXPECT_EQ(read->damping, 0.25f);
    EXPECT_EQ(read->rndForce, (Vector3f{1, 2, 3}));
    EXPECT_TRUE(read->GetAutodestruct());
    EXPECT_EQ(read->GetColorKeys()[4], (ColorRGBA32{0, 0, 0, 128}));
    EXPECT_EQ(read->GetColorKeys()[1], (ColorRGBA32{0, 255, 0, 255}));
}
} // namespace
