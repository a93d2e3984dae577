/*
 * Exercises CReportDB, the table of report fields, through a fixture that gives each test a fresh
 * table and adds real and calculated fields to it. Tests build fields with MakeReal or
 * FakeCalcField, then check how the table finds them by name without regard to case, lays them out
 * in a record, counts them against limits and orders their display columns. They also cover how
 * the table selects fields and applies field and filter changes, which must rewrite or recheck
 * dependent formulas. The rest covers the processing state, deep copies, the reentrant lock, and
 * dependency walks that must end and reach each formula once.
 */
#include "FieldTestSupport.h"

#include "core/SettingsKeys.h"
#include "engine/CriteriaObject.h"
#include "engine/DisplayField.h"
#include "engine/ReportDB.h"
#include "engine/ReportDBIter.h"
#include "engine/VariableInfo.h"

#include <gtest/gtest.h>

using namespace tarnwick;
using fieldtest::FakeCalcField;
using fieldtest::MakeReal;

namespace {

// Each test gets its own table, so fields added in one test never reach another.
class ReportDBTest : public testing::Test {
protected:
    // Adds a field at the given display column, -1 by default. Add takes the pointer by value, so
    // a field the table refuses is destroyed when Add returns; tests that must keep a refused
    // field call AddField directly.
    bool Add(std::unique_ptr<CTableField> field, int column = -1)
    {
        return table.AddField(field, column, 0, false);
    }
    // Builds a numeric calculated field of length 8, compiles its formula with names resolved
    // against the fields already in the table, then adds it. The returned pointer stays usable
    // because the table now owns the field.
    FakeCalcField* AddCalc(const std::string& name, const std::string& formula, bool display = true)
    {
        auto field = std::make_unique<FakeCalcField>(name, kFieldNumeric, 8, display);
        // Taken before the move so the test can still reach the field once the table holds it.
        FakeCalcField* raw = field.get();
        const auto context = GetFieldTableServices()->CreateParseContext(table);
        // A failed compile is not treated as an error here, because tests such as Broken and Bad
        // add fields whose formulas do not compile.
        raw->Compile(formula, context.get());
        // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(Add(std::move(field)));
        return raw;
    }
    // Fills the table with count displayed character fields of the given length.
    void FillUserFields(int count, int length)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(Add(std::make_unique<FakeCalcField>("F" + std::to_string(i), kFieldCharacter, length, true)));
        // Limits are computed once, after every field is in, so the user counts and sizes read
        // later include all of them.
        table.ComputeLimits();
    }

    // Declared before table, so the services are built before the table and destroyed after it, as
    // members are destroyed in reverse order.
    fieldtest::ServicesScope services;
    CReportDB table;
};

} // namespace

// Lookups and duplicate checks fold case: "AMOUNT" is refused as a second Amount, and every
// spelling finds the field under its stored name.
TEST_F(ReportDBTest, NamesAreFoundWithoutRegardToCase)
{
    ASSERT_TRUE(Add(MakeReal("Amount", kFieldNumeric, 1, 0, 0, 8)));
    EXPECT_FALSE(Add(MakeReal("AMOUNT", kFieldNumeric, 1, 0, 10, 8)));
    ASSERT_NE(table.FindField("amount"), nullptr);
    EXPECT_EQ(table.FindField("amount")->GetName(), "Amount");
    EXPECT_EQ(table.FindDisplayField("aMoUnT")->GetField()->GetName(), "Amount");
    // Index 1 is past the single field and -1 is before the first; both give null.
    EXPECT_EQ(table.GetField(1), nullptr);
    EXPECT_EQ(table.GetField(-1), nullptr);

    // AddField is called directly with a named pointer so the test can see that a refused field is
    // not taken from the caller.
    std::unique_ptr<CTableField> refused = MakeReal("amount", kFieldNumeric, 1, 0, 10, 8);
    EXPECT_FALSE(table.AddField(refused, -1, 0, false));
    EXPECT_NE(refused, nullptr);  // the caller keeps a refused field
    std::unique_ptr<CTableField> none;
    // An empty pointer is refused as well.
    EXPECT_FALSE(table.AddField(none, -1, 0, false));
}

