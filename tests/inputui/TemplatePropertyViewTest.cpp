// The template property pane and the Template Context dialog over the
// process-wide templates, a real field table and a real work database:
// what the pane shows for "(Root)", a template under the root and a child
// template, the context dialog's OK, field edits reaching the work table's
// columns (or not, for calculated fields), Delete's question, Add and the
// filter, and the buttons while a build runs.

#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "core/ShellServices.h"
#include "core/Win1252.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/ListCtrlEx.h"
#include "engine/DisplayField.h"
#include "engine/ElementTreeRenames.h"
#include "engine/FormulaField.h"
#include "engine/LevelArray.h"
#include "engine/LookupField.h"
#include "engine/ParseContext.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "inputui/TemplatePaneFrame.h"
#include "inputui/TemplatePaneText.h"
#include "inputui/TemplatePropertiesDlg.h"
#include "inputui/TemplatePropertyView.h"
#include "outputui/FieldGeneralPage.h"
#include "outputui/FieldPropertiesNames.h"
#include "outputui/FieldPropertiesSheet.h"
#include "outputui/FieldStyleDialogs.h"
#include "resources/StringTable.h"
#include "schema/Datum.h"
#include "schema/ElementTree.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// Implements the pane's frame: the tests set selected, idle and reportLoaded to steer the pane,
// and read the counters to see which notices it sent. It owns the field table and output tree the
// pane works on.
class RecordingPaneFrame : public ITemplatePaneFrame {
public:
    int SelectedTemplate() const override { return selected; }
    bool IsEngineIdle() const override { return idle; }
    CReportDB& ApplicationFields() override { return app; }
    CElementTree* OutputTree() override { return &tree; }
    void OnElementsChanged() override { ++elementsChanged; }
    bool IsReportLoaded() const override { return reportLoaded; }
    void OnTemplatesChanged() override { ++templatesChanged; }
    void SetProfileModified() override { ++modified; }
    void MarkXmlPreviewOutOfDate() override { ++previewOutOfDate; }
    void DefineReportFields(int level) override { reportFieldsFor.push_back(level); }
    void CloseTableRowset() override { ++rowsetsClosed; }
    void SetTableColumnsChanged() override { ++columnsChanged; }
    void SetupTableColumns() override { ++columnsSetUp; }
    void ReapplyTableFilter() override { ++filtersReapplied; }
    // Records each level asked about and answers true for every one, so a filter here is never
    // refused by its evaluation.
    bool EvaluateTemplateFilter(int level) override
    {
        filtersEvaluated.push_back(level);
        return true;
    }

    CReportDB app;
    CElementTree tree;
    int elementsChanged = 0;
    // -1 selects "(Root)", as the first test shows: the list empties and the relation texts say
    // they do not apply.
    int selected = -1;
    bool idle = true;
    bool reportLoaded = true;
    int templatesChanged = 0;
    int modified = 0;
    int previewOutOfDate = 0;
    int rowsetsClosed = 0;
    int columnsChanged = 0;
    int columnsSetUp = 0;
    int filtersReapplied = 0;
    std::vector<int> reportFieldsFor;
    std::vector<int> filtersEvaluated;
};

// Runs `act` on the modal widget of type T that the next call opens; any
// other modal widget is closed, so that no test waits on a dialog it did not expect.
template <typename T>
void WhenModal(std::function<void(T*)> act, bool* seen = nullptr)
{
    // A zero timer fires only once the event loop runs, which is inside the modal loop of the
    // dialog the next press opens, so this must be queued before that press. A modal widget of
    // another type is closed so the test goes on, and seen then reads false.
    QTimer::singleShot(0, [act = std::move(act), seen] {
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (seen)
            *seen = modal != nullptr;
        if (modal)
            act(modal);
        else if (QWidget* other = QApplication::activeModalWidget())
            other->close();
    });
}

