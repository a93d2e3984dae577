// The Table tab's field commands in the main window over a real report, the
// work file and the build engine on its worker: the field sheet's Mapping
// page written from every window that opens it, Delete Field keeping the
// address blocks usable, the current cell after Find landed on a column
// title, and Copy and Autosize over the selection's ranges.

#include "FrameOverTableFixture.h"
#include "tests/outputui/FieldTableInUse.h"

#include "app/CommandIds.h"
#include "app/MainView.h"
#include "app/StatusBarEx.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/FindDialog.h"
#include "dialogbase/ListCtrlEx.h"
#include "engine/AddressBlock.h"
#include "engine/AddressBlockList.h"
#include "engine/AddressField.h"
#include "engine/ApplyAddressBlock.h"
#include "engine/ProcessObjects.h"
#include "engine/TemplateFieldLists.h"
#include "inputui/GViewWnd.h"
#include "inputui/TemplatePropertyView.h"
#include "outputui/FormulaPage.h"
#include "outputui/InsertRichEditCtrl.h"
#include "outputui/FieldPropertiesSheet.h"
#include "outputui/FieldStyleDialogs.h"
#include "outputui/FormulaEditor.h"
#include "outputui/InputMappingDlg.h"
#include "outputui/WhereUsedPage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

class FrameTableFieldsTest : public FrameOverTableFixture {
protected:
    void BeforeTheWindow() override
    {
        tableInUse.emplace(table, elements);
        CFieldPropertiesSheet::SetLastPageTitle(QString());
    }
    void TearDown() override
    {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
        FrameOverTableFixture::TearDown();
    }
    void AfterTheWindow() override
    {
        CFieldPropertiesSheet::SetLastPageTitle(QString());
        tableInUse.reset();
    }

    // orders
    //   order: attribute "cust" mapped to Customer, free attribute "ref"
    void MapOrders()
    {
        CElementTreeItem* root = elements.InsertElement(CElementNode("orders"), nullptr);
        CElementNode order("order");
        CDatum cust("cust", kDatumAttribute);
        cust.SetLevel(1);
        cust.SetFieldName("Customer");
        order.AddDatum(cust);
        order.AddDatum(CDatum("ref", kDatumAttribute));
        CElementTreeItem* item = elements.InsertElement(order, root);
        custItem = item->GetNode().GetDatum(0);
        refItem = item->GetNode().GetDatum(1);
    }

    // The orders built, the template tree made and template 1 shown in a tab.
    void ShowOrders(int tab)
    {
        BuildOrders();
        ShowTemplate(tab);
    }

