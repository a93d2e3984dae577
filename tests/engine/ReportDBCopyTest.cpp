// Copies of the field table: every formula, filter and lookup of a copy names
// the copy's own fields, so that the copy outlives the table it came from and
// compiles, checks and evaluates nothing through it; a field that leaves a
// table leaves no formula pointing at it.

#include "FieldTestSupport.h"

#include "engine/CriteriaObject.h"
#include "engine/DisplayField.h"
#include "engine/FormulaField.h"
#include "engine/FormulaServices.h"
#include "engine/FormulaTokens.h"
#include "engine/LookupField.h"
#include "engine/ParseContext.h"
#include "engine/ReportDB.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace tarnwick;
using fieldtest::MakeReal;

namespace {

// Every field reference in the tree, by pointer (compared, never read).
void CollectReferences(const parsenode& node, std::vector<const CTableField*>& out)
{
    if (node.token.code == formula::kTokField)
        out.push_back(node.token.field);
    for (const auto& child : node.children)
        CollectReferences(*child, out);
}

std::set<const CTableField*> FieldsOf(const CReportDB& table)
{
    std::set<const CTableField*> fields;
    for (int i = 0; i < table.GetFieldCount(); ++i)
        fields.insert(table.GetField(i));
    return fields;
}

// The names and validity of the calculated fields, in table order.
std::vector<std::string> CalcStates(const CReportDB& table)
{
    std::vector<std::string> states;
    for (int i = 0; i < table.GetFieldCount(); ++i) {
        const CTableField* field = table.GetField(i);
        if (field->IsCalculated())
            states.push_back(field->GetName() + (field->IsValid() ? " valid" : " not valid"));
    }
    return states;
}

// The formula fields in an order that lists a formula before the formula it
// names (F2 before F1), a third one on another report field, a lookup whose
// input is a formula, and a template filter on a formula: each copy must move
// references that point both ways along the table.
class FieldTableCopy : public testing::Test {
protected:
    void SetUp() override
    {
        previous = SetFieldTableServices(std::make_shared<CFormulaServices>());
        filter.SetName("Orders");
        filter.SetExpression("F1 > 10");
        Fill(*source);
    }
    void TearDown() override { SetFieldTableServices(previous); }

    void Fill(CReportDB& table)
    {
        AddReal(table, MakeReal("eg_40", kFieldNumeric, 1, 0, 0, 6));
        AddReal(table, MakeReal("eg_199_99", kFieldNumeric, 1, 0, 10, 6));
        AddReal(table, MakeReal("Code", kFieldCharacter, 1, 0, 20, 4));
        AddFormula(table, "F2", "F1 + 1");
        AddFormula(table, "F1", "eg_40 * 2");
        AddFormula(table, "F3", "eg_199_99 + 1");
        auto lookup = std::make_unique<CLookupField>("Band", kFieldCharacter, 10, 0, true);
        lookup->SetInputFieldName("F2");
        lookup->SetTable({"3", "5"}, {"low", "high"});
        std::unique_ptr<CTableField> base = std::move(lookup);
        ASSERT_TRUE(table.AddField(base));
        ASSERT_TRUE(table.AddFilterField(filter));
        // Compiled once all are in, as a profile's formulas are.
        const auto context = GetFieldTableServices()->CreateParseContext(table);
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0; i < table.GetFieldCount(); ++i)
                if (table.GetField(i)->IsCalculated())
                    static_cast<CCalcField*>(table.GetField(i))->Recompile(context.get());
        ASSERT_EQ(CalcStates(table), Expected());
    }
    static void AddReal(CReportDB& table, std::unique_ptr<CRealField> field)
    {
        std::unique_ptr<CTableField> base = std::move(field);
        ASSERT_TRUE(table.AddField(base));
    }
    static void AddFormula(CReportDB& table, const std::string& name, const std::string& expression)
    {
        auto formula = std::make_unique<CFormulaField>(name, kFieldNumeric, 10, 0, true);
        formula->Compile(expression, nullptr);
        std::unique_ptr<CTableField> base = std::move(formula);
        ASSERT_TRUE(table.AddField(base));
    }
    static std::vector<std::string> Expected()
    {
        return {"F2 valid", "F1 valid", "F3 valid", "Band valid", "_fOrders valid"};
    }

    // Every reference of every formula and lookup of the copy is a field of the copy.
    static void ExpectBoundTo(const CReportDB& copy)
    {
        const std::set<const CTableField*> own = FieldsOf(copy);
        for (int i = 0; i < copy.GetFieldCount(); ++i) {
            const CTableField* field = copy.GetField(i);
            const auto* formula = dynamic_cast<const CFormulaField*>(field);
            if (!formula || !formula->GetTree())
                continue;
            std::vector<const CTableField*> references;
            CollectReferences(*formula->GetTree(), references);
            EXPECT_FALSE(references.empty()) << field->GetName();
            for (const CTableField* reference : references)
                EXPECT_TRUE(own.count(reference)) << field->GetName() << " names a field not in its table";
        }
    }

    std::shared_ptr<IFieldTableServices> previous;
    CCriteriaObject filter;
    std::unique_ptr<CReportDB> source = std::make_unique<CReportDB>();
};

} // namespace

