// The Address Blocks dialog over a real report: blocks made, edited and
// deleted through the wizard reach the field table and the work table's
// parsed addresses, and Cancel puts back the fields, the blocks, the
// templates' filters and the output tree's data items exactly.

#include "AddressBlockFixture.h"

#include "core/Messages.h"
#include "buildengine/WorkDbContext.h"
#include "engine/FormulaField.h"
#include "engine/PageAnalysis.h"
#include "engine/PelicorDoc.h"
#include "engine/PlLine.h"
#include "engine/PlPage.h"
#include "engine/SpecialFields.h"
#include "engine/ParseContext.h"

#include <gtest/gtest.h>

namespace addressblocktest {
namespace {

// Adds to the shared fixture what these dialog tests combine: scripted wizard runs for New and
// Edit, a reader of the built template table, an output tree keyed on block outputs, and a formula
// helper.
class AddressBlockDialog : public AddressBlockFixture {
protected:
    // The wizard run by New: a block over Street and CityLine with the outputs given.
    void NewBlockThroughWizard(CSelectAddressBlockDialog& dialog, const QString& name, const Outputs& outputs)
    {
        // The action is queued before the click because Click(kIdNew) does not return until the
        // modal wizard closes; the timer fires inside the wizard's own event loop and drives it
        // page by page.
        OnSheet([&](CAddressBlockPropertiesSheet& sheet) {
            SetBlockName(sheet, name);
            Next(sheet);
            // The order of the names is the order of the block's inputs, which the dialog's
            // description later lists as Street then CityLine.
            ChooseInputs(sheet, {"Street", "CityLine"});
            Next(sheet);
            SetOutputs(sheet, outputs);
            Finish(sheet);
        });
        Click(dialog, kIdNew);
        // sheetSeen is set by the queued action, so it stays false if the modal window that came
        // up was not the wizard, which OnSheet then closes.
        EXPECT_TRUE(sheetSeen);
    }
    // The wizard run by Edit on the selected entry: the outputs become those given.
    void EditOutputs(CSelectAddressBlockDialog& dialog, const std::string& entry, const Outputs& outputs)
    {
        // Edit acts on the list's current entry, so the entry is selected before the wizard is
        // queued and opened.
        SelectEntry(dialog, entry);
        OnSheet([&](CAddressBlockPropertiesSheet& sheet) {
            // Two Next clicks pass the general and input pages unchanged, keeping the block's name
            // and inputs, so only the outputs differ when Finish applies the edit.
            Next(sheet);
            Next(sheet);
            SetOutputs(sheet, outputs);
            Finish(sheet);
        });
        Click(dialog, kIdEdit);
        EXPECT_TRUE(sheetSeen);
    }

    // The template's table built from the report, read back as the table
    // view reads it: each row's values of the fields, calculated ones
    // evaluated over the row, joined by '|'.
    std::vector<std::string> Column(const std::vector<std::string>& names)
    {
        // Build(1) writes the work table that the query below opens as L1 for template 1, so the
        // rows read reflect the fields as they are now.
        EXPECT_TRUE(Build(1));
        std::vector<std::string> rows;
        CWorkDbContext context(&table, false);
        // When the table cannot be opened the failure is recorded and an empty vector returned, so
        // the caller's comparison fails as well.
        if (!context.OpenQuery("L1", 1)) {
            ADD_FAILURE() << "no table L1";
            return rows;
        }
        // Rows come in the table's record order; MoveFirst returns false on an empty table, which
        // yields an empty vector.
        for (bool more = context.MoveFirst(); more; more = context.MoveNext()) {
            std::string row;
            for (const std::string& name : names) {
                CTableField* field = table.FindField(name);
                Variant value;
                // Compares addresses, not text, so every name but the first gets a leading
                // separator even when the same name is asked for twice.
                if (&name != &names.front())
                    row += '|';
                row += field && field->Evaluate(value, &context) ? GetVariantText(value) : "<none>";
            }
            rows.push_back(row);
        }
        context.Disconnect();
        return rows;
    }

