// The table view over a real work file: a report read through the page-source
// library and built into the work tables by the build engine, shown for the
// selected template. Covers when the view may read the work database at all,
// the bounded font settings, the query text, widths in characters, snapped
// row heights, column moves renumbering display positions, hiding, fitting,
// the status texts, Copy, Find this Data in Report and the cell search of
// Find Next.

#include "tests/outputui/TableViewFixture.h"

#include "core/Messages.h"
#include "core/SettingsKeys.h"
#include "core/ShellServices.h"
#include "engine/ProcessObjects.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QProxyStyle>
#include <QStyleOptionHeader>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace {

class TableViewTest : public TableViewFixture {};
// The grid's search, which pumps the window's events between cells: a suite of
// its own so that the thread-checker run can take it alone.
class TableViewSearchTest : public TableViewFixture {};

// Names of the shown columns, in grid order.
std::vector<std::string> ColumnNames(CTableView& view)
{
    std::vector<std::string> names;
    for (int column = 1; column <= view.Model().columnCount(); ++column)
        names.push_back(view.GetColumnField(column)->GetField()->GetName());
    return names;
}

// A column title wider than its column shows its beginning, not a piece cut
// from its middle (a centred title clipped at both ends). Read from what the
// header asks its style to draw, so whatever the font.
TEST_F(TableViewTest, ATitleWiderThanItsColumnShowsItsBeginning)
{
    class LabelRecorder final : public QProxyStyle {
    public:
        struct Label {
            QString text;
            QRect rect;
            Qt::Alignment alignment;
            QFontMetrics metrics;
        };
        mutable std::vector<Label> labels;
        void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                         const QWidget* widget) const override
        {
            if (element == CE_HeaderLabel)
                if (const auto* header = qstyleoption_cast<const QStyleOptionHeader*>(option))
                    labels.push_back({header->text, header->rect, header->textAlignment, header->fontMetrics});
            QProxyStyle::drawControl(element, option, painter, widget);
        }
    } recorder;

    BuildOrders();
    table.FindDisplayField("Customer")->SetDisplayWidth(3);
    CTableView& view = MakeView();
    view.SetupColumns();
    QHeaderView* header = view.horizontalHeader();
    header->setStyle(&recorder);
    header->grab();
    header->setStyle(nullptr);
    const auto title = std::find_if(recorder.labels.begin(), recorder.labels.end(), [](const auto& label) {
        return label.text.startsWith(QLatin1Char('C'));
    });
    ASSERT_NE(title, recorder.labels.end()) << "the Customer title was not drawn";
    EXPECT_EQ(title->text, QStringLiteral("Customer"));
    ASSERT_GT(title->metrics.horizontalAdvance(title->text), title->rect.width()) << "the title fits its column";
    EXPECT_TRUE(title->alignment & (Qt::AlignLeft | Qt::AlignLeading))
        << "a title too wide for its column is drawn from its middle (alignment " << title->alignment.toInt() << ")";
}

TEST_F(TableViewTest, ShowsTheSelectedTemplatesRowsAndCalculatedValues)
{
    BuildOrders();
    CTableView& view = MakeView();
    EXPECT_TRUE(view.CanUseTableView());
    ASSERT_EQ(view.Model().rowCount(), static_cast<int>(std::size(kOrders)));
    EXPECT_EQ(ColumnNames(view), (std::vector<std::string>{"OrderNo", "Customer", "Amount", "Double"}));
    EXPECT_EQ(view.CellSearchText(1, 1), "1001");
    EXPECT_EQ(view.CellSearchText(1, 2), "Acme");
    EXPECT_EQ(view.CellSearchText(2, 3), "0.10");
    EXPECT_EQ(view.CellSearchText(2, 4), "0.20"); // Amount * 2, evaluated for the row
    EXPECT_EQ(host.statusIds.back(), tabletext::kNotFiltered);
}

