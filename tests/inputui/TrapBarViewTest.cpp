// Template editing from the report view over a real report: New template on
// selected lines, the trap typed and fields dragged in the bar while the view
// shows what the edit traps, OK and Cancel, Edit template on the selection
// with the ambiguity dialog, double clicks, the sample messages and the
// commands' enabling.

#include "ColumnInk.h"
#include "ViewFixture.h"

#include "engine/AddressBlockList.h"
#include "engine/DisplayField.h"
#include "engine/PlLine.h"
#include "engine/PlPage.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "engine/TemplateFieldLists.h"
#include "inputui/ReportCommandIds.h"
#include "inputui/ReportDialogs.h"
#include "inputui/ReportViewFrame.h"
#include "inputui/TrapBar.h"
#include "outputui/FieldPropertiesSheet.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <string>
#include <tuple>
#include <vector>

namespace {

// Stands in for the frame around the view. Each override counts the call, records its arguments,
// or returns a field the test sets, so assertions can read back what the view asked of its frame
// and can steer IsEngineBusy and SelectedTemplate.
class RecordingFrame : public IReportViewFrame {
public:
    void BeginTemplateEditing() override { ++begun; }
    // Each end is stored as three ints: applied as 1 or 0, then the two slot numbers exactly as
    // passed. A test can then compare the whole history with one vector literal such as {{1, 1,
    // 1}}.
    void EndTemplateEditing(bool applied, int start, int now) override { ended.push_back({applied ? 1 : 0, start, now}); }
    bool LoadAccelTable(const char* name) override
    {
        // Every table name is appended in order and loading always succeeds. Tests read the first
        // entry after a bar opens and the last after it closes.
        tables.emplace_back(name);
        return true;
    }
    int SelectedTemplate() const override { return selected; }
    bool IsEngineBusy() const override { return busy; }
    CReportDB& ApplicationFields() override { return app; }
    void SetProfileModified() override { ++modified; }
    void RenumberTemplateInElementTree(int, int) override {}
    void MarkXmlPreviewOutOfDate() override {}

    // The application's own field table. The view and the field-table provider fall back to it
    // when no editing session supplies a combined table.
    CReportDB app;
    int begun = 0;
    int modified = 0;
    int selected = -1;
    bool busy = false;
    // One entry per EndTemplateEditing call, in call order.
    std::vector<std::vector<int>> ended;
    std::vector<std::string> tables;
};

// Each page: an invoice record of two lines, then two other lines.
std::string InvoiceReport(int pages, int extraLines = 0)
{
    // Pages are joined by a form feed placed before every page but the first, and each page holds
    // four lines plus `extraLines` fillers, so InvoiceReport(2, 70) gives two pages of 74 lines.
    // The key line's number is 4710 plus the page: 4711 on page 1, 4712 on page 2.
    std::string text;
    for (int p = 1; p <= pages; ++p) {
        if (p > 1)
            text += '\f';
        text += "INVOICE 47" + std::to_string(10 + p) + "   DATE 2024-01-05\r\n";
        text += "  CUSTOMER Smith     NOTES: paid in full\r\n";
        text += "ORDER 99\r\n";
        text += "footer line\r\n";
        for (int i = 0; i < extraLines; ++i)
            text += "filler " + std::to_string(i) + "\r\n";
    }
    return text;
}

class TrapBarViewTest : public ViewFixture {
protected:
    void SetUp() override
    {
        ViewFixture::SetUp();
        frame.app.SetMainTable(true);
        // Address blocks are cleared here and again in TearDown, so no test sees blocks left by
        // another.
        GetAddressBlockList().DeleteAll();
        view->SetFrame(&frame);
        // Status text is kept with its pane number; StatusShown looks only at pane 1.
        view->SetStatusSink([this](int pane, const QString& text) { statuses.emplace_back(pane, text); });
        // What the application installs: the view's table, else the application's.
        SetFieldTableInUseProvider([this] {
            // view is tested first so the provider still answers, with the application's table,
            // after TearDown has reset the view but before the provider is removed.
            CReportDB* shown = view ? view->GetReportDB() : nullptr;
            return shown ? shown : &frame.app;
        });
        view->resize(900, 600);
        // Every test starts on a three-page invoice report, fully counted, before its own steps.
        Open(dir.write("invoices.txt", InvoiceReport(3)).string());
        CountAll();
    }
    void TearDown() override
    {
        // The frame is detached before the view is destroyed, and the provider is cleared only
        // after, matching the null check in the provider.
        view->SetFrame(nullptr);
        view.reset();
        SetFieldTableInUseProvider(nullptr);
        GetAddressBlockList().DeleteAll();
        ViewFixture::TearDown();
    }