    // Runs act on the modal dialog of type T once it shows (polled, so that
    // its own event loop runs).
    template <typename T>
    void WhenModal(std::function<void(T&)> act, bool* seen = nullptr)
    {
        auto* poll = new QTimer(window.get());
        poll->setInterval(10);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, act, seen] {
            if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget()); dialog && dialog->isVisible()) {
                poll->stop();
                poll->deleteLater();
                if (seen)
                    *seen = true;
                act(*dialog);
            }
        });
        poll->start();
    }
    static void Click(QWidget& parent, int id)
    {
        auto* button = parent.findChild<QPushButton*>(QString::number(id));
        ASSERT_NE(button, nullptr) << id;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    static QStringList Tabs(const CFieldPropertiesSheet& sheet)
    {
        QStringList titles;
        for (int i = 0; i < sheet.TabControl()->count(); ++i)
            titles << sheet.TabControl()->tabText(i);
        return titles;
    }
    static QStringList Rows(CListCtrlEx& list)
    {
        QStringList rows;
        for (int i = 0; i < list.GetItemCount(); ++i)
            rows << list.GetItemText(i, 0);
        return rows;
    }
    // On the sheet's Mapping page: the listed row removed (when given), the
    // free row added through the input mapping dialog (when given), then OK.
    static void EditMappingsAndOk(CFieldPropertiesSheet& sheet, const QString& remove, const QString& add,
                                  QStringList* tabs)
    {
        *tabs = Tabs(sheet);
        const int mapping = static_cast<int>(tabs->indexOf(QStringLiteral("Mapping")));
        if (mapping < 0) {
            Click(sheet, kIdOk);
            return;
        }
        sheet.TabControl()->setCurrentIndex(mapping);
        QApplication::processEvents();
        CListCtrlEx& list = *sheet.MappingPage()->List();
        if (!remove.isEmpty()) {
            list.SelectItem(static_cast<int>(Rows(list).indexOf(remove)));
            Click(sheet, kIdDeleteMapping);
        }
        if (!add.isEmpty()) {
            QTimer::singleShot(0, [add] {
                auto* dialog = qobject_cast<CInputMappingDlg*>(QApplication::activeModalWidget());
                ASSERT_NE(dialog, nullptr);
                dialog->List()->SelectItem(static_cast<int>(Rows(*dialog->List()).indexOf(add)));
                Click(*dialog, kIdOk);
            });
            Click(sheet, kIdAddMapping);
        }
        Click(sheet, kIdOk);
    }
    void DoubleClickCell(int row, int column)
    {
        CTableView& view = tableView();
        const QPoint at = view.visualRect(view.Model().index(row - 1, column - 1)).center();
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    void ClickCell(int row, int column)
    {
        CTableView& view = tableView();
        const QPoint at = view.visualRect(view.Model().index(row - 1, column - 1)).center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    // The middle of a column's title (columns from 1), in the title row's viewport.
    QPoint TitleMiddle(int column)
    {
        QHeaderView* header = tableView().horizontalHeader();
        return {header->sectionViewportPosition(column - 1) + header->sectionSize(column - 1) / 2,
                header->height() / 2};
    }
    void ClickTitle(int column)
    {
        QTest::mouseClick(tableView().horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          TitleMiddle(column));
    }
    void ClickRowNumber(int row, Qt::KeyboardModifiers modifiers)
    {
        QHeaderView* header = tableView().verticalHeader();
        const QPoint at(header->width() / 2,
                        header->sectionViewportPosition(row - 1) + header->sectionSize(row - 1) / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, modifiers, at);
    }
    // Find Next from the cell at row 1, column 2 lands on the title of Double.
    void FindDoubleFromTheCustomerColumn()
    {
        ClickCell(1, 2);
        tableView().RestartSearch(); // as Find First does
        GetFindState().findText = "Double";
        GetFindState().searchDown = true;
        GetFindState().matchCase = false;
        ASSERT_TRUE(enabled(cmd::kFindNext));
        window->Action(cmd::kFindNext)->trigger();
        QApplication::processEvents();
        GetFindState().findText.clear();
        ASSERT_EQ(tableView().CurrentCell(), (std::pair{0, 4}));
        ASSERT_EQ(tableView().ColumnDescription().rfind("Double", 0), 0u);
    }
    // Delete Field, answered Cancel, asked about Customer and deleted nothing.
    void DeleteFieldAsksAboutCustomerAndCancelKeepsDouble()
    {
        messages->queueReply(IDCANCEL);
        ASSERT_TRUE(enabled(tablecmd::kDeleteField));
        window->Action(tablecmd::kDeleteField)->trigger();
        ASSERT_FALSE(messages->boxes().empty());
        EXPECT_EQ(messages->boxes().back().text, "Okay to delete field \"Customer\"?");
        EXPECT_NE(table.FindField("Double"), nullptr);
    }
    void DoubleClickTitle(int column)
    {
        QTest::mouseDClick(tableView().horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                           TitleMiddle(column));
    }

    // The orders with the address block Bill over Customer and OrderNo, built and shown.
    void ShowWithBillBlock(int tab)
    {
        BuildOrders();
        CAddressBlock bill;
        bill.SetName("Bill");
        bill.SetInputFieldNames({"Customer", "OrderNo"});
        bill.SetOutputFieldName(6, "BillCity");
        bill.SetFormatFlags(kDefaultPostalFormatFlags);
        bill.SetLevel(1);
        ASSERT_TRUE(ApplyAddressBlock(nullptr, &bill, &table));
        ASSERT_TRUE(BuildTables());
        ShowTemplate(tab);
    }
    void ExpectBillUsableWithoutCustomer()
    {
        ASSERT_EQ(table.FindField("Customer"), nullptr);
        CAddressBlock* block = GetAddressBlockList().FindByName("Bill");
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->GetInputFieldNames(), std::vector<std::string>{"OrderNo"});
        EXPECT_EQ(block->Validate(&table), kBlockUsable);
        EXPECT_NE(table.FindField("BillCity"), nullptr);
    }

    QString FirstPane() const { return window->findChild<CStatusBarEx*>()->PaneText(0); }

    std::optional<FieldTableInUse> tableInUse;
    CDatum* custItem = nullptr;
    CDatum* refItem = nullptr;
};

// Properties from a cell, from a column title and from the window's command:
// the data item deleted on the Mapping page loses the field, the one added
// takes it, once OK is pressed.
TEST_F(FrameTableFieldsTest, PropertiesWritesTheMappingPagesChangesFromEveryWayIn)
{
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"double click on a cell", [this] { DoubleClickCell(2, 2); }},
        {"double click on the column title", [this] { DoubleClickTitle(2); }},
        {"the Properties command",
         [this] {
             tableView().setCurrentIndex(tableView().Model().index(0, 1));
             ASSERT_TRUE(enabled(tablecmd::kProperties));
             window->Action(tablecmd::kProperties)->trigger();
         }},
    };
    MapOrders();
    ShowOrders(apptest::kTableTab);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        custItem->SetLevel(1);
        custItem->SetFieldName("Customer");
        refItem->SetLevel(kFixedValueLevel);
        refItem->SetFieldName("");
        SetProfileModified(false);
        engine->SetPreviewOutOfDate(false);
        bool seen = false;
        QStringList tabs;
        WhenModal<CFieldPropertiesSheet>(
            [&](CFieldPropertiesSheet& sheet) {
                EditMappingsAndOk(sheet, QStringLiteral("orders/order/cust "), QStringLiteral("orders/order/ref "),
                                  &tabs);
            },
            &seen);
        c.open();
        ASSERT_TRUE(seen);
        EXPECT_TRUE(tabs.contains(QStringLiteral("Mapping"))) << tabs.join(',').toStdString();
        EXPECT_EQ(custItem->GetFieldName(), "");
        EXPECT_EQ(custItem->GetLevel(), kFixedValueLevel);
        EXPECT_EQ(refItem->GetFieldName(), "Customer");
        EXPECT_EQ(refItem->GetLevel(), 1);
        EXPECT_TRUE(IsProfileChanged());
        EXPECT_TRUE(engine->IsPreviewOutOfDate());
        // Nothing about the field changed: the table shows on as it was.
        EXPECT_TRUE(tableView().IsRowsetOpen());
        EXPECT_EQ(tableView().CellSearchText(1, 2), "Acme");
    }
}

