/*
 * Installs the clock when made and leaves none installed afterwards.
 */
#include "Tests/Support/GameCode/FakeGameClock.h"

FakeGameClock::FakeGameClock()
{
    SetGameClock(this);
}

FakeGameClock::~FakeGameClock()
{
    SetGameClock(nullptr);
}
