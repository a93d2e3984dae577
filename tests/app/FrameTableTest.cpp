// The main window's Table tab and input Properties tab over a real report
// and work file: the table of the selected template, a build letting go of
// the table's rowset first, Find Next searching the table, the template pane
// of the selection, and the window's commands decided by the shown view.

#include "AppTestSupport.h"
#include "FindDialogSteps.h"
#include "tests/outputui/TableViewFixture.h"

#include "app/CommandIds.h"
#include "app/MainView.h"
#include "app/StatusBarEx.h"
#include "app/TemplateTreeCtrl.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/FindDialog.h"
#include "dialogbase/FindHistory.h"
#include "dialogbase/ListCtrlEx.h"
#include "engine/ProcessObjects.h"
#include "inputui/TemplatePropertyView.h"
#include "outputui/TableModel.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdlib>
#include <optional>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QTest>

namespace {

// Pages of a PDF file.
int PdfPages(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray pdf = file.readAll();
    int pages = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        if (pdf.mid(at + 11, 1) != "s")
            ++pages;
    return pages;
}

// A job that ends at once: it holds the engine until it is completed.
class QuickJob final : public CThreadJob {
public:
    ~QuickJob() override { CancelAndJoin(); }
    int Run() override { return 0; }
};

class FrameTableTest : public TableViewFixture {
protected:
    void SetUp() override
    {
        TableViewFixture::SetUp();
        SetActiveDocument(&doc);
        slot.filterEvaluation = [this](int level) { return rawEngine && rawEngine->EvaluateTemplateFilter(level); };
        CMainFrame::Services services;
        services.doc = &doc;
        services.engine = &slot;
        services.fields = &table;
        services.elements = &elements;
        services.elementPrompts = &elementPrompts;
        services.outputPrompts = &outputPrompts;
        window = std::make_unique<CMainFrame>(services);
        window->resize(900, 700);
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        SetActiveDocument(nullptr);
        TableViewFixture::TearDown();
    }

    // The orders built, the template tree made and template 1 (or the root) selected.
    void ShowOrders(int tab, bool root = false)
    {
        BuildOrders();
        window->RebuildTemplateTree();
        CTemplateTreeCtrl* tree = window->TemplateTree();
        tree->setCurrentItem(root ? tree->RootItem() : tree->ItemOf(1));
        window->SwitchMode(0, tab);
        window->UpdateAllViews();
        QApplication::processEvents();
    }
    bool enabled(int id)
    {
        window->UpdateCommands();
        return window->Action(id)->isEnabled();
    }
    CTableView& tableView() { return *window->TableView(); }

