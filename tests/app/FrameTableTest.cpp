// The main window's Table tab and input Properties tab over a real report
// and work file: the table of the selected template, a build letting go of
// the table's rowset first, Find Next searching the table, the template pane
// of the selection, and the window's commands decided by the shown view.

#include "AppTestSupport.h"
#include "tests/outputui/TableViewFixture.h"

#include "app/CommandIds.h"
#include "app/MainView.h"
#include "app/StatusBarEx.h"
#include "app/TemplateTreeCtrl.h"
#include "dialogbase/FindDialog.h"
#include "dialogbase/ListCtrlEx.h"
#include "engine/ProcessObjects.h"
#include "inputui/TemplatePropertyView.h"
#include "outputui/TableModel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QTest>

namespace {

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