// Renaming changes only the name: the field keeps index 0 and the name map follows it.
TEST_F(ReportDBTest, RenameKeepsIndexAndMap)
{
    ASSERT_TRUE(Add(MakeReal("Amount", kFieldNumeric, 1, 0, 0, 8)));
    ASSERT_TRUE(Add(MakeReal("Other", kFieldNumeric, 1, 0, 10, 8)));
    // Changing only the case of a field's own name is accepted even though lookups fold case.
    EXPECT_TRUE(table.RenameField("Amount", "AMOUNT"));
    EXPECT_EQ(table.FindField("amount")->GetFieldIndex(), 0);
    EXPECT_EQ(table.FindField("amount")->GetName(), "AMOUNT");
    // Refused: the target is another field's name in a different case, the source does not exist,
    // or the new name contains a dot.
    EXPECT_FALSE(table.RenameField("amount", "other"));
    EXPECT_FALSE(table.RenameField("missing", "x"));
    EXPECT_FALSE(table.RenameField("amount", "bad.name"));
    EXPECT_TRUE(table.RenameField("amount", "Total"));
    // After the rename, the old name finds nothing.
    EXPECT_EQ(table.FindField("amount"), nullptr);
    EXPECT_EQ(table.FindField("TOTAL")->GetFieldIndex(), 0);
}

TEST_F(ReportDBTest, NamesOfTheWorkTablesOwnColumnsAreRefused)
{
    // A field of such a name would give its template's table a second column
    // of that name, or take the place of the one the build reads.
    ASSERT_TRUE(Add(MakeReal("Amount", kFieldNumeric, 1, 0, 0, 8)));
    // Each name is tried through every route into the table: adding a real field, adding a
    // calculated one, RenameField, and ApplyFieldChange both as a change and as an addition.
    for (const char* name : {"_line", "_FILTER", "_L2line", "_line_1", "__tw_rowid", "ROWID"}) {
        EXPECT_FALSE(Add(MakeReal(name, kFieldNumeric, 1, 0, 10, 8))) << name;
        EXPECT_FALSE(Add(std::make_unique<FakeCalcField>(name, kFieldNumeric, 8, true))) << name;
        EXPECT_EQ(table.FindField(name), nullptr) << name;
        EXPECT_FALSE(table.RenameField("Amount", name)) << name;

        // old copies Amount's display field, and renamed copies old again, so renaming renamed's
        // field does not touch the table's field.
        const CDisplayField old(*table.FindDisplayField("Amount"), true);
        CDisplayField renamed(old, true);
        // The field object itself accepts the name; only the table refuses it.
        ASSERT_TRUE(renamed.GetField()->SetName(name));
        EXPECT_FALSE(table.ApplyFieldChange(&old, &renamed, false)) << name;
        // The refused change leaves Amount in place under its old name.
        EXPECT_NE(table.FindField("Amount"), nullptr) << name;
        // The same field offered as a new one is refused too.
        EXPECT_FALSE(table.ApplyFieldChange(nullptr, &renamed, false)) << name;
        EXPECT_EQ(table.FindField(name), nullptr) << name;
    }
    // Only Amount remains after every refusal.
    EXPECT_EQ(table.GetFieldCount(), 1);
}

// Only A (5) and B (7) take bytes in the record, giving 12; COUNT, the memo and the calculated
// field take none.
TEST_F(ReportDBTest, RecordLayoutSkipsTheCountField)
{
    ASSERT_TRUE(Add(MakeReal("A", kFieldCharacter, 1, 0, 0, 5)));
    ASSERT_TRUE(Add(MakeReal("COUNT", kFieldNumeric, 52, 0, 0, 1)));
    ASSERT_TRUE(Add(MakeReal("Memo", kFieldMemo, 1, 1, 0, 30)));
    ASSERT_TRUE(Add(MakeReal("B", kFieldNumeric, 1, 0, 10, 7)));
    ASSERT_TRUE(Add(std::make_unique<FakeCalcField>("Calc", kFieldCharacter, 20, true)));
    EXPECT_EQ(table.ComputeRecordLength(), 12);
    table.AssignFieldIndexes();
    EXPECT_EQ(static_cast<CRealField*>(table.FindField("a"))->GetRecordOffset(), 0);
    // COUNT's offset stays 0, and B follows A directly at 5, since COUNT and the memo take no
    // space.
    EXPECT_EQ(static_cast<CRealField*>(table.FindField("count"))->GetRecordOffset(), 0);
    EXPECT_EQ(static_cast<CRealField*>(table.FindField("b"))->GetRecordOffset(), 5);
    // Indexes follow table order: Calc, the fifth field added, gets 4.
    EXPECT_EQ(table.FindField("calc")->GetFieldIndex(), 4);

    // Removing a field moves the later ones up, in the map and in the layout.
    ASSERT_TRUE(table.RemoveField("a"));
    // B moves from index 3 to 2 and from record offset 5 to 0, and the record shrinks to B's 7
    // bytes.
    EXPECT_EQ(table.FindField("b")->GetFieldIndex(), 2);
    EXPECT_EQ(static_cast<CRealField*>(table.FindField("b"))->GetRecordOffset(), 0);
    EXPECT_EQ(table.GetRecordLength(), 7);
    EXPECT_EQ(table.FindDisplayField("a"), nullptr);
    // A second removal of the same name fails.
    EXPECT_FALSE(table.RemoveField("a"));
}