    apptest::TextProfileStore store;
    apptest::ScriptedPrompts prompts;
    CKestraDoc doc{store, prompts};
    CEngineSlot slot;
    CElementTree elements;
    apptest::ScriptedElementPrompts elementPrompts;
    apptest::ScriptedOutputPrompts outputPrompts;
    std::unique_ptr<CMainFrame> window;
};

TEST_F(FrameTableTest, TheTableTabShowsTheSelectedTemplatesRowsAndNothingForRoot)
{
    ShowOrders(apptest::kTableTab);
    ASSERT_EQ(window->View()->CurrentChild(), CKestraView::kTable);
    EXPECT_EQ(tableView().ShownTemplate(), 1);
    EXPECT_EQ(tableView().Model().rowCount(), 5);
    EXPECT_TRUE(tableView().IsRowsetOpen());
    EXPECT_TRUE(enabled(cmd::kPrint));
    EXPECT_TRUE(enabled(cmd::kFind));

    window->TemplateTree()->setCurrentItem(window->TemplateTree()->RootItem());
    QApplication::processEvents();
    EXPECT_EQ(tableView().Model().rowCount(), 0);
    EXPECT_FALSE(enabled(cmd::kPrint));
    EXPECT_FALSE(enabled(cmd::kFind));
}

TEST_F(FrameTableTest, AnExportClosesTheTablesRowsetBeforeItBuilds)
{
    ShowOrders(apptest::kTableTab);
    ASSERT_TRUE(tableView().IsRowsetOpen());
    CElementTreeItem* root = elements.InsertElement(CElementNode("orders"), nullptr);
    CElementNode number("number");
    CDatum datum("number", kDatumText);
    datum.SetLevel(1);
    datum.SetFieldName("OrderNo");
    number.AddDatum(datum);
    elements.InsertElement(number, root);
    // The report open, as the window keeps it after Load Report.
    const std::optional<std::string> report = files.GetFirstFileName();
    ASSERT_TRUE(report.has_value());
    bool wasOpen = false;
    ASSERT_TRUE(files.OpenCurrentFile(*report, wasOpen));
    outputPrompts.exportTarget = ExportTarget{dir.path().string(), "out"};
    std::optional<bool> openAtBuild;
    slot.xmlJobs = [&](const CXMLContext&, bool) {
        openAtBuild = tableView().IsRowsetOpen();
        return std::unique_ptr<CThreadJob>();
    };
    ASSERT_TRUE(enabled(cmd::kExportXml));
    window->Action(cmd::kExportXml)->trigger();
    ASSERT_TRUE(openAtBuild.has_value());
    EXPECT_FALSE(*openAtBuild);
}

TEST_F(FrameTableTest, FindNextInTheTableTabSearchesTheTable)
{
    ShowOrders(apptest::kTableTab);
    GetFindState().findText = "Gamma";
    GetFindState().searchDown = true;
    GetFindState().matchCase = false;
    ASSERT_TRUE(enabled(cmd::kFindNext));
    window->Action(cmd::kFindNext)->trigger();
    QApplication::processEvents();
    const auto cell = tableView().CurrentCell();
    ASSERT_TRUE(cell.has_value());
    EXPECT_EQ(tableView().CellSearchText(cell->first, cell->second), "Gamma");
    GetFindState().findText.clear();
}

// Edit > Find over the Table tab, with the dialog over the cell it finds:
// the cell is found, selected (so it shows while the dialog is up), clear of
// the dialog, and the keyboard is the table's.
TEST_F(FrameTableTest, FindFromTheDialogSelectsTheCellClearOfTheDialogAndFocusesTheTable)
{
    ShowOrders(apptest::kTableTab);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(enabled(cmd::kFind));
    window->Action(cmd::kFind)->trigger();
    CObFindReplaceDialog* dialog = GetFindReplaceDialog();
    ASSERT_NE(dialog, nullptr);
    QApplication::processEvents();
    // Gamma is the fourth order's customer.
    const QModelIndex gamma = tableView().Model().index(3, 1);
    ASSERT_EQ(tableView().CellSearchText(4, 2), "Gamma");
    const QRect cell = tableView().visualRect(gamma);
    const QPoint middle = tableView().viewport()->mapToGlobal(cell.center());
    dialog->move(middle - QPoint(dialog->width() / 2, dialog->height() / 2));
    ASSERT_TRUE(dialog->geometry().contains(middle));
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));

    dialog->Combo()->lineEdit()->setText(QStringLiteral("gamma"));
    QPushButton* findNext = dialog->findChild<QPushButton*>(ControlName(findid::kFindNext));
    ASSERT_NE(findNext, nullptr);
    if (const char* xprobe = std::getenv("TARNWICK_XPROBE"); xprobe && QGuiApplication::platformName() == "xcb") {
        // On an X server the click is the server's own, with its time, as a
        // user's is: the window manager weighs activation requests by it.
        const QPoint at = findNext->mapToGlobal(findNext->rect().center());
        QProcess click;
        click.start(QString::fromLocal8Bit(xprobe),
                    {QStringLiteral("click"), QString::number(at.x()), QString::number(at.y())});
        ASSERT_TRUE(click.waitForFinished(10000));
        ASSERT_EQ(click.exitCode(), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return tableView().CurrentCell() == std::make_pair(4, 2); }, 10000));
    } else {
        QTest::mouseClick(findNext, Qt::LeftButton);
    }
    QApplication::processEvents();

    const auto found = tableView().CurrentCell();
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(*found, std::make_pair(4, 2));
    EXPECT_EQ(tableView().selectionModel()->selectedIndexes(), QModelIndexList{gamma}) << "the cell is not selected";
    const QRect shown(tableView().viewport()->mapToGlobal(tableView().visualRect(gamma).topLeft()),
                      tableView().visualRect(gamma).size());
    EXPECT_FALSE(dialog->frameGeometry().intersects(shown)) << "the dialog still covers the cell it found";
    EXPECT_TRUE(dialog->isVisible());
    // The main window itself is the active window (QWindow::isActive would
    // also say so while its transient find dialog is), with the table's focus.
    EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == window.get(); }, 20000))
        << "the keyboard stays with the find dialog";
    EXPECT_EQ(QApplication::focusWidget(), &tableView());
    // What was found joins the dialog's history.
    ASSERT_FALSE(GetFindHistory().entries.empty());
    EXPECT_EQ(GetFindHistory().entries.front(), "gamma");
    DestroyFindReplaceDialog();
    GetFindState().findText.clear();
}