    // The output tree: Customer elements per record of template 1, mapped
    // to the block's city and to the company.
    void MapElements()
    {
        // The root has no parent; the Customer element below is inserted under it.
        CElementTreeItem* root = elements.InsertElement(CElementNode("Customers"), nullptr);
        CElementNode customer("Customer");
        // The trigger and the City and Zip data name ShipCity and ShipPostalCode, outputs of the
        // Ship block, so renaming those outputs must rewrite this tree and Cancel must put the
        // names back.
        customer.SetTrigger(kTriggerPerKeyValue, 1, {"ShipCity", "Company"});
        CDatum city("City", kDatumAttribute);
        city.SetLevel(1);
        city.SetFieldName("ShipCity");
        customer.AddDatum(city);
        CDatum zip("Zip", kDatumAttribute);
        zip.SetLevel(1);
        zip.SetFieldName("ShipPostalCode");
        customer.AddDatum(zip);
        elements.InsertElement(customer, root);
    }

    CFormulaField* AddFormula(const std::string& name, const std::string& expression)
    {
        // Level 1 places the formula on the customer template beside the block's outputs, so its
        // expression can name them.
        auto owned = std::make_unique<CFormulaField>(name, kFieldCharacter, 40, 0, true);
        owned->SetLevel(1);
        // The raw pointer is taken before the unique_ptr is handed to the table, so the field can
        // still be compiled and checked afterwards.
        CFormulaField* field = owned.get();
        std::unique_ptr<CTableField> base = std::move(owned);
        EXPECT_TRUE(table.AddField(base)) << name;
        // Compiled only after the field is in the table, with a parse context over that table, so
        // names in the expression such as ShipCity resolve to its fields.
        CParseContext context(&table);
        field->Compile(expression, &context);
        EXPECT_TRUE(field->IsValid()) << name;
        return field;
    }
};

TEST_F(AddressBlockDialog, ANewBlockParsesTheReportsAddresses)
{
    UseCustomerReport();
    auto dialog = OpenDialog();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Address Blocks"));
    // The report starts with no blocks, so the list is empty, Edit is disabled and Duplicate is
    // not shown at all.
    EXPECT_TRUE(Entries(*dialog).empty());
    EXPECT_FALSE(Control<QPushButton>(*dialog, kIdEdit)->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(*dialog, kIdDuplicate)->isVisible());

    // Keys are output rows: row 6 is kAddressCity, as the next test reads it back under that
    // constant; rows not listed stay unchecked.
    NewBlockThroughWizard(*dialog, QStringLiteral("Ship"),
                          {{6, "ShipCity"}, {7, "ShipRegion"}, {8, "ShipPostalCode"}, {10, "ShipError"}});
    EXPECT_EQ(Entries(*dialog), std::vector<std::string>{"Ship"});
    // After New the new block is selected and the dialog is shown again once the wizard has
    // closed.
    EXPECT_EQ(dialog->GetSelectedName(), "Ship");
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->IsChanged());
    // columnRebuilds counts calls of the context's rebuildColumns callback; applying a block must
    // call it at least once.
    EXPECT_GE(columnRebuilds, 1);
    const QString description = dialog->Description()->toPlainText();
    // Input fields are listed in the order they were chosen, one per tab-indented line, before the
    // output fields.
    EXPECT_TRUE(description.startsWith(QStringLiteral("Input Fields:\n\tStreet\n\tCityLine\n"))) << description.toStdString();
    EXPECT_TRUE(description.contains(QStringLiteral("Output Fields:\n\tShipCity\n"))) << description.toStdString();

    // The lowercase lookup finds "Ship", so FindByName ignores case.
    const CAddressBlock* block = GetAddressBlockList().FindByName("ship");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetLevel(), 1);
    EXPECT_EQ(block->GetState(), kBlockUsable);
    // Each output becomes a table field on the block's template, level 1.
    ASSERT_NE(table.FindField("ShipPostalCode"), nullptr);
    EXPECT_EQ(table.FindField("ShipPostalCode")->GetLevel(), 1);