TEST_F(ReportDBTest, LimitsAtTheirEdges)
{
    // With 254 fields of 10 bytes, one more user field still fits. The four CheckLimits arguments
    // are the extra user fields, user bytes, internal fields and internal bytes to test.
    FillUserFields(254, 10);
    EXPECT_EQ(table.CheckLimits(1, 0, 0, 0), 0);
    ASSERT_TRUE(Add(std::make_unique<FakeCalcField>("Last", kFieldCharacter, 10, true)));
    table.ComputeLimits();
    EXPECT_EQ(table.GetUserFieldCount(), 255);
    // At 255 fields, a single extra one trips kLimitUserFields.
    EXPECT_EQ(table.CheckLimits(1, 0, 0, 0), kLimitUserFields);
    EXPECT_EQ(table.GetUserRecordSize(), 2550);
    // 2550 bytes are in use, so 1450 more reach exactly 4000 and fit, while 1451 trips
    // kLimitUserBytes.
    EXPECT_EQ(table.CheckLimits(0, 1450, 0, 0), 0);
    EXPECT_EQ(table.CheckLimits(0, 1451, 0, 0), kLimitUserBytes);

    EXPECT_EQ(table.GetInternalFieldCount(), kInternalBaseFields);
    EXPECT_EQ(table.GetInternalRecordSize(), kInternalBaseBytes);
    // Beyond the base internal fields, 250 more internal fields and 1960 more internal bytes still
    // fit.
    EXPECT_EQ(table.CheckLimits(0, 0, 250, 1960), 0);
    // One past each internal edge sets both flags, ORed into one result.
    EXPECT_EQ(table.CheckLimits(0, 0, 251, 1961), kLimitInternalFields | kLimitInternalBytes);

    // ComputeLimitsWith adds the given extras to the stored counts instead of only testing them.
    table.ComputeLimitsWith(0, 0, 1, 8);
    EXPECT_EQ(table.GetInternalFieldCount(), kInternalBaseFields + 1);
    EXPECT_EQ(table.GetInternalRecordSize(), kInternalBaseBytes + 8);
}

TEST_F(ReportDBTest, InternalLimitsCountMemoFilterAndMarkedFields)
{
    // The memo, the filter and the marked field all count as internal: the memo adds a field but
    // no bytes, the logical filter 1 byte, and the 9-character marked field 10.
    ASSERT_TRUE(Add(MakeReal("Memo", kFieldMemo, 1, 1, 0, 30)));
    ASSERT_TRUE(Add(std::make_unique<FakeCalcField>("_fX", kFieldLogical, 1, false, true), 0));
    auto marked = std::make_unique<FakeCalcField>("Marked", kFieldCharacter, 9, true);
    marked->SetMarked(true);
    ASSERT_TRUE(Add(std::move(marked)));
    table.ComputeLimits();
    EXPECT_EQ(table.GetInternalFieldCount(), kInternalBaseFields + 3);
    EXPECT_EQ(table.GetInternalRecordSize(), kInternalBaseBytes + 0 + 1 + 10);
    table.ComputeLimitsWith(0, 0, 0, 0);  // clears the marks
    // With the mark cleared, only the memo and the filter remain counted: base plus 2.
    EXPECT_EQ(table.GetInternalFieldCount(), kInternalBaseFields + 2);
}

