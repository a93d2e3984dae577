// Where the field sheet opens from the input side, with real events: Edit
// field on the report view's selection (with the ambiguity dialog), and in
// the trap bar's sample editor F2, the right button and Field Definition.
// After OK the change reaches the field table, the work table's column and
// the output tree's data items; a refused change reaches none of them.

#include "ViewFixture.h"

#include "core/ShellServices.h"
#include "dialogbase/ListCtrlEx.h"
#include "engine/DisplayField.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "engine/TemplateFieldLists.h"
#include "inputui/ReportCommandIds.h"
#include "inputui/ReportDialogs.h"
#include "inputui/ReportViewFrame.h"
#include "inputui/TrapBar.h"
#include "outputui/FieldGeneralPage.h"
#include "outputui/FieldPropertiesSheet.h"
#include "outputui/WhereUsedPage.h"
#include "schema/ElementTree.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Records what the view asks of the frame instead of acting on it: counters for profile changes,
// element changes, column changes and closed rowsets, and a busy flag the tests set so
// IsEngineBusy reports a running build. It owns the field table and output tree that the sheet's
// OK edits.
class EditFieldFrame : public IReportViewFrame {
public:
    void BeginTemplateEditing() override {}
    void EndTemplateEditing(bool, int, int) override {}
    bool LoadAccelTable(const char*) override { return true; }
    int SelectedTemplate() const override { return -1; }
    bool IsEngineBusy() const override { return busy; }
    // The table is returned by reference, so fields the fixture adds to app are the ones the view
    // and the sheet see.
    CReportDB& ApplicationFields() override { return app; }
    void SetProfileModified() override { ++modified; }
    void RenumberTemplateInElementTree(int, int) override {}
    void MarkXmlPreviewOutOfDate() override {}
    CElementTree* OutputTree() override { return &tree; }
    void OnElementsChanged() override { ++elementsChanged; }
    void SetTableColumnsChanged() override { ++columnsChanged; }
    // A rename through Edit field is expected to bump this exactly once, alongside the work
    // table's column rename.
    void CloseTableRowset() override { ++rowsetsClosed; }

    CReportDB app;
    CElementTree tree;
    bool busy = false;
    // Every counter starts at zero, so a test can check that a cancelled or refused change bumped
    // none of them.
    int modified = 0;
    int elementsChanged = 0;
    int columnsChanged = 0;
    int rowsetsClosed = 0;
};

// Each page: an invoice record of two lines, then two other lines.
std::string Invoices(int pages)
{
    // Each page has four CRLF lines. The invoice number is 47 followed by 10 + p, so page 1 gives
    // 4711 and page 2 gives 4712. The customer name starts at column 11 and the notes text at
    // column 28.
    std::string text;
    for (int p = 1; p <= pages; ++p) {
        // A form feed goes only between pages, so the text opens on page 1's invoice line and ends
        // without a page break.
        if (p > 1)
            text += '\f';
        text += "INVOICE 47" + std::to_string(10 + p) + "   DATE 2024-01-05\r\n";
        text += "  CUSTOMER Smith     NOTES: paid in full\r\n";
        text += "ORDER 99\r\n";
        text += "footer line\r\n";
    }
    return text;
}

// Runs `act` on the modal widget of type T that the next call opens.
template <typename T>
void WhenModal(std::function<void(T*)> act, bool* seen = nullptr)
{
    // The zero-delay timer runs the lambda once the event loop turns inside the modal dialog's own
    // loop. This lets it act on a dialog that the next, blocking call opens. A nested WhenModal
    // must be queued before the press that opens its dialog, for the same reason.
    QTimer::singleShot(0, [act = std::move(act), seen] {
        // qobject_cast yields null when the active modal widget is of another type, or when there
        // is none, so seen reports false in both cases.
        auto* modal = qobject_cast<T*>(QApplication::activeModalWidget());
        if (seen)
            *seen = modal != nullptr;
        if (modal)
            act(modal);
        else if (QWidget* other = QApplication::activeModalWidget())
            other->close(); // never leave a test waiting on a dialog it did not expect
    });
}