    // One row per customer in report order; the Toronto line has two spaces before its postal
    // code, and the row 10 output is empty for all three addresses.
    EXPECT_EQ(Column({"ShipCity", "ShipRegion", "ShipPostalCode", "ShipError"}),
              (std::vector<std::string>{"Springfield|IL|62704|", "Toronto|ON|M5H 2Y4|", "Boston|MA|02110-1234|"}));

    // OK after a change returns IDOK and tells the profile through the profileModified callback.
    Click(*dialog, kIdOk);
    EXPECT_EQ(dialog->result(), IDOK);
    EXPECT_GE(profileChanges, 1);
}

TEST_F(AddressBlockDialog, SwappingTwoOutputNamesMovesTheValues)
{
    UseCustomerReport();
    ApplyShip();
    auto dialog = OpenDialog();
    // The city row takes the region's name and the region row the city's; both names already exist
    // as fields, so the apply has to rename through temporary names.
    EditOutputs(*dialog, "Ship", {{6, "ShipRegion"}, {7, "ShipCity"}, {8, "ShipPostalCode"}});
    EXPECT_TRUE(messages->boxes().empty());
    EXPECT_EQ(GetAddressBlockList().FindByName("Ship")->GetOutputFieldName(kAddressCity), "ShipRegion");
    // The temporary names are not left in the table once the swap is done.
    EXPECT_EQ(table.FindField("_TEMP006"), nullptr);
    EXPECT_EQ(table.FindField("_TEMP007"), nullptr);
    // The values follow the outputs, not the names: ShipCity now holds the region and ShipRegion
    // the city.
    EXPECT_EQ(Column({"ShipCity", "ShipRegion"}),
              (std::vector<std::string>{"IL|Springfield", "ON|Toronto", "MA|Boston"}));
}

TEST_F(AddressBlockDialog, AnOutputNamedLikeAnInternalFieldIsRefusedOnItsPage)
{
    // "count" and "S_YNC" are in every profile's table, without a column.
    UseCustomerReport();
    // Adds the internal fields, among them "count" and "S_YNC", to the table.
    AddSpecialFields(table);
    auto dialog = OpenDialog();
    // Each name appears in two cases, so the check must ignore case to refuse all four.
    const char* const taken[] = {"Count", "count", "S_YNC", "s_ync"};
    int made = 0;
    for (const char* name : taken) {
        SCOPED_TRACE(name);
        ++made;
        // A fresh block and city name per round, since each round's block is applied and its names
        // then exist in the table.
        const std::string blockName = "Ship" + std::to_string(made);
        const std::string cityName = "City" + std::to_string(made);
        bool stayed = false;
        std::vector<unsigned> refusal;
        OnSheet([&](CAddressBlockPropertiesSheet& sheet) {
            SetBlockName(sheet, QString::fromStdString(blockName));
            Next(sheet);
            ChooseInputs(sheet, {"Street", "CityLine"});
            Next(sheet);
            // Boxes shown before Finish are counted so that refusal holds only what this Finish
            // produced.
            const size_t before = messages->boxes().size();
            SetOutputs(sheet, {{6, name}});
            Finish(sheet);
            const std::vector<unsigned> ids = MessageIds();
            refusal.assign(ids.begin() + static_cast<std::ptrdiff_t>(before), ids.end());
            // Read before the second Finish: the refused wizard must still be open on its output
            // page.
            stayed = sheet.isVisible() && sheet.GetActiveIndex() == CAddressBlockPropertiesSheet::kOutputPage;
            // The user mends the name on the page and finishes.
            SetOutputs(sheet, {{6, cityName}});
            Finish(sheet);
        });
        const size_t boxesBefore = messages->boxes().size();
        Click(*dialog, kIdNew);
        ASSERT_TRUE(sheetSeen);
        EXPECT_TRUE(stayed);
        // Exactly one message, the duplicate-field refusal, and nothing else from that Finish.
        EXPECT_EQ(refusal, std::vector<unsigned>{kMsgDuplicateField});
        // Over the whole click only that one box appears, so neither the final check nor the
        // dialog's apply reports anything further.
        EXPECT_EQ(messages->boxes().size(), boxesBefore + 1) << "only the page's refusal";
        const CAddressBlock* block = GetAddressBlockList().FindByName(blockName);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->GetOutputFieldName(kAddressCity), cityName);
        EXPECT_NE(table.FindField(cityName), nullptr);
        // Each successful round selects its new block.
        EXPECT_EQ(dialog->GetSelectedName(), blockName);
    }
    // The internal fields are as they were.
    ASSERT_NE(table.FindField("count"), nullptr);
    // The internal fields keep their kind and length: a refused output never replaced or altered
    // them.
    EXPECT_FALSE(table.FindField("count")->IsCalculated());
    ASSERT_NE(table.FindField("S_YNC"), nullptr);
    EXPECT_EQ(table.FindField("S_YNC")->GetLength(), 26);
}

