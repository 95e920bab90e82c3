// A network view read back from a file in each byte order and reader keeps
// its mode, its observed component and its view id; the level prefix is not
// stored.
#include "Runtime/Network/NetworkView.h"
#include "Tests/Support/Serialize/StoredObjectReading.h"

#include <gtest/gtest.h>

namespace
{
TEST(NetworkViewStorage, ModeAndViewIDComeBackFromAFileWithoutTheLevelPrefix)
{
    ObjectPtr<NetworkView> written = CreateOwnedObject<NetworkView>();
    written->SetStateSynchronization(NetworkView::kSyncUnreliable);
    written->SetViewID(NetworkViewID::Scene(700, 3));
    for (const StoredReadCase& how : kStoredReadCases)
    {
        SCOPED_TRACE(how);
        ObjectPtr<Object> object = LoadThroughFile(*written, how);
        const NetworkView* read = ObjectCast<NetworkView>(object.get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->GetStateSynchronization(), NetworkView::kSyncUnreliable);
        EXPECT_EQ(read->GetViewID(), NetworkViewID::Scene(700, 0));
        EXPECT_EQ(read->GetObserved(), nullptr);
    }
}
} // namespace