// The table holds Windows-1252 text only: a Find there of a text with a
// letter Windows-1252 lacks says "Finished searching." and is still the text
// sought from then on: the dialog opens again with it, and its Find Next and
// F3 say "Finished searching." and leave the current cell, rather than seek
// the text found before it; the table's context menu offers its Find Next
// as well, which says the same.
TEST_F(FrameTableTest, AFindOfATextWindows1252LacksIsTheOneSoughtFromThenOn)
{
    auto messages = std::make_shared<RecordingMessageService>();
    struct Restore {
        std::shared_ptr<IMessageService> previous;
        ~Restore()
        {
            DestroyFindReplaceDialog();
            GetFindState() = COV_FIND_STATE{};
            GetFindHistory() = CStringHistory{};
            SetMessageService(previous);
        }
    } restore{SetMessageService(messages)};
    ShowOrders(apptest::kTableTab);
    const QString greek = QString::fromUtf8("\u03c3\u03cd\u03bd\u03bf\u03bb\u03bf");
    const auto button = &apptest::FindButton;
    const auto openFind = [&] {
        ASSERT_TRUE(enabled(cmd::kFind));
        window->Action(cmd::kFind)->trigger();
        ASSERT_NE(GetFindReplaceDialog(), nullptr);
    };
    const auto closeFind = &apptest::CloseFind;
    const auto saidFinished = [&](std::size_t boxes) { apptest::ExpectFinishedSearching(*messages, boxes); };
    const auto first = std::make_pair(1, 1);

    ASSERT_NO_FATAL_FAILURE(openFind());
    GetFindReplaceDialog()->Combo()->setEditText(QStringLiteral("Gamma"));
    button(findid::kFindFirst)->click();
    QApplication::processEvents();
    ASSERT_EQ(tableView().CurrentCell(), std::make_pair(4, 2));
    GetFindReplaceDialog()->Combo()->setEditText(greek);
    std::size_t boxes = messages->boxes().size();
    button(findid::kFindFirst)->click();
    saidFinished(boxes);
    ASSERT_NO_FATAL_FAILURE(closeFind());

    // From the first cell Gamma would be found again.
    tableView().setCurrentIndex(tableView().Model().index(0, 0));
    ASSERT_EQ(tableView().CurrentCell(), first);
    ASSERT_NO_FATAL_FAILURE(openFind());
    EXPECT_EQ(GetFindReplaceDialog()->Combo()->currentText().toStdString(), greek.toStdString())
        << "the older text came back";
    boxes = messages->boxes().size();
    button(findid::kFindNext)->click();
    QApplication::processEvents();
    saidFinished(boxes);
    EXPECT_EQ(tableView().CurrentCell(), first) << "Find Next went to a cell";
    ASSERT_NO_FATAL_FAILURE(closeFind());

    tableView().setCurrentIndex(tableView().Model().index(0, 0));
    boxes = messages->boxes().size();
    ASSERT_TRUE(enabled(cmd::kFindNext)) << "F3 is not offered";
    window->Action(cmd::kFindNext)->trigger();
    QApplication::processEvents();
    saidFinished(boxes);
    EXPECT_EQ(tableView().CurrentCell(), first) << "F3 went to a cell";

    // The table's context menu offers its Find Next by the same rule, and it
    // says the same.
    boxes = messages->boxes().size();
    std::optional<bool> offered;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        QAction* findNext = nullptr;
        for (QAction* action : menu->actions())
            if (action->text().startsWith(QStringLiteral("Find &Next")))
                findNext = action;
        offered = findNext && findNext->isEnabled();
        if (!*offered) {
            menu->close();
            return;
        }
        menu->setActiveAction(findNext);
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QWidget* viewport = tableView().viewport();
    const QPoint at = tableView().visualRect(tableView().Model().index(0, 0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    QApplication::processEvents();
    ASSERT_TRUE(offered.has_value()) << "no context menu";
    EXPECT_TRUE(*offered) << "the context menu greys Find Next";
    saidFinished(boxes);
    EXPECT_EQ(tableView().CurrentCell(), first) << "the context menu's Find Next went to a cell";
}

// Print Preview over a filtered table wider than a page, then Print from the
// preview window and File > Print, each to a PDF file: both files have the
// pages the preview showed, with as many rows on each.
TEST_F(FrameTableTest, ThePreviewShowsThePagesAndRowsThePrintedFilesHave)
{
    BuildOrders();
    SetFilter(1, "F1", "Amount > 12");
    ASSERT_TRUE(BuildTables());
    // 73 more orders that pass the filter and 20 that do not: 75 rows shown.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(engine->GetWorkDbPath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const char* grow = "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 93) "
                       "INSERT INTO \"L1\" (\"_line\", \"_filter\", \"OrderNo\", \"Customer\", \"Amount\") "
                       "SELECT 2000 + i, 1, 2000 + i, 'C' || i, CASE WHEN i <= 73 THEN 100 + i ELSE 1 END FROM n;";
    EXPECT_EQ(sqlite3_exec(db, grow, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    window->RebuildTemplateTree();
    window->TemplateTree()->setCurrentItem(window->TemplateTree()->ItemOf(1));
    window->SwitchMode(0, apptest::kTableTab);
    window->UpdateAllViews();
    QApplication::processEvents();
    ASSERT_TRUE(tableView().ReapplyFilter(true));
    ASSERT_EQ(tableView().Model().rowCount(), 75);
    table.FindDisplayField("Customer")->SetDisplayWidth(150); // wider than a page

    // Answers the preview (once, with its Print) and the Print dialog (to the file).
    QString pdf;
    int previewPages = -1;
    CTableView::PrintedPages previewed;
    bool printed = false;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* preview = qobject_cast<QPrintPreviewDialog*>(modal)) {
            auto* pages = preview->findChild<QPrintPreviewWidget*>();
            if (previewPages >= 0 || !pages || pages->pageCount() == 0)
                return;
            previewPages = pages->pageCount();
            previewed = tableView().LastPrintedPages();
            for (QAction* action : preview->findChildren<QAction*>()) {
                if (action->text() == QStringLiteral("Print")) {
                    QTimer::singleShot(0, action, &QAction::trigger);
                    return;
                }
            }
            preview->close(); // no Print to press
            return;
        }
        if (auto* dialog = qobject_cast<QPrintDialog*>(modal)) {
            auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
            auto* file = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
            const int toFile = printers ? printers->findText(QStringLiteral("Print to File (PDF)")) : -1;
            if (toFile >= 0 && file) {
                printers->setCurrentIndex(toFile);
                file->setText(pdf);
                printed = true;
                dialog->accept();
            } else {
                dialog->reject();
            }
        }
    });
    answer.start();

    pdf = QString::fromStdString(dir.file("from preview.pdf").string());
    ASSERT_TRUE(enabled(cmd::kPrintPreview));
    window->Action(cmd::kPrintPreview)->trigger();
    ASSERT_GT(previewPages, 0) << "no preview was shown";
    ASSERT_TRUE(printed) << "the preview printed nothing to a file";
    ASSERT_GT(previewed.bandStarts.size(), 1u) << "the table fits across one page";
    const CTableView::PrintedPages fromPreview = tableView().LastPrintedPages();

    pdf = QString::fromStdString(dir.file("printed.pdf").string());
    printed = false;
    ASSERT_TRUE(enabled(cmd::kPrint));
    window->Action(cmd::kPrint)->trigger();
    answer.stop();
    ASSERT_TRUE(printed) << "File > Print printed nothing to a file";
    const CTableView::PrintedPages fromPrint = tableView().LastPrintedPages();

    for (const auto& [name, printout] : {std::pair{"from the preview", fromPreview}, std::pair{"Print", fromPrint}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(printout.pages, previewPages);
        EXPECT_EQ(printout.rowsPerPage, previewed.rowsPerPage);
        EXPECT_EQ(printout.bandStarts, previewed.bandStarts);
    }
    EXPECT_EQ(PdfPages(dir.file("from preview.pdf").string()), previewPages);
    EXPECT_EQ(PdfPages(dir.file("printed.pdf").string()), previewPages);
}

TEST_F(FrameTableTest, CopyInTheTableTabCopiesTheSelectedCells)
{
    ShowOrders(apptest::kTableTab);
    QApplication::clipboard()->clear();
    tableView().selectAll();
    ASSERT_TRUE(enabled(cmd::kCopy));
    window->Action(cmd::kCopy)->trigger();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains(QStringLiteral("Gamma"))) << copied.toStdString();
    EXPECT_TRUE(copied.contains(QLatin1Char('\t'))) << copied.toStdString();
}

TEST_F(FrameTableTest, ThePropertiesTabShowsTheSelectedTemplate)
{
    ShowOrders(apptest::kPropertiesTab);
    ASSERT_EQ(window->View()->CurrentChild(), CKestraView::kTemplateProperties);
    CTemplatePropertyView* pane = window->TemplatePropertyView();
    ASSERT_NE(pane, nullptr);
    QStringList names;
    for (int i = 0; i < pane->List()->GetItemCount(); ++i)
        names << pane->List()->GetItemText(i, 0);
    EXPECT_TRUE(names.contains(QStringLiteral("Customer"))) << names.join(',').toStdString();
    EXPECT_TRUE(names.contains(QStringLiteral("Double"))) << names.join(',').toStdString();
    // Copy is the pane's: nothing selected in its filter text.
    EXPECT_FALSE(enabled(cmd::kCopy));

    window->TemplateTree()->setCurrentItem(window->TemplateTree()->RootItem());
    QApplication::processEvents();
    EXPECT_EQ(pane->List()->GetItemCount(), 0);
    auto* direction = pane->findChild<QLabel*>(QString::number(CTemplatePropertyView::kIdDirection));
    ASSERT_NE(direction, nullptr);
    EXPECT_EQ(direction->text(), QStringLiteral("Does not apply to (Root)."));
}

// The table's context menu names its commands as the Table menu does, each
// key beside its command.
TEST_F(FrameTableTest, TheTablesContextMenuNamesItsCommandsAsTheTableMenuDoes)
{
    ShowOrders(apptest::kTableTab);
    QStringList texts;
    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        shown = true;
        for (const QAction* action : menu->actions())
            texts << action->text();
        menu->close();
    });
    QWidget* viewport = tableView().viewport();
    const QPoint at = viewport->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
    QApplication::sendEvent(viewport, &event);
    ASSERT_TRUE(shown);
    EXPECT_EQ(texts, (QStringList{"&Font...", "Autosize Column &Widths", "&Show/Hide Column...", "&Copy\tCtrl+C",
                                  "&Find...\tCtrl+F", "Find &Next\tF3", "Find this Data in &Report\tCtrl+F5",
                                  "&Add Calculated Field...", "&Calculated Fields...", "&Address Blocks...",
                                  "Fi&lter...", "&Delete Field...", "&Properties..."}))
        << texts.join(QLatin1Char('|')).toStdString();
}