// Add Calculated Field: the new field is mapped to the item chosen on its Mapping page.
TEST_F(FrameTableFieldsTest, AddCalculatedFieldWritesTheMappingPagesChanges)
{
    MapOrders();
    ShowOrders(apptest::kTableTab);
    bool styleSeen = false;
    bool sheetSeen = false;
    QStringList tabs;
    WhenModal<CCalcFieldStyleDlg>(
        [&](CCalcFieldStyleDlg& style) {
            style.findChild<QRadioButton*>(QString::number(kIdStyleFormula))->setChecked(true);
            WhenModal<CFieldPropertiesSheet>(
                [&](CFieldPropertiesSheet& sheet) {
                    sheet.TabControl()->setCurrentIndex(1);
                    QApplication::processEvents();
                    ASSERT_NE(sheet.FormulaPage(), nullptr);
                    sheet.FormulaPage()->Editor().Expression()->SetText(QStringLiteral("Amount * 3"));
                    EditMappingsAndOk(sheet, {}, QStringLiteral("orders/order/ref "), &tabs);
                },
                &sheetSeen);
            Click(style, kIdOk);
        },
        &styleSeen);
    ASSERT_TRUE(enabled(tablecmd::kAddCalculatedField));
    window->Action(tablecmd::kAddCalculatedField)->trigger();
    ASSERT_TRUE(styleSeen);
    ASSERT_TRUE(sheetSeen);
    EXPECT_TRUE(tabs.contains(QStringLiteral("Mapping"))) << tabs.join(',').toStdString();
    const CTableField* added = table.FindField("Formula001");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->GetLevel(), 1);
    EXPECT_EQ(refItem->GetFieldName(), "Formula001");
    EXPECT_EQ(refItem->GetLevel(), 1);
    // The mapping that was there stays.
    EXPECT_EQ(custItem->GetFieldName(), "Customer");
    EXPECT_EQ(tableView().Model().columnCount(), 5);
}

// Whichever window deletes a field, its name leaves the address blocks'
// inputs: the block keeps working on the inputs it has left.
TEST_F(FrameTableFieldsTest, DeleteFieldInTheTableKeepsTheAddressBlocksThatUsedItUsable)
{
    ShowWithBillBlock(apptest::kTableTab);
    tableView().setCurrentIndex(tableView().Model().index(0, 1));
    ASSERT_TRUE(enabled(tablecmd::kDeleteField));
    window->Action(tablecmd::kDeleteField)->trigger();
    ASSERT_TRUE(WaitForTables());
    ExpectBillUsableWithoutCustomer();
    EXPECT_EQ(tableView().CellSearchText(0, 2), "Amount");
}

