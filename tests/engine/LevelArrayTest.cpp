// Template records, the level array and the relationship rule.

#include "core/InputSettings.h"
#include "engine/LevelArray.h"
#include "engine/TrapIndex.h"
#include "support/DamagedLevels.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace tarnwick;

namespace {

// Marks the slot as used with a one-line definition named "T" plus the level number and the given
// mask, then sets parent, direction and relationship, each -1 unless given. SetParent can refuse a
// parent that would close a cycle, so the parent asked for here is not always the one kept.
void Use(CLevelArray& a, int level, const std::string& mask = "X", int parent = -1, int direction = -1,
         int relationship = -1)
{
    a[level].SetDefinition(level, "T" + std::to_string(level), mask, 1, {}, 0, false, 0, 0);
    a[level].SetParent(parent);
    a[level].SetDirection(direction);
    a[level].SetRelationship(relationship);
}

TEST(PlLevel, DefinitionWithEmptyNameChangesNothing)
{
    PlLevel level;
    // Only one sample is passed for two lines, so the second entry is filled with an empty string.
    EXPECT_TRUE(level.SetDefinition(3, "Item", "ITEM", 2, {"ITEM 1"}, 1, false, 0, 0));
    // An empty name makes SetDefinition return false and leaves every part of the earlier
    // definition in place.
    EXPECT_FALSE(level.SetDefinition(3, "", "OTHER", 5, {}, 0, true, 1, 1));
    const auto d = level.GetDefinition();
    EXPECT_EQ(d.name, "Item");
    EXPECT_EQ(d.mask, "ITEM");
    ASSERT_EQ(d.samples.size(), 2u); // exactly no_of_lines entries
    EXPECT_EQ(d.samples[0], "ITEM 1");
    EXPECT_EQ(d.samples[1], "");
    EXPECT_EQ(d.trapLine, 1);
}

TEST(PlLevel, PostalFlagFromMaskUnlessDefinitionSaysOtherwise)
{
    PlLevel level;
    // Trailing blanks are cut from the mask, and the lower-case "<zip>" still marks the template
    // as postal.
    EXPECT_TRUE(level.SetMask("<zip>   ", true));
    EXPECT_EQ(level.GetMask(), "<zip>");
    EXPECT_TRUE(level.IsPostal());
    // The definition's own postal flag wins over the mask: false here clears it although the mask
    // is "<ZIP>".
    level.SetDefinition(1, "Addr", "<ZIP>", 3, {}, 0, false, 5, 20);
    EXPECT_FALSE(level.IsPostal());
    EXPECT_FALSE(IsPostalTrap("<ZI"));
}

TEST(PlLevel, OutOfRangeValuesAreBroughtIntoRange)
{
    PlLevel level;
    // An out-of-range parent is not clipped to the nearest level. Both 77 and -9 become -1, which
    // means no parent.
    level.SetParent(77);
    EXPECT_EQ(level.GetParent(), -1);
    level.SetParent(-9);
    EXPECT_EQ(level.GetParent(), -1);
    level.SetTrapLine(500);
    EXPECT_EQ(level.GetTrapLine(), kMaxTrapLine);
    level.SetTrapLine(-1);
    EXPECT_EQ(level.GetTrapLine(), 0);
    // Start 990 is kept, and the length of 500 is cut to 10, so start plus length comes to 1000
    // here.
    level.SetPostalColumns(990, 500);
    EXPECT_EQ(level.GetPostalStart(), 990);
    EXPECT_EQ(level.GetPostalLength(), 10);
    level.SetPostalColumns(-4, -1);
    EXPECT_EQ(level.GetPostalStart(), 0);
    EXPECT_EQ(level.GetPostalLength(), 0);
    level.SetNoOfLines(100000);
    EXPECT_EQ(level.GetNoOfLines(), kMaxRecordLines);
    // A 2000-character mask still compiles, but only to kMaxMaskColumns columns.
    level.SetMask(std::string(2000, 'A'), true);
    EXPECT_EQ(level.GetCompiledLength(), kMaxMaskColumns);
}

TEST(PlLevel, PostalTest)
{
    PlLevel level;
    // Postal checking is on with start column 4 and length 30, so each probe below is judged by
    // what stands from column 4 onward.
    level.SetDefinition(1, "Addr", "<ZIP>", 3, {}, 0, true, 4, 30);
    EXPECT_EQ(level.CheckPostalCode("ab"), kPostalBlank);              // shorter than the start column
    EXPECT_EQ(level.CheckPostalCode("    "), kPostalBlank);            // nothing there
    EXPECT_EQ(level.CheckPostalCode("     Springfield"), kPostalBlank); // begins with a blank
    EXPECT_EQ(level.CheckPostalCode("    Springfield, IL 62704"), kPostalLastLine);
    EXPECT_EQ(level.CheckPostalCode("    Phone: 555 12345"), kPostalNotAddress);
}

TEST(PlLevel, DirectionAndRelationshipNames)
{
    PlLevel level;
    // Direction names ignore case, and the stored name reads back in lower case. An unknown name
    // gives -1 and an empty name.
    level.SetDirectionName("UP");
    EXPECT_EQ(level.GetDirection(), 0);
    level.SetDirectionName("Down");
    EXPECT_EQ(level.GetDirectionName(), "down");
    level.SetDirectionName("sideways");
    EXPECT_EQ(level.GetDirection(), -1);
    EXPECT_EQ(level.GetDirectionName(), "");
    level.SetRelationshipName("*/1");
    EXPECT_EQ(level.GetRelationship(), 2);
    EXPECT_EQ(level.GetRelationshipName(), "*/1");
    // An unknown relationship name clears the relationship, so its name reads back empty.
    level.SetRelationshipName("2/2");
    EXPECT_EQ(level.GetRelationshipName(), "");
}

TEST(PlLevel, LineCounterStopsAt11000)
{
    PlLevel level;
    // The counter starts at 0 and counts lines of a three-line record: the record is complete
    // after the third CountLine and has no lines pending.
    level.SetNoOfLines(3);
    level.SetLineCounter(0);
    EXPECT_TRUE(level.IsInRecord());
    level.CountLine();
    level.CountLine();
    EXPECT_FALSE(level.IsRecordComplete());
    level.CountLine();
    EXPECT_TRUE(level.IsRecordComplete());
    EXPECT_FALSE(level.HasPendingLines());
    // Two counts from 10999 reach kRecordCounterCap, and the second leaves it there.
    level.SetLineCounter(10999);
    level.CountLine();
    level.CountLine();
    EXPECT_EQ(level.GetLineCounter(), kRecordCounterCap);
}

TEST(PlLevel, AssignmentCopiesTheDefinitionNotTheCounters)
{
    PlLevel source;
    // Three samples are given for two lines, so only two are kept, as the sample count checked
    // after the copy shows.
    source.SetDefinition(2, "Src", "AB", 2, {"one", "two", "three"}, 1, false, 0, 0);
    source.GetCriteria().SetExpression("x > 1");
    source.GetCriteria().SetName("0000BEEF");
    source.SetFloating(true);
    source.SetLineCounter(7);
    PlLevel copy;
    copy.SetLineCounter(2);
    // Assignment copies the definition, the floating flag and the criteria, but the target keeps
    // its own line counter of 2, not the source's 7.
    copy = source;
    EXPECT_EQ(copy.GetName(), "Src");
    EXPECT_EQ(copy.GetSampleCount(), 2);
    EXPECT_TRUE(copy.IsFloating());
    // A floating mask may match later in the line: "AB" is found after the two leading x
    // characters.
    EXPECT_TRUE(copy.MatchFloating("xxAB", nullptr));
    EXPECT_EQ(copy.GetLineCounter(), 2);
    EXPECT_EQ(copy.GetCriteria(), source.GetCriteria());
    // The criteria are copied by value: changing the copy's expression leaves the source's as it
    // was.
    copy.GetCriteria().SetExpression("changed");
    EXPECT_EQ(source.GetCriteria().GetExpression(), "x > 1");
    // The filter field name is "_f" followed by the criteria name.
    EXPECT_EQ(copy.GetCriteria().GetFilterFieldName(), "_f0000BEEF");
    // Self-assignment must leave the definition intact.
    copy = copy;
    EXPECT_EQ(copy.GetName(), "Src");
}

TEST(PlLevel, ClearKeepsCountersAndCriteriaObject)
{
    PlLevel level;
    level.SetDefinition(1, "A", "A", 1, {}, 0, false, 0, 0);
    level.SetLineCounter(4);
    level.SetFilterOn(true);
    level.GetCriteria().SetExpression("1");
    // Clear drops the definition and the compiled mask and empties the criteria and the filter
    // flag, but the line counter stays at 4.
    level.Clear();
    EXPECT_FALSE(level.IsUsed());
    EXPECT_FALSE(level.GetCompiledMask().IsCompiled());
    EXPECT_FALSE(level.Matches("A"));
    EXPECT_EQ(level.GetLineCounter(), 4);
    EXPECT_EQ(level.GetCriteria().GetExpression(), "");
    EXPECT_FALSE(level.IsFilterOn());
}

TEST(PlLevel, CaseRuleComesFromTheInputSettings)
{
    CInputSettings& settings = GetInputSettings();
    // The settings object is shared by every test, so the old value is saved here and restored at
    // the end.
    const bool saved = settings.caseSensitiveTraps;
    settings.caseSensitiveTraps = false;
    PlLevel level;
    // The case rule is read when the mask is compiled. That is why SetMask is called again after
    // each change to the setting.
    level.SetMask("TOTAL");
    EXPECT_TRUE(level.Matches("total"));
    settings.caseSensitiveTraps = true;
    level.SetMask("TOTAL");
    EXPECT_FALSE(level.Matches("total"));
    settings.caseSensitiveTraps = saved;
}

TEST(LevelArray, FreeAndLastUsedLevels)
{
    auto a = std::make_unique<CLevelArray>();
    EXPECT_EQ(a->GetLastUsedLevel(), 0);
    // The free-level search starts at 1: level 0 is only offered once every level from 1 up is
    // taken.
    EXPECT_EQ(a->FindFreeLevel(), 1);
    Use(*a, 0);
    EXPECT_EQ(a->GetLastUsedLevel(), 0);
    for (int i = 1; i < kLevelCount; ++i)
        Use(*a, i);
    // 49 is kLevelCount - 1, the last slot, since the loop filled every level.
    EXPECT_EQ(a->GetLastUsedLevel(), 49);
    EXPECT_EQ(a->FindFreeLevel(), -1);
    (*a)[0].Clear();
    // With levels 1 to 49 in use, the freed level 0 is the only free slot.
    EXPECT_EQ(a->FindFreeLevel(), 0);
    a->ClearAll();
    // ClearAll frees every slot, so the search returns to 1.
    EXPECT_EQ(a->FindFreeLevel(), 1);
}

TEST(LevelArray, ReplaceParentAndMaxMaskLength)
{
    auto a = std::make_unique<CLevelArray>();
    Use(*a, 1, "ABCDEF");
    Use(*a, 2, "AB", 1);
    Use(*a, 3, "A", 1);
    // The longest compiled mask wins: six characters from "ABCDEF".
    EXPECT_EQ(a->GetMaxMaskLength(), 6);
    // ReplaceParent renumbers parent 1 as 5 in every child that named it.
    a->ReplaceParent(1, 5);
    EXPECT_EQ((*a)[2].GetParent(), 5);
    EXPECT_EQ((*a)[3].GetParent(), 5);
    a->GetRegion().startLevel = 4;
    // Only the matching region bound is renumbered. endLevel was never set and stays -1.
    a->ReplaceRegionLevel(4, 6);
    EXPECT_EQ(a->GetRegion().startLevel, 6);
    EXPECT_EQ(a->GetRegion().endLevel, -1);
}

TEST(LevelArray, RecompileFollowsCaseSetting)
{
    auto a = std::make_unique<CLevelArray>();
    CInputSettings& settings = GetInputSettings();
    const bool saved = settings.caseSensitiveTraps;
    settings.caseSensitiveTraps = true;
    Use(*a, 1, "Total");
    EXPECT_FALSE((*a)[1].Matches("TOTAL"));
    settings.caseSensitiveTraps = false;
    // Existing compiled masks keep the old case rule until RecompileMasks compiles them again
    // under the new setting.
    a->RecompileMasks();
    EXPECT_TRUE((*a)[1].Matches("TOTAL"));
    settings.caseSensitiveTraps = saved;
}

// Relationship rule: one row per (L, T) question.
struct RelationCase {
    // Shown in failure messages and turned into the generated test name.
    const char* name;
    int level;
    // The template matched last, or -1 when nothing has matched yet.
    int last;
    bool allowed;
};

class Relations : public testing::TestWithParam<RelationCase> {
protected:
    void SetUp() override
    {
        a = std::make_unique<CLevelArray>();
        Use(*a, 1);                 // top level
        Use(*a, 2, "X", 1, 1, 1);   // child of 1, down, 1/*
        Use(*a, 3, "X", 2, 1, 0);   // grandchild, down, 1/1
        Use(*a, 4, "X", 1, 0, 0);   // child of 1, up
        Use(*a, 5, "X", 2, 0, 0);   // child of 2, up
        Use(*a, 6, "X", 0);         // parent 0 counts as none
        Use(*a, 7, "X", 8, 1, 0);   // 7 and 8 form a parent cycle
        Use(*a, 8, "X", 7, 1, 0);
    }
    std::unique_ptr<CLevelArray> a;
};

TEST_P(Relations, Rule)
{
    const RelationCase& c = GetParam();
    // The first call computes the answer and fills the relation cache. The second is answered from
    // that cache.
    EXPECT_EQ(a->IsLevelAllowed(c.level, c.last), c.allowed) << c.name;
    // The cached answer is the same.
    EXPECT_EQ(a->IsLevelAllowed(c.level, c.last), c.allowed) << c.name;
}

// Level 0 is accepted after any last template, even 17, which is unused. A last level of 60 is
// outside the array and is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, Relations,
    testing::Values(RelationCase{"top level always", 1, -1, true},
                    RelationCase{"page header always", 0, 17, true},
                    RelationCase{"parent zero means none", 6, -1, true},
                    RelationCase{"child before anything", 2, -1, false},
                    RelationCase{"child after its parent", 2, 1, true},
                    RelationCase{"child repeats when 1/*", 2, 2, true},
                    RelationCase{"grandchild after itself, a descendant of its parent", 3, 3, true},
                    RelationCase{"down child after an up template of another parent", 3, 4, false},
                    RelationCase{"grandchild after parent", 3, 2, true},
                    RelationCase{"up child of top-level parent", 4, 9, true},
                    RelationCase{"up child: parent's parent last", 5, 1, true},
                    RelationCase{"up child: parent last and 1/*", 5, 2, true},
                    RelationCase{"up child: other last", 5, 6, false},
                    RelationCase{"down: last is up child of L", 1, 4, true},
                    RelationCase{"down: unrelated last", 3, 6, false},
                    RelationCase{"parent cycle terminates", 7, 8, true},
                    RelationCase{"parent cycle, unrelated last", 7, 3, false},
                    RelationCase{"last out of range", 2, 60, false}),
    [](const testing::TestParamInfo<RelationCase>& info) {
        std::string n = info.param.name;
        // Test names may hold only letters, digits and underscores, so every other character of
        // the case name becomes '_'.
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return n;
    });

