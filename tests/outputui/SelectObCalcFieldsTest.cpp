// The Calculated Fields dialog over a real report: fields added, renamed,
// duplicated and deleted through the style question and the field sheet
// reach the field table at once, Cancel puts back the fields, the address
// blocks, the templates' filters and the output tree's data items exactly,
// and the list is sorted without regard to case with the fields that are
// not valid in the error colour.

#include "FieldTableInUse.h"
#include "MappingDumps.h"
#include "buildengine/ExtractionFixture.h"

#include "buildengine/WorkDbContext.h"
#include "core/Messages.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/ListBoxEx.h"
#include "engine/AddressBlock.h"
#include "engine/AddressBlockList.h"
#include "engine/AddressField.h"
#include "engine/ApplyAddressBlock.h"
#include "engine/DisplayField.h"
#include "engine/LookupField.h"
#include "engine/ParseContext.h"
#include "engine/TemplateFieldLists.h"
#include "outputui/FieldGeneralPage.h"
#include "outputui/FieldPropertiesSheet.h"
#include "outputui/FieldStyleDialogs.h"
#include "outputui/FormulaPage.h"
#include "outputui/InsertRichEditCtrl.h"
#include "outputui/SelectVfDialog.h"
#include "outputui/TableLookupGrid.h"
#include "outputui/TableLookupPage.h"
#include "resources/StringTable.h"
#include "schema/ElementTree.h"
#include "support/MakeAddressBlock.h"
#include "support/SelectListEntry.h"

#include "tests/support/OutsideCharacterSet.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace tarnwick;

// Drives the calculated-fields list dialog end to end over a report built through the
// ExtractionFixture base. WhenModalCalc queues a zero-delay timer that fires inside the event loop
// of the next modal window. A handler queues the next handler before it clicks the button that
// opens that window, so the style question and the field sheet are each reached in turn.
// TableDump, BlockDump, FilterDump and ElementDump snapshot the field table, address blocks,
// filters and output tree as strings before a change, and Cancel must make them match again.
// Column builds a template's work table and evaluates named fields row by row, while two counters
// fed by the dialog's context callbacks record column rebuilds and profile marks.
constexpr int kIdNewButton = 8200;
// CalcControl looks each of these ids up as an object name through QString::number(id), so a
// button the dialog names differently is reported as a failure and not clicked.
constexpr int kIdEditButton = 8201;
constexpr int kIdDeleteButton = 8202;
constexpr int kIdDuplicateButton = 8208;

// Runs `act` on the modal widget of type T once it runs; any other modal
// widget is closed, so that nothing waits on a window the test did not expect.
template <typename T>
void WhenModalCalc(std::function<void(T&)> act, bool* seen = nullptr)
{
    // A zero-delay single shot runs on the first pass of an event loop. For a caller that then
    // clicks a button opening a modal, that is the modal's own loop, so act sees the window
    // already running. Moving act into the lambda keeps the callable alive after the caller
    // returns.
    QTimer::singleShot(0, [act = std::move(act), seen] {
        // qobject_cast gives null when the active modal is of another type, which sends control to
        // the else branch and records seen as false.
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (seen)
            *seen = modal != nullptr;
        if (modal) {
            act(*modal);
            // Never leave the dialog waiting on the window.
            if (auto* cancel = modal->template findChild<QPushButton*>(QString::number(kIdCancel));
                cancel && modal->isVisible())
                cancel->click();
            // Closing is the fallback for a modal that has no control named kIdCancel or that
            // stayed open after the click, so the caller's blocked click returns.
            if (modal->isVisible())
                modal->close();
        } else if (QWidget* other = QApplication::activeModalWidget()) {
            other->close();
        }
    });
}

