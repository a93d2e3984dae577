// The main window's modes, tabs and the template-editing lock.

#include "AppTestSupport.h"

#include "app/CommandIds.h"
#include "app/MainView.h"
#include "app/StatusBarEx.h"
#include "app/TemplateTreeCtrl.h"
#include "app/TreeBar.h"
#include "app/TreeCtrlEx.h"
#include "app/ViewHost.h"
#include "outputui/ElementTreeCtrl.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTabBar>
#include <QTest>

using namespace tarnwick;

namespace {

// The text the view's tab bar shows for the tab at that index.
QString tabText(CKestraView& view, int tab) { return view.TabBar()->tabText(tab); }

// Ctrl+M as the window's shortcut delivers it.
void pressCtrlM(CMainFrame& frame)
{
    QAction* toggle = frame.Action(cmd::kToggleMode);
    // The shortcut check and the check that the window holds the action make sure a real Ctrl+M
    // reaches it. Triggering the action stands in for the key.
    ASSERT_EQ(toggle->shortcut(), QKeySequence("Ctrl+M"));
    ASSERT_TRUE(frame.actions().contains(toggle));
    toggle->trigger();
}

} // namespace

TEST(FrameModes, TheFirstStartShowsInputModeWithTheReportTab)
{
    apptest::FrameFixture f;
    CKestraView& view = *f.frame->View();
    EXPECT_EQ(f.frame->Mode(), 0);
    // Input mode has three tabs; output mode has two (checked in the next test).
    ASSERT_EQ(view.TabCount(), 3);
    EXPECT_EQ(tabText(view, 0), "Report");
    EXPECT_EQ(tabText(view, 1), "Table");
    EXPECT_EQ(tabText(view, 2), "Properties");
    EXPECT_EQ(view.CurrentChild(), CKestraView::kReport);
    EXPECT_TRUE(f.frame->IsReportViewActive());
    // isVisibleTo is used because the window is not shown in this test.
    EXPECT_TRUE(f.frame->TreeBar()->TemplateTree()->isVisibleTo(f.frame->TreeBar()));
    EXPECT_FALSE(f.frame->TreeBar()->ElementTree()->isVisibleTo(f.frame->TreeBar()));
    EXPECT_TRUE(f.frame->Action(cmd::kInputMode)->isChecked());
    // Each mode action carries its command id as its data.
    EXPECT_EQ(f.frame->Action(cmd::kInputMode)->data().toInt(), cmd::kInputMode);
}

TEST(FrameModes, CtrlMTogglesAndEachModeKeepsItsLastTab)
{
    apptest::FrameFixture f;
    f.frame->show();
    CKestraView& view = *f.frame->View();
    view.SelectTab(1); // Table
    pressCtrlM(*f.frame);
    EXPECT_EQ(f.frame->Mode(), 1);
    ASSERT_EQ(view.TabCount(), 2);
    // The first time output mode is shown, it starts on Properties.
    EXPECT_EQ(view.CurrentChild(), CKestraView::kElementProperties); // Properties the first time
    EXPECT_TRUE(f.frame->TreeBar()->ElementTree()->isVisibleTo(f.frame->TreeBar()));
    EXPECT_TRUE(f.frame->Action(cmd::kOutputMode)->isChecked());
    EXPECT_FALSE(f.frame->Action(cmd::kInputMode)->isChecked());

    view.SelectTab(1); // Browse
    EXPECT_TRUE(f.frame->IsBrowseViewActive());
    // Back in input mode, the mode's last tab, Table, comes back.
    pressCtrlM(*f.frame);
    EXPECT_EQ(f.frame->Mode(), 0);
    EXPECT_EQ(view.CurrentChild(), CKestraView::kTable);
    // Tab -1 keeps the mode's last tab, here Browse.
    f.frame->SwitchMode(1, -1);
    EXPECT_EQ(view.CurrentChild(), CKestraView::kBrowse);
}

TEST(FrameModes, SwitchingToTheSameModeOnlySelectsAGivenTab)
{
    apptest::FrameFixture f;
    CKestraView& view = *f.frame->View();
    // ChildSwitches counts the changes of the shown child, so it can show that a call changed
    // nothing.
    const int switches = view.ChildSwitches();
    // The same mode with tab -1 changes nothing.
    f.frame->SwitchMode(0, -1);
    EXPECT_EQ(view.ChildSwitches(), switches);
    f.frame->SwitchMode(0, 2);
    EXPECT_EQ(view.CurrentChild(), CKestraView::kTemplateProperties);
    view.SelectTab(2); // already shown: nothing
    EXPECT_EQ(view.ChildSwitches(), switches + 1);
    // Mode 7 does not exist and is ignored.
    f.frame->SwitchMode(7, 0); // no such mode
    EXPECT_EQ(f.frame->Mode(), 0);
}