TEST(LevelArray, RelationsSwitchOffAllowsEverything)
{
    auto a = std::make_unique<CLevelArray>();
    Use(*a, 2, "X", 1);
    // With relations on, a child of 1 is refused when nothing has matched yet. With them off, the
    // same question is allowed.
    EXPECT_FALSE(a->IsLevelAllowed(2, -1));
    a->SetRelationsOn(false);
    EXPECT_TRUE(a->IsLevelAllowed(2, -1));
}

TEST(LevelArray, RelationCacheHoldsUntilReset)
{
    auto a = std::make_unique<CLevelArray>();
    Use(*a, 1);
    Use(*a, 2, "X", 1);
    // Last template 3 is not related to 2, whose parent is 1. The refusal is stored in the cache.
    EXPECT_FALSE(a->IsLevelAllowed(2, 3));
    (*a)[2].SetParent(3);
    EXPECT_FALSE(a->IsLevelAllowed(2, 3)); // stale until the templates-changed reset
    a->ResetRelationCache();
    // Only the reset makes the new parent 3 count, and the answer turns to allowed.
    EXPECT_TRUE(a->IsLevelAllowed(2, 3));
}

TEST(LevelArray, SelfParentDoesNotLoop)
{
    auto a = std::make_unique<CLevelArray>();
    Use(*a, 4, "X", -1, 1, 0);
    // ForceParent from the support code makes 4 its own parent without the cycle check that
    // SetParent does. The rule must still finish on a self-loop.
    PlLevelDamage::ForceParent((*a)[4], 4);
    EXPECT_TRUE(a->IsLevelAllowed(4, 4));
    EXPECT_FALSE(a->IsLevelAllowed(4, 9));
}

