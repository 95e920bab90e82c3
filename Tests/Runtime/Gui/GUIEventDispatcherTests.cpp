/*
 * Runs the dispatcher against fake receivers and a fake window pass and compares the order of
 * calls with an expected log. A test adds receivers and sends an event; the dispatcher calls back
 * into static hooks, which reach the running test through s_Test, write the log and answer whether
 * the event was used. Fakes report depth and keyboard use in their layout call, so that pass has
 * to come before the event itself. The last tests cover GUIHintList: ids that stay the same from
 * pass to pass, and finding live lists by address.
 */
#include "Runtime/Gui/GUIEventDispatcher.h"

#include "Runtime/BaseClasses/TextAsset.h"
#include "Runtime/Gui/GUIHintList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// What a fake receiver does in its GUI pass.
struct FakeReceiver
{
    std::string name;
    int depth = 0;
    bool keyboardControl = false;
    // The event types it uses.
    std::vector<int> uses;
};

// Receivers are plain objects, so the dispatcher can find them or not; the
// fake receiver call and window pass write what they are given into a log
// of "<name><type>" with "w" for the windows flag.
class GUIEventDispatcherTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Test = this;
        SetGUIReceiverCall(&FakeCall);
        SetGUIWindowPass(&FakeWindowPass);
    }

    void TearDown() override
    {
        // The hooks are taken out before s_Test is cleared, since both of them dereference it.
        SetGUIReceiverCall(nullptr);
        SetGUIWindowPass(nullptr);
        s_Test = nullptr;
        for (auto& [id, receiver] : m_Receivers)
            DestroyObject(FindObjectByInstanceID(id));
    }

    // Receivers named R1, R2, ... in ascending id order (the layout order).
    std::vector<int32_t> AddReceivers(std::vector<FakeReceiver> receivers)
    {
        // All ids are made and sorted before names are given, so R1 has the lowest id whatever
        // order the objects got theirs in.
        std::vector<int32_t> ids;
        for (size_t i = 0; i < receivers.size(); ++i)
            ids.push_back(CreateObject<TextAsset>()->GetInstanceID());
        std::sort(ids.begin(), ids.end());
        for (size_t i = 0; i < receivers.size(); ++i)
        {
            if (receivers[i].name.empty())
                receivers[i].name = "R" + std::to_string(i + 1);
            // The entry must exist before an event is sent: FakeCall looks the receiver up with
            // at(), which throws on an unknown id.
            m_Receivers[ids[i]] = receivers[i];
            dispatcher.AddScript(ids[i]);
        }
        return ids;
    }

    std::string Dispatch(int type)
    {
        // The returned log covers this one call, including the layout pass that runs ahead of the
        // event.
        m_Log.clear();
        GUIEvent event;
        event.type = type;
        dispatcher.DispatchEvent(event, type != GUIEvent::kRepaint);
        return m_Log;
    }

    static bool FakeCall(int32_t receiver, GUIEvent& event, bool firstFlag, bool windowsFlag, int value)
    {
        GUIEventDispatcherTest& test = *s_Test;
        EXPECT_TRUE(firstFlag);
        EXPECT_EQ(value, 0);
        const FakeReceiver& fake = test.m_Receivers.at(receiver);
        // The type follows the name directly: R10 is receiver R1 with type 0, not a tenth
        // receiver, and R28w is R2 with type 8 and the windows flag.
        test.Log(fake.name + std::to_string(event.type) + (windowsFlag ? "w" : ""));
        // Overwritten by each call, so after a repaint it holds what the repaint carried, not the
        // layout before it.
        test.m_SeenMouseX = event.mouseX;
        // A fake hands over its depth and keyboard use only here, so a change to either takes
        // effect at the next layout.
        if (event.type == GUIEvent::kLayout)
        {
            test.dispatcher.SetDepth(fake.depth);
            if (fake.keyboardControl)
                test.dispatcher.SetHasKeyboardControl();
        }
        return std::find(fake.uses.begin(), fake.uses.end(), event.type) != fake.uses.end();
    }

    static bool FakeWindowPass(GUIEvent& event)
    {
        s_Test->Log("win" + std::to_string(event.type));
        // For input, true ends the walk just as a receiver's use does: the receivers behind the
        // windows are not called.
        return std::find(s_Test->m_WindowUses.begin(), s_Test->m_WindowUses.end(), event.type) !=
               s_Test->m_WindowUses.end();
    }

    void Log(const std::string& entry) { m_Log += (m_Log.empty() ? "" : " ") + entry; }

    GUIEventDispatcher dispatcher;
    std::map<int32_t, FakeReceiver> m_Receivers;
    std::vector<int> m_WindowUses;
    std::string m_Log;
    // Starts at -1 so that a received 0 can be told from no call at all.
    float m_SeenMouseX = -1;
    // The hooks get no fixture argument, so this is their one way to the running test. It is set
    // from SetUp to TearDown.
    static GUIEventDispatcherTest* s_Test;
};
GUIEventDispatcherTest* GUIEventDispatcherTest::s_Test = nullptr;