// The view reads the work database only while the engine runs no job at all:
// an export or preview job rebuilds and knits the tables too, not only a
// tables job. Root, no report and a running job all leave it empty with its
// commands disabled.
TEST_F(TableViewTest, EmptyAndCommandsDisabledForRootWithoutReportAndWhileAnyJobRuns)
{
    BuildOrders();
    struct Case {
        const char* what;
        int selected;
        bool report;
        bool idle;
    };
    const Case cases[] = {
        {"(Root)", -1, true, true},
        {"no report", 1, false, true},
        {"an export job runs", 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.selected = c.selected;
        host.report = c.report;
        frame.idle = c.idle;
        CTableView view(frame, host);
        view.OnUpdate();
        EXPECT_FALSE(view.CanUseTableView());
        EXPECT_FALSE(view.IsRowsetOpen());
        EXPECT_EQ(view.Model().rowCount(), 0);
        EXPECT_EQ(view.Model().columnCount(), 0);
        EXPECT_TRUE(view.verticalHeader()->isHidden()); // the row-number column is 0 wide
        for (int id : {tablecmd::kFind, tablecmd::kFindNext, tablecmd::kFindInReport, tablecmd::kAddCalculatedField,
                       tablecmd::kCalculatedFields, tablecmd::kAddressBlocks, tablecmd::kFilter,
                       tablecmd::kDeleteField, tablecmd::kProperties, tablecmd::kCut, tablecmd::kPaste})
            EXPECT_FALSE(view.IsCommandEnabled(id)) << id;
        EXPECT_FALSE(view.CanFind());
    }
    // The job over, the next update opens the table.
    host.selected = 1;
    host.report = true;
    frame.idle = true;
    CTableView view(frame, host);
    view.OnUpdate();
    EXPECT_TRUE(view.IsRowsetOpen());
    EXPECT_EQ(view.Model().rowCount(), static_cast<int>(std::size(kOrders)));
}

TEST_F(TableViewTest, AnUpdateWhileAJobRunsLetsGoOfTheRowset)
{
    BuildOrders();
    CTableView& view = MakeView();
    ASSERT_TRUE(view.IsRowsetOpen());
    frame.idle = false;
    view.OnUpdate();
    EXPECT_FALSE(view.IsRowsetOpen());
    EXPECT_EQ(view.Model().rowCount(), 0);
}

TEST_F(TableViewTest, OutOfDateTablesStartABuildAndLeaveTheGridEmpty)
{
    BuildOrders();
    table.SetTablesOutOfDate(true);
    CTableView& view = MakeView();
    EXPECT_EQ(host.builds, std::vector<int>{-1});
    EXPECT_EQ(view.Model().rowCount(), 0);
    EXPECT_EQ(view.ShownTemplate(), -1);
}

// A damaged "TableView" setting cannot make an unusable grid.
TEST_F(TableViewTest, FontFromSettingsIsBounded)
{
    struct Case {
        std::string face;
        int size;
        int expectedSize;
    };
    const Case cases[] = {
        {std::string(5000, 'x'), 100000, CTableView::kDefaultFontSize},
        {"Mono", -3, CTableView::kDefaultFontSize},
        {"Mono", 0, CTableView::kDefaultFontSize},
        {"Mono", 14, 14},
        {"", 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        settings::writeText(CTableView::kSection, keys::kFont, c.face);
        settings::writeInt(CTableView::kSection, keys::kFontSize, c.size);
        CTableView view(frame, host);
        EXPECT_EQ(view.TableFont().pointSize(), c.expectedSize);
        EXPECT_LE(view.TableFont().family().size(), CTableView::kMaxFaceLength);
        EXPECT_FALSE(view.TableFont().family().isEmpty());
        EXPECT_GT(view.CharWidth(), 0);
    }
}

TEST_F(TableViewTest, FontIsWrittenBackWhenTheViewGoes)
{
    {
        CTableView view(frame, host);
        view.SetTableFont("Mono", 13);
    }
    EXPECT_EQ(settings::readText(CTableView::kSection, keys::kFont), "Mono");
    EXPECT_EQ(settings::readInt(CTableView::kSection, keys::kFontSize, 0), 13);
}

// The query comes from the template number and the quoting helper alone.
TEST(TableModelQuery, IsBuiltFromTheTemplateNumberAndQuotedNames)
{
    EXPECT_EQ(CTableModel::QueryText(3, false), "SELECT * FROM \"L3\"");
    EXPECT_EQ(CTableModel::QueryText(3, true), "SELECT * FROM \"L3\" WHERE \"_filter\">0 ORDER BY \"_line\"");
    EXPECT_EQ(CTableModel::QueryText(49, true), "SELECT * FROM \"L49\" WHERE \"_filter\">0 ORDER BY \"_line\"");
}

TEST_F(TableViewTest, WidthsAreStoredInCharacters)
{
    BuildOrders();
    CTableView& view = MakeView();
    const int c = view.CharWidth();
    CDisplayField* customer = view.GetColumnField(2);
    // One pixel is one character.
    view.StoreColumnWidth(2, 1);
    EXPECT_EQ(customer->GetDisplayWidth(), 1);
    EXPECT_EQ(view.horizontalHeader()->sectionSize(1), c + 6);
    // A drag through the header goes the same way, snapped to whole characters.
    const int modified = host.modified;
    view.horizontalHeader()->resizeSection(1, 7 * c + 6 - c / 2);
    EXPECT_EQ(customer->GetDisplayWidth(), 7);
    EXPECT_EQ(view.horizontalHeader()->sectionSize(1), 7 * c + 6);
    EXPECT_GT(host.modified, modified);
    EXPECT_EQ(view.ColumnWidth(2), 7 * c + 6);
    EXPECT_EQ(view.ColumnWidth(0), 8 * c + 6);
}

TEST_F(TableViewTest, RowHeightsSnapToWholeLines)
{
    BuildOrders();
    CTableView& view = MakeView();
    const int two = view.HeightOfLines(2);
    const int three = view.HeightOfLines(3);
    // 2.4 lines give 2, for every data row.
    view.StoreRowHeight(1, two + (three - two) * 4 / 10);
    EXPECT_EQ(view.DataLines(), 2);
    EXPECT_EQ(view.rowHeight(0), two);
    EXPECT_EQ(view.rowHeight(view.Model().rowCount() - 1), two);
    // The header row at 7 lines gives 6.
    view.StoreRowHeight(0, view.HeightOfLines(7));
    EXPECT_EQ(view.HeaderLines(), 6);
    EXPECT_EQ(view.horizontalHeader()->height(), view.HeightOfLines(6));
    EXPECT_EQ(view.DataLines(), 2);
    // A drag of one data row's border sets them all.
    view.verticalHeader()->resizeSection(2, view.HeightOfLines(1));
    EXPECT_EQ(view.DataLines(), 1);
    EXPECT_EQ(view.rowHeight(0), view.HeightOfLines(1));
}

TEST_F(TableViewTest, MovingTheThirdColumnBeforeTheFirstRenumbersDisplayPositions)
{
    BuildOrders();
    CTableView& view = MakeView();
    const int modified = host.modified;
    ASSERT_TRUE(view.MoveColumns(3, 3, 1));
    EXPECT_EQ(ColumnNames(view), (std::vector<std::string>{"Amount", "OrderNo", "Customer", "Double"}));
    std::vector<int> positions;
    for (int column = 1; column <= 4; ++column)
        positions.push_back(view.GetColumnField(column)->GetColumn());
    EXPECT_EQ(positions, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(table.FindDisplayField("Amount")->GetColumn(), 1);
    EXPECT_GT(host.modified, modified);
    // The same drag in the header; the header keeps showing the model's order.
    view.horizontalHeader()->moveSection(2, 0);
    EXPECT_EQ(ColumnNames(view), (std::vector<std::string>{"Customer", "Amount", "OrderNo", "Double"}));
    EXPECT_EQ(view.horizontalHeader()->visualIndex(0), 0);
    EXPECT_EQ(view.CellSearchText(1, 1), "Acme");
    // Moving right: the block ends on the destination.
    ASSERT_TRUE(view.MoveColumns(1, 1, 3));
    EXPECT_EQ(ColumnNames(view), (std::vector<std::string>{"Amount", "OrderNo", "Customer", "Double"}));
    EXPECT_FALSE(view.MoveColumns(0, 0, 2));
    EXPECT_FALSE(view.MoveColumns(2, 2, 2));
}

TEST_F(TableViewTest, AColumnShrunkAwayHidesItsField)
{
    BuildOrders();
    CTableView& view = MakeView();
    view.horizontalHeader()->resizeSection(1, 0);
    EXPECT_TRUE(table.FindDisplayField("Customer")->IsHidden());
    EXPECT_EQ(ColumnNames(view), (std::vector<std::string>{"OrderNo", "Amount", "Double"}));
}

TEST_F(TableViewTest, ANumberWiderThanItsColumnShowsStarsAndInFullAfterFitting)
{
    BuildOrders();
    CTableView& view = MakeView();
    CDisplayField* amount = table.FindDisplayField("Amount");
    amount->SetDisplayWidth(4);
    view.SetupColumns();
    const QModelIndex big = view.Model().index(2, 2); // 1234567.25
    const QString stars = view.Model().data(big, Qt::DisplayRole).toString();
    EXPECT_FALSE(stars.isEmpty());
    EXPECT_EQ(stars.count(QLatin1Char('*')), stars.size()) << stars.toStdString();
    // Searching sees the number in full.
    EXPECT_EQ(view.CellSearchText(3, 3), "1234567.25");
    view.AutosizeColumns(3, 3);
    EXPECT_GE(amount->GetDisplayWidth(), 10);
    EXPECT_EQ(view.Model().data(big, Qt::DisplayRole).toString(), QStringLiteral("1234567.25"));
    // Through the command: the current cell's column.
    amount->SetDisplayWidth(4);
    view.SetupColumns();
    view.setCurrentIndex(view.Model().index(0, 2));
    view.clearSelection();
    ASSERT_TRUE(view.RunCommand(tablecmd::kAutosize));
    EXPECT_GE(amount->GetDisplayWidth(), 10);
}

TEST_F(TableViewTest, StatusTextsTellTheFilterAndTheColumn)
{
    BuildOrders();
    CTableView& view = MakeView();
    view.setCurrentIndex(view.Model().index(0, 3));
    EXPECT_EQ(host.firstPane, "Double - Numeric - Calculated(Formula)");
    EXPECT_EQ(view.ColumnDescription(2), "Customer - Character - Original");
    host.selected = -1;
    view.OnUpdate();
    EXPECT_EQ(host.statusIds.back(), 0u);
}

TEST_F(TableViewTest, FilterOnShowsThePassingRowsAndOffShowsAll)
{
    BuildOrders();
    SetFilter(1, "F1", "Amount > 12");
    ASSERT_TRUE(BuildTables());
    CTableView& view = MakeView();
    ASSERT_TRUE(view.ReapplyFilter(true));
    EXPECT_EQ(host.filterEvaluations, std::vector<int>{1});
    EXPECT_EQ(view.Model().rowCount(), 2); // 12.50 and 1234567.25, in line order
    EXPECT_EQ(view.CellSearchText(1, 1), "1001");
    EXPECT_EQ(view.CellSearchText(2, 1), "1003");
    EXPECT_EQ(host.statusIds.back(), tabletext::kFilterApplied);
    GetLevelArray()[1].SetFilterOn(false);
    view.CloseRowset();
    view.OnUpdate();
    EXPECT_EQ(view.Model().rowCount(), static_cast<int>(std::size(kOrders)));
    EXPECT_EQ(host.statusIds.back(), tabletext::kNotFiltered);
}

TEST_F(TableViewTest, AFilterWhoseCriteriaNoLongerHoldIsSwitchedOffAndAllRowsShow)
{
    BuildOrders();
    SetFilter(1, "F1", "Amount > 12");
    ASSERT_TRUE(BuildTables());
    ASSERT_TRUE(table.RemoveField(GetLevelArray()[1].GetCriteria().GetFilterFieldName()));
    table.SetTablesOutOfDate(false); // the column stays in the built table
    CTableView& view = MakeView();
    EXPECT_FALSE(GetLevelArray()[1].IsFilterOn());
    EXPECT_EQ(view.Model().rowCount(), static_cast<int>(std::size(kOrders)));
}

TEST_F(TableViewTest, CopyPutsTheSelectedCellsAsTabSeparatedRows)
{
    BuildOrders();
    CTableView& view = MakeView();
    QItemSelection selection(view.Model().index(0, 0), view.Model().index(1, 1));
    view.selectionModel()->select(selection, QItemSelectionModel::Select);
    ASSERT_TRUE(view.IsCommandEnabled(tablecmd::kCopy));
    QTest::keySequence(&view, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1001\tAcme\n1002\tACME\n"));
}

TEST_F(TableViewTest, FindThisDataInReportGoesToThePageAndLineOfTheLineKey)
{
    BuildOrders();
    CTableView& view = MakeView();
    // The last order stands on page 3, line 2: line key 513.
    const int last = view.Model().rowCount() - 1;
    ASSERT_EQ(view.Model().LineKey(last), 513);
    view.setCurrentIndex(view.Model().index(last, 1));
    ASSERT_TRUE(view.IsCommandEnabled(tablecmd::kFindInReport));
    QTest::keyClick(&view, Qt::Key_F5, Qt::ControlModifier);
    EXPECT_EQ(host.reportLines, (std::vector<std::pair<int, int>>{{3, 2}}));
}

TEST_F(TableViewSearchTest, FindNextFromAFreshFindStartsInTheHeaderRow)
{
    BuildOrders();
    CTableView& view = MakeView();
    view.setCurrentIndex(view.Model().index(3, 3));
    view.RestartSearch();
    // "Cust" stands in a field name and in no cell.
    view.SetFindText("cust", true, false, true);
    ASSERT_TRUE(view.FindNext(false));
    EXPECT_EQ(view.CurrentCell(), (std::pair{0, 2}));
    EXPECT_FALSE(view.IsRestartSet());
    // Going on finds no other.
    EXPECT_FALSE(view.FindNext(false));
    // A text of the cells: the next one after the header.
    view.RestartSearch();
    view.SetFindText("acme", true, false, true);
    ASSERT_TRUE(view.FindNext(false));
    EXPECT_EQ(view.CurrentCell(), (std::pair{1, 2}));
    ASSERT_TRUE(view.FindNext(false));
    EXPECT_EQ(view.CurrentCell(), (std::pair{2, 2}));
}

TEST_F(TableViewSearchTest, SearchingBackwardFromRowOneGoesThroughTheHeaderThenEndsNotFound)
{
    BuildOrders();
    CTableView& view = MakeView();
    view.setCurrentIndex(view.Model().index(0, 0));
    view.SetFindText("Double", false, true, true);
    ASSERT_TRUE(view.FindNext(false));
    EXPECT_EQ(view.CurrentCell(), (std::pair{0, 4}));
    view.setCurrentIndex(view.Model().index(0, 0));
    view.SetFindText("nowhere", false, false, true);
    EXPECT_FALSE(view.FindNext(false));
}

TEST_F(TableViewSearchTest, CaseRulesOfTheSearch)
{
    BuildOrders();
    CTableView& view = MakeView();
    struct Case {
        const char* text;
        bool matchCase;
        std::optional<std::pair<int, int>> found;
    };
    const Case cases[] = {
        {"acme", false, std::pair{1, 2}}, // finds "Acme" first
        {"ACME", true, std::pair{2, 2}},
        {"acme", true, std::nullopt},
        {"BETA", false, std::pair{3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        view.RestartSearch();
        view.SetFindText(c.text, true, c.matchCase, true);
        EXPECT_EQ(view.FindNext(false), c.found.has_value());
        if (c.found) {
            EXPECT_EQ(view.CurrentCell(), c.found);
        }
    }
}

// The search pumps the progress window between cells and stops when it is cancelled.
TEST_F(TableViewSearchTest, ACancelledSearchStopsWithoutAMatch)
{
    BuildOrders();
    CTableView& view = MakeView();
    class CancelAfter final : public IFindProgress {
    public:
        explicit CancelAfter(int cells) : m_left(cells) {}
        bool IsCancelled() const override { return m_left <= 0; }
        void PumpMessages() override
        {
            ++pumps;
            --m_left;
        }
        int pumps = 0;

    private:
        int m_left;
    };
    view.RestartSearch();
    view.SetFindText("delta", true, false, true); // in the last row only
    CancelAfter progress(6);
    EXPECT_FALSE(view.FindNext(false, &progress));
    EXPECT_EQ(progress.pumps, 6);
    EXPECT_NE(view.CurrentCell(), (std::pair{5, 2}));
    EXPECT_TRUE(view.IsRestartSet()); // the next search starts over
    // Not cancelled, the same search finds it.
    CancelAfter patient(1000);
    view.RestartSearch();
    EXPECT_TRUE(view.FindNext(false, &patient));
    EXPECT_EQ(view.CurrentCell(), (std::pair{5, 2}));
}

TEST_F(TableViewSearchTest, DoFindNextTakesTheFindStateAndFinishesTheSearch)
{
    BuildOrders();
    CTableView& view = MakeView();
    COV_FIND_STATE& state = GetFindState();
    const COV_FIND_STATE saved = state;
    state.findText = "gamma";
    state.matchCase = false;
    state.searchDown = true;
    view.RestartSearch();
    view.DoFindNext();
    EXPECT_EQ(view.CurrentCell(), (std::pair{4, 2}));
    EXPECT_TRUE(view.IsCommandEnabled(tablecmd::kFindNext));
    EXPECT_EQ(view.FindTitleId(), kFindTitleTable);
    state = saved;
}

TEST_F(TableViewTest, RebuildTablesEmptiesTheGridUntilTheJobEnds)
{
    BuildOrders();
    CTableView& view = MakeView();
    ASSERT_TRUE(view.RebuildTables());
    EXPECT_EQ(host.builds, std::vector<int>{1});
    EXPECT_FALSE(view.IsRowsetOpen());
    EXPECT_EQ(view.Model().rowCount(), 0);
    host.acceptBuilds = false;
    view.OnUpdate();
    EXPECT_FALSE(view.RebuildTables());
}

TEST(TableViewStrings, EveryTextTheViewLoadsExists)
{
    // String 71, the search's progress text, is left empty when the table
    // has none, as the find module allows.
    for (unsigned id : {tabletext::kNotFiltered, tabletext::kFilterApplied, tabletext::kDeleteFieldQuestion,
                        kFindTitleTable})
        EXPECT_TRUE(HasResString(id)) << id;
    EXPECT_EQ(LoadResString(tabletext::kFilterApplied), "Filter Applied");
    EXPECT_EQ(LoadResString(tabletext::kNotFiltered), "Not Filtered");
}

} // namespace