    QPoint Cell(int column, int row) const
    {
        // Aims at the middle of a character cell. With a left margin of 20 and 8-pixel characters,
        // column 10 gives x = 20 + 80 + 4 = 104, and row r sits halfway down line r.
        return {view->LeftMargin() + column * view->CharWidth() + view->CharWidth() / 2,
                row * view->LineHeight() + view->LineHeight() / 2};
    }
    // Drags a selection over the report from (column1, row1) to (column2, row2).
    void Select(int column1, int row1, int column2, int row2)
    {
        // Press at the first cell, one move, and release at the second, all on the viewport, which
        // is the widget that takes the view's mouse input.
        QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, Cell(column1, row1));
        QTest::mouseMove(view->viewport(), Cell(column2, row2));
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, Cell(column2, row2));
    }
    bool Enabled(int id)
    {
        bool enabled = false, checked = false;
        // CommandState must know the id. An unknown id fails the test with the id in the message.
        // Only the enabled flag is returned; checked is dropped.
        EXPECT_TRUE(view->CommandState(id, enabled, checked)) << id;
        return enabled;
    }
    // Drags in the bar's sample editor along one sample line.
    void DragField(CTrapBar& bar, int line, int from, int to)
    {
        // Coordinates are local to the sample editor: the column times the bar's character width
        // with no margin, and the vertical middle of the given sample line.
        QWidget* samples = bar.findChild<QWidget*>(QStringLiteral("9355"));
        ASSERT_NE(samples, nullptr);
        auto at = [&](int column) {
            return QPoint(column * bar.CharWidth(), line * bar.LineHeight() + bar.LineHeight() / 2);
        };
        QTest::mousePress(samples, Qt::LeftButton, {}, at(from));
        QTest::mouseMove(samples, at(to));
        QTest::mouseRelease(samples, Qt::LeftButton, {}, at(to));
    }
    const PlLine* ReportLine(int page, int line)
    {
        // Pages come from the document's page cache. A page not in the cache, or a missing line,
        // yields null, which callers assert against.
        const PlPage* p = view->Doc().GetPages().GetCache().GetPage(page);
        return p ? p->GetLine(line) : nullptr;
    }
    // A saved template over the invoice records, with one field of its own.
    void DefineTemplate(int level, const std::string& name, const std::string& mask, int lines)
    {
        // Each sample line is forty spaces, so the template's samples carry no text of their own.
        std::vector<std::string> samples(static_cast<size_t>(lines), std::string(40, ' '));
        ASSERT_TRUE(GetLevelArray()[level].SetDefinition(level, name, mask, lines, samples, 0, false, 0, 0));
        // Made visible so the view classifies and paints the template's records.
        GetLevelArray()[level].SetVisible(true);
    }
    void AddAppField(const std::string& name, int level, int line, int start, int width)
    {
        // A character field of the given width at the given level, line and start column, added
        // straight to the application's table as if it had been saved earlier.
        std::unique_ptr<CTableField> field = std::make_unique<CRealField>(
            name, kFieldCharacter, width, 0, true, level, line, start, width, nullptr, false, nullptr, false);
        ASSERT_TRUE(frame.app.AddField(field, -1, width));
    }
    void Reclassify()
    {
        // Field lists are rebuilt before the view refreshes its templates and paints. This way the
        // new templates and fields take part in the classification that tests then read from the
        // lines.
        RebuildTemplateFieldLists();
        view->RefreshTemplates();
        view->RenderImage();
    }
    bool StatusShown(const QString& text) const
    {
        // Only pane 1 is searched, and the text must match in full.
        for (const auto& [pane, shown] : statuses)
            if (pane == 1 && shown == text)
                return true;
        return false;
    }
    std::vector<unsigned> MessageIds() const
    {
        std::vector<unsigned> ids;
        // Boxes are listed in the order shown, so the last id is the latest message.
        for (const MessageRequest& box : messages->boxes())
            ids.push_back(box.stringId);
        return ids;
    }

    RecordingFrame frame;
    std::vector<std::pair<int, QString>> statuses;
};

} // namespace