TEST_F(ReportDBTest, ApplyFieldChangeRefusesAFieldBeyondTheLimits)
{
    // 255 fields of 15 bytes use 3825 user bytes, and a 256th field is refused by count and not
    // added.
    FillUserFields(255, 15);
    CDisplayField added(std::make_unique<FakeCalcField>("OneTooMany", kFieldCharacter, 10, true));
    EXPECT_FALSE(table.ApplyFieldChange(nullptr, &added, true));
    EXPECT_EQ(table.FindField("OneTooMany"), nullptr);

    // Growing a field past 4000 bytes is refused; shrinking it is taken.
    CDisplayField before(table.FindField("F0"));
    CDisplayField wider(std::make_unique<FakeCalcField>("F0", kFieldCharacter, 255, true));
    // Widening F0 from 15 to 255 would need 3825 - 15 + 255 = 4065 bytes, which is over 4000, so
    // F0 keeps length 15. Narrowing it to 5 needs 3815 bytes and is applied.
    EXPECT_FALSE(table.ApplyFieldChange(&before, &wider, true));
    EXPECT_EQ(table.FindField("F0")->GetLength(), 15);
    CDisplayField narrower(std::make_unique<FakeCalcField>("F0", kFieldCharacter, 5, true));
    EXPECT_TRUE(table.ApplyFieldChange(&before, &narrower, true));
    EXPECT_EQ(table.FindField("F0")->GetLength(), 5);
}

// Renaming a field through ApplyFieldChange rewrites the formulas that name it and recompiles the
// formulas that failed on the new name.
TEST_F(ReportDBTest, ApplyFieldChangeRenamesDependentFormulas)
{
    ASSERT_TRUE(Add(MakeReal("Price", kFieldNumeric, 1, 0, 0, 8)));
    FakeCalcField* total = AddCalc("Total", "Price");
    // Broken names Cost, which does not exist yet, so it starts out invalid.
    FakeCalcField* broken = AddCalc("Broken", "Cost");
    ASSERT_TRUE(total->IsValid());
    ASSERT_FALSE(broken->IsValid());

    CDisplayField oldColumn(table.FindField("Price"));
    CDisplayField newColumn(oldColumn, true);
    // The change carries both a new name and the hidden flag, and both land on the table's field.
    newColumn.GetField()->SetName("Cost");
    newColumn.SetHidden(true);
    ASSERT_TRUE(table.ApplyFieldChange(&oldColumn, &newColumn, true));
    EXPECT_EQ(table.FindField("price"), nullptr);
    ASSERT_NE(table.FindField("cost"), nullptr);
    EXPECT_TRUE(table.FindDisplayField("cost")->IsHidden());
    // Total's formula text is rewritten from Price to Cost and still compiles.
    EXPECT_EQ(total->GetExpression(), "Cost");
    EXPECT_TRUE(total->IsValid());
    // A formula that already named the new name compiles now.
    EXPECT_TRUE(broken->IsValid());

    // A name taken by another field refuses the change and changes nothing.
    CDisplayField costColumn(table.FindField("Cost"));
    CDisplayField clash(costColumn, true);
    // TOTAL clashes with Total once case is folded, so Cost is left as it was.
    clash.GetField()->SetName("TOTAL");
    EXPECT_FALSE(table.ApplyFieldChange(&costColumn, &clash, true));
    EXPECT_NE(table.FindField("Cost"), nullptr);
}

// Removing a field invalidates the formulas that use it, and adding it back makes them compile
// again.
TEST_F(ReportDBTest, ApplyFieldChangeRemovesAndAdds)
{
    ASSERT_TRUE(Add(MakeReal("Price", kFieldNumeric, 1, 0, 0, 8)));
    FakeCalcField* total = AddCalc("Total", "Price");
    ASSERT_TRUE(total->IsValid());

    CDisplayField gone(table.FindField("Price"));
    // kept is copied before the removal, so it still holds Price for the re-add.
    CDisplayField kept(gone, true);
    ASSERT_TRUE(table.ApplyFieldChange(&gone, nullptr, true));
    EXPECT_EQ(table.FindField("Price"), nullptr);
    EXPECT_FALSE(total->IsValid());
    // Price is already gone, so removing it a second time is refused.
    EXPECT_FALSE(table.ApplyFieldChange(&kept, nullptr, true));

    // Although kept asks for column 0, the re-added Price ends up shown at a positive column.
    kept.SetColumn(0);
    ASSERT_TRUE(table.ApplyFieldChange(nullptr, &kept, true));
    EXPECT_TRUE(total->IsValid());
    ASSERT_NE(table.FindDisplayField("Price"), nullptr);
    EXPECT_GT(table.FindDisplayField("Price")->GetColumn(), 0);
    EXPECT_NE(table.FindField("Price"), kept.GetField());  // the table holds its own copy
    // A change with neither an old nor a new field does nothing and succeeds.
    EXPECT_TRUE(table.ApplyFieldChange(nullptr, nullptr, true));
}