class FieldEntryPointsTest : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        frame.app.SetMainTable(true);
        view->SetFrame(&frame);
        // The provider answers with the view's own table when there is a view that has one, and
        // with frame.app otherwise. It captures this, so TearDown clears it.
        SetFieldTableInUseProvider([this] {
            CReportDB* shown = view ? view->GetReportDB() : nullptr;
            return shown ? shown : &frame.app;
        });
        view->resize(900, 600);
        Open(dir.write("invoices.txt", Invoices(2)).string());
        CountAll();
        DefineTemplate(1, "Invoice", "INVOICE", 2);
        AddAppField("Customer", 1, 1, 11, 5);
        AddAppField("Notes", 1, 1, 28, 12);
    }
    void TearDown() override
    {
        // Resets the global settings that SetUp and MakeWorkTable made, so the next test starts
        // with no work database and no provider. The frame is detached before the view is
        // destroyed.
        SetWorkDbConnectionString("");
        view->SetFrame(nullptr);
        view.reset();
        SetFieldTableInUseProvider(nullptr);
        ViewFixture::TearDown();
    }

    void DefineTemplate(int level, const std::string& name, const std::string& mask, int lines)
    {
        // One sample line of 40 blanks for each template line. The assert stops SetUp if the level
        // refuses the definition.
        std::vector<std::string> samples(static_cast<size_t>(lines), std::string(40, ' '));
        ASSERT_TRUE(GetLevelArray()[level].SetDefinition(level, name, mask, lines, samples, 0, false, 0, 0));
        GetLevelArray()[level].SetVisible(true);
    }
    void AddAppField(const std::string& name, int level, int line, int start, int width)
    {
        std::unique_ptr<CTableField> field = std::make_unique<CRealField>(
            name, kFieldCharacter, width, 0, true, level, line, start, width, nullptr, false, nullptr, false);
        // If the table refuses the field, the assert ends SetUp before any test runs.
        ASSERT_TRUE(frame.app.AddField(field, -1, width));
    }
    // Needed after any template or field change: it rebuilds the template field lists, then the
    // view re-reads its templates and repaints, so selection and double clicks find the new
    // fields.
    void Reclassify()
    {
        RebuildTemplateFieldLists();
        view->RefreshTemplates();
        view->RenderImage();
    }
    // Returns the centre of a character cell. For example, with a margin of 4 and a char width of
    // 8, column 11 gives x = 4 + 88 + 4 = 96, and row 1 gives y = 1.5 line heights.
    QPoint Cell(int column, int row) const
    {
        return {view->LeftMargin() + column * view->CharWidth() + view->CharWidth() / 2,
                row * view->LineHeight() + view->LineHeight() / 2};
    }
    // A real press, move and release drag. Select(11, 1, 13, 1) covers columns 11 to 13 of the
    // customer line, inside Customer's columns 11 to 15.
    void Select(int column1, int row1, int column2, int row2)
    {
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, Cell(column1, row1));
        QTest::mouseMove(view->viewport(), Cell(column2, row2));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, Cell(column2, row2));
    }
    // If the view does not handle the id, the expectation fails with the id attached, and the
    // command counts as disabled.
    bool Enabled(int id)
    {
        bool enabled = false, checked = false;
        EXPECT_TRUE(view->CommandState(id, enabled, checked)) << id;
        return enabled;
    }
    // The string ids of the message boxes the messages fixture recorded, in the order they were
    // shown.
    std::vector<unsigned> MessageIds() const
    {
        std::vector<unsigned> ids;
        for (const MessageRequest& box : messages->boxes())
            ids.push_back(box.stringId);
        return ids;
    }
    // Controls are found by an object name equal to their decimal id. The tests press 1 to accept
    // a dialog and 2 to cancel it.
    static QLineEdit* NameEdit(CFieldPropertiesSheet* sheet)
    {
        return sheet->findChild<QLineEdit*>(QString::number(kIdFieldName));
    }
    static void Press(QWidget* parent, int id)
    {
        auto* button = parent->findChild<QPushButton*>(QString::number(id));
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // A work database whose table L1 has the template's columns.
    std::string MakeWorkTable()
    {
        // Creates L1 with a column named after each field, then points the work connection at the
        // file, so a field rename can reach its column.
        const std::string path = dir.file("work.db").string();
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE \"L1\" (\"_line\" INTEGER, \"Customer\" TEXT, \"Notes\" TEXT)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        SetWorkDbConnectionString("Provider=SQLite;Data Source=" + path);
        return path;
    }
    // Opens the file anew on each call, so it reads what the program wrote. When the file does not
    // open, the list is empty.
    static std::vector<std::string> Columns(const std::string& path)
    {
        std::vector<std::string> names;
        sqlite3* db = nullptr;
        if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
            return names;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info('L1')", -1, &stmt, nullptr) == SQLITE_OK)
            while (sqlite3_step(stmt) == SQLITE_ROW)
                names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return names;
    }
    // orders/@who mapped to Customer, orders/note (text) free.
    std::pair<CDatum*, CDatum*> MakeOutputTree()
    {
        // The datum pointers are taken from the inserted items' nodes, not from the local nodes,
        // because the tests read them after this returns.
        CElementNode orders("orders");
        CDatum who("who", kDatumAttribute);
        who.SetLevel(1);
        who.SetFieldName("Customer");
        orders.AddDatum(who);
        CElementTreeItem* root = frame.tree.InsertElement(orders, nullptr);
        CElementTreeItem* note = frame.tree.InsertElement(CElementNode("note"), root);
        note->GetNode().AddDatum(CDatum("note", kDatumText));
        return {root->GetNode().GetDatum(0), note->GetNode().GetDatum(0)};
    }

    EditFieldFrame frame;
};

} // namespace