TEST_F(FrameTableFieldsTest, DeleteInTheTemplatePaneKeepsTheAddressBlocksThatUsedItUsable)
{
    ShowWithBillBlock(apptest::kPropertiesTab);
    CTemplatePropertyView* pane = window->TemplatePropertyView();
    ASSERT_NE(pane, nullptr);
    pane->List()->SelectItem(static_cast<int>(Rows(*pane->List()).indexOf(QStringLiteral("Customer"))));
    QApplication::processEvents();
    Click(*pane, CTemplatePropertyView::kIdDelete);
    ExpectBillUsableWithoutCustomer();
}

// Find lands on a column title; a click on a cell then makes that cell
// current, even the cell that was current before the search.
TEST_F(FrameTableFieldsTest, AClickAfterFindFoundAColumnTitleMakesTheClickedCellCurrent)
{
    ShowOrders(apptest::kTableTab);
    ASSERT_NO_FATAL_FAILURE(FindDoubleFromTheCustomerColumn());

    ClickCell(1, 2);
    EXPECT_EQ(tableView().CurrentCell(), (std::pair{1, 2}));
    ASSERT_NO_FATAL_FAILURE(DeleteFieldAsksAboutCustomerAndCancelKeepsDouble());
}

// Find lands on a column title; a click or a double click on the title of
// the column whose cell was current before the search then acts on that
// column: Delete Field asks about its field, the sheet opens on it.
TEST_F(FrameTableFieldsTest, AClickOnATitleAfterFindFoundAColumnTitleActsOnTheClickedColumn)
{
    ShowOrders(apptest::kTableTab);
    FindDoubleFromTheCustomerColumn();
    ClickTitle(2);
    EXPECT_EQ(tableView().CurrentCell(), (std::pair{1, 2}));
    EXPECT_EQ(tableView().ColumnDescription().rfind("Customer", 0), 0u) << tableView().ColumnDescription();
    ASSERT_NO_FATAL_FAILURE(DeleteFieldAsksAboutCustomerAndCancelKeepsDouble());

    FindDoubleFromTheCustomerColumn();
    QString caption;
    bool seen = false;
    WhenModal<CFieldPropertiesSheet>(
        [&](CFieldPropertiesSheet& sheet) {
            caption = sheet.windowTitle();
            Click(sheet, kIdCancel);
        },
        &seen);
    DoubleClickTitle(2);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(caption.contains(QStringLiteral("Customer"))) << caption.toStdString();
    EXPECT_FALSE(caption.contains(QStringLiteral("Double"))) << caption.toStdString();
}

// Rows picked apart with Ctrl on their numbers: Copy takes those rows only,
// not the rows between them, and counts them.
TEST_F(FrameTableFieldsTest, CopyTakesTheRowsPickedApartAndCountsOnlyThem)
{
    ShowOrders(apptest::kTableTab);
    QApplication::clipboard()->clear();
    ClickRowNumber(1, Qt::NoModifier);
    ClickRowNumber(5, Qt::ControlModifier);
    ASSERT_TRUE(enabled(cmd::kCopy));
    window->Action(cmd::kCopy)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "1001\tAcme\t12.50\t25.00\n1005\tDelta\t2.00\t4.00\n");
    EXPECT_EQ(FirstPane(), QStringLiteral("Rows copied to the clipboard: 2."));
    EXPECT_TRUE(messages->boxes().empty());
}