// Whether a change marks the work tables out of date depends on what changed: the tree flag alone
// does not, while width and offset do.
TEST_F(ReportDBTest, ChangingPlacementRebuildsTheLayout)
{
    ASSERT_TRUE(Add(MakeReal("A", kFieldCharacter, 1, 0, 0, 5)));
    ASSERT_TRUE(Add(MakeReal("B", kFieldCharacter, 1, 0, 10, 5)));
    // The flag is cleared first so the next check sees only what the change itself sets.
    table.SetTablesOutOfDate(false);
    CDisplayField oldColumn(table.FindField("A"));
    CDisplayField moved(oldColumn, true);
    static_cast<CRealField*>(moved.GetField())->SetTree(true);
    ASSERT_TRUE(table.ApplyFieldChange(&oldColumn, &moved, true));
    EXPECT_FALSE(table.AreTablesOutOfDate());  // only the is_tree flag changed
    EXPECT_TRUE(static_cast<CRealField*>(table.FindField("A"))->IsTree());

    moved.SetWidth(9);
    moved.SetOffset(1);
    ASSERT_TRUE(table.ApplyFieldChange(&oldColumn, &moved, true));
    EXPECT_TRUE(table.AreTablesOutOfDate());
    const auto* a = static_cast<CRealField*>(table.FindField("A"));
    EXPECT_EQ(a->GetWidth(), 9);
    EXPECT_EQ(a->GetOffset(), 1);
    EXPECT_EQ(a->GetFieldIndex(), 0);
    // A grows to width 9, so B now starts at 9 and the record is 9 + 5 = 14 bytes.
    EXPECT_EQ(static_cast<CRealField*>(table.FindField("B"))->GetRecordOffset(), 9);
    EXPECT_EQ(table.GetRecordLength(), 14);

    // Kinds must agree.
    CDisplayField calc(std::make_unique<FakeCalcField>("A", kFieldCharacter, 5, true));
    // A calculated field cannot replace a real field of the same name.
    EXPECT_FALSE(table.ApplyFieldChange(&oldColumn, &calc, true));
}

// Displayed fields are kept in column order, whatever order they were added in.
TEST_F(ReportDBTest, DisplayColumnsStayInOrder)
{
    ASSERT_TRUE(Add(MakeReal("A", kFieldCharacter, 1, 0, 0, 5), 5));
    ASSERT_TRUE(Add(MakeReal("B", kFieldCharacter, 1, 0, 10, 5), 2));
    // C asks for no column (-1) and is placed one after the highest, 5, at 6.
    ASSERT_TRUE(Add(MakeReal("C", kFieldCharacter, 1, 0, 20, 5)));
    // Column 0 leaves Hidden out of the display list, so three of the four fields are displayed.
    ASSERT_TRUE(Add(MakeReal("Hidden", kFieldCharacter, 1, 0, 30, 5), 0));
    EXPECT_EQ(table.GetDisplayFieldCount(), 3);
    std::string order;
    CDisplayFieldIter columns(&table);
    for (CDisplayField* d = columns.First(); d; d = columns.Next())
        order += d->GetField()->GetName() + std::to_string(d->GetColumn()) + " ";
    EXPECT_EQ(order, "B2 A5 C6 ");
    // The next free column is one past the highest in use.
    EXPECT_EQ(table.GetNextDisplayColumn(), 7);
    // SortDisplayFields renumbers the columns 1, 2, 3 without changing their order; walking back
    // from Last with Prev lists them reversed.
    table.SortDisplayFields();
    order.clear();
    for (CDisplayField* d = columns.Last(); d; d = columns.Prev())
        order += d->GetField()->GetName() + std::to_string(d->GetColumn()) + " ";
    EXPECT_EQ(order, "C3 A2 B1 ");
    // An iterator with no table yields nothing.
    CDisplayFieldIter none;
    EXPECT_EQ(none.First(), nullptr);
    EXPECT_EQ(none.Next(), nullptr);
}