TEST(FrameModes, ShowingTheBrowseTabAlwaysAsksForARebuild)
{
    apptest::FrameFixture f;
    CKestraView& view = *f.frame->View();
    f.frame->SwitchMode(1, 1);
    // Every showing of Browse asks for a rebuild, even when nothing has changed since the last
    // one.
    EXPECT_EQ(view.BrowseRebuildRequests(), 1);
    view.SelectTab(0);
    view.SelectTab(1);
    EXPECT_EQ(view.BrowseRebuildRequests(), 2);
}

TEST(FrameModes, TemplateEditingLocksModesTabsTreeAndProfileCommands)
{
    apptest::FrameFixture f;
    f.frame->show();
    CKestraView& view = *f.frame->View();
    f.frame->BeginTemplateEditing();
    EXPECT_TRUE(f.frame->IsEditingTemplate());
    EXPECT_FALSE(f.frame->TreeBar()->isVisible());

    pressCtrlM(*f.frame);
    EXPECT_EQ(f.frame->Mode(), 0);
    f.frame->SwitchMode(1, -1);
    EXPECT_EQ(f.frame->Mode(), 0);
    // A tab bar click while editing is turned back, so both the view and the bar stay on tab 0.
    view.TabBar()->setCurrentIndex(2); // a click on another tab
    EXPECT_EQ(view.CurrentTab(), 0);
    EXPECT_EQ(view.TabBar()->currentIndex(), 0);
    // The tree bar command cannot bring the bar back while editing.
    f.frame->OnTreeBar();
    EXPECT_FALSE(f.frame->TreeBar()->isVisible());
    for (int id : {cmd::kOpenProfile, cmd::kCloseAll, cmd::kInputMode, cmd::kOutputMode, cmd::kSwitchToOutput,
                   cmd::kTree, cmd::kRecentProfileFirst})
        EXPECT_FALSE(f.frame->Action(id)->isEnabled()) << id;

    f.frame->EndTemplateEditing(false, 0, 0);
    EXPECT_FALSE(f.frame->IsEditingTemplate());
    // The end of editing shows the tree bar again and lets tab clicks through.
    EXPECT_TRUE(f.frame->TreeBar()->isVisible());
    EXPECT_TRUE(f.frame->Action(cmd::kOpenProfile)->isEnabled());
    view.TabBar()->setCurrentIndex(2);
    EXPECT_EQ(view.CurrentChild(), CKestraView::kTemplateProperties);
}

TEST(FrameModes, ApplyingATemplateRenamesItsItemOrAddsAndSelectsANewOne)
{
    apptest::FrameFixture f;
    CTemplateTreeCtrl& tree = *f.frame->TemplateTree();
    // An item whose data is 3 stands for level 3, so applying level 3 finds it and renames it.
    auto* three = new QTreeWidgetItem({"old"});
    CTreeCtrlEx::SetItemData(three, 3);
    tree.RootItem()->addChild(three);

    GetLevelArray()[3].SetName("Invoice");
    f.frame->BeginTemplateEditing();
    f.frame->EndTemplateEditing(true, 3, 3);
    EXPECT_EQ(three->text(0), "Invoice");
    // A rename alone leaves the profile unmodified.
    EXPECT_FALSE(f.doc.IsModified());

    // Level 4 has no item yet, so applying it adds one, selects it and goes through the
    // templates-changed hook.
    GetLevelArray()[4].SetName("Line");
    f.frame->BeginTemplateEditing();
    f.frame->EndTemplateEditing(true, 4, 4);
    QTreeWidgetItem* added = tree.FindItemByData(4);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->text(0), "Line");
    EXPECT_EQ(f.frame->GetSelectedTemplate(), 4);
    EXPECT_TRUE(f.doc.IsModified()); // through the templates-changed hook
    EXPECT_TRUE(f.fields.AreTablesOutOfDate());
}

