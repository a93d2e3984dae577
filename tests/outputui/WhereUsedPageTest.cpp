// The Mapping page of the field sheet and the input mapping dialog: the
// data items listed with their marks, Add and Delete, and the change that
// reaches the output tree only when the sheet's caller writes it.

#include "FieldSheetFixture.h"

#include "dialogbase/ListCtrlEx.h"
#include "outputui/FieldGeneralPage.h"
#include "outputui/InputMappingDlg.h"
#include "outputui/WhereUsedPage.h"
#include "schema/ElementTree.h"

#include <QLineEdit>
#include <QTimer>

namespace fieldsheettest {
namespace {

class WhereUsedPageTest : public FieldSheetFixture {
protected:
    void SetUp() override
    {
        FieldSheetFixture::SetUp();
        AddReal("Total", 1, 0, 10);
        AddReal("Other", 1, 12, 5);
        // orders (attribute "sum" mapped to Total, "id" free)
        //   order (text mapped to Total; attribute "note" mapped to Other)
        //   item  (text free; attribute "code" with a fixed value)
        CElementNode orders("orders");
        orders.AddDatum(Mapped("sum", kDatumAttribute, "Total"));
        orders.AddDatum(CDatum("id", kDatumAttribute));
        CElementTreeItem* root = m_tree.InsertElement(orders, nullptr);
        m_sum = root->GetNode().GetDatum(0);
        m_id = root->GetNode().GetDatum(1);
        CElementNode order("order");
        order.AddDatum(Mapped("order", kDatumText, "Total"));
        order.AddDatum(Mapped("note", kDatumAttribute, "Other"));
        CElementTreeItem* orderItem = m_tree.InsertElement(order, root);
        m_orderText = orderItem->GetNode().GetDatum(0);
        m_note = orderItem->GetNode().GetDatum(1);
        CElementNode item("item");
        item.AddDatum(CDatum("item", kDatumText));
        CDatum code("code", kDatumAttribute);
        code.SetStaticValue("X");
        item.AddDatum(code);
        CElementTreeItem* itemItem = m_tree.InsertElement(item, root);
        m_itemText = itemItem->GetNode().GetDatum(0);
    }

    static CDatum Mapped(const std::string& name, int kind, const std::string& field)
    {
        CDatum datum(name, kind);
        datum.SetLevel(1);
        datum.SetFieldName(field);
        return datum;
    }

    std::unique_ptr<CFieldPropertiesSheet> OpenMapping(CDisplayField& copy)
    {
        auto sheet = Open(copy, 40, false, nullptr, -1, &m_tree);
        EXPECT_EQ(Tabs(*sheet), (QStringList{"General", "Mapping"}));
        ClickTab(*sheet, 1);
        EXPECT_EQ(sheet->GetActiveIndex(), 1);
        return sheet;
    }

    static QStringList Rows(CListCtrlEx& list)
    {
        QStringList rows;
        for (int i = 0; i < list.GetItemCount(); ++i)
            rows << list.GetItemText(i, 0);
        return rows;
    }

    // Add: the input mapping dialog picks the row with that text (none: OK without a row).
    void AddThroughDialog(CFieldPropertiesSheet& sheet, const QString& row, QStringList* offered = nullptr)
    {
        QTimer::singleShot(0, [row, offered] {
            auto* dialog = qobject_cast<CInputMappingDlg*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            CListCtrlEx* list = dialog->List();
            if (offered)
                *offered = Rows(*list);
            list->SelectItem(row.isEmpty() ? -1 : static_cast<int>(Rows(*list).indexOf(row)));
            Click(*dialog, 1);
        });
        Click(sheet, kIdAddMapping);
    }