TEST_F(ReportDBTest, SelectorsAndIterators)
{
    // The fields are A (character, level 1), B (numeric, level 2), V (character, level 1, with
    // variable rules), Calc (numeric, calculated) and _fX (a logical filter that is not
    // displayed).
    ASSERT_TRUE(Add(MakeReal("A", kFieldCharacter, 1, 0, 0, 5)));
    ASSERT_TRUE(Add(MakeReal("B", kFieldNumeric, 2, 0, 10, 5)));
    auto variable = MakeReal("V", kFieldCharacter, 1, 1, 0, 20);
    variable->SetVariableInfo(std::make_unique<CVariableInfo>());
    ASSERT_TRUE(Add(std::move(variable)));
    AddCalc("Calc", "A");
    ASSERT_TRUE(Add(std::make_unique<FakeCalcField>("_fX", kFieldLogical, 1, false, true), 0));

    auto names = [&](const CTableFieldSelector& selector) {
        std::string out;
        CReportDBIter it(&table, selector);
        for (CTableField* f = it.First(); f; f = it.Next())
            out += f->GetName() + " ";
        return out;
    };
    // A fresh selector matches every field, in table order.
    CTableFieldSelector s;
    EXPECT_EQ(names(s), "A B V Calc _fX ");
    s.SelectReal();
    EXPECT_EQ(names(s), "A B V ");
    s.SelectLevel(1);
    EXPECT_EQ(names(s), "A V ");
    // SelectFixed drops V, the one field with variable rules.
    s.SelectFixed();
    EXPECT_EQ(names(s), "A ");
    s.Reset();
    // Calculated fields have level kNoLevel, so they count as other levels, along with B.
    s.SelectOtherLevels(1);
    EXPECT_EQ(names(s), "B Calc _fX ");
    s.Reset();
    // Adding kSelectOther to a type selects every type but that one: here every field except the
    // character fields A and V.
    s.SelectType(kFieldCharacter + kSelectOther);
    EXPECT_EQ(names(s), "B Calc _fX ");
    s.Reset();
    // Only _fX was built with display set to false.
    s.SelectDisplayed(false);
    EXPECT_EQ(names(s), "_fX ");
    s.Reset();
    s.SelectCalculated();
    // Conditions add up until Reset: no field is both calculated and variable, so nothing matches.
    s.SelectVariable();
    EXPECT_EQ(names(s), "");
    s.Reset();
    s.SelectNone();
    EXPECT_EQ(names(s), "");
    // A null field never matches.
    EXPECT_FALSE(s.Matches(nullptr));

    std::vector<CTableField*> list;
    CTableFieldSelector real;
    real.SelectReal();
    // SelectFields fills the list with the three real fields, and a list iterator then filters
    // that list again by level.
    EXPECT_TRUE(table.SelectFields(list, real));
    EXPECT_EQ(list.size(), 3u);
    CTableFieldSelector level2;
    level2.SelectLevel(2);
    CTableFieldListIter listIt(&list, level2);
    EXPECT_EQ(listIt.First()->GetName(), "B");
    EXPECT_EQ(listIt.Next(), nullptr);
    // A and V are the real fields at level 1, and _fX is the one filter.
    EXPECT_EQ(table.CountRealFields(1), 2);
    EXPECT_EQ(table.CountFilterFields(), 1);
    // FindRealField matches level, line and offset exactly: B was made with 2, 0, 10, and offset
    // 11 finds nothing.
    EXPECT_EQ(table.FindRealField(2, 0, 10)->GetName(), "B");
    EXPECT_EQ(table.FindRealField(2, 0, 11), nullptr);
}

// Only calculated fields whose formula fails to compile are collected; an empty formula counts as
// valid.
TEST_F(ReportDBTest, InvalidCalculatedFieldsAreCollected)
{
    AddCalc("Good", "");
    AddCalc("Bad", "Missing");
    auto filter = std::make_unique<FakeCalcField>("_fBad", kFieldLogical, 1, false, true);
    filter->SetExpressionOnly("Missing");
    ASSERT_TRUE(Add(std::move(filter), 0));
    std::vector<CTableField*> invalid;
    // _fBad, a filter whose expression is only set and never compiled, is not collected, so Bad is
    // the single entry.
    EXPECT_TRUE(table.CollectInvalidCalcFields(invalid));
    ASSERT_EQ(invalid.size(), 1u);
    EXPECT_EQ(invalid[0]->GetName(), "Bad");
}