TEST_F(AddressBlockDialog, AFinishTheFieldTableRefusesIsToldAndChangesNothing)
{
    UseCustomerReport();
    ApplyShip();
    // A field a profile may hold (only the user's own names may not start
    // with an underscore) that is the temporary name a swap of outputs needs.
    AddField("_TEMP006", kFieldCharacter, 1, 0, 0, 5);
    // Snapshots taken before the dialog opens; the refused edit must leave both dumps equal to
    // them.
    const std::vector<std::string> tableBefore = TableDump();
    const std::vector<std::string> blocksBefore = BlockDump();
    auto dialog = OpenDialog();
    EditOutputs(*dialog, "Ship", {{6, "ShipRegion"}, {7, "ShipCity"}, {8, "ShipPostalCode"}});
    // The refusal is reported once, and no other message precedes it.
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{kMsgBlockNotApplied});
    EXPECT_EQ(TableDump(), tableBefore);
    EXPECT_EQ(BlockDump(), blocksBefore);
    EXPECT_EQ(Entries(*dialog), std::vector<std::string>{"Ship"});
    EXPECT_EQ(dialog->GetSelectedName(), "Ship");
    // The dialog stays open with the block still listed and selected.
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(AddressBlockDialog, ClearingOneOutputRemovesOnlyItsField)
{
    UseCustomerReport();
    ApplyShip();
    const size_t fieldsBefore = static_cast<size_t>(table.GetFieldCount());
    auto dialog = OpenDialog();
    // Row 7 is left out of the map, so SetOutputs unchecks it and its field ShipRegion must go.
    EditOutputs(*dialog, "Ship", {{6, "ShipCity"}, {8, "ShipPostalCode"}});
    EXPECT_EQ(table.FindField("ShipRegion"), nullptr);
    // Exactly one field fewer: the other outputs keep their fields.
    EXPECT_EQ(static_cast<size_t>(table.GetFieldCount()), fieldsBefore - 1);
    EXPECT_EQ(Column({"ShipCity", "ShipPostalCode"}),
              (std::vector<std::string>{"Springfield|62704", "Toronto|M5H 2Y4", "Boston|02110-1234"}));
}

