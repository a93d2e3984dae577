// The table view's field commands over a real work file: Delete Field with
// its question, Properties from a double click renaming a report field whose
// column in the work table follows (a name with a quote character), and a
// calculated field's change leaving the tables alone.

#include "tests/outputui/TableViewFixture.h"

#include "core/Messages.h"
#include "outputui/CriteriaDialog.h"
#include "outputui/FieldGeneralPage.h"
#include "outputui/FieldPropertiesSheet.h"
#include "outputui/FormulaEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Adds ways to answer the modal dialogs that commands open: a polling timer that finds the active
// modal widget, button clicks by numeric object name, and double clicks on cells numbered from 1.
// The two flags record whether a dialog appeared.
class TableViewCommandsTest : public TableViewFixture {
protected:
    // Runs act on a dialog of type T once it shows modally (polled, so that
    // its own event loop is running); the fixture's timer stops with it.
    template <typename T>
    void WhenModal(std::function<void(T&)> act)
    {
        // A second call replaces the earlier timer, which is destroyed and stops watching, so only
        // one answer is pending at a time.
        m_poll = std::make_unique<QTimer>();
        // Ticks inside whatever event loop runs, including the dialog's own exec. The command that
        // opens the dialog does not return until it closes.
        m_poll->setInterval(10);
        QObject::connect(m_poll.get(), &QTimer::timeout, [this, act] {
            // With no modal widget, or one of another type, the cast gives null and polling goes
            // on.
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
                // Stopped before act runs, so clicks that pump events cannot trigger act a second
                // time.
                m_poll->stop();
                // Set before act, so an ASSERT failing inside act (which only leaves the lambda)
                // still records that the dialog appeared.
                modalShown = true;
                act(*dialog);
            }
        });
        m_poll->start();
    }
    void WhenSheetShows(std::function<void(CFieldPropertiesSheet&)> act)
    {
        WhenModal<CFieldPropertiesSheet>([this, act](CFieldPropertiesSheet& sheet) {
            sheetShown = true;
            act(sheet);
        });
    }
    // The button is found by an object name equal to its decimal id. The tests click 2 where the
    // sheet is cancelled and 1 where the rename is kept.
    static void Click(QWidget& parent, int id)
    {
        auto* button = parent.findChild<QPushButton*>(QString::number(id));
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    void DoubleClickCell(CTableView& view, int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Row and column count from 1. For example, (2, 2) hits model index (1, 1), the Customer
        // cell "ACME" of the second order, at its centre in viewport coordinates.
        const QPoint at = view.visualRect(view.Model().index(row - 1, column - 1)).center();
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, modifiers, at);
    }

    bool sheetShown = false;
    bool modalShown = false;

private:
    std::unique_ptr<QTimer> m_poll;
};

TEST_F(TableViewCommandsTest, DeleteFieldAsksFirstAndCancelKeepsTheField)
{
    BuildOrders();
    CTableView& view = MakeView();
    view.setCurrentIndex(view.Model().index(0, 3)); // Double
    // The queued reply answers the delete question, so the field must survive.
    messages->queueReply(IDCANCEL);
    ASSERT_TRUE(view.RunCommand(tablecmd::kDeleteField));
    ASSERT_EQ(messages->boxes().size(), 1u);
    EXPECT_EQ(messages->boxes()[0].text, "Okay to delete field \"Double\"?");
    EXPECT_NE(table.FindField("Double"), nullptr);

    // OK: a calculated field goes without a rebuild, and its column with it.
    view.setCurrentIndex(view.Model().index(0, 3));
    ASSERT_TRUE(view.RunCommand(tablecmd::kDeleteField));
    EXPECT_EQ(table.FindField("Double"), nullptr);
    EXPECT_TRUE(host.builds.empty());
    // Four columns become three without reopening the rowset.
    EXPECT_EQ(view.Model().columnCount(), 3);
    EXPECT_TRUE(view.IsRowsetOpen());
    // Row 1, column 3 is the first order's Amount, still read from the open rowset.
    EXPECT_EQ(view.CellSearchText(1, 3), "12.50");
    EXPECT_GT(host.modified, 0);
}

TEST_F(TableViewCommandsTest, DeletingAReportFieldRebuildsTheTable)
{
    BuildOrders();
    CTableView& view = MakeView();
    view.setCurrentIndex(view.Model().index(0, 1)); // Customer
    ASSERT_TRUE(view.RunCommand(tablecmd::kDeleteField));
    EXPECT_EQ(table.FindField("Customer"), nullptr);
    // The table lost a column: it is built again, and the grid stays empty until then.
    EXPECT_TRUE(table.AreTablesOutOfDate());
    // One build of template 1 was started through the host.
    EXPECT_EQ(host.builds, std::vector<int>{1});
    EXPECT_FALSE(view.IsRowsetOpen());
    EXPECT_EQ(view.Model().columnCount(), 0);
}