TEST_F(FrameTableTest, TheTablesCommandsFollowItsRulesWhileAJobRuns)
{
    ShowOrders(apptest::kTableTab);
    EXPECT_TRUE(enabled(cmd::kPrint));
    EXPECT_TRUE(enabled(cmd::kPrintPreview));
    EXPECT_TRUE(enabled(cmd::kPageSetup));
    // The table's own commands, offered in its context menu through the window's actions.
    for (int id : {tablecmd::kCalculatedFields, tablecmd::kAddressBlocks, tablecmd::kAddCalculatedField,
                   tablecmd::kShowHideColumn}) {
        ASSERT_NE(window->Action(id), nullptr) << id;
        EXPECT_EQ(enabled(id), tableView().IsCommandEnabled(id)) << id;
    }
    EXPECT_TRUE(enabled(tablecmd::kCalculatedFields));
    EXPECT_TRUE(enabled(tablecmd::kAddressBlocks));
    // Another tab: the table decides nothing.
    window->SwitchMode(1, 0);
    EXPECT_FALSE(enabled(tablecmd::kCalculatedFields));
    window->SwitchMode(0, apptest::kTableTab);
    // A running job owns the work database: the table and its commands wait.
    ASSERT_TRUE(slot.StartJob(std::make_unique<QuickJob>(), kJobExport, nullptr, 0));
    window->UpdateAllViews();
    EXPECT_FALSE(tableView().IsRowsetOpen());
    EXPECT_FALSE(enabled(cmd::kPrint));
    EXPECT_FALSE(enabled(cmd::kFind));
    EXPECT_FALSE(enabled(tablecmd::kAddressBlocks));
    slot.CompleteJob(true);
}

} // namespace

// The table's texts on the status bar (the column under the cursor, whether a
// filter applies) describe the table: switching to output mode with Ctrl+M
// leaves none of them behind.
TEST_F(FrameTableTest, OutputModeDoesNotKeepTheTablesStatusTexts)
{
    ShowOrders(apptest::kTableTab);
    tableView().setFocus();
    tableView().setCurrentIndex(tableView().Model().index(0, 1));
    QApplication::processEvents();
    CStatusBarEx* bar = window->StatusBarEx();
    ASSERT_FALSE(bar->PaneText(0).isEmpty() && bar->PaneText(1).isEmpty());
    const QString tableTexts = bar->PaneText(0) + "|" + bar->PaneText(1);

    window->activateWindow();
    QTest::keyClick(window.get(), Qt::Key_M, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(window->Mode(), 1);
    EXPECT_EQ(bar->PaneText(0), QString()) << tableTexts.toStdString();
    EXPECT_EQ(bar->PaneText(1), QString()) << tableTexts.toStdString();
}
