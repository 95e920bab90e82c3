/*
 * Keeps one process-wide copy of the start facts; each set replaces it whole.
 */
#include "Player/PlayerProcessFacts.h"

namespace
{
PlayerProcessFacts g_ProcessFacts;
}

const PlayerProcessFacts& GetPlayerProcessFacts()
{
    return g_ProcessFacts;
}

void SetPlayerProcessFacts(const PlayerProcessFacts& facts)
{
    g_ProcessFacts = facts;
}