TEST_F(TrapBarViewTest, NewTemplateFromTwoLinesShowsTheEditLiveAndOkAppliesEachFieldOnce)
{
    // Rows 0 and 1 of page 1 are the invoice record's two lines, which become the new template's
    // samples.
    Select(0, 0, 10, 1);
    ASSERT_TRUE(Enabled(reportcmd::kNewTemplate));
    ASSERT_TRUE(view->HandleCommand(reportcmd::kNewTemplate));
    CTrapBar* bar = view->GetTrapBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(messages->boxes().empty());
    EXPECT_EQ(frame.begun, 1);
    // Opening the bar loads the accelerator table named here, and only once.
    EXPECT_EQ(frame.tables, (std::vector<std::string>{"TrapBar"}));
    EXPECT_EQ(bar->Session().StartIndex(), 1) << "the first free slot";
    ASSERT_EQ(bar->Session().Working().GetNoOfLines(), 2);
    EXPECT_EQ(bar->Session().Working().GetSampleLine(1), "  CUSTOMER Smith     NOTES: paid in full");
    EXPECT_TRUE(view->Selection().IsEmpty()) << "the selected lines became the samples";
    EXPECT_GT(view->viewport()->geometry().top(), bar->geometry().top()) << "the report lines sit below the bar";
    // Another template cannot be opened meanwhile; finding and paging go on.
    EXPECT_FALSE(Enabled(reportcmd::kNewTemplate));
    EXPECT_FALSE(Enabled(reportcmd::kEditTemplate));
    EXPECT_TRUE(Enabled(reportcmd::kGoToPage));

    // The trap editor needs focus before the typed keys reach it.
    bar->TrapEditor()->setFocus();
    QTest::keyClicks(bar->TrapEditor(), "INVOICE");
    auto* floating = bar->findChild<QCheckBox*>(QStringLiteral("9122"));
    ASSERT_NE(floating, nullptr);
    // Clicking this check box turns the floating trap on, as the next assertion checks.
    QTest::mouseClick(floating, Qt::LeftButton);
    ASSERT_TRUE(bar->Session().IsFloatingTrapOn());
    DragField(*bar, 0, 8, 12);  // 4711 on the trap line: floating
    DragField(*bar, 1, 11, 16); // Smith: fixed
    // The third field comes through the wizard path rather than a drag. It is marked variable
    // length with a widest line of 40, which is the width it is painted with below.
    WizardFieldDescription notes;
    notes.line = 1;
    notes.start = 28;
    notes.width = 12;
    notes.sampleText = "paid in full";
    notes.suggestedName = "Notes";
    notes.variableLength = true;
    notes.widestLine = 40;
    // names is an empty table handed to AddWizardField. The field lands in the session's work
    // fields, which then hold three.
    CReportDB names;
    ASSERT_TRUE(bar->Session().AddWizardField(names, notes));
    ASSERT_EQ(bar->Session().WorkFields().GetFieldCount(), 3);

    // After the pause the view shows the edited template and its fields.
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(GetLevelArray()[1].GetMask()), QString("INVOICE"), 3000);
    QTRY_VERIFY_WITH_TIMEOUT(bar->Session().GetReportDB() != nullptr && !bar->Session().IsUpdateArmed(), 3000);
    EXPECT_EQ(view->GetReportDB(), bar->Session().GetReportDB());
    EXPECT_EQ(GetFieldTableInUse(), bar->Session().GetReportDB()) << "line analysis paints the combined table";
    EXPECT_EQ(view->GetReportDB()->GetFieldCount(), 3);
    EXPECT_EQ(frame.app.GetFieldCount(), 0) << "the application's table waits for OK";
    // Repainting lays out the report lines whose level lines and segments are read next.
    view->RenderImage();
    for (int page : {1, 2}) {
        const PlLine* key = ReportLine(page, 1);
        const PlLine* second = ReportLine(page, 2);
        const PlLine* other = ReportLine(page, 3);
        ASSERT_TRUE(key && second && other) << page;
        EXPECT_EQ(key->GetLevelLine(1), 0) << page;
        EXPECT_EQ(second->GetLevelLine(1), 1) << page;
        EXPECT_GE(other->GetLevelLine(1), 2) << "not in the record, page " << page;
        ASSERT_EQ(key->GetSegmentCount(), 1) << page;
        int start = 0, length = 0;
        EXPECT_TRUE(key->GetSegment(0, start, length));
        EXPECT_EQ(start, 8) << "the floating field after the trap, page " << page;
        // The fixed field and the notes (as wide as the widest line), each once;
        // the notes run on to the page's end.
        ASSERT_EQ(second->GetSegmentCount(), 2) << page;
        EXPECT_TRUE(second->GetSegment(0, start, length));
        // Smith starts at column 11 and has five characters, matching the drag from 11 to 16.
        EXPECT_EQ(std::pair(start, length), std::pair(11, 5)) << page;
        EXPECT_TRUE(second->GetSegment(1, start, length));
        EXPECT_EQ(std::pair(start, length), std::pair(28, 40)) << page;
        ASSERT_EQ(other->GetSegmentCount(), 1) << page;
        EXPECT_TRUE(other->GetSegment(0, start, length));
        EXPECT_EQ(start, 28) << page;
    }
    // A field under the selection while editing still has only its place name.
    statuses.clear();
    // Columns 12 to 14 of row 1 lie inside Smith, the field made by the drag.
    Select(12, 1, 14, 1);
    EXPECT_TRUE(StatusShown("Field: Untitled"));

    auto* name = bar->findChild<QLineEdit*>(QStringLiteral("9638"));
    ASSERT_NE(name, nullptr);
    // The template's name is typed into the bar's name field before OK applies the edit.
    QTest::keyClicks(name, "Invoice");
    auto* ok = bar->findChild<QPushButton*>(QStringLiteral("1"));
    ASSERT_NE(ok, nullptr);
    QTest::mouseClick(ok, Qt::LeftButton);
    // If the bar stays open, the last box's id is printed so the failure shows its reason.
    ASSERT_EQ(view->GetTrapBar(), nullptr) << (messages->boxes().empty() ? 0 : messages->boxes().back().stringId);
    // Applied, started from slot 1, still slot 1.
    EXPECT_EQ(frame.ended, (std::vector<std::vector<int>>{{1, 1, 1}}));
    EXPECT_EQ(frame.tables.back(), "128");
    // After OK, both the field table in use and the view's table are the application's again.
    EXPECT_EQ(GetFieldTableInUse(), &frame.app);
    EXPECT_EQ(view->GetReportDB(), &frame.app);
    EXPECT_EQ(GetLevelArray()[1].GetName(), "Invoice");

    // Each field reaches the application's table once, as it was defined.
    ASSERT_EQ(frame.app.GetFieldCount(), 3);
    int floatingFields = 0, variableFields = 0;
    for (int i = 0; i < frame.app.GetDisplayFieldCount(); ++i) {
        const CDisplayField* d = frame.app.GetDisplayFieldAt(i);
        ASSERT_NE(d, nullptr);
        // Every applied field belongs to level 1. Across them, exactly one is floating and exactly
        // one has variable information.
        EXPECT_EQ(d->GetField()->GetLevel(), 1);
        floatingFields += d->IsFloating() ? 1 : 0;
        variableFields += d->GetField()->HasVariableInfo() ? 1 : 0;
    }
    EXPECT_EQ(floatingFields, 1);
    EXPECT_EQ(variableFields, 1);
    EXPECT_NE(frame.app.FindField("Notes"), nullptr);
    // The Smith field is named from its sample text with an eg_ prefix.
    EXPECT_NE(frame.app.FindField("eg_Smith"), nullptr);
    EXPECT_TRUE(Enabled(reportcmd::kNewTemplate));
}