TEST(LevelArray, AParentThatLeadsBackToTheTemplateIsRefused)
{
    // Each level from 1 to 49 gets the level below it as parent, so all 50 levels form one chain.
    std::vector<std::pair<int, int>> longest; // 49 under 48 ... under 0
    for (int level = 1; level < kLevelCount; ++level)
        longest.emplace_back(level, level - 1);
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> chain; // level, parent: set first
        int level;
        int parent;
    };
    const Case cases[] = {
        {"itself", {}, 3, 3},
        {"its child", {{2, 1}}, 1, 2},
        {"its grandchild", {{2, 1}, {3, 2}}, 1, 3},
        {"the end of a chain of 50", longest, 0, 49},
        {"through the page header", {{0, 5}}, 5, 0},
    };
    for (const Case& c : cases) {
        auto a = std::make_unique<CLevelArray>();
        // Every slot, level 0 included, is used, so no refusal can come from a parent that is
        // unused.
        for (int level = 0; level < kLevelCount; ++level)
            Use(*a, level);
        for (const auto& [level, parent] : c.chain)
            ASSERT_TRUE((*a)[level].SetParent(parent)) << c.what;
        const int before = (*a)[c.level].GetParent();
        // The parent that closes the loop is refused with false, and the parent held before is
        // kept.
        EXPECT_FALSE((*a)[c.level].SetParent(c.parent)) << c.what;
        EXPECT_EQ((*a)[c.level].GetParent(), before) << c.what;
        // Even through the refused link, the ancestor list of the proposed parent holds at most
        // kLevelCount - 1 entries.
        EXPECT_LE(a->GetAncestors(c.parent).size(), static_cast<size_t>(kLevelCount - 1)) << c.what;
    }
}