// Copy walks the selection's ranges: the rows that hold a selected cell,
// from the top of the selection up to the bound, each row's unselected cells
// left empty, and the status bar tells how many rows went.
TEST_F(FrameTableFieldsTest, CopyTakesTheSelectedRangesUpToItsBoundAndSaysHowManyRows)
{
    ShowOrders(apptest::kTableTab);
    CTableView& view = tableView();
    CTableModel& model = view.Model();
    QApplication::clipboard()->clear();
    view.selectAll();
    ASSERT_TRUE(enabled(cmd::kCopy));
    window->Action(cmd::kCopy)->trigger();
    const QString copied = QApplication::clipboard()->text();
    // Lines end as Linux ends them: LF, no CR.
    EXPECT_EQ(copied.count(QStringLiteral("\n")), 5) << copied.toStdString();
    EXPECT_FALSE(copied.contains(QLatin1Char('\r'))) << copied.toStdString();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("1001\tAcme\t12.50\t25.00\n"))) << copied.toStdString();
    EXPECT_EQ(FirstPane(), QStringLiteral("Rows copied to the clipboard: 5."));
    EXPECT_TRUE(messages->boxes().empty());

    struct Case {
        const char* name;
        std::vector<QItemSelectionRange> ranges;
        int maxRows;
        std::string text;
        int selectedRows;
    };
    const Case cases[] = {
        {"everything, cut at two rows", {QItemSelectionRange(model.index(0, 0), model.index(4, 3))}, 2,
         "1001\tAcme\t12.50\t25.00\n1002\tACME\t0.10\t0.20\n", 5},
        {"two ranges apart",
         {QItemSelectionRange(model.index(1, 0), model.index(1, 1)),
          QItemSelectionRange(model.index(3, 2), model.index(4, 3))},
         100, "1002\tACME\t\t\n\t\t3.75\t7.50\n\t\t2.00\t4.00\n", 3},
        {"rows apart, cut at two of the rows selected",
         {QItemSelectionRange(model.index(0, 0), model.index(0, 3)),
          QItemSelectionRange(model.index(2, 0), model.index(2, 3)),
          QItemSelectionRange(model.index(4, 0), model.index(4, 3))},
         2, "1001\tAcme\t12.50\t25.00\n1003\tBeta\t1234567.25\t2469134.50\n", 3},
        {"a range inside another's rows",
         {QItemSelectionRange(model.index(0, 1), model.index(2, 1)),
          QItemSelectionRange(model.index(1, 3), model.index(1, 3))},
         100, "Acme\t\t\nACME\t\t0.20\nBeta\t\t\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QItemSelection selection;
        for (const QItemSelectionRange& range : c.ranges)
            selection.append(range);
        view.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        int selectedRows = -1;
        EXPECT_EQ(view.SelectedText(c.maxRows, &selectedRows), c.text);
        EXPECT_EQ(selectedRows, c.selectedRows);
    }
}

// Autosize after Select All fits every column of the selection.
TEST_F(FrameTableFieldsTest, AutosizeAfterSelectAllFitsEveryColumn)
{
    ShowOrders(apptest::kTableTab);
    for (const char* name : {"OrderNo", "Customer", "Amount", "Double"})
        table.FindDisplayField(name)->SetDisplayWidth(1);
    tableView().SetupColumns();
    tableView().selectAll();
    ASSERT_TRUE(enabled(tablecmd::kAutosize));
    window->Action(tablecmd::kAutosize)->trigger();
    // Each column is at least as wide as its longest text in characters.
    EXPECT_GE(table.FindDisplayField("OrderNo")->GetDisplayWidth(), 4);
    EXPECT_GE(table.FindDisplayField("Customer")->GetDisplayWidth(), 5);
    EXPECT_GE(table.FindDisplayField("Amount")->GetDisplayWidth(), 10);
    EXPECT_GE(table.FindDisplayField("Double")->GetDisplayWidth(), 10);
}

// A double click on a report field in the report view opens the field sheet
// with its Mapping page, as the table's Properties does, and OK writes it.
TEST_F(FrameTableFieldsTest, ADoubleClickOnAReportFieldOpensTheSheetWithItsMappingPage)
{
    MapOrders();
    BuildOrders();
    const std::optional<std::string> report = files.GetFirstFileName();
    ASSERT_TRUE(report.has_value());
    ShowTemplate(0);
    auto* view = qobject_cast<CGViewWnd*>(window->View()->ChildAt(CKestraView::kReport));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->Doc().OpenReport(*report));
    window->UpdateAllViews();
    QApplication::processEvents();
    // Customer of the first order: page 1, line 2, columns 14 to 23.
    const int row = view->CalcNewYPosition(1, 2);
    ASSERT_GE(row, 0);
    const QPoint at(view->LeftMargin() + 16 * view->CharWidth() + view->CharWidth() / 2,
                    row * view->LineHeight() + view->LineHeight() / 2);
    bool seen = false;
    QStringList tabs;
    WhenModal<CFieldPropertiesSheet>(
        [&](CFieldPropertiesSheet& sheet) {
            EditMappingsAndOk(sheet, QStringLiteral("orders/order/cust "), QStringLiteral("orders/order/ref "),
                              &tabs);
        },
        &seen);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(seen);
    EXPECT_TRUE(tabs.contains(QStringLiteral("Mapping"))) << tabs.join(',').toStdString();
    EXPECT_EQ(custItem->GetFieldName(), "");
    EXPECT_EQ(refItem->GetFieldName(), "Customer");
    EXPECT_EQ(refItem->GetLevel(), 1);
    EXPECT_TRUE(IsProfileChanged());
}