// A missing id is logged as a non-fatal failure and null is returned; callers that use the result
// without checking rely on the control being there.
template <typename T>
T* CalcControl(QWidget& parent, int id)
{
    auto* control = parent.findChild<T*>(QString::number(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

// Events are processed after the click so the dialog's reactions, such as list refresh, selection
// and focus, are in place before the next check. A click that opens a modal returns only once that
// modal has ended.
void ClickCalc(QWidget& parent, int id)
{
    if (QPushButton* button = CalcControl<QPushButton>(parent, id))
        button->click();
    QApplication::processEvents();
}

// Holds a report and field table from ExtractionFixture, an output tree in elements, and counters
// that the dialog's context callbacks increment.
class CalcFieldsDialog : public ExtractionFixture {
protected:
    void SetUp() override
    {
        ExtractionFixture::SetUp();
        // Built from the fixture's table and element tree; TearDown resets it before the base
        // fixture tears down what it was built from.
        tableInUse.emplace(table, elements);
        // The sheet's last-page title is static state. Clearing it here and in TearDown stops a
        // title set by one test, as the proposed-names test sets Formula, from choosing the
        // opening page in another.
        CFieldPropertiesSheet::SetLastPageTitle(QString());
    }
    void TearDown() override
    {
        // A modal left open by a failed step is closed, so the next test does not find it as the
        // active modal widget.
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        CFieldPropertiesSheet::SetLastPageTitle(QString());
        tableInUse.reset();
        ExtractionFixture::TearDown();
    }

    // Three customers of three lines each (name with the trap, street,
    // city line), a second template of order lines, calculated fields on
    // both, a block whose input is a calculated field, a filter and an
    // output tree that name calculated fields.
    void UseCustomerReport()
    {
        UseReport({{
            Place({{0, "CUSTOMER"}, {10, "Acme Corporation"}}),
            Place({{10, "12 Main Street"}}),
            Place({{10, "Springfield, IL 62704"}}),
            Place({{0, "ORDER"}, {10, "17"}}),
            Place({{0, "CUSTOMER"}, {10, "Maple Leaf Trading"}}),
            Place({{10, "400 Bay Street"}}),
            Place({{10, "Toronto, ON  M5H 2Y4"}}),
            Place({{0, "ORDER"}, {10, "4"}}),
            Place({{0, "CUSTOMER"}, {10, "Harbour Supplies"}}),
            Place({{10, "1 Quay Road"}}),
            Place({{10, "Boston, MA 02110-1234"}}),
        }});
        Define(1, "CUSTOMER", 3);
        GetLevelArray()[1].SetName("Customers");
        Define(2, "ORDER", 1);
        GetLevelArray()[2].SetName("Orders");
        AddField("Company", kFieldCharacter, 1, 0, 10, 30);
        AddField("Street", kFieldCharacter, 1, 1, 10, 30);
        AddField("CityLine", kFieldCharacter, 1, 2, 10, 30);
        AddField("Qty", kFieldNumeric, 2, 0, 10, 5);
        // Town copies CityLine and Label builds on Town, so renaming or deleting Town reaches
        // Label. Double sits on template 2 and must stay out of a level-1 list.
        AddFormula("Town", "CityLine", kFieldCharacter, 1);
        AddFormula("Label", "Company + \" / \" + Town", kFieldCharacter, 1);
        AddFormula("Double", "Qty * 2", kFieldNumeric, 2);
    }

    CFormulaField* AddFormula(const std::string& name, const std::string& expression, int type, int level)
    {
        // Character fields get length 60 and numeric fields 18; the table dump records the length,
        // so Cancel must restore it as created.
        auto owned = std::make_unique<CFormulaField>(name, type, type == kFieldNumeric ? 18 : 60, 0, true);
        owned->SetLevel(level);
        // The raw pointer is taken before the move because owned is empty afterwards; it is still
        // needed to compile once the table has the field.
        CFormulaField* field = owned.get();
        std::unique_ptr<CTableField> base = std::move(owned);
        EXPECT_TRUE(table.AddField(base)) << name;
        // Compiled after AddField, with a context over the table, so the expression can name other
        // fields, calculated ones included. A bad expression leaves the field invalid rather than
        // stopping here, which the invalid-field test relies on.
        CParseContext context(&table);
        field->Compile(expression, &context);
        return field;
    }

    void AddShipBlock()
    {
        // Block Ship takes Street and Town as input and has ShipCity and ShipRegion as outputs.
        // Town's rename and deletion must therefore reach its input list, and Cancel must put that
        // list back.
        const CAddressBlock block = testsupport::MakeAddressBlock(
            "Ship", {"Street", "Town"}, {{kAddressCity, "ShipCity"}, {kAddressRegion, "ShipRegion"}});
        ASSERT_TRUE(ApplyAddressBlock(nullptr, &block, &table));
    }

    void MapElements()
    {
        CElementTreeItem* root = elements.InsertElement(CElementNode("Customers"), nullptr);
        CElementNode customer("Customer");
        // The per-key-value trigger names Town, so a rename of Town must change the tree; the
        // rename step checks this by ElementDump differing.
        customer.SetTrigger(kTriggerPerKeyValue, 1, {"Town", "Company"});
        CDatum town("Town", kDatumAttribute);
        town.SetLevel(1);
        town.SetFieldName("Town");
        customer.AddDatum(town);
        CDatum label("Label", kDatumText);
        label.SetLevel(1);
        label.SetFieldName("Label");
        customer.AddDatum(label);
        elements.InsertElement(customer, root);
    }

    // The callbacks only count calls. The tests read columnRebuilds and profileChanges to see
    // whether the dialog reported a change; level -1 asks for every template's fields.
    CObjectListContext Context(int level)
    {
        CObjectListContext context;
        context.fields = &table;
        context.elements = &elements;
        context.level = level;
        context.rebuildColumns = [this] { ++columnRebuilds; };
        context.profileModified = [this] { ++profileChanges; };
        return context;
    }

    std::unique_ptr<CSelectVfDialog> OpenDialog(int level = 1)
    {
        auto dialog = std::make_unique<CSelectVfDialog>(Context(level));
        // Shown modeless, with events processed so the list is filled before the test reads it;
        // the buttons then open their modals through ClickCalc.
        dialog->show();
        QApplication::processEvents();
        return dialog;
    }

    // ---- Driving the sheet ----
    // Name, type and formula typed into the sheet, then OK; true when it closed.
    static bool FillFormulaSheet(CFieldPropertiesSheet& sheet, const QString& name, const QString& type,
                                 const QString& expression)
    {
        // A null QString, as {} gives, leaves that part as the sheet proposed it; only a non-null
        // value is typed, even an empty one.
        if (!name.isNull()) {
            // The name field is on the first tab. Events are processed after the switch so that
            // page's controls are in place before CalcControl looks for them.
            sheet.TabControl()->setCurrentIndex(0);
            QApplication::processEvents();
            CalcControl<QLineEdit>(sheet, kIdFieldName)->setText(name);
        }
        if (!type.isNull()) {
            auto* types = CalcControl<QComboBox>(sheet, kIdFieldType);
            types->setCurrentIndex(types->findText(type));
        }
        if (!expression.isNull()) {
            sheet.TabControl()->setCurrentIndex(1);
            QApplication::processEvents();
            // A sheet with no formula page, such as a lookup's, skips the expression.
            if (sheet.FormulaPage())
                sheet.FormulaPage()->Editor().Expression()->SetText(expression);
        }
        ClickCalc(sheet, kIdOk);
        // True only if OK closed the sheet. A refused name keeps the sheet open, which the
        // character-set test reads as a refusal.
        return !sheet.isVisible();
    }

    // New: the style question answered, then the sheet filled.
    void NewFormula(CSelectVfDialog& dialog, const QString& name, const QString& expression,
                    const QString& type = QStringLiteral("Character"))
    {
        bool styleSeen = false;
        bool sheetSeen = false;
        bool closed = false;
        // Starts true so the check can fail only through the sheet's own observation; if the sheet
        // never runs, sheetSeen fails instead.
        bool hiddenWhileOpen = true;
        WhenModalCalc<CCalcFieldStyleDlg>(
            [&](CCalcFieldStyleDlg& style) {
                // Choosing the formula style gives the sheet that follows a formula page.
                CalcControl<QRadioButton>(style, kIdStyleFormula)->setChecked(true);
                WhenModalCalc<CFieldPropertiesSheet>(
                    [&](CFieldPropertiesSheet& sheet) {
                        // The list dialog must hide while its sheet is open and be shown again
                        // afterwards, which the last check below confirms.
                        hiddenWhileOpen = !dialog.isVisible();
                        closed = FillFormulaSheet(sheet, name, type, expression);
                    },
                    &sheetSeen);
                // No events here: the sheet's turn comes once it runs.
                CalcControl<QPushButton>(style, kIdOk)->click();
            },
            &styleSeen);
        // Blocks until the style dialog and the sheet it opens have both ended, each handled by
        // the timers queued above.
        ClickCalc(dialog, kIdNewButton);
        EXPECT_TRUE(styleSeen);
        EXPECT_TRUE(sheetSeen);
        EXPECT_TRUE(closed) << name.toStdString();
        EXPECT_TRUE(hiddenWhileOpen);
        EXPECT_TRUE(dialog.isVisible());
    }

    // Edit or Duplicate of the selected entry with the sheet's changes.
    bool RunSheetFrom(CSelectVfDialog& dialog, int button, const QString& name, const QString& expression = {})
    {
        bool seen = false;
        bool closed = false;
        // No type is passed, so an edit or duplicate keeps the field's type.
        WhenModalCalc<CFieldPropertiesSheet>(
            [&](CFieldPropertiesSheet& sheet) { closed = FillFormulaSheet(sheet, name, {}, expression); }, &seen);
        ClickCalc(dialog, button);
        EXPECT_TRUE(seen);
        return closed;
    }

    static std::vector<std::string> Entries(const CSelectVfDialog& dialog)
    {
        std::vector<std::string> names;
        // Converted to Windows-1252 bytes so the entries compare with the table's std::string
        // names.
        for (int i = 0; i < dialog.List()->GetCount(); ++i)
            names.push_back(cp1252::fromQString(dialog.List()->GetText(i)));
        return names;
    }
    static void SelectEntry(CSelectVfDialog& dialog, const std::string& name)
    {
        testsupport::SelectListEntry(*dialog.List(), name);
    }

    // ---- What Cancel must put back ----
    std::vector<std::string> TableDump() const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < table.GetFieldCount(); ++i) {
            const CTableField* field = table.GetField(i);
            const CDisplayField* display = table.FindDisplayFieldFor(field);
            // One row per field. For example, Town gives Town|1|<type>|60|1|1|CityLine, and the
            // display column, width and hidden flag are appended when a display field exists;
            // bools print as 0 or 1.
            std::string row = field->GetName() + "|" + std::to_string(field->IsCalculated()) + "|" +
                              std::to_string(field->GetType()) + "|" + std::to_string(field->GetLength()) + "|" +
                              std::to_string(field->GetLevel()) + "|" + std::to_string(field->IsValid());
            // The cast is made only for fields that report IsCalculated, and their expression then
            // joins the row.
            if (field->IsCalculated())
                row += "|" + static_cast<const CCalcField*>(field)->GetExpression();
            if (display)
                row += "|" + std::to_string(display->GetColumn()) + "|" + std::to_string(display->GetDisplayWidth()) +
                       "|" + std::to_string(display->IsHidden());
            rows.push_back(row);
        }
        return rows;
    }
    static std::vector<std::string> BlockDump()
    {
        std::vector<std::string> rows;
        // The list comes from GetAddressBlockList rather than a member, so this dump needs no
        // fixture state and is static.
        const CAddressBlockList& blocks = GetAddressBlockList();
        for (int i = 0; i < blocks.GetCount(); ++i) {
            const CAddressBlock* block = blocks.GetAt(i);
            std::string row = std::to_string(block->GetId()) + "|" + block->GetName() + "|" +
                              std::to_string(block->GetLevel()) + "|" + std::to_string(block->GetState());
            for (const std::string& name : block->GetInputFieldNames())
                row += "|in " + name;
            // Every output slot is written, empty ones too, so a cleared or moved output changes
            // the row.
            for (int o = 0; o < kAddressOutputCount; ++o)
                row += "|" + block->GetOutputFieldName(o);
            rows.push_back(row);
        }
        return rows;
    }
    std::vector<std::string> ElementDump() const { return outputtest::DumpElements(elements); }
    static std::vector<std::string> FilterDump() { return outputtest::DumpFilters(); }

    // Each row of the template's table as the table view reads it, the
    // calculated fields evaluated over the row.
    std::vector<std::string> Column(int level, const std::vector<std::string>& names)
    {
        // The template's work table is built first; a failed build is recorded, but the query is
        // still tried.
        EXPECT_TRUE(Build(level));
        std::vector<std::string> rows;
        CWorkDbContext context(&table, false);
        // Tables are named L plus the level, so L1 holds the customers.
        if (!context.OpenQuery("L" + std::to_string(level), level)) {
            ADD_FAILURE() << "no table";
            return rows;
        }
        for (bool more = context.MoveFirst(); more; more = context.MoveNext()) {
            std::string row;
            for (const std::string& name : names) {
                CTableField* field = table.FindField(name);
                Variant value;
                // Addresses are compared, not text, so the separator goes before every name but
                // the first even when names repeat. For example, {Label, ShipCity} gives "Label
                // value|ShipCity value".
                if (&name != &names.front())
                    row += '|';
                row += field && field->Evaluate(value, &context) ? GetVariantText(value) : "<none>";
            }
            rows.push_back(row);
        }
        // Disconnected before returning so the query does not outlive this call.
        context.Disconnect();
        return rows;
    }

    CElementTree elements;
    std::optional<FieldTableInUse> tableInUse;
    // Incremented by the context's rebuildColumns and profileModified callbacks.
    int columnRebuilds = 0;
    int profileChanges = 0;
};

TEST_F(CalcFieldsDialog, ListsTheTemplatesCalculatedFieldsSortedWithoutRegardToCase)
{
    UseCustomerReport();
    // Three names that test ordering without regard to case: a lower-case name, a capitalised one
    // and a leading underscore.
    AddFormula("apple", "Company", kFieldCharacter, 1);
    AddFormula("Banana", "Company", kFieldCharacter, 1);
    AddFormula("_under", "Company", kFieldCharacter, 1);
    auto dialog = OpenDialog(1);
    EXPECT_EQ(dialog->windowTitle(), "Calculated Fields");
    EXPECT_EQ(dialog->ListCaption()->text(), "&Field");
    // Template 2's field, the report fields and "count" are not listed.
    EXPECT_EQ(Entries(*dialog), (std::vector<std::string>{"_under", "apple", "Banana", "Label", "Town"}));
    // The first entry is selected when the dialog opens.
    EXPECT_EQ(dialog->GetSelectedName(), "_under");
    // Level -1 lists every template's calculated fields, so Double from template 2 joins the list.
    auto all = OpenDialog(-1);
    EXPECT_EQ(Entries(*all), (std::vector<std::string>{"_under", "apple", "Banana", "Double", "Label", "Town"}));
}

TEST_F(CalcFieldsDialog, AFieldThatIsNotValidIsDrawnInTheErrorColourAndSaysSo)
{
    UseCustomerReport();
    // "+*" does not parse, so the field is added but stays invalid.
    AddFormula("Broken", "Company +* 3", kFieldCharacter, 1);
    ASSERT_FALSE(table.FindField("Broken")->IsValid());
    auto dialog = OpenDialog(1);
    ASSERT_EQ(Entries(*dialog), (std::vector<std::string>{"Broken", "Label", "Town"}));
    // Index 0 is Broken, which comes first in sorted order.
    EXPECT_FALSE(dialog->List()->IsItemValid(0));
    EXPECT_EQ(dialog->List()->GetItemTextColor(0), dialog->List()->GetErrorColor());
    EXPECT_TRUE(dialog->List()->IsItemValid(1));
    EXPECT_NE(dialog->List()->GetItemTextColor(1), dialog->List()->GetErrorColor());
    // Broken is selected on open, so the description shows the invalid text.
    const QString invalid = dialog->Description()->toPlainText();
    EXPECT_TRUE(invalid.startsWith("*** INVALID OBJECT ***\nPress 'Edit' to examine the object and make changes to "
                                   "fix the problem.\n\n"))
        << invalid.toStdString();
    SelectEntry(*dialog, "Label");
    const QString valid = dialog->Description()->toPlainText();
    EXPECT_FALSE(valid.contains("INVALID")) << valid.toStdString();
    EXPECT_FALSE(valid.isEmpty());

    // Deleting Town breaks Label, which turns red.
    SelectEntry(*dialog, "Town");
    ClickCalc(*dialog, kIdDeleteButton);
    // Town is gone, while Label, whose formula used Town, stays in the list but is no longer
    // valid.
    EXPECT_EQ(Entries(*dialog), (std::vector<std::string>{"Broken", "Label"}));
    EXPECT_FALSE(dialog->List()->IsItemValid(1));
}

TEST_F(CalcFieldsDialog, AddRenameDuplicateDeleteThenCancelPutsEverythingBackExactly)
{
    UseCustomerReport();
    AddShipBlock();
    // The filter names Town, so a rename must rewrite it and Cancel must restore the old text.
    SetFilter(1, "HasTown", "Town <> \"\"");
    MapElements();
    // Snapshots taken before the dialog opens; after Cancel, each must come back unchanged.
    const std::vector<std::string> tableBefore = TableDump();
    const std::vector<std::string> blocksBefore = BlockDump();
    const std::vector<std::string> filtersBefore = FilterDump();
    const std::vector<std::string> elementsBefore = ElementDump();
    // ShipCity shows the block working from Town's value; for example, Springfield comes from
    // "Springfield, IL 62704".
    EXPECT_EQ(Column(1, {"Label", "ShipCity"}),
              (std::vector<std::string>{"Acme Corporation / Springfield, IL 62704|Springfield",
                                        "Maple Leaf Trading / Toronto, ON  M5H 2Y4|Toronto",
                                        "Harbour Supplies / Boston, MA 02110-1234|Boston"}));

    auto dialog = OpenDialog(1);
    // Add.
    NewFormula(*dialog, "Loud", "Company + \"!\"");
    EXPECT_EQ(Entries(*dialog), (std::vector<std::string>{"Label", "Loud", "Town"}));
    // The new field becomes the selection.
    EXPECT_EQ(dialog->GetSelectedName(), "Loud");
    ASSERT_NE(table.FindField("Loud"), nullptr);
    EXPECT_EQ(table.FindField("Loud")->GetLevel(), 1);
    // Column builds the table while the dialog is still open, so the new field already evaluates
    // over the data.
    EXPECT_EQ(Column(1, {"Loud"}),
              (std::vector<std::string>{"Acme Corporation!", "Maple Leaf Trading!", "Harbour Supplies!"}));
    // Rename: the formula using it, the block's input, the filter and the
    // output tree all follow.
    SelectEntry(*dialog, "Town");
    ASSERT_TRUE(RunSheetFrom(*dialog, kIdEditButton, QStringLiteral("City")));
    EXPECT_EQ(Entries(*dialog), (std::vector<std::string>{"City", "Label", "Loud"}));
    EXPECT_EQ(dialog->GetSelectedName(), "City");
    EXPECT_EQ(static_cast<const CCalcField*>(table.FindField("Label"))->GetExpression(), "Company + \" / \" + City");
    EXPECT_EQ(GetAddressBlockList().FindByName("Ship")->GetInputFieldNames(),
              (std::vector<std::string>{"Street", "City"}));
    EXPECT_EQ(GetLevelArray()[1].GetCriteria().GetExpression(), "City <> \"\"");
    // The tree named Town in its trigger and in both data items' fields, so it must differ after
    // the rename.
    EXPECT_NE(ElementDump(), elementsBefore);
    // Duplicate.
    SelectEntry(*dialog, "Label");
    // Duplicate copies the selected Label's expression and level; only the name is typed.
    ASSERT_TRUE(RunSheetFrom(*dialog, kIdDuplicateButton, QStringLiteral("Label2")));
    EXPECT_EQ(Entries(*dialog), (std::vector<std::string>{"City", "Label", "Label2", "Loud"}));
    ASSERT_NE(table.FindField("Label2"), nullptr);
    EXPECT_EQ(static_cast<const CCalcField*>(table.FindField("Label2"))->GetExpression(),
              "Company + \" / \" + City");
    EXPECT_EQ(table.FindField("Label2")->GetLevel(), 1);
    // Delete: the block loses its input.
    SelectEntry(*dialog, "City");
    ClickCalc(*dialog, kIdDeleteButton);
    EXPECT_EQ(Entries(*dialog), (std::vector<std::string>{"Label", "Label2", "Loud"}));
    // City came first, so after its deletion the entry now first, Label, is selected.
    EXPECT_EQ(dialog->GetSelectedName(), "Label");
    EXPECT_EQ(table.FindField("City"), nullptr);
    EXPECT_NE(BlockDump(), blocksBefore);
    // No step raised a message box, including the deletion of a field that other objects use.
    EXPECT_TRUE(messages->boxes().empty());

    ClickCalc(*dialog, kIdCancel);
    EXPECT_FALSE(dialog->isVisible());
    // After changes, Cancel ends with IDOK, unlike an unchanged dialog, which the next test
    // expects to end with IDCANCEL. At least one column rebuild must also have been requested.
    EXPECT_EQ(dialog->result(), IDOK);
    EXPECT_EQ(TableDump(), tableBefore);
    EXPECT_EQ(BlockDump(), blocksBefore);
    EXPECT_EQ(FilterDump(), filtersBefore);
    EXPECT_EQ(ElementDump(), elementsBefore);
    EXPECT_GE(columnRebuilds, 1);
    // The restored fields work over the report again.
    EXPECT_EQ(Column(1, {"Label", "ShipCity"}),
              (std::vector<std::string>{"Acme Corporation / Springfield, IL 62704|Springfield",
                                        "Maple Leaf Trading / Toronto, ON  M5H 2Y4|Toronto",
                                        "Harbour Supplies / Boston, MA 02110-1234|Boston"}));
    // Each of the three customers has a non-empty Town, so the restored filter passes every row.
    EXPECT_EQ(Sql("SELECT _filter FROM L1 ORDER BY _line"), (std::vector<std::string>{"1", "1", "1"}));
}

TEST_F(CalcFieldsDialog, OkOrCancelWithoutAChangeEndWithCancelAndMarkNothing)
{
    UseCustomerReport();
    // Runs once ending with OK and once with Cancel. The counters are shared, so the zeros checked
    // at the end cover both runs.
    for (int button : {kIdOk, kIdCancel}) {
        auto dialog = OpenDialog(1);
        // A sheet cancelled and a sheet closed with OK on an unchanged field change nothing.
        SelectEntry(*dialog, "Town");
        // First edit: the sheet is cancelled.
        WhenModalCalc<CFieldPropertiesSheet>([](CFieldPropertiesSheet& sheet) { ClickCalc(sheet, kIdCancel); });
        ClickCalc(*dialog, kIdEditButton);
        // Second edit: the sheet's OK with nothing typed, which must not count as a change.
        EXPECT_TRUE(RunSheetFrom(*dialog, kIdEditButton, {}));
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_FALSE(dialog->IsChanged());
        ClickCalc(*dialog, button);
        EXPECT_FALSE(dialog->isVisible());
        // With no change, even OK ends the dialog with IDCANCEL.
        EXPECT_EQ(dialog->result(), IDCANCEL) << button;
    }
    EXPECT_EQ(profileChanges, 0);
    EXPECT_EQ(columnRebuilds, 0);
}

TEST_F(CalcFieldsDialog, OkAfterAChangeEndsWithOkAndMarksTheProfile)
{
    UseCustomerReport();
    auto dialog = OpenDialog(1);
    SelectEntry(*dialog, "Label");
    ClickCalc(*dialog, kIdDeleteButton);
    // Taken after the delete, so the check covers what OK itself does.
    const int changesBefore = profileChanges;
    ClickCalc(*dialog, kIdOk);
    EXPECT_EQ(dialog->result(), IDOK);
    EXPECT_GT(profileChanges, changesBefore);
    EXPECT_EQ(table.FindField("Label"), nullptr);
}

TEST_F(CalcFieldsDialog, DeletingTheLastEntrySelectsTheOneBeforeAndTheOnlyOneLeavesNewWithTheFocus)
{
    UseCustomerReport();
    // At level 2 the list starts with only Double.
    auto dialog = OpenDialog(2);
    // Activated so that focus moves inside the dialog can be checked through focusWidget.
    dialog->activateWindow();
    QApplication::processEvents();
    // Triple is added to the table after the dialog has opened, and it does not appear among the
    // entries that follow.
    AddFormula("Triple", "Qty * 3", kFieldNumeric, 2);
    NewFormula(*dialog, "Zed", "Qty * 4", QStringLiteral("Numeric"));
    ASSERT_EQ(Entries(*dialog), (std::vector<std::string>{"Double", "Zed"}));
    SelectEntry(*dialog, "Zed");
    ClickCalc(*dialog, kIdDeleteButton);
    // Zed was last, so the entry before it, Double, takes the selection.
    EXPECT_EQ(dialog->GetSelectedName(), "Double");
    // As a click would, the button takes the focus, and loses it disabled.
    CalcControl<QPushButton>(*dialog, kIdDeleteButton)->setFocus();
    ClickCalc(*dialog, kIdDeleteButton);
    // With the only entry gone, the list is empty, no name is selected, and the buttons that need
    // a selection are disabled.
    EXPECT_TRUE(Entries(*dialog).empty());
    EXPECT_EQ(dialog->GetSelectedName(), "");
    for (int id : {kIdEditButton, kIdDeleteButton, kIdDuplicateButton})
        EXPECT_FALSE(CalcControl<QPushButton>(*dialog, id)->isEnabled()) << id;
    EXPECT_TRUE(dialog->Description()->toPlainText().isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), CalcControl<QPushButton>(*dialog, kIdNewButton));
}