TEST_F(TableViewCommandsTest, CtrlDoubleClickDoesNothingAndADoubleClickOpensTheFieldSheet)
{
    BuildOrders();
    CTableView& view = MakeView();
    DoubleClickCell(view, 2, 2, Qt::ControlModifier);
    // Flushes any event from the ctrl double click, so a sheet it opened would have set the flag
    // by now.
    QApplication::processEvents();
    EXPECT_FALSE(sheetShown);
    WhenSheetShows([](CFieldPropertiesSheet& sheet) { Click(sheet, 2); });
    // Returns only after the polled answer has clicked button 2 and the sheet has closed.
    DoubleClickCell(view, 2, 2);
    EXPECT_TRUE(sheetShown);
    // Cancel changed nothing.
    EXPECT_NE(table.FindField("Customer"), nullptr);
    EXPECT_EQ(view.Model().rowCount(), static_cast<int>(std::size(kOrders)));
}

TEST_F(TableViewCommandsTest, RenamingAReportFieldRenamesItsWorkTableColumn)
{
    BuildOrders();
    CTableView& view = MakeView();
    // The embedded quote characters test that the column name is quoted, with quotes doubled, in
    // the work table's SQL.
    const char kNewName[] = "Cust \"Name\"";
    WhenSheetShows([&](CFieldPropertiesSheet& sheet) {
        auto* name = sheet.findChild<QLineEdit*>(QString::number(kIdFieldName));
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromLatin1(kNewName));
        Click(sheet, 1);
    });
    DoubleClickCell(view, 1, 2);
    ASSERT_TRUE(sheetShown);
    ASSERT_NE(table.FindField(kNewName), nullptr);
    EXPECT_FALSE(table.AreTablesOutOfDate());
    EXPECT_TRUE(host.builds.empty());
    // The column has the new name in the work table, and the view reads it.
    EXPECT_EQ(Sql("SELECT \"Cust \"\"Name\"\"\" FROM \"L1\" ORDER BY \"_line\" LIMIT 2"),
              (std::vector<std::string>{"Acme", "ACME"}));
    EXPECT_TRUE(view.IsRowsetOpen());
    // Row 0 is the header row, so it gives the column title.
    EXPECT_EQ(view.CellSearchText(0, 2), kNewName);
    EXPECT_EQ(view.CellSearchText(1, 2), "Acme");
}

TEST_F(TableViewCommandsTest, SwitchingTheFilterOffShowsTheWholeTableWithoutEvaluatingIt)
{
    BuildOrders();
    SetFilter(1, "F1", "Amount > 12");
    ASSERT_TRUE(BuildTables());
    CTableView& view = MakeView();
    ASSERT_TRUE(view.ReapplyFilter(true));
    ASSERT_EQ(view.Model().rowCount(), 2);
    // Clears the evaluation made by ReapplyFilter, so only the command's evaluations remain.
    host.filterEvaluations.clear();
    WhenModal<CCriteriaDialog>([](CCriteriaDialog& dialog) {
        auto* apply = dialog.findChild<QCheckBox*>(QString::number(kIdFilterApply));
        ASSERT_NE(apply, nullptr);
        apply->setChecked(false);
        dialog.accept();
    });
    ASSERT_TRUE(view.RunCommand(tablecmd::kFilter));
    ASSERT_TRUE(modalShown);
    EXPECT_FALSE(GetLevelArray()[1].IsFilterOn());
    EXPECT_TRUE(host.filterEvaluations.empty());
    EXPECT_EQ(view.Model().rowCount(), static_cast<int>(std::size(kOrders)));
    EXPECT_GT(host.modified, 0);
}

TEST_F(TableViewCommandsTest, TheSelectionSurvivesAColumnChangeClippedToTheTable)
{
    BuildOrders();
    CTableView& view = MakeView();
    view.setCurrentIndex(view.Model().index(1, 3));
    // Rows 0 to 2 of columns 2 and 3 (Amount and Double): six cells.
    view.selectionModel()->select(QItemSelection(view.Model().index(0, 2), view.Model().index(2, 3)),
                                  QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(view.selectionModel()->selectedIndexes().size(), 6);
    // Column numbers here count from 1, so 4 is Double. The selection is clipped to column 2, and
    // the current index (1, 3) moves back to (1, 2).
    view.HideColumn(4); // Double goes
    const QModelIndexList selected = view.selectionModel()->selectedIndexes();
    EXPECT_EQ(selected.size(), 3); // rows 1..3 of Amount, now the last column
    for (const QModelIndex& index : selected)
        EXPECT_EQ(index.column(), 2);
    EXPECT_EQ(view.currentIndex(), view.Model().index(1, 2));
}

TEST_F(TableViewCommandsTest, ADoubleClickOnAColumnTitleOpensItsFieldAndOnItsBorderFitsIt)
{
    BuildOrders();
    CTableView& view = MakeView();
    QHeaderView* header = view.horizontalHeader();
    // Middle of the Customer title, in the header viewport's coordinates.
    const QPoint title(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
    WhenSheetShows([](CFieldPropertiesSheet& sheet) { Click(sheet, 2); });
    QTest::mouseDClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, title);
    EXPECT_TRUE(sheetShown);

    CDisplayField* amount = table.FindDisplayField("Amount");
    // Four characters cannot hold 1234567.25, which needs ten.
    amount->SetDisplayWidth(4);
    view.SetupColumns();
    // Emitted as a border double click would emit it, for logical section 2, the Amount column.
    emit header->sectionHandleDoubleClicked(2);
    EXPECT_GE(amount->GetDisplayWidth(), 10);
}

} // namespace