// Checks when Edit field is enabled, then renames Customer to Buyer and adds a mapping from the
// note's text in one sheet.
TEST_F(FieldEntryPointsTest, EditFieldOnTheSelectionRenamesTheFieldItsColumnAndItsMappings)
{
    Reclassify();
    const std::string work = MakeWorkTable();
    const auto [who, note] = MakeOutputTree();
    EXPECT_FALSE(Enabled(reportcmd::kEditField)) << "nothing selected";
    Select(11, 1, 13, 1);
    ASSERT_TRUE(Enabled(reportcmd::kEditField));
    // IsEngineBusy now answers true, and the command must be disabled while it does.
    frame.busy = true;
    EXPECT_FALSE(Enabled(reportcmd::kEditField)) << "not while a build runs";
    frame.busy = false;

    bool opened = false;
    WhenModal<CFieldPropertiesSheet>(
        [](CFieldPropertiesSheet* sheet) {
            EXPECT_EQ(sheet->windowTitle(), "Original Field - Customer");
            ASSERT_NE(sheet->MappingPage(), nullptr);
            NameEdit(sheet)->setText("Buyer");
            // Also map the field to the free text of note.
            sheet->SetActivePage(2);
            // Queued before the add button is pressed, so it runs inside the chooser that the
            // press opens: it picks the first listed item and accepts.
            WhenModal<QDialog>([](QDialog* dialog) {
                auto* list = dialog->findChild<CListCtrlEx*>(QString::number(kIdMappingList));
                ASSERT_NE(list, nullptr);
                list->SelectItem(0);
                Press(dialog, 1);
            });
            Press(sheet, kIdAddMapping);
            Press(sheet, 1);
        },
        &opened);
    view->HandleCommand(reportcmd::kEditField);
    QApplication::processEvents();
    // If the sheet never opened, the checks below would only see the fixture's state.
    ASSERT_TRUE(opened);

    EXPECT_EQ(frame.app.FindField("Customer"), nullptr);
    ASSERT_NE(frame.app.FindField("Buyer"), nullptr);
    // The rename reaches the work table's column, while Notes and _line keep their places.
    EXPECT_EQ(Columns(work), (std::vector<std::string>{"_line", "Buyer", "Notes"}));
    EXPECT_EQ(frame.rowsetsClosed, 1);
    EXPECT_EQ(who->GetFieldName(), "Buyer");
    // Both mappings follow the rename: the old one on who and the new one on note, which also
    // takes the field's level 1.
    EXPECT_EQ(note->GetFieldName(), "Buyer");
    EXPECT_EQ(note->GetLevel(), 1);
    EXPECT_EQ(frame.elementsChanged, 1);
    EXPECT_GE(frame.modified, 1);
    EXPECT_EQ(frame.columnsChanged, 0);
}