TEST_F(CalcFieldsDialog, ANameWithACharacterOutsideWindows1252IsRefusedWithTheNamesMessage)
{
    UseCustomerReport();
    auto dialog = OpenDialog(1);
    SelectEntry(*dialog, "Town");
    // A Greek capital omega has no Windows-1252 byte: refused, the sheet stays open.
    bool refused = false;
    WhenModalCalc<CFieldPropertiesSheet>([&](CFieldPropertiesSheet& sheet) {
        // The sheet stays open on the refused name, so FillFormulaSheet returns false; Cancel then
        // closes it.
        refused = !FillFormulaSheet(sheet, QString::fromUtf8("T\xCE\xA9wn"), {}, {});
        ClickCalc(sheet, kIdCancel);
    });
    ClickCalc(*dialog, kIdEditButton);
    EXPECT_TRUE(refused);
    ASSERT_FALSE(messages->boxes().empty());
    // The first message box must name the character that is outside the set.
    EXPECT_TRUE(testsupport::NamesCharactersOutsideTheSet(messages->boxes().front(), QString::fromUtf8("\xCE\xA9")));
    EXPECT_NE(table.FindField("Town"), nullptr);
    EXPECT_EQ(Entries(*dialog), (std::vector<std::string>{"Label", "Town"}));
    // The refused rename leaves the field, the list and the change flag as they were.
    EXPECT_FALSE(dialog->IsChanged());
    // Nor does a new field take such a name.
    const size_t shown = messages->boxes().size();
    bool newRefused = false;
    WhenModalCalc<CCalcFieldStyleDlg>([&](CCalcFieldStyleDlg& style) {
        WhenModalCalc<CFieldPropertiesSheet>([&](CFieldPropertiesSheet& sheet) {
            // Type and formula are filled as well, so the name is the only thing wrong.
            newRefused = !FillFormulaSheet(sheet, QString::fromUtf8("\xE4\xB8\xAD"), QStringLiteral("Character"),
                                           QStringLiteral("Company"));
            ClickCalc(sheet, kIdCancel);
        });
        CalcControl<QPushButton>(style, kIdOk)->click();
    });
    ClickCalc(*dialog, kIdNewButton);
    EXPECT_TRUE(newRefused);
    ASSERT_GT(messages->boxes().size(), shown);
    // Only the box raised by the new field is read, found at the count taken before it.
    EXPECT_TRUE(testsupport::NamesCharactersOutsideTheSet(messages->boxes()[shown], QString::fromUtf8("\xE4\xB8\xAD")));
    EXPECT_EQ(Entries(*dialog), (std::vector<std::string>{"Label", "Town"}));
}