TEST_F(AddressBlockDialog, DeleteThenCancelPutsEverythingBackExactly)
{
    UseCustomerReport();
    ApplyShip();
    // Fields the block's outputs reach: a formula after them in the table,
    // then a report field after that; a filter and the output tree.
    AddFormula("Label", "ShipCity + \", \" + ShipRegion");
    AddField("Tail", kFieldCharacter, 1, 0, 0, 8);
    // A filter on template 1 reading ShipRegion; the work table marks matching rows in its _filter
    // column.
    SetFilter(1, "OnlyIL", "ShipRegion = \"IL\"");
    MapElements();
    const std::vector<std::string> tableBefore = TableDump();
    const std::vector<std::string> blocksBefore = BlockDump();
    const std::vector<std::string> filtersBefore = FilterDump();
    const std::vector<std::string> elementsBefore = ElementDump();
    EXPECT_EQ(Column({"ShipCity", "Label"}),
              (std::vector<std::string>{"Springfield|Springfield, IL", "Toronto|Toronto, ON", "Boston|Boston, MA"}));
    // Only the first record, Springfield, IL, passes the filter.
    EXPECT_EQ(Sql("SELECT _filter FROM L1 ORDER BY _line"), (std::vector<std::string>{"1", "0", "0"}));

    auto dialog = OpenDialog();
    // A rename rewrites the formula, the filter and the output tree ...
    EditOutputs(*dialog, "Ship", {{6, "Town"}, {7, "State"}, {8, "ShipPostalCode"}});
    EXPECT_EQ(GetLevelArray()[1].GetCriteria().GetExpression(), "State = \"IL\"");
    // The output tree named ShipCity, so renaming the city changes its dump.
    EXPECT_NE(ElementDump(), elementsBefore);
    // ... and a deletion takes the fields away.
    SelectEntry(*dialog, "Ship");
    // Deleting the renamed block removes its fields, Town among them.
    Click(*dialog, kIdDelete);
    EXPECT_TRUE(Entries(*dialog).empty());
    EXPECT_EQ(GetAddressBlockList().GetCount(), 0);
    EXPECT_EQ(table.FindField("Town"), nullptr);
    EXPECT_FALSE(Control<QPushButton>(*dialog, kIdEdit)->isEnabled());

    Click(*dialog, kIdCancel);
    // The dialog returns IDOK although Cancel was pressed, because the report was changed and put
    // back and the caller must refresh from it.
    EXPECT_EQ(dialog->result(), IDOK) << "the caller refreshes";
    EXPECT_EQ(TableDump(), tableBefore);
    EXPECT_EQ(BlockDump(), blocksBefore);
    EXPECT_EQ(FilterDump(), filtersBefore);
    EXPECT_EQ(ElementDump(), elementsBefore);
    // The restored table is still the main one, and the filter's field is usable in it.
    EXPECT_TRUE(table.IsMainTable());
    EXPECT_TRUE(table.IsFilterUsable(GetLevelArray()[1].GetCriteria().GetFilterFieldName()));
    // Rebuilding after Cancel gives the same values and filter marks as before the dialog, so the
    // formula and the filter read the restored fields again.
    EXPECT_EQ(Column({"ShipCity", "Label"}),
              (std::vector<std::string>{"Springfield|Springfield, IL", "Toronto|Toronto, ON", "Boston|Boston, MA"}));
    EXPECT_EQ(Sql("SELECT _filter FROM L1 ORDER BY _line"), (std::vector<std::string>{"1", "0", "0"}));
}

TEST_F(AddressBlockDialog, CancelLeavesTheReportPagesOnTheRestoredFields)
{
    UseCustomerReport();
    ApplyShip();
    CPelicorDoc doc(&files);
    ASSERT_TRUE(doc.OpenReport(reportPath));
    ASSERT_TRUE(doc.GetPages().LoadFirstPages(12));
    // The analysis marks each line segment with the report field it shows.
    AnalyzeCachedPages(doc.GetPages().GetCache(), PageAnalysisEnv::Current());
    // The report fields each analysed line marks, as the report view draws them.
    auto segmentFields = [&doc] {
        std::vector<const CTableField*> marked;
        const PlPage* page = doc.GetPages().GetFirstCachedPage();
        for (int i = 0; page && i <= page->GetLineCount(); ++i) {
            const PlLine* line = page->GetLine(i);
            for (int s = 0; line && s < line->GetSegmentCount(); ++s)
                marked.push_back(line->GetSegmentField(s));
        }
        return marked;
    };
    // Compares pointers, not names: a page must point at an object the table holds, not at some
    // field of the same name.
    auto isFieldOfTable = [this](const CTableField* field) {
        for (int i = 0; i < table.GetFieldCount(); ++i) {
            if (table.GetField(i) == field)
                return true;
        }
        return false;
    };
    // Nine marked segments, each already a field of the table before the dialog opens.
    ASSERT_EQ(segmentFields().size(), 9u);
    for (const CTableField* field : segmentFields())
        EXPECT_TRUE(isFieldOfTable(field));

    auto dialog = OpenDialog();
    SelectEntry(*dialog, "Ship");
    Click(*dialog, kIdDelete);
    // Delete then Cancel removes the block's fields and puts them back, so the pages must not keep
    // pointers to the removed objects.
    Click(*dialog, kIdCancel);
    ASSERT_EQ(dialog->result(), IDOK);
    // The same nine segments must now point at fields the restored table holds.
    ASSERT_EQ(segmentFields().size(), 9u);
    for (const CTableField* field : segmentFields())
        EXPECT_TRUE(isFieldOfTable(field)) << "a page still marks a field the table no longer holds";
}