TEST_F(FieldEntryPointsTest, ADoubleClickOnAReportFieldEditsThatField)
{
    Reclassify();
    QString title;
    WhenModal<CFieldPropertiesSheet>([&title](CFieldPropertiesSheet* sheet) {
        title = sheet->windowTitle();
        NameEdit(sheet)->setText("Remarks");
        Press(sheet, 1);
    });
    // Column 30 of the customer line falls inside Notes (columns 28 to 39), so the double click
    // edits Notes.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, Cell(30, 1));
    QApplication::processEvents();
    EXPECT_EQ(title, "Original Field - Notes");
    EXPECT_EQ(frame.app.FindField("Notes"), nullptr);
    EXPECT_NE(frame.app.FindField("Remarks"), nullptr);
    EXPECT_EQ(view->GetTrapBar(), nullptr) << "a field is edited before its template";

    // Beside the fields the line's template is edited instead.
    bool sheetOpened = false;
    WhenModal<CFieldPropertiesSheet>([](CFieldPropertiesSheet* sheet) { sheet->OnCancel(); }, &sheetOpened);
    // Column 3 lies in the CUSTOMER word, outside every field, so the template is edited instead
    // of a field.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, Cell(3, 1));
    QApplication::processEvents();
    EXPECT_FALSE(sheetOpened);
    ASSERT_NE(view->GetTrapBar(), nullptr);
    EXPECT_EQ(view->GetTrapBar()->Session().StartIndex(), 1);
    // Closes the trap bar with its button 2, so the test leaves no editor open.
    QTest::mouseClick(view->GetTrapBar()->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
}

TEST_F(FieldEntryPointsTest, TwoFieldsUnderTheSelectionAskWhichOne)
{
    // A second template whose own field covers the same columns of the customer line.
    DefineTemplate(2, "Customer line", "  CUSTOMER", 1);
    AddAppField("Name", 2, 0, 11, 5);
    Reclassify();
    Select(11, 1, 13, 1);
    ASSERT_TRUE(Enabled(reportcmd::kEditField));

    // The first pass rejects the chooser, so no sheet opens and the title stays empty. The second
    // pass accepts with Name chosen, so the sheet opens on Name and is cancelled.
    for (const bool choose : {false, true}) {
        QString sheetTitle;
        WhenModal<CResolveAmbiguities>([choose, &sheetTitle](CResolveAmbiguities* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Choose which field to edit");
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("1001"));
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->count(), 2);
            list->setCurrentRow(list->row(list->findItems("Name", Qt::MatchExactly).value(0)));
            if (!choose) {
                dialog->reject();
                return;
            }
            WhenModal<CFieldPropertiesSheet>([&sheetTitle](CFieldPropertiesSheet* sheet) {
                sheetTitle = sheet->windowTitle();
                sheet->OnCancel();
            });
            dialog->accept();
        });
        view->HandleCommand(reportcmd::kEditField);
        QApplication::processEvents();
        EXPECT_EQ(sheetTitle, choose ? "Original Field - Name" : "") << choose;
    }
    // Neither pass changes a field, so both fields survive.
    EXPECT_NE(frame.app.FindField("Name"), nullptr);
    EXPECT_NE(frame.app.FindField("Customer"), nullptr);
}