TEST(LevelArray, EveryWayOfSettingAParentKeepsTheChainsOpen)
{
    auto a = std::make_unique<CLevelArray>();
    Use(*a, 1);
    Use(*a, 2, "X", 1);
    Use(*a, 3, "X", 2);

    // Renumbering 1 as 3 would hang 2 from 3, its own child.
    a->ReplaceParent(1, 3);
    EXPECT_EQ((*a)[2].GetParent(), 1);

    // A copy assigned into the array (the trap bar's commit) brings its
    // definition, but not a parent that closes a cycle there.
    PlLevel copy((*a)[1]);
    // A PlLevel outside the array has no other templates to check, so any parent is accepted.
    EXPECT_TRUE(copy.SetParent(3)); // a free copy has no chains to check
    copy.SetName("Renamed");
    (*a)[1] = copy;
    EXPECT_EQ((*a)[1].GetName(), "Renamed");
    EXPECT_EQ((*a)[1].GetParent(), -1);
    PlLevel other((*a)[3]);
    other.SetParent(1);
    (*a)[4] = other;
    EXPECT_EQ((*a)[4].GetParent(), 1);

    // The ancestors of a damaged chain still end, each template once.
    PlLevelDamage::ForceParent((*a)[1], 3);
    // Ancestors are listed nearest first: 3, then 3's parent 2. The walk stops at 2's parent 1,
    // the starting template, so no level appears twice.
    EXPECT_EQ(a->GetAncestors(1), (std::vector<int>{3, 2}));
    EXPECT_EQ(a->GetAncestors(3), (std::vector<int>{2, 1}));
    // An unused level with no parent has no ancestors.
    EXPECT_TRUE(a->GetAncestors(7).empty());
}

