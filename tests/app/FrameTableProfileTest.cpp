// The Table tab showing a table taller than the window while the profile is
// closed or replaced through the window's commands, with the build engine on
// its worker over a real report and work file: the grid lays itself out again
// in the middle of the command, after the field table has freed its fields,
// and must read none of them then.

#include "FrameOverTableFixture.h"

#include "app/CommandIds.h"
#include "app/DialogPrompts.h"
#include "app/MainView.h"
#include "app/RecentFileList.h"
#include "core/ShellServices.h"
#include "engine/AddressBlockList.h"
#include "engine/LevelArray.h"
#include "outputui/TableModel.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>

#include <set>
#include <string>
#include <vector>

namespace {

// Whether the table's model hands out a display field that the field table no
// longer holds: looked at whenever the model is reset and whenever the grid,
// its viewport or one of its headers takes an event, which is when they ask
// the model for titles and cells. Only pointers are compared; nothing is read
// through them.
class FreedColumnWatch final : public QObject {
public:
    FreedColumnWatch(CTableView& view, const CReportDB& fields) : m_model(view.Model()), m_fields(fields)
    {
        connect(&m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { Look("a model reset"); });
        for (QObject* watched : std::initializer_list<QObject*>{&view, view.viewport(), view.horizontalHeader(),
                                                                view.verticalHeader()})
            watched->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        Look(("event " + std::to_string(event->type()) + " of " + watched->objectName().toStdString() + " (" +
              watched->metaObject()->className() + ")")
                 .c_str());
        return false;
    }
    // The first moment a column held a freed field; empty when none did.
    const std::string& First() const { return m_first; }

private:
    void Look(const char* when)
    {
        if (!m_first.empty())
            return;
        std::set<const CDisplayField*> held;
        for (int i = 0; i < m_fields.GetDisplayFieldCount(); ++i)
            held.insert(m_fields.GetDisplayFieldAt(i));
        for (int column = 0; column < m_model.columnCount(); ++column) {
            const CDisplayField* display = m_model.ColumnField(column);
            if (display && !held.count(display)) {
                m_first = "column " + std::to_string(column) + " at " + when;
                return;
            }
        }
    }

    CTableModel& m_model;
    const CReportDB& m_fields;
    std::string m_first;
};

class FrameTableProfileTest : public FrameOverTableFixture {
protected:
    void BeforeTheWindow() override { savedProfileFolder = GetFolderSetting(kFolderProfile); }
    void WindowServices(CMainFrame::Services& services) override
    {
        services.prompts = &dialogPrompts;
        services.recentProfiles = &recentProfiles;
    }
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FrameOverTableFixture::SetUp());
        dialogPrompts.SetParent(window.get());
        doc.SetRecentProfiles(&recentProfiles);
        doc.SetHooks(apptest::TableWindowHooks(window, table, elements));
    }
    void AfterTheWindow() override
    {
        doc.SetRecentProfiles(nullptr);
        SetFolderSetting(kFolderProfile, savedProfileFolder);
    }

    // Orders of template 1, fifty to a page, far more rows than the window
    // shows, built into the work tables and shown in the Table tab.
    void ShowTallOrders()
    {
        std::vector<std::vector<std::string>> pages(3, std::vector<std::string>{"Sales listing"});
        for (int i = 0; i < kOrders; ++i) {
            const std::string number = std::to_string(1000 + i);
            pages[static_cast<std::size_t>(i / 50)].push_back(
                Place({{0, "ORDER"}, {8, number}, {14, "Customer " + number}, {32, std::to_string(i) + ".25"}}));
        }
        UseReport(pages);
        Define(1, "ORDER", 1);
        AddField("OrderNo", kFieldNumeric, 1, 0, 8, 4);
        AddField("Customer", kFieldCharacter, 1, 0, 14, 16);
        AddField("Amount", kFieldNumeric, 1, 0, 32, 10, 10, 2);
        AddFormula("Double", kFieldNumeric, "Amount * 2", 2);
        ASSERT_TRUE(BuildTables());
        ShowTemplate(apptest::kTableTab);
        ASSERT_EQ(tableView().ShownTemplate(), 1);
        ASSERT_EQ(tableView().Model().rowCount(), kOrders);
        ASSERT_EQ(tableView().Model().columnCount(), 4);
        ASSERT_GT(tableView().verticalScrollBar()->maximum(), 0) << "the table is taller than the window";
    }

    static constexpr int kOrders = 150;
    CDialogPrompts dialogPrompts;
    COvRecentFileList recentProfiles{32821, "Recent Profile List", "File%d", 8, 30};
    std::string savedProfileFolder;
};

} // namespace

// Every command that closes or replaces the profile frees the fields the Table
// tab shows; the grid, laying itself out again as the template tree loses its
// templates, reads none of them, and the command completes.
TEST_F(FrameTableProfileTest, ClosingOrReplacingTheProfileNeverShowsAFreedField)
{
    enum class Command { CloseAll, OpenProfile, RecentProfile };
    enum class After { None, Same, Other };
    struct Case {
        const char* name;
        Command command;
        bool modified; // the profile has changes, and the save question is answered No
        After opened;  // the profile open afterwards
    };
    const Case cases[] = {
        {"Close All", Command::CloseAll, false, After::None},
        {"Close All of a changed profile answered No", Command::CloseAll, true, After::None},
        {"Open Profile of another profile", Command::OpenProfile, false, After::Other},
        {"Open Profile of the same changed profile answered No", Command::OpenProfile, true, After::Same},
        {"a recent profile", Command::RecentProfile, false, After::Other},
    };
    const std::string same = dir.write("orders.pz", "profile\ntemplate 1 Orders\n").string();
    const std::string other = dir.write("other profile.pz", "profile\ntemplate 2 Other\n").string();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(doc.OpenDocumentFile(same));
        recentProfiles.Add(other); // the first recent profile
        ASSERT_NO_FATAL_FAILURE(ShowTallOrders());
        ASSERT_GT(table.GetDisplayFieldCount(), 0);
        if (c.modified) {
            doc.SetModifiedFlag(true);
            prompts.answers = {IDNO};
        }
        prompts.askedTitles.clear();

        FreedColumnWatch watch(tableView(), table);
        switch (c.command) {
        case Command::CloseAll:
            window->UpdateCommands();
            ASSERT_TRUE(window->Action(cmd::kCloseAll)->isEnabled());
            window->Action(cmd::kCloseAll)->trigger();
            break;
        case Command::OpenProfile:
            ASSERT_NO_FATAL_FAILURE(apptest::OpenProfile(*window, c.opened == After::Same ? same : other));
            break;
        case Command::RecentProfile:
            window->UpdateCommands();
            ASSERT_EQ(recentProfiles.Entries().front(), other);
            ASSERT_TRUE(window->Action(cmd::kRecentProfileFirst)->isEnabled());
            window->Action(cmd::kRecentProfileFirst)->trigger();
            break;
        }
        QApplication::processEvents();

        EXPECT_EQ(watch.First(), "") << "a freed field was shown";
        EXPECT_EQ(prompts.askedTitles.size(), c.modified ? 1u : 0u);
        EXPECT_EQ(doc.PathName(), c.opened == After::None ? std::string() : c.opened == After::Same ? same : other);
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(table.GetDisplayFieldCount(), 0);
        EXPECT_EQ(tableView().ShownTemplate(), -1);
        EXPECT_EQ(tableView().Model().columnCount(), 0);
        EXPECT_EQ(tableView().Model().rowCount(), 0);
        files.CloseAll();
    }
}