TEST(CalcFieldsDialogTexts, EveryTextTheListDialogsLoadIsInTheStringTable)
{
    // Each id must load a non-empty string.
    for (unsigned id : {kTextCalcFieldsTitle, kTextCalcFieldsCaption, 2093u})
        EXPECT_FALSE(LoadResString(id).empty()) << id;
    EXPECT_EQ(LoadResString(kTextCalcFieldsTitle), "Calculated Fields");
    EXPECT_EQ(LoadResString(kTextCalcFieldsCaption), "&Field");
    // The table must stay sorted, as checked by the resources helper.
    EXPECT_TRUE(resources::stringTableIsSorted());
}

} // namespace

namespace {

TEST_F(CalcFieldsDialog, DuplicateAndNewLookupTakeTheSheetsProposedNames)
{
    UseCustomerReport();
    // Makes the sheet open on the Formula page, so OK at once accepts whatever the sheet proposes
    // there.
    CFieldPropertiesSheet::SetLastPageTitle(QStringLiteral("Formula"));
    auto dialog = OpenDialog(1);
    // OK at once on the page used last: the copy takes the name the sheet proposes.
    SelectEntry(*dialog, "Label");
    EXPECT_TRUE(RunSheetFrom(*dialog, kIdDuplicateButton, {}));
    // The copy takes the name the sheet proposed, and Label's expression is kept.
    EXPECT_EQ(Entries(*dialog), (std::vector<std::string>{"Formula001", "Label", "Town"}));
    ASSERT_NE(table.FindField("Formula001"), nullptr);
    EXPECT_EQ(static_cast<const CCalcField*>(table.FindField("Formula001"))->GetExpression(),
              "Company + \" / \" + Town");
    EXPECT_TRUE(table.FindField("Formula001")->IsValid());

    // A lookup over Company: character, its input chosen, one row.
    bool sheetSeen = false;
    WhenModalCalc<CCalcFieldStyleDlg>([&](CCalcFieldStyleDlg& style) {
        CalcControl<QRadioButton>(style, kIdStyleLookup)->setChecked(true);
        WhenModalCalc<CFieldPropertiesSheet>(
            [&](CFieldPropertiesSheet& sheet) {
                // An ASSERT inside the lambda returns only from the lambda. WhenModalCalc then
                // cancels or closes the sheet, and sheetSeen still reports that the sheet was
                // reached.
                ASSERT_NE(sheet.LookupPage(), nullptr);
                CalcControl<QLineEdit>(sheet, kIdFieldName)->setText(QStringLiteral("Code"));
                auto* types = CalcControl<QComboBox>(sheet, kIdFieldType);
                types->setCurrentIndex(types->findText("Character"));
                // Tab 1 holds the lookup page, where the input field and the grid are.
                sheet.TabControl()->setCurrentIndex(1);
                QApplication::processEvents();
                auto* input = CalcControl<QComboBox>(sheet, kIdLookupInputField);
                input->setCurrentIndex(input->findText("Company"));
                sheet.LookupPage()->Grid().AddRow("Acme Corporation", "AC");
                ClickCalc(sheet, kIdOk);
            },
            &sheetSeen);
        CalcControl<QPushButton>(style, kIdOk)->click();
    });
    ClickCalc(*dialog, kIdNewButton);
    EXPECT_TRUE(sheetSeen);
    // The new lookup is selected, so the Duplicate below copies it.
    EXPECT_EQ(dialog->GetSelectedName(), "Code");
    const auto* lookup = dynamic_cast<const CLookupField*>(table.FindField("Code"));
    ASSERT_NE(lookup, nullptr);
    EXPECT_EQ(lookup->GetLevel(), 1);
    EXPECT_EQ(lookup->GetInputFieldName(), "Company");
    // Its duplicate keeps the table.
    EXPECT_TRUE(RunSheetFrom(*dialog, kIdDuplicateButton, QStringLiteral("Code2")));
    const auto* copy = dynamic_cast<const CLookupField*>(table.FindField("Code2"));
    ASSERT_NE(copy, nullptr);
    // The copy carries the table's one input row and its one output row.
    EXPECT_EQ(copy->GetInputTexts(), std::vector<std::string>{"Acme Corporation"});
    EXPECT_EQ(copy->GetOutputTexts(), std::vector<std::string>{"AC"});
    EXPECT_TRUE(copy->IsValid());
    EXPECT_EQ(Entries(*dialog), (std::vector<std::string>{"Code", "Code2", "Formula001", "Label", "Town"}));
    // Both look up alike over the report.
    const std::vector<std::string> rows = Column(1, {"Code", "Code2"});
    ASSERT_EQ(rows.size(), 3u);
    // Acme Corporation is the row in the lookup table, so the first customer maps to AC through
    // both fields.
    EXPECT_EQ(rows[0], "AC|AC");
    for (const std::string& row : rows)
        EXPECT_EQ(row.substr(0, row.find('|')), row.substr(row.find('|') + 1)) << row;
}

} // namespace