TEST_F(TrapBarViewTest, EditTemplateOnTheSelectionAndCancelChangeNothing)
{
    // Template 1 has the trap INVOICE and two sample lines. Customer covers columns 11 to 15 of
    // its second line.
    DefineTemplate(1, "Invoice", "INVOICE", 2);
    AddAppField("Customer", 1, 1, 11, 5);
    Reclassify();
    const CTableField* before = frame.app.FindField("Customer");

    // Two lines of different records hit no template in common.
    Select(0, 1, 4, 2);
    EXPECT_FALSE(Enabled(reportcmd::kEditTemplate));
    // Row 0, columns 0 to 6, lies on the key line of template 1.
    Select(0, 0, 6, 0);
    ASSERT_TRUE(Enabled(reportcmd::kEditTemplate));
    // The command only posts the edit; processing events lets it run and open the bar.
    view->HandleCommand(reportcmd::kEditTemplate);
    EXPECT_EQ(view->GetTrapBar(), nullptr) << "the view posts itself the edit";
    QApplication::processEvents();
    CTrapBar* bar = view->GetTrapBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Session().StartIndex(), 1);
    EXPECT_EQ(bar->Session().WorkFields().GetFieldCount(), 1);
    EXPECT_TRUE(messages->boxes().empty()) << "a template with samples needs no selection";

    bar->TrapEditor()->setFocus();
    // Home puts the caret at column 0. "ORDER  " has the same seven characters as INVOICE, so it
    // overwrites the word entirely and the live mask becomes ORDER.
    QTest::keyClick(bar->TrapEditor(), Qt::Key_Home);
    QTest::keyClicks(bar->TrapEditor(), "ORDER  ");
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(GetLevelArray()[1].GetMask()), QString("ORDER"), 3000);
    // Cancel comes after the live update has already written ORDER into slot 1, so there is a
    // change to undo.
    QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
    EXPECT_EQ(view->GetTrapBar(), nullptr);
    EXPECT_EQ(frame.ended, (std::vector<std::vector<int>>{{0, 0, 0}}));
    EXPECT_EQ(frame.tables, (std::vector<std::string>{"TrapBar", "128"}));
    // Cancel restores the mask, keeps the same Customer object at level 1, and never marks the
    // profile modified.
    EXPECT_EQ(GetLevelArray()[1].GetMask(), "INVOICE");
    ASSERT_EQ(frame.app.GetFieldCount(), 1);
    EXPECT_EQ(frame.app.FindField("Customer"), before);
    EXPECT_EQ(before->GetLevel(), 1);
    EXPECT_EQ(frame.modified, 0);
    EXPECT_EQ(GetFieldTableInUse(), &frame.app);
}