// The index must never rule out a template whose trap matches.
TEST(TrapIndex, AgreesWithTheFullMatchOnRandomLines)
{
    auto a = std::make_unique<CLevelArray>();
    const std::string masks[] = {"INVOICE", "  \xD1\xD1/\xD1\xD1", "   |||", "\xC3\xC3\xC3  \xDF", "TOTAL  ",
                                 "   A  \xDF\xDF", "", "\xD8", " ID  DATE"};
    int level = 1;
    for (const auto& m : masks)
        Use(*a, level++, m);
    (*a)[9].SetFloating(true);
    Use(*a, 0, "PAGE");
    const CTrapIndex index(*a);
    // The fixed seed makes the 20000 lines the same on each run, so any failure can be repeated.
    std::mt19937 rng(42);
    const std::string alphabet = "AINVOCE0123456789/ TLDaix\t\xE9";
    for (int n = 0; n < 20000; ++n) {
        // Lines are 0 to 11 characters long, drawn from a small alphabet that includes a tab and a
        // byte above 127.
        std::string line(rng() % 12, ' ');
        for (char& c : line)
            c = alphabet[rng() % alphabet.size()];
        // Every seventh line starts with "INVOICE" so that template 1 matches often and not only
        // by chance.
        if (n % 7 == 0)
            line = "INVOICE" + line;
        // The expected set comes from a full Matches call on level 0 and on each used level. The
        // index result must equal it bit for bit.
        LevelMask expected = 0;
        for (int i = 0; i < kLevelCount; ++i)
            if ((i == 0 || (*a)[i].IsUsed()) && (*a)[i].Matches(line))
                expected |= LevelBit(i);
        ASSERT_EQ(index.MatchingLevels(line), expected) << '"' << line << '"';
    }
    EXPECT_TRUE(index.Matches(1, "INVOICE 12"));
    EXPECT_FALSE(index.Matches(1, "INVOIC"));
    // Level 30 was never used, so nothing matches it.
    EXPECT_FALSE(index.Matches(30, "INVOICE"));
}

TEST(TrapIndex, RulesOutByKeyColumn)
{
    auto a = std::make_unique<CLevelArray>();
    Use(*a, 1, "HEADER");
    Use(*a, 2, "   \xD1\xD1");
    Use(*a, 3, "FOOT");
    const CTrapIndex index(*a);
    // Candidates rules out all three templates for "zzzz" from their key columns alone, before any
    // full match.
    EXPECT_EQ(index.Candidates("zzzz") & (LevelBit(1) | LevelBit(2) | LevelBit(3)), 0u);
    EXPECT_EQ(index.MatchingLevels("HEADER 12"), LevelBit(1));
    EXPECT_EQ(index.MatchingLevels("abc12"), LevelBit(2));
}

} // namespace