    CElementTree m_tree;
    CDatum* m_sum = nullptr;
    CDatum* m_id = nullptr;
    CDatum* m_orderText = nullptr;
    CDatum* m_note = nullptr;
    CDatum* m_itemText = nullptr;
};

TEST_F(WhereUsedPageTest, MappedItemsAreListedWithTheirMarks)
{
    auto copy = CopyOf("Total");
    auto sheet = OpenMapping(*copy);
    CWhereUsedPage* page = sheet->MappingPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), "162");
    CListCtrlEx& list = *page->List();
    EXPECT_EQ(list.headerItem()->text(0), "Attributes and text subelements");
    // An attribute's path ends in one blank; an element's text is its element's path.
    EXPECT_EQ(Rows(list), (QStringList{"orders/order", "orders/sum "}));
    EXPECT_EQ(list.GetItemImage(0), kImageElementText);
    EXPECT_EQ(list.GetItemImage(1), kImageAttribute);
    EXPECT_EQ(list.GetSelectedItem(), 0);
    EXPECT_TRUE(Control<QWidget>(*sheet, kIdDeleteMapping)->isEnabled());
    // Free items: neither a field nor a fixed text.
    QStringList free;
    for (const auto& [path, datum] : page->FreeItems())
        free << QString::fromStdString(path);
    EXPECT_EQ(free, (QStringList{"orders/id ", "orders/item"}));
}

TEST_F(WhereUsedPageTest, DeleteThenOkFreesTheItemOnceTheCallerWritesIt)
{
    auto copy = CopyOf("Total");
    {
        auto sheet = OpenMapping(*copy);
        sheet->MappingPage()->List()->SelectItem(1);
        Click(*sheet, kIdDeleteMapping);
        EXPECT_EQ(Rows(*sheet->MappingPage()->List()), (QStringList{"orders/order"}));
        ClickOk(*sheet);
        ASSERT_FALSE(sheet->isVisible());
        // Nothing is written before the caller says so.
        EXPECT_EQ(m_sum->GetFieldName(), "Total");
        EXPECT_TRUE(sheet->ApplyMappings(1, "Total"));
    }
    EXPECT_EQ(m_sum->GetLevel(), kFixedValueLevel);
    EXPECT_EQ(m_sum->GetFieldName(), "");
    EXPECT_EQ(m_orderText->GetFieldName(), "Total");
    EXPECT_EQ(m_note->GetFieldName(), "Other");
    // The freed item is offered by Add next time.
    auto sheet = OpenMapping(*copy);
    QStringList offered;
    AddThroughDialog(*sheet, "orders/sum ", &offered);
    EXPECT_EQ(offered, (QStringList{"orders/id ", "orders/item", "orders/sum "}));
    EXPECT_EQ(Rows(*sheet->MappingPage()->List()), (QStringList{"orders/order", "orders/sum "}));
}

TEST_F(WhereUsedPageTest, AddMapsTheFieldToAFreeItem)
{
    auto copy = CopyOf("Total");
    auto sheet = OpenMapping(*copy);
    AddThroughDialog(*sheet, "orders/item");
    EXPECT_EQ(Rows(*sheet->MappingPage()->List()), (QStringList{"orders/item", "orders/order", "orders/sum "}));
    EXPECT_EQ(sheet->MappingPage()->FreeItems().count("orders/item"), 0u);
    // OK in the dialog without a chosen row adds nothing.
    AddThroughDialog(*sheet, QString());
    EXPECT_EQ(sheet->MappingPage()->List()->GetItemCount(), 3);
    ClickOk(*sheet);
    ASSERT_FALSE(sheet->isVisible());
    EXPECT_TRUE(sheet->ApplyMappings(1, "Total"));
    EXPECT_EQ(m_itemText->GetLevel(), 1);
    EXPECT_EQ(m_itemText->GetFieldName(), "Total");
    EXPECT_EQ(m_id->GetFieldName(), "");
}