TEST_F(TrapBarViewTest, SeveralTemplatesUnderTheSelectionAskWhichOne)
{
    DefineTemplate(1, "Invoice", "INVOICE", 2);
    // With these two traps, a selection on the key line hits both templates, as the status line
    // then shows.
    DefineTemplate(2, "Bill", "INV", 1);
    Reclassify();
    Select(0, 0, 2, 0);
    view->ShowSelectionStatus();
    EXPECT_TRUE(StatusShown("Templates: Invoice, Bill"));

    for (const bool choose : {false, true}) {
        // A zero timer fires inside the modal dialog's event loop. That lets the lambda drive the
        // dialog that HandleCommand opens and blocks on.
        QTimer::singleShot(0, [choose] {
            auto* dialog = qobject_cast<CResolveAmbiguities*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), "Choose which template to edit");
            auto* list = dialog->findChild<QListWidget*>(QStringLiteral("1001"));
            ASSERT_NE(list, nullptr);
            ASSERT_EQ(list->count(), 2);
            // Row 0 is Bill, so accepting must edit its slot, level 2.
            list->setCurrentRow(0); // "Bill", sorted first
            choose ? dialog->accept() : dialog->reject();
        });
        view->HandleCommand(reportcmd::kEditTemplate);
        QApplication::processEvents();
        // The first pass rejects and must open nothing; the second pass accepts.
        if (!choose) {
            EXPECT_EQ(view->GetTrapBar(), nullptr) << "Cancel ends the command";
            continue;
        }
        ASSERT_NE(view->GetTrapBar(), nullptr);
        EXPECT_EQ(view->GetTrapBar()->Session().StartIndex(), 2);
    }
}

TEST_F(TrapBarViewTest, DoubleClickEditsTheFieldUnderTheCellElseItsTemplate)
{
    DefineTemplate(1, "Invoice", "INVOICE", 2);
    AddAppField("Customer", 1, 1, 11, 5);
    Reclassify();
    struct Case {
        int column, row;
        bool bar, sheet;
    };
    // Each case gives a cell and whether a bar or the field sheet must appear. (12,1) lies inside
    // Customer, (2,3) is outside the record, column -1 stands for the left margin at x = 1, and
    // (3,0) is on the key line but on no field.
    for (const Case& c : {Case{12, 1, false, true}, Case{2, 3, false, false}, Case{-1, 1, true, false},
                          Case{3, 0, true, false}}) {
        const QPoint at = c.column < 0 ? QPoint(1, Cell(0, c.row).y()) : Cell(c.column, c.row);
        QString sheetTitle;
        // The zero timer cancels a modal sheet if one opened, keeping its title. Without a sheet
        // the title stays empty.
        QTimer::singleShot(0, [&sheetTitle] {
            if (auto* sheet = qobject_cast<CFieldPropertiesSheet*>(QApplication::activeModalWidget())) {
                sheetTitle = sheet->windowTitle();
                sheet->OnCancel();
            }
        });
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
        EXPECT_EQ(view->GetTrapBar() != nullptr, c.bar) << c.column << "," << c.row;
        EXPECT_EQ(sheetTitle, c.sheet ? "Original Field - Customer" : "") << c.column << "," << c.row;
        if (CTrapBar* bar = view->GetTrapBar()) {
            EXPECT_EQ(bar->Session().StartIndex(), 1);
            // Each opened bar is cancelled so the next case starts with none.
            QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
        }
        ASSERT_EQ(view->GetTrapBar(), nullptr);
    }
    EXPECT_NE(frame.app.FindField("Customer"), nullptr);
}