TEST(FrameModes, AfterChangeHooksSetTheFlagsAndMarkTheProfile)
{
    apptest::FrameFixture f;
    f.engine.SetKnitNeeded(false);
    f.engine.SetPreviewOutOfDate(false);
    f.fields.SetTablesOutOfDate(false);
    int updates = 0;
    QObject::connect(f.frame.get(), &CMainFrame::viewsUpdated, [&] { ++updates; });
    // Changed elements mark the preview out of date and the profile modified, but do not ask for a
    // knit.
    f.frame->OnElementsChanged();
    EXPECT_TRUE(f.engine.IsPreviewOutOfDate());
    EXPECT_FALSE(f.engine.IsKnitNeeded());
    EXPECT_TRUE(f.doc.IsModified());
    EXPECT_TRUE(IsProfileChanged());
    EXPECT_EQ(updates, 1);
    f.frame->OnTemplatesChanged();
    // Changed templates also ask for a knit and mark the tables out of date; each hook sends
    // viewsUpdated once.
    EXPECT_TRUE(f.engine.IsKnitNeeded());
    EXPECT_TRUE(f.fields.AreTablesOutOfDate());
    EXPECT_EQ(updates, 2);
    EXPECT_TRUE(f.frame->windowTitle().contains("Untitled"));
    EXPECT_TRUE(f.frame->isWindowModified());
}

TEST(FrameModes, LoadingAProfileInInputModeForgetsTheOutputTab)
{
    apptest::FrameFixture f;
    CKestraView& view = *f.frame->View();
    f.frame->SwitchMode(1, 1);
    f.frame->SwitchMode(0, -1);
    // The output tab is remembered after leaving output mode.
    EXPECT_EQ(view.LastOutputTab(), 1);
    // A load in input mode resets the remembered output tab to 0, so output mode next opens on
    // Properties.
    f.frame->AfterProfileLoaded();
    EXPECT_EQ(view.LastOutputTab(), 0);
    f.frame->SwitchMode(1, -1);
    EXPECT_EQ(view.CurrentChild(), CKestraView::kElementProperties);
    // In output mode a load shows the first output tab.
    view.SelectTab(1);
    f.frame->AfterProfileLoaded();
    EXPECT_EQ(view.CurrentChild(), CKestraView::kElementProperties);
}

TEST(FrameModes, StatusPanesAndStatusMessages)
{
    apptest::FrameFixture f;
    // Panes 1 and 2 go to bar panes 0 and 1; pane 3 is ignored.
    f.frame->OnSetStatusPane(1, "left");
    f.frame->OnSetStatusPane(2, "right");
    f.frame->OnSetStatusPane(3, "ignored");
    CStatusBarEx& bar = *f.frame->StatusBarEx();
    EXPECT_EQ(bar.PaneText(0), "left");
    EXPECT_EQ(bar.PaneText(1), "right");
    // A 300-character argument makes the message longer than the pane allows, and the pane text is
    // cut to 127 characters.
    SetStatusMessage(f.frame.get(), 1202, std::string(300, 'x').c_str());
    EXPECT_EQ(bar.PaneText(1).size(), 127);
    EXPECT_TRUE(bar.PaneText(1).startsWith("Cannot open file xxx"));
    // Id 0 clears the message pane.
    SetStatusMessage(f.frame.get(), 0);
    EXPECT_EQ(bar.PaneText(1), "");
}

TEST(FrameModes, GoingToAReportLineShowsTheReportTabFirst)
{
    apptest::FrameFixture f;
    f.frame->SwitchMode(1, 1);
    std::vector<std::pair<int, int>> requests;
    QObject::connect(f.frame.get(), &CMainFrame::reportLineRequested,
                     [&](int page, int line) { requests.emplace_back(page, line); });
    // The mode and tab switch first, then the request goes out with its page and line.
    f.frame->GoToReportLine(3, 14);
    EXPECT_EQ(f.frame->Mode(), 0);
    EXPECT_TRUE(f.frame->IsReportViewActive());
    EXPECT_EQ(requests, (std::vector<std::pair<int, int>>{{3, 14}}));

    // While a template is edited the mode stays, and so does the view.
    f.frame->SwitchMode(1, 0);
    f.frame->BeginTemplateEditing();
    // While editing, the request is dropped: none is sent and the mode stays.
    f.frame->GoToReportLine(1, 1);
    EXPECT_EQ(requests.size(), 1u);
    f.frame->EndTemplateEditing(false, 0, 0);
}

TEST(FrameModes, TheViewsPageAreaHostsTheChildViews)
{
    apptest::FrameFixture f;
    QWidget* host = GetViewHostWnd();
    ASSERT_NE(host, nullptr);
    // The host is inside the view, and the report child is inside the host.
    EXPECT_TRUE(f.frame->View()->isAncestorOf(host));
    EXPECT_TRUE(host->isAncestorOf(f.frame->View()->ChildAt(CKestraView::kReport)));
}