// Filters are stored as hidden calculated fields named "_f" plus the criteria name, and
// ApplyFilterChange adds, replaces and removes them.
TEST_F(ReportDBTest, FilterChangesAndValidation)
{
    ASSERT_TRUE(Add(MakeReal("Price", kFieldNumeric, 1, 0, 0, 8)));
    FakeCalcField* discount = AddCalc("Discount", "Price");

    CCriteriaObject none;
    // Without a name, the field name is just "_f", and such criteria do not validate against a
    // table or against null.
    EXPECT_EQ(none.GetFilterFieldName(), "_f");
    EXPECT_FALSE(none.Validate(&table));
    EXPECT_FALSE(none.Validate(nullptr));

    CCriteriaObject first;
    first.SetName("0A1B2C3D");
    first.SetExpression("Discount");
    ASSERT_TRUE(table.ApplyFilterChange(nullptr, &first));
    // The filter field is "_f" followed by the criteria name.
    CTableField* filter = table.FindField("_f0A1B2C3D");
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(filter->IsFilter());
    EXPECT_FALSE(filter->IsDisplayed());
    // A filter field has no display field.
    EXPECT_EQ(table.FindDisplayFieldFor(filter), nullptr);
    EXPECT_TRUE(first.Validate(&table));

    // A calculated field the filter uses that no longer compiles makes it unusable.
    const auto context = GetFieldTableServices()->CreateParseContext(table);
    // Validate looks through the filter to the fields it uses: Discount failing to compile makes
    // the filter invalid, and recompiling Discount restores it.
    discount->Compile("Nothing", context.get());
    EXPECT_FALSE(first.Validate(&table));
    discount->Compile("Price", context.get());
    EXPECT_TRUE(first.Validate(&table));

    CCriteriaObject renamed = first;
    renamed.SetName("FFFF0000");
    renamed.SetExpression("Price");
    // A new name replaces the field: the old name is gone, and the new field carries the new
    // expression.
    ASSERT_TRUE(table.ApplyFilterChange(&first, &renamed));
    EXPECT_EQ(table.FindField("_f0A1B2C3D"), nullptr);
    ASSERT_NE(table.FindField("_fFFFF0000"), nullptr);
    EXPECT_EQ(static_cast<CCalcField*>(table.FindField("_fFFFF0000"))->GetExpression(), "Price");
    EXPECT_FALSE(table.ApplyFilterChange(&first, &renamed));  // the old one is gone

    // A formula that does not compile is kept as text.
    CCriteriaObject broken = renamed;
    broken.SetExpression("Unknown");
    ASSERT_TRUE(table.ApplyFilterChange(&renamed, &broken));
    EXPECT_EQ(static_cast<CCalcField*>(table.FindField("_fFFFF0000"))->GetExpression(), "Unknown");
    EXPECT_FALSE(broken.Validate(&table));

    // A null new criteria removes the filter field; two nulls change nothing and succeed.
    ASSERT_TRUE(table.ApplyFilterChange(&broken, nullptr));
    EXPECT_EQ(table.CountFilterFields(), 0);
    EXPECT_TRUE(table.ApplyFilterChange(nullptr, nullptr));
}

TEST_F(ReportDBTest, CriteriaRenameRewritesOnlyWhenMentioned)
{
    // RenameField rewrites the expression only when it is given a table and the old name appears
    // in the text; otherwise it returns false and leaves the text unchanged.
    CCriteriaObject criteria;
    criteria.SetExpression("Price Qty");
    EXPECT_FALSE(criteria.RenameField("Price", "Cost", nullptr));
    EXPECT_FALSE(criteria.RenameField("Other", "Cost", &table));
    EXPECT_EQ(criteria.GetExpression(), "Price Qty");
    EXPECT_TRUE(criteria.RenameField("Price", "Cost", &table));
    EXPECT_EQ(criteria.GetExpression(), "Cost Qty");
}

TEST_F(ReportDBTest, ProcessingState)
{
    // With the threshold at 0, the work disk is not reported as low.
    settings::writeInt(keys::kSettings, keys::kDiskSpaceThreshold, 0);
    EXPECT_FALSE(IsWorkDiskSpaceLow());
    // The abort flag is global, so it is cleared before each step whose effect on it is checked.
    AbortProcessingFlag() = false;
    EXPECT_TRUE(table.AreTablesOutOfDate());
    // Starting a run brings the tables up to date and records the work file name without opening
    // the file.
    EXPECT_TRUE(table.BeginProcessing("work.db", false));
    EXPECT_TRUE(table.IsProcessing());
    EXPECT_TRUE(table.IsReopened());
    EXPECT_FALSE(table.AreTablesOutOfDate());
    EXPECT_FALSE(table.IsWorkFileOpen());
    EXPECT_EQ(table.GetWorkFileName(), "work.db");

    // A report field added while processing makes the tables out of date.
    ASSERT_TRUE(Add(MakeReal("A", kFieldCharacter, 1, 0, 0, 5)));
    EXPECT_TRUE(table.AreTablesOutOfDate());

    // Starting again while a run is going ends the earlier run, which raises the abort flag;
    // passing true leaves the table not reopened.
    EXPECT_TRUE(table.BeginProcessing("new.db", true));
    EXPECT_FALSE(table.IsReopened());
    EXPECT_TRUE(AbortProcessingFlag());  // the earlier run was ended
    AbortProcessingFlag() = false;
    // Ending a run raises the abort flag and forgets the work file name.
    EXPECT_TRUE(table.EndProcessing());
    EXPECT_FALSE(table.IsProcessing());
    EXPECT_TRUE(AbortProcessingFlag());
    EXPECT_TRUE(table.GetWorkFileName().empty());
    AbortProcessingFlag() = false;
    EXPECT_TRUE(table.EndProcessing());
    EXPECT_FALSE(AbortProcessingFlag());  // a table not processing stops nothing
    EXPECT_TRUE(table.StopProcessing(false));
    EXPECT_FALSE(AbortProcessingFlag());
    // Removing the setting keeps the threshold of 0 from reaching later tests that share the
    // settings store.
    settings::remove(keys::kSettings, keys::kDiskSpaceThreshold);
}