TEST_F(TrapBarViewTest, SampleMessagesGuardTheBar)
{
    // Each page now has 74 lines, so a 65-line selection fits on page 1.
    Open(dir.write("long.txt", InvoiceReport(2, 70)).string());
    CountAll();
    // No sample and no selection: Cancel ends, OK opens on one blank line.
    view->ClearSelection();
    // The queued reply answers the next message box shown.
    messages->queueReply(IDCANCEL);
    view->HandleCommand(reportcmd::kNewTemplate);
    EXPECT_EQ(view->GetTrapBar(), nullptr);
    ASSERT_EQ(MessageIds(), (std::vector<unsigned>{1283}));
    EXPECT_EQ(messages->boxes().back().style & MB_TYPEMASK, MB_OKCANCEL);
    messages->queueReply(IDOK);
    view->HandleCommand(reportcmd::kNewTemplate);
    CTrapBar* bar = view->GetTrapBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Session().Working().GetNoOfLines(), 1);
    // With no selection, the single sample line is 1000 spaces.
    EXPECT_EQ(bar->Session().Working().GetSampleLine(0), std::string(1000, ' '));

    // Replace Sample: nothing selected, too many lines, then three lines.
    emit bar->replaceSampleRequested();
    EXPECT_EQ(MessageIds().back(), 1232u);
    view->SetSelection(1, 1, 1, 65, 0, 5);
    emit bar->replaceSampleRequested();
    EXPECT_EQ(MessageIds().back(), 1299u);
    EXPECT_EQ(bar->Session().Working().GetNoOfLines(), 1);
    view->SetSelection(1, 2, 73, 1, 0, 5);
    emit bar->replaceSampleRequested();
    // Two boxes from the two opens, then one for each refused replacement, make four.
    EXPECT_EQ(MessageIds().size(), 4u) << "no message for a good selection";
    ASSERT_EQ(bar->Session().Working().GetNoOfLines(), 3) << "the last two lines of page 1 and the first of page 2";
    EXPECT_EQ(bar->Session().Working().GetSampleLine(2), "INVOICE 4712   DATE 2024-01-05");
    EXPECT_TRUE(view->Selection().IsEmpty());
    QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);

    // Opening on 65 selected lines is refused.
    view->SetSelection(1, 1, 1, 65, 0, 5);
    view->HandleCommand(reportcmd::kNewTemplate);
    EXPECT_EQ(view->GetTrapBar(), nullptr);
    EXPECT_EQ(MessageIds().back(), 1299u);
}

TEST_F(TrapBarViewTest, EditingCommandsFollowTheEngineTheTreeAndTheFields)
{
    DefineTemplate(1, "Invoice", "INVOICE", 2);
    AddAppField("Customer", 1, 1, 11, 5);
    Reclassify();
    // Columns 11 to 13 of row 1 lie on Customer, so the selection is on a field.
    Select(11, 1, 13, 1);
    struct Case {
        bool busy;
        int selected;
        bool newTemplate, editSelected, editAtSelection;
    };
    // With no tree selection, only EditSelectedTemplate is off. With tree selection 1, all are on.
    // With the engine busy, every editing command is off, while Verify stays on in every case.
    for (const Case& c : {Case{false, -1, true, false, true}, Case{false, 1, true, true, true},
                          Case{true, 1, false, false, false}}) {
        frame.busy = c.busy;
        frame.selected = c.selected;
        EXPECT_EQ(Enabled(reportcmd::kNewTemplate), c.newTemplate) << c.busy << c.selected;
        EXPECT_EQ(Enabled(reportcmd::kEditSelectedTemplate), c.editSelected) << c.busy << c.selected;
        EXPECT_EQ(Enabled(reportcmd::kEditTemplate), c.editAtSelection) << c.busy << c.selected;
        // The selection lies on a field; a displayed template can be verified.
        EXPECT_EQ(Enabled(reportcmd::kEditField), c.editAtSelection) << c.busy << c.selected;
        EXPECT_TRUE(Enabled(reportcmd::kVerify));
    }
    frame.busy = false;
    // Edits the tree's template; frame.selected is still 1 from the last case.
    view->HandleCommand(reportcmd::kEditSelectedTemplate);
    CTrapBar* bar = view->GetTrapBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Session().StartIndex(), 1);
    EXPECT_FALSE(view->IsWholeRecordHighlight()) << "the template has a field";
    QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
    EXPECT_EQ(frame.tables.back(), "128");

    // Clearing the template takes its fields from the application's table.
    view->ClearTemplates(1);
    EXPECT_FALSE(GetLevelArray()[1].IsUsed());
    EXPECT_EQ(frame.app.GetFieldCount(), 0);
    // Repainting after the clear shows the record's second line with no segments and outside
    // template 1.
    view->RenderImage();
    ASSERT_NE(ReportLine(1, 2), nullptr);
    EXPECT_EQ(ReportLine(1, 2)->GetSegmentCount(), 0);
    EXPECT_GE(ReportLine(1, 2)->GetLevelLine(1), 2);
}