TEST_F(GUIEventDispatcherTest, InputGoesFrontToBackAroundTheWindowsAndRepaintTheOtherWay)
{
    struct Case
    {
        const char* what;
        std::vector<int> depths;
        std::vector<int> firstUses;
        std::vector<int> windowUses;
        int type;
        const char* log;
    };
    // Layout runs in id order with the windows first, and the last receiver carries the flag. The
    // prefix is the same for each case, even for depths 5 and 0, because layout does not sort by
    // depth.
    const char* layout = "win8 R18 R28w ";
    const Case cases[] = {
        {"a press reaches depth 0, the windows, depth 5", {0, 5}, {}, {}, GUIEvent::kMouseDown, "R10 win0 R20w"},
        {"the first receiver that uses it stops the walk",
         {0, 5},
         {GUIEvent::kMouseDown},
         {},
         GUIEvent::kMouseDown,
         "R10"},
        {"windows that use it stop the walk", {0, 5}, {}, {GUIEvent::kMouseDown}, GUIEvent::kMouseDown, "R10 win0"},
        {"repaint draws depth 5, the windows with it, then depth 0",
         {0, 5},
         {},
         {},
         GUIEvent::kRepaint,
         "win7 R27w R17"},
        {"lower depths come first whatever the ids", {5, 0}, {}, {}, GUIEvent::kKeyDown, "R24 win4 R14w"},
        {"with every depth at most 0 the windows go before the last",
         {-1, 0},
         {},
         {},
         GUIEvent::kMouseDown,
         "R10 win0 R20w"},
        {"and are drawn just after it", {-1, 0}, {}, {}, GUIEvent::kRepaint, "win7 R27w R17"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The framework calls SetUp once for the whole test, so each case ends the previous round
        // by hand and starts a new one.
        TearDown();
        // TearDown destroys the receivers but keeps their map entries; without this the next
        // TearDown would look up the old ids again.
        m_Receivers.clear();
        dispatcher = GUIEventDispatcher();
        SetUp();
        // Only the first receiver, R1, can use the event. With depths 5 and 0 a key goes to R2,
        // the windows, then R1: R24 win4 R14w.
        AddReceivers({{"", c.depths[0], false, c.firstUses}, {"", c.depths[1], false, {}}});
        m_WindowUses = c.windowUses;
        EXPECT_EQ(Dispatch(c.type), layout + std::string(c.log));
    }
}

// A press or release overwrites the flag with its own outcome: the unused release clears the true
// set by hand, and the used press sets it again. A move leaves it alone.
TEST_F(GUIEventDispatcherTest, APressOrReleaseSetsMouseUsedUntilRepaint)
{
    AddReceivers({{"", 0, false, {GUIEvent::kMouseDown}}});
    dispatcher.SetMouseUsed(true);
    Dispatch(GUIEvent::kMouseUp);
    EXPECT_FALSE(dispatcher.GetMouseUsed());
    Dispatch(GUIEvent::kMouseDown);
    EXPECT_TRUE(dispatcher.GetMouseUsed());
    Dispatch(GUIEvent::kMouseMove);
    EXPECT_TRUE(dispatcher.GetMouseUsed());
    Dispatch(GUIEvent::kRepaint);
    EXPECT_FALSE(dispatcher.GetMouseUsed());
}

TEST_F(GUIEventDispatcherTest, WithoutReceiversQueuedEventsAreDroppedAndTheMouseIsFree)
{
    dispatcher.SetMouseUsed(true);
    GUIEvent press;
    press.type = GUIEvent::kMouseDown;
    dispatcher.QueueEvent(press);
    // An event left at its default type is not queued, so the count below stays at 1.
    GUIEvent ignored;
    dispatcher.QueueEvent(ignored);
    EXPECT_EQ(dispatcher.GetQueuedEvents().size(), 1u);
    dispatcher.DispatchQueuedEvents();
    EXPECT_TRUE(dispatcher.GetQueuedEvents().empty());
    EXPECT_FALSE(dispatcher.GetMouseUsed());
    // An empty log shows that the window pass was not run either.
    EXPECT_EQ(m_Log, "");
}

TEST_F(GUIEventDispatcherTest, KeyboardFocusMovesToTheNextHolderOfKeyboardControlsAndWraps)
{
    // Listed by depth: R2, R3, R1; R3 takes no keyboard.
    const std::vector<int32_t> ids =
        AddReceivers({{"", 3, true, {GUIEvent::kKeyDown}}, {"", 1, true, {}}, {"", 2, false, {}}});
    // The layout alone gives the focus to R2, the lowest depth among those with keyboard controls.
    Dispatch(GUIEvent::kLayout);
    EXPECT_EQ(dispatcher.GetKeyboardFocus(), ids[1]);
    dispatcher.SetKeyboardDirection(1);
    Dispatch(GUIEvent::kKeyDown);
    // R1, the last, used the key: the focus wraps round to R2.
    EXPECT_EQ(dispatcher.GetKeyboardFocus(), ids[1]);
    // Moving the focus does not use up the direction; it stays until it is set again.
    EXPECT_EQ(dispatcher.GetKeyboardDirection(), 1);
    // R1 uses the key again. Going back from it passes over R3, which has no keyboard controls,
    // and lands on R2.
    dispatcher.SetKeyboardDirection(-1);
    Dispatch(GUIEvent::kKeyDown);
    EXPECT_EQ(dispatcher.GetKeyboardFocus(), ids[1]);
    m_Receivers[ids[0]].uses.clear();
    m_Receivers[ids[1]].uses = {GUIEvent::kKeyDown};
    Dispatch(GUIEvent::kKeyDown);
    // R2 used it; going back from the first wraps to R1.
    EXPECT_EQ(dispatcher.GetKeyboardFocus(), ids[0]);
}

TEST_F(GUIEventDispatcherTest, TheFocusOfADestroyedReceiverPassesToTheLowestDepth)
{
    const std::vector<int32_t> ids = AddReceivers({{"", 2, true, {}}, {"", 4, true, {}}, {"", 3, true, {}}});
    // R3 is neither first by id nor lowest by depth, so it can still have the focus after the key
    // only because a living holder keeps it.
    dispatcher.SetKeyboardFocus(ids[2]);
    Dispatch(GUIEvent::kKeyDown);
    EXPECT_EQ(dispatcher.GetKeyboardFocus(), ids[2]);
    // R1 and R3 go, and R3 was last in id order. In the layout pass R2 is therefore not the
    // flagged one, R28, but in the key pass it is the only one left and gets the flag, R24w.
    DestroyObject(FindObjectByInstanceID(ids[0]));
    DestroyObject(FindObjectByInstanceID(ids[2]));
    // The destroyed ones are skipped until their removal.
    EXPECT_EQ(Dispatch(GUIEvent::kKeyDown), "win8 R28 win4 R24w");
    EXPECT_EQ(dispatcher.GetKeyboardFocus(), ids[1]);
}

TEST_F(GUIEventDispatcherTest, ARepaintBeforeAnyInputCarriesZeros)
{
    AddReceivers({{"", 0, false, {}}});
    m_SeenMouseX = -1;
    dispatcher.SendRepaintEvent();
    EXPECT_EQ(m_Log, "win8 R18w win7 R17w");
    EXPECT_EQ(m_SeenMouseX, 0.0f);
    GUIEvent move;
    move.type = GUIEvent::kMouseMove;
    // The later repaint has no position of its own: it repeats the 12 of this last input event.
    move.mouseX = 12;
    dispatcher.QueueEvent(move);
    dispatcher.DispatchQueuedEvents();
    // SendRepaintEvent is called directly here, not through Dispatch, so the log has to be emptied
    // by hand.
    m_Log.clear();
    dispatcher.SendRepaintEvent();
    EXPECT_EQ(m_Log, "win8 R18w win7 R17w");
    EXPECT_EQ(m_SeenMouseX, 12.0f);
}

TEST(GUIHintListTest, TheSameHintsInTheSameOrderGetTheSameIds)
{
    GUIHintList list;
    // Hint 5 is asked for twice in one pass and must get two ids, as two controls may share a
    // hint.
    const int first[] = {list.CalculateNext(5), list.CalculateNext(7), list.CalculateNext(5)};
    EXPECT_NE(first[0], first[1]);
    EXPECT_NE(first[0], first[2]);
    EXPECT_NE(first[1], first[2]);
    EXPECT_EQ(list.GetSize(), 3);
    for (int pass = 0; pass < 2; ++pass)
    {
        // Starts the next pass at the front of the list; the stored ids stay.
        list.ResetIndex();
        EXPECT_EQ(list.CalculateNext(5), first[0]);
        EXPECT_EQ(list.CalculateNext(7), first[1]);
        EXPECT_EQ(list.CalculateNext(5), first[2]);
    }
    EXPECT_EQ(list.GetSize(), 3);
    // A hint asked for in another order gets a new id, appended.
    list.ResetIndex();
    // The search only goes forward from the last match. Hint 7 is found at the second entry, 5 at
    // the third, and the second 7 finds nothing behind that, so a fourth entry is added.
    EXPECT_EQ(list.CalculateNext(7), first[1]);
    const int late = list.CalculateNext(5);
    EXPECT_EQ(late, first[2]);
    EXPECT_NE(list.CalculateNext(7), first[1]);
    EXPECT_EQ(list.GetSize(), 4);
}

// Lookups answer only for lists that live, however often a list was found
// before it went; more lists than the table of recent finds holds.
TEST(GUIHintListTest, OnlyLiveListsAreFound)
{
    std::vector<std::unique_ptr<GUIHintList>> lists;
    for (int i = 0; i < 200; ++i)
        lists.push_back(std::make_unique<GUIHintList>());
    // Plain addresses outlive the lists. They are only compared after that, not read through.
    std::vector<const void*> addresses;
    for (const auto& list : lists)
    {
        addresses.push_back(list.get());
        EXPECT_EQ(GUIHintList::FindLive(list.get()), list.get());
        EXPECT_EQ(GUIHintList::FindLive(list.get()), list.get()) << "found again";
        // Only the start of a list counts as its address, so a pointer 8 bytes further in finds
        // nothing.
        EXPECT_EQ(GUIHintList::FindLive(reinterpret_cast<const char*>(list.get()) + 8), nullptr) << "inside a list";
    }
    EXPECT_EQ(GUIHintList::FindLive(nullptr), nullptr);
    // Every second list goes, and no new one is made afterwards that could take over an old
    // address.
    for (size_t i = 0; i < lists.size(); i += 2)
        lists[i].reset();
    for (size_t i = 0; i < lists.size(); ++i)
    {
        const GUIHintList* expected = i % 2 == 0 ? nullptr : lists[i].get();
        EXPECT_EQ(GUIHintList::FindLive(addresses[i]), expected) << "list " << i;
    }
}
} // namespace