// A copied table owns its own fields and display fields: the pointers differ, the copy's display
// field points at the copy's field, and column 3 is kept.
TEST_F(ReportDBTest, CopiesAreDeep)
{
    ASSERT_TRUE(Add(MakeReal("A", kFieldCharacter, 1, 0, 0, 5), 3));
    AddCalc("Calc", "A");
    CReportDB copy(table);
    ASSERT_NE(copy.FindField("a"), nullptr);
    EXPECT_NE(copy.FindField("a"), table.FindField("a"));
    ASSERT_NE(copy.FindDisplayField("a"), nullptr);
    EXPECT_EQ(copy.FindDisplayField("a")->GetField(), copy.FindField("a"));
    EXPECT_EQ(copy.FindDisplayField("a")->GetColumn(), 3);
    // Removing the field from the copy leaves the original's field in place.
    ASSERT_TRUE(copy.RemoveField("a"));
    EXPECT_NE(table.FindField("a"), nullptr);
}

// A and B use each other, so a walk over dependents that follows uses without tracking visits
// would never end; RecheckDependents must still return.
TEST_F(ReportDBTest, RecheckSurvivesFormulasThatUseEachOther)
{
    ASSERT_TRUE(Add(MakeReal("Base", kFieldNumeric, 1, 0, 0, 8)));
    FakeCalcField* a = AddCalc("A", "Base");
    FakeCalcField* b = AddCalc("B", "A");
    // A ring: A also uses B. The walk must end.
    const auto context = GetFieldTableServices()->CreateParseContext(table);
    // Recompiling A to also use B closes the ring, since B already uses A.
    ASSERT_TRUE(a->Compile("Base B", context.get()));
    ASSERT_TRUE(b->DependsOnField(a));
    ASSERT_TRUE(a->DependsOnField(b));
    EXPECT_TRUE(table.RecheckDependents(table.FindField("Base"), context.get()));
}

TEST_F(ReportDBTest, LockIsReentrant)
{
    // Locking twice on one thread must not block, so the object GetLock returns has to be
    // reentrant; a second lock of a plain std::mutex on the same thread is undefined.
    std::lock_guard outer(table.GetLock());
    std::lock_guard inner(table.GetLock());
    SUCCEED();
}

// Formulas that reach a field through many paths (each layer uses both fields
// of the layer below: 2^40 paths) are walked once each, not once per path.
TEST_F(ReportDBTest, DependentsReachedThroughManyPathsAreRecheckedOnce)
{
    // Layer 1 uses Base twice, and each later layer's A and B both use the previous layer's A and
    // B, doubling the paths at each layer.
    ASSERT_TRUE(Add(MakeReal("Base", kFieldNumeric, 1, 0, 0, 8)));
    std::string below = "Base Base";
    for (int layer = 1; layer <= 40; ++layer) {
        const std::string a = "A" + std::to_string(layer);
        const std::string b = "B" + std::to_string(layer);
        ASSERT_TRUE(AddCalc(a, below)->IsValid());
        ASSERT_TRUE(AddCalc(b, below)->IsValid());
        below = a + " " + b;
    }
    // Top fails only because of Missing, so its recompile count shows how often the walk reached
    // it.
    FakeCalcField* top = AddCalc("Top", "A40 Missing");
    ASSERT_FALSE(top->IsValid());
    // The count is reset after AddCalc's own compile, so only the recheck is counted.
    top->recompiles = 0;
    EXPECT_TRUE(table.RecheckDependents(table.FindField("Base"), nullptr));
    // Top is recompiled exactly once, though 2^40 paths lead to it from Base.
    EXPECT_EQ(top->recompiles, 1);
}