namespace {

// Formats as "x,y wxh"; for example, QRect(10, 20, 300, 200) gives "10,20 300x200".
std::string PlaceText(const QRect& r)
{
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
}

// What the X server says of the window's manager and frame (xprobe managed),
// for a failure to show; nothing without the probe.
std::string ManagerState(const QWidget& window)
{
    // Set only where a probe program is supplied; without one, a failure carries no extra text.
    const QString probePath = qEnvironmentVariable("TARNWICK_XPROBE");
    if (probePath.isEmpty())
        return {};
    QProcess probe;
    // Asks the probe about this window by its native window id.
    probe.start(probePath, {QStringLiteral("managed"), QString::number(window.winId())});
    // Waits up to 60 s, so a hung probe is reported instead of hanging the test.
    if (!probe.waitForFinished(60000))
        return "; the probe did not answer";
    return "; the probe saw\n" + probe.readAllStandardOutput().trimmed().toStdString();
}

// Run on an X server under a window manager (the xserver tests start one):
// the list dialog hidden while the field sheet is open over it comes back
// where it was, each time, not lower and further right by its frame.
TEST_F(CalcFieldsDialog, ComesBackWhereItWasAfterItsSheetUnderAWindowManager)
{
    // Frames come only from a window manager on X, so other platforms skip the test.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "runs on an X server under a window manager";
    UseCustomerReport();
    QWidget tableView;
    tableView.resize(900, 700);
    tableView.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tableView));
    // Parented to a shown window so the dialog opens over it, as it would over the table view.
    CSelectVfDialog dialog(Context(1), &tableView);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // The frame as the X server has it. The widget's own frameGeometry() keeps
    // the frame it was told of at its last move or resize: moved before the
    // manager framed it (a loaded machine), and framed where it stands, it
    // says "no frame" for good.
    const auto frame = [&] { return dialog.windowHandle()->frameGeometry(); };
    // Placed and framed by the manager. On a loaded machine the manager can
    // take seconds to frame a window: the bound only stops a test that hangs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame() != dialog.geometry(); }, 180000))
        << "no frame from the window manager: frame " << PlaceText(frame()) << ", window "
        << PlaceText(dialog.geometry()) << " (the widget's own frame " << PlaceText(dialog.frameGeometry()) << ")"
        << ManagerState(dialog) << "\nthe table view under it"
        << ManagerState(tableView);
    // Placed for good once the frame stays where it is for a while.
    QRect placed = frame();
    // The frame counts as steady after five 50 ms polls in a row with the same frame, which is 250
    // ms. waited caps the loop at 200 polls, about 10 s, after which placed is used as it stands.
    for (int settled = 0, waited = 0; settled < 5 && waited < 200; ++waited) {
        QTest::qWait(50);
        settled = frame() == placed ? settled + 1 : 0;
        placed = frame();
    }
    // Three rounds are run because a frame offset added on each showing would grow round by round.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        SelectEntry(dialog, "Town");
        bool hidden = false;
        WhenModalCalc<CFieldPropertiesSheet>([&](CFieldPropertiesSheet& sheet) {
            // The dialog must be hidden while its sheet is open.
            hidden = !dialog.isVisible();
            ClickCalc(sheet, kIdCancel);
        });
        ClickCalc(dialog, kIdEditButton);
        EXPECT_TRUE(hidden);
        // The dialog is shown again after the sheet, and exposure is awaited before the frame is
        // read.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        // The manager has had its say once the frame is known again.
        [[maybe_unused]] const bool settled =
            QTest::qWaitFor([&] { return frame() == placed; }, 60000);
        // The wait's result is not asserted; a frame that never settles fails here instead, with
        // both placements printed.
        EXPECT_EQ(PlaceText(frame()), PlaceText(placed));
    }
    // Closes the dialog so the parent window and the fixture tear down with no window open.
    ClickCalc(dialog, kIdCancel);
}

} // namespace