TEST_F(AddressBlockDialog, ACancelledNewBlockChangesNothing)
{
    UseCustomerReport();
    ApplyShip();
    const std::vector<std::string> tableBefore = TableDump();
    const std::vector<std::string> blocksBefore = BlockDump();
    auto dialog = OpenDialog();
    OnSheet([&](CAddressBlockPropertiesSheet& sheet) {
        SetBlockName(sheet, QStringLiteral("Bill"));
        Next(sheet);
        // A different input and a new output name, so any apply would show in both dumps.
        ChooseInputs(sheet, {"Company"});
        Next(sheet);
        SetOutputs(sheet, {{6, "BillCity"}});
        // Cancelling inside the wizard; OnSheet would also cancel a sheet left visible.
        sheet.OnCancel();
    });
    Click(*dialog, kIdNew);
    EXPECT_TRUE(sheetSeen);
    EXPECT_EQ(Entries(*dialog), std::vector<std::string>{"Ship"});
    EXPECT_EQ(TableDump(), tableBefore);
    EXPECT_EQ(BlockDump(), blocksBefore);
    // Nothing was applied, so the dialog reports no change.
    EXPECT_FALSE(dialog->IsChanged());
    Click(*dialog, kIdOk);
    // OK with no change returns IDCANCEL and does not call profileModified.
    EXPECT_EQ(dialog->result(), IDCANCEL);
    EXPECT_EQ(profileChanges, 0);
}

TEST_F(AddressBlockDialog, ListsTheTemplatesBlocksSortedAndMarksUnusableOnes)
{
    UseCustomerReport();
    // A second template, 3, with one field of its own so the block "cherry" has an input there.
    Define(3, "OTHER", 1);
    AddField("Far", kFieldCharacter, 3, 0, 10, 20);
    // The fourth argument of MakeAddressBlock is the block's template and the fifth its format
    // flags; "NoFormat" has none and "cherry" sits on template 3.
    for (const CAddressBlock& block : {MakeAddressBlock("banana", {"Street"}, {{6, "B1"}}),
                                       MakeAddressBlock("Apple", {"Street"}, {{6, "A1"}}),
                                       MakeAddressBlock("cherry", {"Far"}, {{6, "C1"}}, 3),
                                       MakeAddressBlock("NoFormat", {"CityLine"}, {{6, "N1"}}, 1, 0),
                                       MakeAddressBlock("Broken", {"Company"}, {{6, "X1"}})})
        ASSERT_TRUE(ApplyAddressBlock(nullptr, &block, &table)) << block.GetName();
    // The input of "Broken" goes away.
    const CDisplayField gone(*table.FindDisplayField("Company"), true);
    // Applying Company's display field copied with true takes Company away; RelinkAddressBlocks
    // then runs so the block list sees the missing input.
    ASSERT_TRUE(table.ApplyFieldChange(&gone, nullptr, true));
    RelinkAddressBlocks(&table);

    // Template 1 only, so "cherry" on template 3 is left out.
    auto dialog = OpenDialog(1);
    // Sorted without regard to case: "banana" falls between "Apple" and "Broken".
    EXPECT_EQ(Entries(*dialog), (std::vector<std::string>{"Apple", "banana", "Broken", "NoFormat"}));
    // The first entry is selected when the dialog opens.
    EXPECT_EQ(dialog->GetSelectedName(), "Apple");
    const CListBoxEx* list = dialog->List();
    EXPECT_TRUE(list->IsItemValid(0));
    EXPECT_TRUE(list->IsItemValid(1));
    // Entry 2, "Broken", has lost its input and is marked invalid.
    EXPECT_FALSE(list->IsItemValid(2));
    EXPECT_TRUE(list->IsItemValid(3)) << "a block without formats is listed normally";
    SelectEntry(*dialog, "Broken");
    // An invalid block's description starts with the invalid-object text before its input fields.
    EXPECT_TRUE(dialog->Description()->toPlainText().startsWith(
        QStringLiteral("*** INVALID OBJECT ***\nPress 'Edit' to examine the object and make changes to fix the "
                       "problem.\n\nInput Fields:")));
    SelectEntry(*dialog, "NoFormat");
    EXPECT_TRUE(dialog->Description()->toPlainText().startsWith(QStringLiteral("Input Fields:")));

    // Level -1 lists the blocks of every template, "cherry" included, in the same case-blind
    // order.
    auto all = OpenDialog(-1);
    EXPECT_EQ(Entries(*all), (std::vector<std::string>{"Apple", "banana", "Broken", "cherry", "NoFormat"}));
}

