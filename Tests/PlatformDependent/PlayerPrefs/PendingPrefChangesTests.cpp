/*
 * Checks PendingPrefChanges against a plain model. Each case runs its steps twice, once on a copy
 * of the stored values (inTurn) and once on the pending object, which sees none of the stored
 * values. The pending changes are then looked at in two ways: through Find before they are
 * applied, and through ApplyTo on a fresh copy of the stored values. Both have to agree with the
 * model.
 */
#include "PlatformDependent/PlayerPrefs/PendingPrefChanges.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One change as a script makes it.
struct Step
{
    enum Kind
    {
        kSet,
        kRemove,
        kRemoveAll,
    };
    Kind kind;
    const char* name;
    const char* data;
};

// Each name as a read finds it: its data (after its stored spelling, which
// only the file shows), or "-" when absent.
std::string Describe(const PrefValues& values, const std::vector<std::string>& names, bool withSpelling)
{
    std::string text;
    for (const std::string& name : names)
    {
        const PrefValue* value = values.Find(name);
        if (value == nullptr)
            text += "-";
        else
            text += (withSpelling ? value->name + "=" : std::string()) + value->data;
        text += " ";
    }
    return text;
}

// The kept outcome of a run of changes, applied to what was stored, gives
// what applying the changes one after another would; and before it is
// applied, Find answers what a read of that would.
TEST(PendingPrefChanges, TheOutcomeReadsAsEveryChangeInTurn)
{
    // Spelled in lower case while the stored names are capitalised, so each lookup also relies on
    // names matching in any case.
    const std::vector<std::string> names = {"score", "name", "volume", "new"};
    const struct
    {
        const char* what;
        std::vector<Step> steps;
    } cases[] = {
        {"one set", {{Step::kSet, "Score", "1"}}},
        {"sets of one name in any case",
         {{Step::kSet, "NEW", "1"}, {Step::kSet, "new", "2"}, {Step::kSet, "New", "3"}}},
        {"set, then removed", {{Step::kSet, "New", "1"}, {Step::kRemove, "NEW", ""}}},
        {"removed, then set in another spelling", {{Step::kRemove, "score", ""}, {Step::kSet, "SCORE", "9"}}},
        {"removed, set, set again",
         {{Step::kRemove, "Name", ""}, {Step::kSet, "nAme", "a"}, {Step::kSet, "NAME", "b"}}},
        {"everything removed, then one set",
         {{Step::kSet, "volume", "1"}, {Step::kRemoveAll, "", ""}, {Step::kSet, "Name", "x"}}},
        {"removing what is not there", {{Step::kRemove, "missing", ""}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PrefValues stored;
        stored.Set("Score", kPrefValueString, "10");
        stored.Set("Name", kPrefValueString, "Ann");
        stored.Set("Volume", kPrefValueString, "0.5");

        PrefValues inTurn = stored;
        PendingPrefChanges pending;
        for (const Step& step : c.steps)
        {
            switch (step.kind)
            {
            case Step::kSet:
                inTurn.Set(step.name, kPrefValueString, step.data);
                pending.Set(step.name, kPrefValueString, step.data);
                break;
            case Step::kRemove:
                inTurn.Remove(step.name);
                pending.Remove(step.name);
                break;
            case Step::kRemoveAll:
                inTurn = PrefValues();
                pending.RemoveAll();
                break;
            }
        }

        // What a reader would see before the changes are applied: the pending answer first, the
        // stored value only where nothing is pending. A removed name must not fall back to the
        // stored one. After "everything removed, then one set" only Name is left, so this reads "-
        // x - - ".
        PrefValues seen;
        for (const std::string& name : names)
        {
            const PrefValue* value = nullptr;
            switch (pending.Find(name, value))
            {
            case PendingPrefChanges::Outcome::kSet:
                seen.Set(value->name, value->type, value->data);
                break;
            case PendingPrefChanges::Outcome::kRemoved:
                break;
            case PendingPrefChanges::Outcome::kUnchanged:
                if (const PrefValue* old = stored.Find(name))
                    seen.Set(old->name, old->type, old->data);
                break;
            }
        }
        PrefValues applied = stored;
        pending.ApplyTo(applied);
        EXPECT_EQ(Describe(applied, names, true), Describe(inTurn, names, true));
        EXPECT_EQ(Describe(seen, names, false), Describe(inTurn, names, false));
        // Describe looks only at the four listed names. The count also catches a stray entry under
        // another name, such as "missing" in the last case.
        EXPECT_EQ(applied.GetValues().size(), inTurn.GetValues().size());
    }
}
} // namespace