TEST_F(TrapBarViewTest, TheBarScrollsAndChangesFontWithTheView)
{
    // One line of 305 characters, far wider than the 900-pixel view, so it can scroll.
    Open(dir.write("wide.txt", "WIDE " + std::string(300, 'x') + "\r\nnext line\r\n").string());
    CountAll();
    view->SetSelection(1, 1, 1, 1, 0, 10);
    view->HandleCommand(reportcmd::kNewTemplate);
    CTrapBar* bar = view->GetTrapBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->TextMargin(), view->LeftMargin()) << "the editors' columns start under the report's";

    // A thumb position moves the view to column 20, and both editors follow.
    view->OnHScroll(SB_THUMBPOSITION, 20);
    ASSERT_EQ(view->HorizontalPosition(), 20);
    EXPECT_EQ(bar->SampleEditor()->FirstColumn(), 20);
    EXPECT_EQ(bar->TrapEditor()->FirstColumn(), 20);
    // The editors' own scroll requests move the report, which moves them.
    emit bar->viewScrollRequested(SB_LINELEFT, 0);
    EXPECT_EQ(view->HorizontalPosition(), 19);
    EXPECT_EQ(bar->SampleEditor()->FirstColumn(), 19);

    const int before = bar->CharWidth();
    // Six points larger: the bar must take the view's new character width and left margin.
    view->ApplyFont(QString::fromStdString(view->Doc().GetFontFace()), view->Doc().GetFontPoints() + 6);
    EXPECT_GT(bar->CharWidth(), before);
    EXPECT_EQ(bar->CharWidth(), view->CharWidth());
    EXPECT_EQ(bar->TextMargin(), view->LeftMargin());
    QApplication::processEvents();
    EXPECT_EQ(view->viewport()->geometry().top(), bar->geometry().bottom() + 1) << "the report lines follow the bar's height";
}