// A selection longer than Copy's bound: the first rows up to the bound go to
// the clipboard, and the status bar and a message say that the rest did not.
// Two rows picked far apart are two rows, whatever lies between them.
TEST_F(FrameTableFieldsTest, CopyOfMoreRowsThanItsBoundCopiesTheFirstAndSaysSo)
{
    const int orders = CTableView::kMaxCopyRows + 3;
    std::vector<std::vector<std::string>> pages;
    for (int i = 0; i < orders; ++i) {
        if (i % 200 == 0)
            pages.push_back({"Sales listing"});
        pages.back().push_back(Place({{0, "ORDER"}, {8, std::to_string(100000 + i)}}));
    }
    UseReport(pages);
    Define(1, "ORDER", 1);
    AddField("OrderNo", kFieldNumeric, 1, 0, 8, 6);
    ASSERT_TRUE(BuildTables());
    ShowTemplate(apptest::kTableTab);
    ASSERT_EQ(tableView().Model().rowCount(), orders);
    QApplication::clipboard()->clear();
    tableView().selectAll();
    ASSERT_TRUE(enabled(cmd::kCopy));
    window->Action(cmd::kCopy)->trigger();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied.count(QStringLiteral("\n")), CTableView::kMaxCopyRows);
    EXPECT_TRUE(copied.startsWith(QStringLiteral("100000\n")));
    EXPECT_TRUE(copied.endsWith(QString::number(100000 + CTableView::kMaxCopyRows - 1) + QStringLiteral("\n")));
    EXPECT_EQ(FirstPane(), QStringLiteral("Rows copied to the clipboard: %1 of the %2 selected.")
                               .arg(CTableView::kMaxCopyRows)
                               .arg(orders));
    ASSERT_EQ(messages->boxes().size(), 1u);
    EXPECT_EQ(messages->boxes()[0].stringId, 1221u);

    // The first and the last row picked with Ctrl: the bound counts the rows
    // selected, not the rows between them, so both go and nothing is cut.
    QApplication::clipboard()->clear();
    ClickRowNumber(1, Qt::NoModifier);
    tableView().scrollToBottom();
    QApplication::processEvents();
    ClickRowNumber(orders, Qt::ControlModifier);
    ASSERT_TRUE(enabled(cmd::kCopy));
    window->Action(cmd::kCopy)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(),
              QStringLiteral("100000\n") + QString::number(100000 + orders - 1) + QStringLiteral("\n"));
    EXPECT_EQ(FirstPane(), QStringLiteral("Rows copied to the clipboard: 2."));
    EXPECT_EQ(messages->boxes().size(), 1u);
}


// The Properties tab shown for the first time with a template selected: its
// Fields list names the fields in the order of the table's columns, and every
// column is wide enough for its heading and its texts.
TEST_F(FrameTableFieldsTest, ThePropertiesTabFirstShownListsTheFieldsInColumnOrderAndFitsTheirTexts)
{
    ShowOrders(apptest::kPropertiesTab);
    CTemplatePropertyView* pane = window->TemplatePropertyView();
    ASSERT_NE(pane, nullptr);
    ASSERT_TRUE(pane->isVisible());
    CListCtrlEx& list = *pane->List();
    QStringList columnOrder;
    for (int i = 0; i < table.GetDisplayFieldCount(); ++i) {
        const CDisplayField* display = table.GetDisplayFieldAt(i);
        if (display && display->GetField() && display->GetField()->GetLevel() == 1)
            columnOrder << QString::fromStdString(display->GetField()->GetName());
    }
    ASSERT_EQ(columnOrder.size(), 4);
    EXPECT_EQ(Rows(list), columnOrder);

    // What the list itself measures its texts at, heading and cells.
    const QAbstractItemView& view = list;
    for (int column = 0; column < list.GetColumnCount(); ++column) {
        const std::string heading = list.headerItem()->text(column).toStdString();
        EXPECT_GE(list.columnWidth(column), list.header()->sectionSizeHint(column)) << heading;
        EXPECT_GE(list.columnWidth(column), view.sizeHintForColumn(column)) << heading;
    }
}

} // namespace