TEST_F(WhereUsedPageTest, ARenameKeepsTheListedMappingsUnderTheNewName)
{
    auto copy = CopyOf("Total");
    auto sheet = OpenMapping(*copy);
    ClickTab(*sheet, 0);
    Control<QLineEdit>(*sheet, kIdFieldName)->setText("Grand Total");
    ClickTab(*sheet, 1);
    // Add offers the item under the name as typed.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<CInputMappingDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Map to - Grand Total");
        EXPECT_EQ(dialog->objectName(), "168");
        EXPECT_EQ(GetCurrentHelpContext(), 910u);
        Click(*dialog, 2);
    });
    Click(*sheet, kIdAddMapping);
    ClickOk(*sheet);
    ASSERT_FALSE(sheet->isVisible());
    ASSERT_EQ(copy->GetField()->GetName(), "Grand Total");
    // The caller's field change renames the field in the tree, then the mappings are written.
    RenameFieldInElementTree(m_tree, "Total", "Grand Total");
    sheet->ApplyMappings(1, "Grand Total");
    EXPECT_EQ(m_sum->GetFieldName(), "Grand Total");
    EXPECT_EQ(m_orderText->GetFieldName(), "Grand Total");
    EXPECT_EQ(m_note->GetFieldName(), "Other");
    EXPECT_EQ(m_id->GetFieldName(), "");
}

TEST_F(WhereUsedPageTest, CancelLeavesEveryItemAsItWas)
{
    auto copy = CopyOf("Total");
    auto sheet = OpenMapping(*copy);
    AddThroughDialog(*sheet, "orders/id ");
    sheet->MappingPage()->List()->SelectItem(0);
    Click(*sheet, kIdDeleteMapping);
    ClickCancel(*sheet);
    ASSERT_FALSE(sheet->isVisible());
    EXPECT_TRUE(sheet->GetMappingChange().IsEmpty());
    EXPECT_FALSE(sheet->ApplyMappings(1, "Total"));
    EXPECT_EQ(m_sum->GetFieldName(), "Total");
    EXPECT_EQ(m_orderText->GetFieldName(), "Total");
    EXPECT_EQ(m_id->GetFieldName(), "");
    EXPECT_EQ(m_id->GetLevel(), kFixedValueLevel);
}

TEST_F(WhereUsedPageTest, ItemsGoneFromTheTreeAreNotWritten)
{
    auto copy = CopyOf("Total");
    auto sheet = OpenMapping(*copy);
    AddThroughDialog(*sheet, "orders/item");
    ClickOk(*sheet);
    ASSERT_FALSE(sheet->isVisible());
    // The item element was deleted before the change was written.
    CElementTreeItem* root = m_tree.GetRootItem();
    ASSERT_TRUE(m_tree.DeleteItem(root->GetChild(1)));
    EXPECT_FALSE(sheet->ApplyMappings(1, "Total"));
    EXPECT_EQ(m_sum->GetFieldName(), "Total");
}

// With nothing free to map, Add says why instead of offering an empty list.
TEST_F(WhereUsedPageTest, ATreeWithoutDataItemsListsNothingAndAddSaysWhy)
{
    CElementTree bare;
    bare.InsertElement(CElementNode("root"), nullptr);
    auto copy = CopyOf("Total");
    auto sheet = Open(*copy, 40, false, nullptr, 1, &bare);
    ASSERT_EQ(sheet->GetActiveIndex(), 1);
    EXPECT_EQ(sheet->MappingPage()->List()->GetItemCount(), 0);
    EXPECT_FALSE(Control<QWidget>(*sheet, kIdDeleteMapping)->isEnabled());
    bool dialogShown = false;
    QTimer::singleShot(0, [&dialogShown] {
        if (auto* dialog = qobject_cast<CInputMappingDlg*>(QApplication::activeModalWidget())) {
            dialogShown = true;
            dialog->reject();
        }
    });
    Click(*sheet, kIdAddMapping);
    EXPECT_FALSE(dialogShown);
    ASSERT_EQ(m_messages->boxes().size(), 1u);
    EXPECT_EQ(m_messages->boxes().back().stringId, 1524u);
    EXPECT_NE(m_messages->boxes().back().text.find("no free data items"), std::string::npos);
    EXPECT_EQ(sheet->MappingPage()->List()->GetItemCount(), 0);
}

} // namespace
} // namespace fieldsheettest