TEST_F(TrapBarViewTest, TheEditorsColumnsStandOverTheViewsColumns)
{
    // A font whose column is a fraction of a pixel wider than its true advance:
    // text drawn at its own advance would drift left of its columns.
    const QString face = columnink::FixedFace();
    const int points = columnink::FractionalPoints(face);
    // Without such a size the drift this test looks for cannot occur, so the test is skipped.
    if (points == 0)
        GTEST_SKIP() << "the fixed font \"" << face.toStdString() << "\" has no size whose advance is a fraction of a pixel";
    view->ApplyFont(face, points);
    // Narrower than the line, so that the view can scroll it.
    view->resize(view->LeftMargin() + 30 * view->CharWidth() + 40, 600);
    const std::string line = "  CUSTOMER Smith     NOTES: paid in full"; // line 2 of the report
    Select(0, 0, 10, 1);
    ASSERT_TRUE(view->HandleCommand(reportcmd::kNewTemplate));
    CTrapBar* bar = view->GetTrapBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->CharWidth(), view->CharWidth());
    bar->TrapEditor()->setFocus();
    QTest::keyClicks(bar->TrapEditor(), QString::fromStdString(line));
    ASSERT_EQ(bar->Session().TrapText().substr(0, line.size()), line);
    QApplication::processEvents();

    // The ink of the first 25 text columns of one row of a widget's image, in the view's coordinates.
    const int textLeft = view->viewport()->mapTo(view.get(), QPoint(view->LeftMargin(), 0)).x();
    auto inkOf = [&](QWidget* widget, const QImage& image, int top, int height) {
        const int left = widget->mapFrom(view.get(), QPoint(textLeft, 0)).x();
        const int width = 25 * view->CharWidth();
        // The background is sampled half a column right of the measured span, one pixel below the
        // row's top.
        const QColor background = image.pixelColor(left + width + view->CharWidth() / 2, top + 1);
        columnink::Ink ink = columnink::InkIn(image, QRect(left, top, width, height), background);
        if (ink.Found()) {
            // Ink edges are mapped back into view coordinates so the three widgets can be compared
            // directly.
            ink.left = widget->mapTo(view.get(), QPoint(ink.left, 0)).x();
            ink.right = widget->mapTo(view.get(), QPoint(ink.right, 0)).x();
        }
        return ink;
    };
    // Checked unscrolled and scrolled by three columns. The selection is cleared so its highlight
    // is not counted as ink.
    for (const int scrolled : {0, 3}) {
        view->OnHScroll(SB_THUMBPOSITION, scrolled);
        ASSERT_EQ(bar->SampleEditor()->FirstColumn(), scrolled);
        view->ClearSelection();
        QApplication::processEvents();
        const columnink::Ink report =
            inkOf(view->viewport(), view->RenderImage(), view->LineHeight(), view->LineHeight());
        const columnink::Ink sample = inkOf(bar->SampleEditor(), bar->SampleEditor()->grab().toImage(),
                                            bar->LineHeight(), bar->LineHeight());
        const QImage trapImage = bar->TrapEditor()->grab().toImage();
        const columnink::Ink trap = inkOf(bar->TrapEditor(), trapImage, 0, trapImage.height());
        ASSERT_TRUE(report.Found() && sample.Found() && trap.Found()) << scrolled;
        EXPECT_EQ(sample.left, report.left) << "scrolled by " << scrolled;
        EXPECT_EQ(sample.right, report.right) << "scrolled by " << scrolled;
        EXPECT_EQ(trap.left, report.left) << "scrolled by " << scrolled;
        EXPECT_EQ(trap.right, report.right) << "scrolled by " << scrolled;
    }
}

TEST_F(TrapBarViewTest, ATemplateWithoutFieldsShowsItsRecordsWhole)
{
    DefineTemplate(1, "Invoice", "INVOICE", 2);
    Reclassify();
    frame.selected = 1;
    view->HandleCommand(reportcmd::kEditSelectedTemplate);
    CTrapBar* bar = view->GetTrapBar();
    ASSERT_NE(bar, nullptr);
    // Without fields, the template's records are highlighted whole at once.
    EXPECT_TRUE(view->IsWholeRecordHighlight());
    QTRY_VERIFY_WITH_TIMEOUT(bar->Session().GetReportDB() != nullptr, 3000);
    EXPECT_TRUE(view->IsWholeRecordHighlight()) << "still without fields after the re-evaluation";
    view->ClearSelection();
    const QImage image = view->RenderImage();
    auto background = [&](int column, int row) {
        return QColor(image.pixel(view->LeftMargin() + column * view->CharWidth() + 1, row * view->LineHeight() + 1));
    };
    // Record lines must paint this grey at column 3.
    const QColor highlight(192, 192, 192);
    EXPECT_EQ(background(3, 0), highlight) << "the key line";
    EXPECT_EQ(background(3, 1), highlight) << "the record's second line";
    EXPECT_NE(background(3, 2), highlight) << "a line outside the record";
    // Cancel also ends the whole-record highlight.
    QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
    EXPECT_FALSE(view->IsWholeRecordHighlight());

    // Template display after editing: the tree's template is shown, the others stay as they are.
    for (int i = 0; i < CLevelArray::GetSize(); ++i)
        GetLevelArray()[i].SetVisible(i == 3);
    // The tree selection is still 1: level 1 is shown, level 3 stays shown, and level 2 stays
    // hidden.
    view->RestoreTemplateDisplay();
    EXPECT_TRUE(GetLevelArray()[1].IsVisible());
    EXPECT_TRUE(GetLevelArray()[3].IsVisible());
    EXPECT_FALSE(GetLevelArray()[2].IsVisible());
    frame.selected = -1;
    view->RestoreTemplateDisplay();
    // With no tree selection, level 2 is shown again as well.
    EXPECT_TRUE(GetLevelArray()[2].IsVisible());
}