TEST_F(AddressBlockDialog, DeletingTheLastEntrySelectsTheOneBefore)
{
    UseCustomerReport();
    for (const CAddressBlock& block :
         {MakeAddressBlock("A", {"Street"}, {{6, "A1"}}), MakeAddressBlock("B", {"Street"}, {{6, "B1"}})})
        ASSERT_TRUE(ApplyAddressBlock(nullptr, &block, &table));
    auto dialog = OpenDialog();
    SelectEntry(*dialog, "B");
    Click(*dialog, kIdDelete);
    // Deleting the last entry selects the one before it, and the deleted block's output field B1
    // leaves the table.
    EXPECT_EQ(dialog->GetSelectedName(), "A");
    EXPECT_EQ(table.FindField("B1"), nullptr);
    Click(*dialog, kIdDelete);
    // With no entry left the selection is empty and Delete is disabled.
    EXPECT_EQ(dialog->GetSelectedName(), "");
    EXPECT_FALSE(Control<QPushButton>(*dialog, kIdDelete)->isEnabled());
    EXPECT_EQ(GetAddressBlockList().GetCount(), 0);
    Click(*dialog, kIdOk);
    // OK after the deletions returns IDOK.
    EXPECT_EQ(dialog->result(), IDOK);
}

TEST_F(AddressBlockDialog, TheModalDialogOutlivesTheWizardItHidesBehind)
{
    UseCustomerReport();
    ApplyShip();
    // Run modally through exec() rather than shown, so the wizard opens on top of a running modal
    // dialog.
    CSelectAddressBlockDialog dialog(Context());
    bool hiddenDuringEdit = false;
    // Queued before exec() so it runs inside the dialog's event loop once the dialog is showing.
    QTimer::singleShot(0, [&] {
        SelectEntry(dialog, "Ship");
        OnSheet([&](CAddressBlockPropertiesSheet& sheet) {
            // Read while the wizard runs: the dialog hides behind it.
            hiddenDuringEdit = !dialog.isVisible();
            sheet.OnCancel();
        });
        Click(dialog, kIdEdit);
        // Still running after the wizard closed: Cancel ends it.
        QTimer::singleShot(0, [&] { Click(dialog, kIdCancel); });
    });
    // Cancel with nothing changed returns IDCANCEL.
    EXPECT_EQ(dialog.exec(), IDCANCEL);
    EXPECT_TRUE(sheetSeen);
    EXPECT_TRUE(hiddenDuringEdit);
}

TEST_F(AddressBlockDialog, EntryPointNeedsAFieldTable)
{
    CObjectListContext context;
    // Called with a null first argument, the entry point must return IDCANCEL.
    EXPECT_EQ(RunAddressBlocksDialog(nullptr, context), IDCANCEL);
}

} // namespace
} // namespace addressblocktest