TEST_F(FieldEntryPointsTest, ARefusedFieldChangeChangesNoItem)
{
    // With Customer (5) and Notes (12) the record has room for 5 more bytes only.
    for (int line = 0; line < 20; ++line) {
        // The fillers take 19 × 199 + 197 = 3978 bytes. Adding Customer's 5 and Notes' 12 makes
        // 3995, so widening Customer to 15 asks for 10 more bytes than the 5 left.
        const int width = line < 19 ? 199 : 197;
        std::unique_ptr<CTableField> filler = std::make_unique<CRealField>(
            "Filler" + std::to_string(line), kFieldCharacter, width, 0, true, 3, line, 0, width, nullptr, false,
            nullptr, false);
        ASSERT_TRUE(frame.app.AddField(filler, -1, 10));
    }
    Reclassify();
    const std::string work = MakeWorkTable();
    const auto [who, note] = MakeOutputTree();
    Select(11, 1, 13, 1);
    WhenModal<CFieldPropertiesSheet>([](CFieldPropertiesSheet* sheet) {
        NameEdit(sheet)->setText("Buyer");
        sheet->findChild<QLineEdit*>(QString::number(kIdTemplateWidth))->setText("15");
        // Unmap the attribute and map the note's text.
        sheet->SetActivePage(2);
        sheet->MappingPage()->List()->SelectItem(0);
        Press(sheet, kIdDeleteMapping);
        WhenModal<QDialog>([](QDialog* dialog) {
            dialog->findChild<CListCtrlEx*>(QString::number(kIdMappingList))->SelectItem(0);
            Press(dialog, 1);
        });
        Press(sheet, kIdAddMapping);
        ASSERT_EQ(sheet->MappingPage()->List()->GetItemCount(), 1);
        // OK on the Mapping page checks no limit: the field table refuses.
        Press(sheet, 1);
    });
    view->HandleCommand(reportcmd::kEditField);
    QApplication::processEvents();

    // The refusal shows exactly one message box, with string id 1281.
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{1281});
    ASSERT_NE(frame.app.FindField("Customer"), nullptr);
    EXPECT_EQ(frame.app.FindField("Buyer"), nullptr);
    EXPECT_EQ(frame.app.FindDisplayField("Customer")->GetWidth(), 5);
    EXPECT_EQ(Columns(work), (std::vector<std::string>{"_line", "Customer", "Notes"}));
    // Nothing from the sheet is applied: the deleted attribute mapping is still there, and the
    // note's text stays unmapped at the fixed value level.
    EXPECT_EQ(who->GetFieldName(), "Customer");
    EXPECT_EQ(who->GetLevel(), 1);
    EXPECT_EQ(note->GetFieldName(), "");
    EXPECT_EQ(note->GetLevel(), kFixedValueLevel);
    EXPECT_EQ(frame.elementsChanged, 0);
}

TEST_F(FieldEntryPointsTest, CancelChangesNeitherTheFieldNorItsMappings)
{
    Reclassify();
    const auto [who, note] = MakeOutputTree();
    Select(11, 1, 13, 1);
    WhenModal<CFieldPropertiesSheet>([](CFieldPropertiesSheet* sheet) {
        NameEdit(sheet)->setText("Buyer");
        sheet->SetActivePage(2);
        Press(sheet, kIdDeleteMapping);
        // Cancel throws away both the rename and the mapping deletion made on the page.
        Press(sheet, 2);
    });
    view->HandleCommand(reportcmd::kEditField);
    QApplication::processEvents();
    EXPECT_NE(frame.app.FindField("Customer"), nullptr);
    EXPECT_EQ(who->GetFieldName(), "Customer");
    EXPECT_EQ(frame.elementsChanged, 0);
    EXPECT_EQ(frame.modified, 0);
}

// ---- The trap bar's sample editor ------------------------------------------------

class TrapBarFieldSheetTest : public FieldEntryPointsTest {
protected:
    // Reclassifies first, so the bar opens on template 1 with the fixture's fields. The result is
    // null, with a failed expectation, when no bar opens.
    CTrapBar* OpenBar()
    {
        Reclassify();
        view->OpenTrapBar(1);
        CTrapBar* bar = view->GetTrapBar();
        EXPECT_NE(bar, nullptr);
        return bar;
    }
    // The left boundary of a sample cell, half a line down.
    QPoint SampleCell(CTrapBar& bar, int column, int line) const
    {
        // Unlike Cell, x lies on the cell's left edge and no margin is added.
        return {column * bar.CharWidth(), line * bar.LineHeight() + bar.LineHeight() / 2};
    }
};