// Each way a table is copied, with the table it came from (and the criteria
// its filter was made for) gone before the copy is used: the copy keeps every
// field valid, names only its own fields, compiles its formulas again (each
// compile checks the formulas it names for rings), and evaluates its filter.
TEST_F(FieldTableCopy, EveryCopyIsBoundToItsOwnFieldsAndOutlivesItsSource)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CReportDB>(const CReportDB&)> copy;
    };
    const Case cases[] = {
        {"copy construction", [](const CReportDB& from) { return std::make_unique<CReportDB>(from); }},
        {"assignment to an empty table",
         [](const CReportDB& from) {
             auto to = std::make_unique<CReportDB>();
             *to = from;
             return to;
         }},
        {"assignment over a table with fields of its own",
         [this](const CReportDB& from) {
             auto to = std::make_unique<CReportDB>();
             Fill(*to);
             *to = from;
             return to;
         }},
        {"a copy of a copy",
         [](const CReportDB& from) {
             const CReportDB middle(from);
             return std::make_unique<CReportDB>(middle);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source = std::make_unique<CReportDB>();
        filter.SetExpression("F1 > 10");
        ASSERT_NO_FATAL_FAILURE(Fill(*source));
        std::unique_ptr<CReportDB> copy = c.copy(*source);
        source.reset();
        filter.SetExpression("changed after the copy");

        EXPECT_EQ(CalcStates(*copy), Expected());
        ASSERT_NO_FATAL_FAILURE(ExpectBoundTo(*copy));
        EXPECT_TRUE(static_cast<CCalcField*>(copy->FindField("Band"))->DependsOnField(copy->FindField("F2")));
        const auto* filterField = static_cast<const CFilterField*>(copy->FindField("_fOrders"));
        ASSERT_NE(filterField->GetCriteria(), nullptr);
        EXPECT_EQ(filterField->GetCriteria()->GetExpression(), "F1 > 10");

        // Compiled again in table order, F2 (which names F1) first.
        const auto context = GetFieldTableServices()->CreateParseContext(*copy);
        for (int i = 0; i < copy->GetFieldCount(); ++i) {
            if (copy->GetField(i)->IsCalculated()) {
                EXPECT_TRUE(static_cast<CCalcField*>(copy->GetField(i))->Recompile(context.get()))
                    << copy->GetField(i)->GetName();
            }
        }
        EXPECT_EQ(CalcStates(*copy), Expected());
        EXPECT_TRUE(copy->IsFilterUsable("_fOrders"));
        EXPECT_TRUE(static_cast<CCalcField*>(copy->FindField("F1"))->DependsOnName("eg_40"));
        EXPECT_TRUE(static_cast<CCalcField*>(copy->FindField("Band"))->DependsOnName("eg_40"));
    }
}

// Fields copied one at a time into another table name that table's fields,
// not the ones of the table they came from, whatever the order they come in.
TEST_F(FieldTableCopy, FieldsCopiedIntoAnotherTableAreCompiledAgainstIt)
{
    CReportDB other;
    AddReal(other, MakeReal("eg_40", kFieldNumeric, 1, 0, 0, 6));
    ASSERT_TRUE(other.AddFieldCopy(CDisplayField(source->FindField("F2"))));
    EXPECT_EQ(CalcStates(other), (std::vector<std::string>{"F2 not valid"})) << "F1 is not there yet";
    ASSERT_TRUE(other.AddFieldCopy(CDisplayField(source->FindField("F1"))));
    source.reset();
    EXPECT_EQ(CalcStates(other), (std::vector<std::string>{"F2 valid", "F1 valid"}));
    ExpectBoundTo(other);
    EXPECT_TRUE(static_cast<CCalcField*>(other.FindField("F2"))->DependsOnField(other.FindField("F1")));
    EXPECT_TRUE(static_cast<CCalcField*>(other.FindField("F2"))->DependsOnName("eg_40"));
}

// A field removed from the table without its dependents being compiled again
// leaves none of them pointing at it: those that named it are no longer
// valid, the others are untouched, and compiling the formulas again (each
// walking the formulas it names) reads nothing freed.
TEST_F(FieldTableCopy, ARemovedFieldLeavesNoFormulaPointingAtIt)
{
    struct Case {
        const char* removed;
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {"eg_40", {"F2 valid", "F1 not valid", "F3 valid", "Band valid", "_fOrders valid"}},
        {"F1", {"F2 not valid", "F3 valid", "Band valid", "_fOrders not valid"}},
        {"F2", {"F1 valid", "F3 valid", "Band not valid", "_fOrders valid"}},
        {"eg_199_99", {"F2 valid", "F1 valid", "F3 not valid", "Band valid", "_fOrders valid"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed);
        source = std::make_unique<CReportDB>();
        ASSERT_NO_FATAL_FAILURE(Fill(*source));
        ASSERT_TRUE(source->RemoveField(c.removed));
        EXPECT_EQ(CalcStates(*source), c.after);
        ASSERT_NO_FATAL_FAILURE(ExpectBoundTo(*source));
        const auto context = GetFieldTableServices()->CreateParseContext(*source);
        for (int i = 0; i < source->GetFieldCount(); ++i) {
            if (source->GetField(i)->IsCalculated())
                static_cast<CCalcField*>(source->GetField(i))->Recompile(context.get());
        }
        ExpectBoundTo(*source);
    }
}