// Controls are found by an object name equal to the decimal id; a missing one records a failure
// naming the id.
template <typename T>
T* Control(QWidget* parent, int id)
{
    auto* control = parent->findChild<T*>(QString::number(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

void Press(QWidget* parent, int id)
{
    QTest::mouseClick(Control<QPushButton>(parent, id), Qt::LeftButton);
}

// Orders is set up as the child of Customers, which sits under the root.
constexpr int kCustomers = 1;
constexpr int kOrders = 2;

class TemplatePropertyViewTest : public testing::Test {
protected:
    // The message service is swapped first so every box is recorded, not shown. Orders gets
    // direction 0 and relationship 1, which the pane shows as "precedes" and "Many ... for each".
    // The pane is made last, once the levels and fields it reads exist.
    void SetUp() override
    {
        previous = SetMessageService(messages);
        GetLevelArray().ClearAll();
        CLevelArray& levels = GetLevelArray();
        ASSERT_TRUE(levels[kCustomers].SetDefinition(kCustomers, "Customers", "CUSTOMER", 1, {std::string(40, ' ')},
                                                     0, false, 0, 0));
        ASSERT_TRUE(levels[kOrders].SetDefinition(kOrders, "Orders", "ORDER", 1, {std::string(40, ' ')}, 0, false, 0,
                                                  0));
        ASSERT_TRUE(levels[kOrders].SetParent(kCustomers));
        levels[kOrders].SetDirection(0);
        levels[kOrders].SetRelationship(1);
        frame.app.SetMainTable(true);
        AddReal("Amount", kOrders, 0, 10, kFieldNumeric);
        AddReal("Code", kOrders, 12, 6, kFieldCharacter);
        AddReal("When", kOrders, 20, 8, kFieldDate);
        AddReal("Name", kCustomers, 0, 20, kFieldCharacter);
        // The formula names Amount and the lookup reads Code, so both come after the real fields
        // they use.
        AddFormula("Twice", "Amount * 2", kOrders);
        AddLookup("Region", "Code", kOrders);
        // As a build leaves them.
        frame.app.SetTablesOutOfDate(false);
        // Cleared here and in TearDown so that the sheet page one test left open does not reach
        // the next.
        CFieldPropertiesSheet::SetLastPageTitle(QString());
        pane = std::make_unique<CTemplatePropertyView>(frame);
        pane->resize(500, 400);
        pane->show();
    }
    // Undone in reverse: the pane goes before the work database, the last sheet page, the levels
    // and, last, the message service.
    void TearDown() override
    {
        pane.reset();
        SetWorkDbConnectionString("");
        CFieldPropertiesSheet::SetLastPageTitle(QString());
        GetLevelArray().ClearAll();
        SetMessageService(previous);
    }

    // Numeric fields get length 18 and dates 8, others their width: Amount, width 10, has length
    // 18; Code, width 6, has length 6.
    void AddReal(const std::string& name, int level, int offset, int width, int type)
    {
        const int length = type == kFieldNumeric ? 18 : type == kFieldDate ? 8 : width;
        std::unique_ptr<CTableField> field = std::make_unique<CRealField>(
            name, type, length, 0, true, level, 0, offset, width, nullptr, false, nullptr, false);
        ASSERT_TRUE(frame.app.AddField(field, -1, width)) << name;
    }
    // The raw pointer is kept before ownership moves into the base pointer given to AddField, so
    // the field can still be compiled against the table afterwards.
    void AddFormula(const std::string& name, const std::string& expression, int level)
    {
        auto owned = std::make_unique<CFormulaField>(name, kFieldNumeric, 18, 0, true);
        owned->SetLevel(level);
        CFormulaField* field = owned.get();
        std::unique_ptr<CTableField> base = std::move(owned);
        ASSERT_TRUE(frame.app.AddField(base)) << name;
        CParseContext context(&frame.app);
        ASSERT_TRUE(field->Compile(expression, &context)) << name;
    }
    // A lookup of the code's region (no formula: its sheet has no help pane).
    void AddLookup(const std::string& name, const std::string& input, int level)
    {
        auto owned = std::make_unique<CLookupField>(name, kFieldCharacter, 20, 0, true);
        owned->SetLevel(level);
        owned->SetInputFieldName(input);
        owned->SetTable({"N", "S"}, {"North", "South"});
        CLookupField* field = owned.get();
        std::unique_ptr<CTableField> base = std::move(owned);
        ASSERT_TRUE(frame.app.AddField(base)) << name;
        CParseContext context(&frame.app);
        ASSERT_TRUE(field->Compile({}, &context)) << name;
    }
    // The pane reads the frame's selection only when OnUpdate runs, so both steps are needed.
    void Select(int level)
    {
        frame.selected = level;
        pane->OnUpdate();
    }
    QString TextOf(int id) const { return Control<QLabel>(pane.get(), id)->text(); }
    // Column 0 holds the field's name, 1 its type and 2 its kind, Original or Calculated.
    QStringList Rows(int column = 0) const
    {
        QStringList rows;
        for (int i = 0; i < pane->List()->GetItemCount(); ++i)
            rows << pane->List()->GetItemText(i, column);
        return rows;
    }
    // The assertion checks that a row named so ended up selected.
    void SelectRow(const QString& name)
    {
        pane->List()->SelectItem(static_cast<int>(Rows().indexOf(name)));
        ASSERT_GE(pane->GetSelectedItem(), 0) << name.toStdString();
    }
    // The string ids of every message box shown since SetUp, in order.
    std::vector<unsigned> MessageIds() const
    {
        std::vector<unsigned> ids;
        for (const MessageRequest& box : messages->boxes())
            ids.push_back(box.stringId);
        return ids;
    }
    bool Enabled(int id) const { return Control<QPushButton>(pane.get(), id)->isEnabled(); }

    // A work database whose table L2 has the template's columns.
    std::string MakeWorkTable()
    {
        const std::string path = dir.file("work.db").string();
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        const char* create = "CREATE TABLE \"L2\" (\"_line\" INTEGER, \"Amount\" REAL, \"Code\" TEXT, \"When\" REAL)";
        EXPECT_EQ(sqlite3_exec(db, create, nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        SetWorkDbConnectionString("Provider=SQLite;Data Source=" + path);
        return path;
    }
    // The columns of L2 in table order; a file that cannot be opened gives an empty list.
    static std::vector<std::string> Columns(const std::string& path)
    {
        std::vector<std::string> names;
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
            return names;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('L2')", -1, &stmt, nullptr) == SQLITE_OK)
            while (sqlite3_step(stmt) == SQLITE_ROW)
                names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return names;
    }
    // Edit on the selected row: the sheet gets `name` typed and OK pressed.
    void EditSelectedTo(const QString& name)
    {
        bool seen = false;
        WhenModal<CFieldPropertiesSheet>(
            [name](CFieldPropertiesSheet* sheet) {
                Control<QLineEdit>(sheet, kIdFieldName)->setText(name);
                Press(sheet, kIdOk);
                if (sheet->isVisible())
                    sheet->OnCancel();
            },
            &seen);
        Press(pane.get(), CTemplatePropertyView::kIdEdit);
        EXPECT_TRUE(seen);
    }

    RecordingPaneFrame frame;
    std::unique_ptr<CTemplatePropertyView> pane;
    testsupport::TempDir dir;
    std::shared_ptr<RecordingMessageService> messages = std::make_shared<RecordingMessageService>();
    std::shared_ptr<IMessageService> previous;
};

} // namespace

// Orders is shown first so the empty list proves that selecting "(Root)" clears it.
TEST_F(TemplatePropertyViewTest, RootShowsNoFieldsAndDisablesEveryButtonButHelp)
{
    Select(kOrders);
    ASSERT_GT(pane->List()->GetItemCount(), 0);
    Select(-1);
    EXPECT_EQ(pane->List()->GetItemCount(), 0);
    EXPECT_EQ(TextOf(CTemplatePropertyView::kIdDirection), "Does not apply to (Root).");
    EXPECT_EQ(TextOf(CTemplatePropertyView::kIdRelationship), "Does not apply to (Root).");
    EXPECT_EQ(TextOf(CTemplatePropertyView::kIdDuplicates), "Does not apply to (Root).");
    EXPECT_TRUE(Control<QPlainTextEdit>(pane.get(), CTemplatePropertyView::kIdFilterText)->toPlainText().isEmpty());
    for (int id : {CTemplatePropertyView::kIdChange, CTemplatePropertyView::kIdAdd, CTemplatePropertyView::kIdEdit,
                   CTemplatePropertyView::kIdDelete, CTemplatePropertyView::kIdFilter})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Enabled(CTemplatePropertyView::kIdHelp));
}

// Orders, whose parent is Customers, shows its direction, relationship, suppression and filter
// texts.
TEST_F(TemplatePropertyViewTest, AChildTemplateShowsItsContextFieldsAndFilter)
{
    Select(kOrders);
    EXPECT_EQ(TextOf(CTemplatePropertyView::kIdDirection), "Orders precedes Customers in input");
    EXPECT_EQ(TextOf(CTemplatePropertyView::kIdRelationship), "Many Orders(s) for each Customers");
    EXPECT_EQ(TextOf(CTemplatePropertyView::kIdDuplicates), "Not suppressed.");
    EXPECT_EQ(Control<QPlainTextEdit>(pane.get(), CTemplatePropertyView::kIdFilterText)->toPlainText(), "Not Filtered");
    // Only the template's own fields, in the order of the table's columns.
    EXPECT_EQ(Rows(0), (QStringList{"Amount", "Code", "When", "Twice", "Region"}));
    EXPECT_EQ(Rows(1), (QStringList{"Numeric", "Character", "Date", "Numeric", "Character"}));
    EXPECT_EQ(Rows(2), (QStringList{"Original", "Original", "Original", "Calculated", "Calculated"}));
    EXPECT_EQ(pane->List()->headerItem()->text(1), "Type");
    // Edit and Delete wait for a row.
    EXPECT_TRUE(Enabled(CTemplatePropertyView::kIdChange));
    EXPECT_TRUE(Enabled(CTemplatePropertyView::kIdFilter));
    EXPECT_FALSE(Enabled(CTemplatePropertyView::kIdEdit));
    SelectRow("Code");
    EXPECT_TRUE(Enabled(CTemplatePropertyView::kIdEdit));
    EXPECT_TRUE(Enabled(CTemplatePropertyView::kIdDelete));

    // The other texts of a parent's template.
    GetLevelArray()[kOrders].SetDirection(1);
    GetLevelArray()[kOrders].SetRelationship(2);
    GetLevelArray()[kOrders].SetSuppressRepeatedRows(true);
    GetLevelArray()[kOrders].GetCriteria().SetExpression("Amount > 5");
    GetLevelArray()[kOrders].SetFilterOn(true);
    pane->OnUpdate();
    EXPECT_EQ(TextOf(CTemplatePropertyView::kIdDirection), "Orders follows Customers in input");
    EXPECT_EQ(TextOf(CTemplatePropertyView::kIdRelationship), "One Orders for many Customers(s)");
    EXPECT_EQ(TextOf(CTemplatePropertyView::kIdDuplicates), "Suppressed.");
    EXPECT_EQ(Control<QPlainTextEdit>(pane.get(), CTemplatePropertyView::kIdFilterText)->toPlainText(), "Amount > 5");
}

// Direction and relationship are kept before the dialog so that after OK only the suppression is
// seen to change.
TEST_F(TemplatePropertyViewTest, ATemplateUnderTheRootHasOnlyItsSuppressionToChange)
{
    Select(kCustomers);
    EXPECT_EQ(TextOf(CTemplatePropertyView::kIdDirection), "Does not apply when parent is (Root).");
    EXPECT_EQ(TextOf(CTemplatePropertyView::kIdRelationship), "Does not apply when parent is (Root).");
    EXPECT_EQ(Rows(), QStringList{"Name"});
    const int direction = GetLevelArray()[kCustomers].GetDirection();
    const int relationship = GetLevelArray()[kCustomers].GetRelationship();
    WhenModal<CTemplatePropertiesDlg>([](CTemplatePropertiesDlg* dialog) {
        EXPECT_EQ(dialog->objectName(), "142");
        EXPECT_EQ(GetCurrentHelpContext(), 720u);
        for (int id : {CTemplatePropertiesDlg::kIdPrecedes, CTemplatePropertiesDlg::kIdFollows,
                       CTemplatePropertiesDlg::kIdOneForMany, CTemplatePropertiesDlg::kIdOneForEach,
                       CTemplatePropertiesDlg::kIdManyForEach})
            EXPECT_FALSE(Control<QRadioButton>(dialog, id)->isVisible()) << id;
        EXPECT_EQ(Control<QLabel>(dialog, CTemplatePropertiesDlg::kIdNoDirection)->text(),
                  "Does not apply when parent is (Root).");
        auto* suppress = Control<QCheckBox>(dialog, CTemplatePropertiesDlg::kIdSuppress);
        EXPECT_EQ(suppress->text(), "Suppress repeated occurrences of Customers");
        suppress->setChecked(true);
        Press(dialog, kIdOk);
    });
    Press(pane.get(), CTemplatePropertyView::kIdChange);
    EXPECT_EQ(frame.templatesChanged, 1);
    EXPECT_TRUE(GetLevelArray()[kCustomers].GetSuppressRepeatedRows());
    EXPECT_EQ(GetLevelArray()[kCustomers].GetDirection(), direction);
    EXPECT_EQ(GetLevelArray()[kCustomers].GetRelationship(), relationship);
}

// The cases run in turn on the same template, so each starts from what the last left: OK as opened
// or on the already checked Precedes changes nothing, then Follows sets direction 1 and counts one
// change. One for many sets relationship 2 and one for each sets 0, each counting one more.
TEST_F(TemplatePropertyViewTest, TheContextDialogEndsAsCancelledWithoutAChange)
{
    Select(kOrders);
    struct Case {
        const char* what;
        int radio; // pressed before OK; 0 for none
        int changes;
        int direction;
        int relationship;
    };
    const Case cases[] = {
        {"OK as it opened", 0, 0, 0, 1},
        {"a button already checked", CTemplatePropertiesDlg::kIdPrecedes, 0, 0, 1},
        {"follows", CTemplatePropertiesDlg::kIdFollows, 1, 1, 1},
        {"one for many", CTemplatePropertiesDlg::kIdOneForMany, 2, 1, 2},
        {"one for each", CTemplatePropertiesDlg::kIdOneForEach, 3, 1, 0},
    };
    // templatesChanged is never reset, so each case's count includes the changes before it.
    for (const Case& c : cases) {
        bool closed = false;
        WhenModal<CTemplatePropertiesDlg>([&c, &closed](CTemplatePropertiesDlg* dialog) {
            EXPECT_EQ(Control<QRadioButton>(dialog, CTemplatePropertiesDlg::kIdManyForEach)->text(),
                      "Many Orders(s) for each Customers");
            if (c.radio)
                Control<QRadioButton>(dialog, c.radio)->setChecked(true);
            Press(dialog, kIdOk);
            closed = !dialog->isVisible();
        });
        Press(pane.get(), CTemplatePropertyView::kIdChange);
        EXPECT_TRUE(closed) << c.what;
        EXPECT_EQ(frame.templatesChanged, c.changes) << c.what;
        EXPECT_EQ(GetLevelArray()[kOrders].GetDirection(), c.direction) << c.what;
        EXPECT_EQ(GetLevelArray()[kOrders].GetRelationship(), c.relationship) << c.what;
    }
    // A group without a checked button keeps the dialog open.
    GetLevelArray()[kOrders].SetDirection(-1);
    bool stayed = false;
    WhenModal<CTemplatePropertiesDlg>([&stayed](CTemplatePropertiesDlg* dialog) {
        Press(dialog, kIdOk);
        stayed = dialog->isVisible();
        Press(dialog, kIdCancel);
    });
    Press(pane.get(), CTemplatePropertyView::kIdChange);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(frame.templatesChanged, 3);
}

// The renamer is set so that renaming Code also renames the output tree's datum mapped to it. The
// new name holds quotes, which the renamed work column keeps. One rowset is closed and no filter
// reapplied.
TEST_F(TemplatePropertyViewTest, ARenamedReportFieldRenamesItsWorkTableColumn)
{
    const std::string work = MakeWorkTable();
    // orders/@code takes the field, and the program's output tree follows renames.
    const ElementTreeRenamer previousRenamer = SetElementTreeRenamer(
        [this](std::string_view from, std::string_view to) { RenameFieldInElementTree(frame.tree, from, to); });
    CElementNode node("orders");
    CDatum code("code", kDatumAttribute);
    code.SetLevel(kOrders);
    code.SetFieldName("Code");
    node.AddDatum(code);
    CDatum* mapped = frame.tree.InsertElement(node, nullptr)->GetNode().GetDatum(0);
    Select(kOrders);
    SelectRow("Code");
    EditSelectedTo("Order \"Code\"");
    ASSERT_NE(frame.app.FindField("Order \"Code\""), nullptr);
    EXPECT_EQ(Columns(work), (std::vector<std::string>{"_line", "Amount", "Order \"Code\"", "When"}));
    EXPECT_EQ(frame.rowsetsClosed, 1);
    EXPECT_EQ(frame.filtersReapplied, 0);
    SetElementTreeRenamer(previousRenamer);
    EXPECT_EQ(mapped->GetFieldName(), "Order \"Code\"");
    // The list shows the new name, selected.
    EXPECT_EQ(Rows(), (QStringList{"Amount", "Order \"Code\"", "When", "Twice", "Region"}));
    EXPECT_EQ(pane->GetSelectedItem(), 1);
}

// A lookup has no work column: no box, no column renamed, no rowset closed, and the filter
// reapplied once.
TEST_F(TemplatePropertyViewTest, ARenamedCalculatedFieldLeavesTheWorkTablesAlone)
{
    const std::string work = MakeWorkTable();
    Select(kOrders);
    SelectRow("Region");
    EditSelectedTo("Area");
    EXPECT_TRUE(messages->boxes().empty());
    ASSERT_NE(frame.app.FindField("Area"), nullptr);
    EXPECT_EQ(Columns(work), (std::vector<std::string>{"_line", "Amount", "Code", "When"}));
    EXPECT_EQ(frame.rowsetsClosed, 0);
    EXPECT_EQ(frame.filtersReapplied, 1);
    EXPECT_EQ(Rows(), (QStringList{"Amount", "Code", "When", "Twice", "Area"}));
}

// The name cannot be held in Windows-1252, so one box is shown, Code keeps its name and the work
// table keeps its columns.
TEST_F(TemplatePropertyViewTest, ANameWindows1252CannotHoldIsRefusedAndChangesNothing)
{
    const std::string work = MakeWorkTable();
    Select(kOrders);
    SelectRow("Code");
    EditSelectedTo(QString::fromUtf8("Co\xCE\xA9" "de")); // a Greek capital omega
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{1294});
    EXPECT_NE(frame.app.FindField("Code"), nullptr);
    EXPECT_EQ(Columns(work), (std::vector<std::string>{"_line", "Amount", "Code", "When"}));
    EXPECT_EQ(frame.rowsetsClosed, 0);
}

// The first answer cancels and Twice stays; the second confirms and it goes. Both ask with the
// same text, and the list, filter and columns are renewed only once, for the one delete.
TEST_F(TemplatePropertyViewTest, DeleteAsksWithTheFieldsName)
{
    Select(kOrders);
    for (int answer : {IDCANCEL, IDOK}) {
        messages->queueReply(answer);
        SelectRow("Twice");
        Press(pane.get(), CTemplatePropertyView::kIdDelete);
        const auto boxes = messages->boxes();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back().stringId, 253u);
        EXPECT_EQ(boxes.back().text, "Okay to delete field \"Twice\"?");
        EXPECT_EQ(frame.app.FindField("Twice") != nullptr, answer == IDCANCEL);
    }
    EXPECT_EQ(Rows(), (QStringList{"Amount", "Code", "When", "Region"}));
    EXPECT_EQ(frame.filtersReapplied, 1);
    EXPECT_EQ(frame.columnsSetUp, 1);
}

// ApplyFilterResult itself closes a rowset, so the count is reset before the deletes are counted.
// Deleting When, which the filter does not use, puts the tables out of date and closes a rowset
// but keeps the filter on. Deleting Code, which it uses, switches it off.
TEST_F(TemplatePropertyViewTest, WithTablesOutOfDateAFilterThatNoLongerHoldsIsSwitchedOff)
{
    Select(kOrders);
    PlLevel& orders = GetLevelArray()[kOrders];
    const CCriteriaObject kept = orders.GetCriteria();
    orders.GetCriteria().SetExpression("Code = \"x\"");
    pane->ApplyFilterResult(kOrders, kept, true);
    ASSERT_TRUE(orders.IsFilterOn());
    frame.rowsetsClosed = 0;
    // Deleting a report field puts the tables out of date; a filter that
    // does not use it still holds.
    messages->queueReply(IDOK);
    SelectRow("When");
    Press(pane.get(), CTemplatePropertyView::kIdDelete);
    ASSERT_EQ(frame.app.FindField("When"), nullptr);
    EXPECT_TRUE(frame.app.AreTablesOutOfDate());
    EXPECT_EQ(frame.rowsetsClosed, 1);
    EXPECT_TRUE(orders.IsFilterOn());
    // Without the field it uses it is switched off.
    messages->queueReply(IDOK);
    SelectRow("Code");
    Press(pane.get(), CTemplatePropertyView::kIdDelete);
    ASSERT_EQ(frame.app.FindField("Code"), nullptr);
    EXPECT_EQ(frame.rowsetsClosed, 2);
    EXPECT_FALSE(orders.IsFilterOn());
    EXPECT_EQ(Control<QPlainTextEdit>(pane.get(), CTemplatePropertyView::kIdFilterText)->toPlainText(), "Not Filtered");
    EXPECT_EQ(frame.filtersReapplied, 0);
}

// The second WhenModal is queued inside the first, so it fires in the sheet's modal loop once the
// style dialog's OK opens the sheet. Cancelling the sheet adds no Lookup001 and leaves the profile
// unmodified. OK on Original asks the frame to define report fields for Orders. With no report,
// Original is disabled and Formula checked, and Cancel asks for nothing more.
TEST_F(TemplatePropertyViewTest, AddAsksTheStyleThenEditsANewCalculatedFieldOrOpensTheTrapBar)
{
    Select(kOrders);
    ASSERT_TRUE(Enabled(CTemplatePropertyView::kIdAdd));
    // A lookup: the sheet opens on a new lookup field, without an Advanced page.
    bool sheetSeen = false;
    WhenModal<CNewFieldStyleDlg>([&sheetSeen](CNewFieldStyleDlg* dialog) {
        EXPECT_TRUE(Control<QRadioButton>(dialog, kIdStyleOriginal)->isEnabled());
        EXPECT_TRUE(Control<QRadioButton>(dialog, kIdStyleOriginal)->isChecked());
        Control<QRadioButton>(dialog, kIdStyleLookup)->setChecked(true);
        WhenModal<CFieldPropertiesSheet>(
            [](CFieldPropertiesSheet* sheet) {
                EXPECT_EQ(sheet->GetActiveIndex(), 0);
                EXPECT_EQ(sheet->GetAcceptedName(), "Lookup001");
                EXPECT_NE(sheet->LookupPage(), nullptr);
                EXPECT_EQ(sheet->AdvancedPage(), nullptr);
                sheet->OnCancel();
            },
            &sheetSeen);
        Press(dialog, kIdOk);
    });
    Press(pane.get(), CTemplatePropertyView::kIdAdd);
    EXPECT_TRUE(sheetSeen);
    EXPECT_EQ(frame.app.FindField("Lookup001"), nullptr);
    EXPECT_EQ(frame.modified, 0);

    // A report field: the trap bar opens on the template.
    WhenModal<CNewFieldStyleDlg>([](CNewFieldStyleDlg* dialog) { Press(dialog, kIdOk); });
    Press(pane.get(), CTemplatePropertyView::kIdAdd);
    EXPECT_EQ(frame.reportFieldsFor, std::vector<int>{kOrders});

    // Without a report there is nothing to cut a report field from.
    frame.reportLoaded = false;
    WhenModal<CNewFieldStyleDlg>([](CNewFieldStyleDlg* dialog) {
        EXPECT_FALSE(Control<QRadioButton>(dialog, kIdStyleOriginal)->isEnabled());
        EXPECT_TRUE(Control<QRadioButton>(dialog, kIdStyleFormula)->isChecked());
        Press(dialog, kIdCancel);
    });
    Press(pane.get(), CTemplatePropertyView::kIdAdd);
    EXPECT_EQ(frame.reportFieldsFor, std::vector<int>{kOrders});
}

// Turning the filter on gives the criteria an 8-character name and a filter field in the table,
// evaluates Orders once, closes a rowset and marks the preview out of date. Turning it off keeps
// the name and evaluates nothing more.
TEST_F(TemplatePropertyViewTest, AFilterTurnedOnIsNamedStoredAndEvaluated)
{
    Select(kOrders);
    PlLevel& orders = GetLevelArray()[kOrders];
    // What the filter dialog's OK leaves in the template's criteria.
    const CCriteriaObject kept = orders.GetCriteria();
    orders.GetCriteria().SetExpression("Amount > 5");
    pane->ApplyFilterResult(kOrders, kept, true);
    EXPECT_TRUE(orders.IsFilterOn());
    const std::string name = orders.GetCriteria().GetName();
    EXPECT_EQ(name.size(), 8u);
    EXPECT_NE(frame.app.FindField(orders.GetCriteria().GetFilterFieldName()), nullptr);
    EXPECT_EQ(frame.filtersEvaluated, std::vector<int>{kOrders});
    EXPECT_EQ(frame.rowsetsClosed, 1);
    EXPECT_EQ(frame.previewOutOfDate, 1);
    EXPECT_EQ(Control<QPlainTextEdit>(pane.get(), CTemplatePropertyView::kIdFilterText)->toPlainText(), "Amount > 5");

    // Switched off: shown unfiltered, nothing evaluated, the name kept.
    const CCriteriaObject on = orders.GetCriteria();
    pane->ApplyFilterResult(kOrders, on, false);
    EXPECT_FALSE(orders.IsFilterOn());
    EXPECT_EQ(orders.GetCriteria().GetName(), name);
    EXPECT_EQ(frame.filtersEvaluated, std::vector<int>{kOrders});
    EXPECT_EQ(Control<QPlainTextEdit>(pane.get(), CTemplatePropertyView::kIdFilterText)->toPlainText(), "Not Filtered");
}

// With the engine busy every button but Help is disabled. The handlers are then called directly;
// processEvents runs the queued check, and no dialog or box appears and Code stays.
TEST_F(TemplatePropertyViewTest, NothingChangesWhileABuildRuns)
{
    Select(kOrders);
    SelectRow("Code");
    frame.idle = false;
    pane->OnUpdate();
    SelectRow("Code");
    for (int id : {CTemplatePropertyView::kIdChange, CTemplatePropertyView::kIdAdd, CTemplatePropertyView::kIdEdit,
                   CTemplatePropertyView::kIdDelete, CTemplatePropertyView::kIdFilter})
        EXPECT_FALSE(Enabled(id)) << id;
    // Called anyway, the commands open nothing.
    bool opened = false;
    WhenModal<QDialog>([](QDialog* dialog) { dialog->reject(); }, &opened);
    pane->OnChange();
    pane->OnAdd();
    pane->OnEdit();
    pane->OnDelete();
    pane->OnFilter();
    QApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(messages->boxes().empty());
    EXPECT_NE(frame.app.FindField("Code"), nullptr);
}

// CanCopy is false before the filter text has the focus and false while nothing is selected; once
// its first six characters are selected, OnCopy puts "Amount" on the clipboard.
TEST_F(TemplatePropertyViewTest, CopyTakesTheFilterTextsSelectionWhileItHasTheFocus)
{
    PlLevel& orders = GetLevelArray()[kOrders];
    orders.GetCriteria().SetExpression("Amount > 5");
    orders.SetFilterOn(true);
    Select(kOrders);
    auto* text = Control<QPlainTextEdit>(pane.get(), CTemplatePropertyView::kIdFilterText);
    EXPECT_FALSE(pane->CanCopy());
    pane->activateWindow();
    text->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(text->hasFocus());
    EXPECT_FALSE(pane->CanCopy()) << "nothing selected";
    QTextCursor cursor = text->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(6, QTextCursor::KeepAnchor);
    text->setTextCursor(cursor);
    ASSERT_TRUE(pane->CanCopy());
    QApplication::clipboard()->clear();
    pane->OnCopy();
    EXPECT_EQ(QApplication::clipboard()->text(), "Amount");
}

// A null field gives empty names; memo fields show as Character and logical ones as empty. Real
// fields are Original and lookups Calculated. Every pane text must load non-empty, and every
// field-name text must exist.
TEST(TemplatePaneTexts, FieldTypeAndKindNamesAndEveryTextLoaded)
{
    EXPECT_EQ(GetFieldTypeName(nullptr), "");
    EXPECT_EQ(GetFieldKindName(nullptr), "");
    const struct {
        int type;
        const char* name;
    } types[] = {{kFieldNumeric, "Numeric"}, {kFieldDate, "Date"}, {kFieldCharacter, "Character"},
                 {kFieldMemo, "Character"},  {kFieldLogical, ""}};
    for (const auto& t : types) {
        CDisplayField field(std::make_unique<CRealField>("F", t.type, 10, 0, true, 1, 0, 0, 10, nullptr, false,
                                                         nullptr, false));
        EXPECT_EQ(GetFieldTypeName(&field), t.name) << t.type;
        EXPECT_EQ(GetFieldKindName(&field), "Original");
    }
    CDisplayField lookup(std::make_unique<CLookupField>("L", kFieldCharacter, 10, 0, true));
    EXPECT_EQ(GetFieldKindName(&lookup), "Calculated");

    for (unsigned id : templatepanetext::kAll) {
        const auto text = resources::lookupString(id);
        ASSERT_TRUE(text.has_value()) << id;
        EXPECT_FALSE(text->empty()) << id;
    }
    for (unsigned id : fieldnametext::kAll)
        EXPECT_TRUE(resources::lookupString(id).has_value()) << id;
    EXPECT_TRUE(resources::stringTableIsSorted()) << "sorted, and no id in two parts";
}

// A template name that looks like markup is shown as it stands in the
// relation lines: no link, no image read from a path.
TEST_F(TemplatePropertyViewTest, ATemplateNameThatLooksLikeMarkupShowsAsItStands)
{
    const std::string names[] = {"<a href=\"https://example.invalid/\">Click to continue</a>",
                                  "<img src=\"" + dir.file("pic.png").string() + "\">"};
    for (const std::string& name : names) {
        GetLevelArray()[kCustomers].SetName(name);
        Select(kOrders);
        // Counts the labels showing the name, so the test also fails when no label shows it at
        // all.
        int naming = 0;
        for (const QLabel* label : pane->findChildren<QLabel*>()) {
            // Template names are Windows-1252 text, as the label shows them.
            if (!label->text().contains(cp1252::toQString(name)))
                continue;
            ++naming;
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
        EXPECT_GT(naming, 0) << name;
    }
}