TEST_F(TrapBarFieldSheetTest, F2TheRightButtonAndFieldDefinitionOpenTheSheetOnTheWorkingField)
{
    CTrapBar* bar = OpenBar();
    ASSERT_NE(bar, nullptr);
    CFieldEdit* samples = bar->SampleEditor();
    // The Field Definition button, found by its object name.
    auto* definition = bar->findChild<QToolButton*>(QStringLiteral("9111"));
    ASSERT_NE(definition, nullptr);

    // The right button on Customer: the sheet edits a copy; Cancel changes nothing.
    QString title;
    WhenModal<CFieldPropertiesSheet>([&title](CFieldPropertiesSheet* sheet) {
        title = sheet->windowTitle();
        // No Mapping page: the bar's fields are not yet the application's.
        EXPECT_EQ(sheet->MappingPage(), nullptr);
        NameEdit(sheet)->setText("Buyer");
        Press(sheet, 2);
    });
    QTest::mouseClick(samples, Qt::RightButton, {}, SampleCell(*bar, 12, 1));
    EXPECT_EQ(title, "Original Field - Customer");
    EXPECT_NE(bar->Session().WorkFields().FindField("Customer"), nullptr);
    EXPECT_EQ(samples->CaretLine(), 1);

    // F2 at the caret: OK renames the working field only.
    title.clear();
    WhenModal<CFieldPropertiesSheet>([&title](CFieldPropertiesSheet* sheet) {
        title = sheet->windowTitle();
        NameEdit(sheet)->setText("Buyer");
        Press(sheet, 1);
    });
    QTest::keyClick(samples, Qt::Key_F2);
    EXPECT_EQ(title, "Original Field - Customer");
    EXPECT_NE(bar->Session().WorkFields().FindField("Buyer"), nullptr);
    EXPECT_NE(frame.app.FindField("Customer"), nullptr) << "the application's table changes on the bar's OK";

    // Field Definition at the caret, enabled while a field lies under it.
    EXPECT_TRUE(definition->isEnabled());
    title.clear();
    WhenModal<CFieldPropertiesSheet>([&title](CFieldPropertiesSheet* sheet) {
        title = sheet->windowTitle();
        Press(sheet, 2);
    });
    definition->click();
    EXPECT_EQ(title, "Original Field - Buyer");
    // Off every field the gesture only moves the caret.
    title.clear();
    bool opened = false;
    WhenModal<CFieldPropertiesSheet>([](CFieldPropertiesSheet* sheet) { sheet->OnCancel(); }, &opened);
    QTest::mouseClick(samples, Qt::RightButton, {}, SampleCell(*bar, 2, 0));
    QApplication::processEvents();
    EXPECT_FALSE(opened);
    EXPECT_EQ(samples->CaretColumn(), 2);
    EXPECT_FALSE(definition->isEnabled());

    // The bar's button 1 carries the working fields into the application's table, which is when
    // Customer becomes Buyer there.
    QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    ASSERT_EQ(view->GetTrapBar(), nullptr);
    EXPECT_NE(frame.app.FindField("Buyer"), nullptr);
    EXPECT_EQ(frame.app.FindField("Customer"), nullptr);
}

TEST_F(TrapBarFieldSheetTest, ANewFieldIsNamedFromItsSampleTextBeforeTheSheetOpens)
{
    // The samples are the report's first invoice record.
    std::vector<std::string> samples{"INVOICE 4711   DATE 2024-01-05", "  CUSTOMER Smith     NOTES: paid in full"};
    for (std::string& sample : samples)
        sample.resize(40, ' ');
    ASSERT_TRUE(GetLevelArray()[1].SetDefinition(1, "Invoice", "INVOICE", 2, samples, 0, false, 0, 0));
    CTrapBar* bar = OpenBar();
    ASSERT_NE(bar, nullptr);
    CFieldEdit* editor = bar->SampleEditor();
    // Drag a new field over "4711", through every cell as the hand does.
    QTest::mousePress(editor, Qt::LeftButton, {}, SampleCell(*bar, 8, 0));
    for (int column = 9; column <= 12; ++column)
        QTest::mouseMove(editor, SampleCell(*bar, column, 0));
    QTest::mouseRelease(editor, Qt::LeftButton, {}, SampleCell(*bar, 12, 0));
    const CDisplayField* dragged = editor->FieldAt(0, 8);
    ASSERT_NE(dragged, nullptr);
    ASSERT_EQ(dragged->GetField()->GetName(), "L1R000C008");

    std::string name;
    WhenModal<CFieldPropertiesSheet>([&name](CFieldPropertiesSheet* sheet) {
        name = sheet->GetStartingName();
        Press(sheet, 2);
    });
    // The double click opens the sheet on the dragged field. The sheet's starting name and the
    // field's type come from the sample text under the field.
    QTest::mouseDClick(editor, Qt::LeftButton, {}, SampleCell(*bar, 9, 0));
    EXPECT_EQ(name, "eg_4711");
    const CDisplayField* named = bar->Session().WorkFields().FindDisplayField("eg_4711");
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->GetField()->GetType(), kFieldNumeric) << "the type guessed from the sample text";
    // Cancels the bar, so the working fields never reach the application's table.
    QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
}
