/*
 * Applies queued insertions and removals in the order made, then empties the queue.
 */
#include "Runtime/Utilities/DeferredIDSet.h"

void DeferredIDSet::ApplyPending()
{
    for (const PendingChange& change : m_Pending)
    {
        if (change.add)
            m_IDs.insert(change.id);
        else
            m_IDs.erase(change.id);
    }
    m_Pending.clear();
}
