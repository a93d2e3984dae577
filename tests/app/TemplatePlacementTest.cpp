// Where a newly applied template lands in the template tree, as the report
// shows it: under the template it belongs to, with the relationship the
// report gives, suppression of repeated rows for a template on the same line
// of every page, first among its siblings by first position, and siblings
// that the report shows to be its children moved under it. Also a double
// click on a template opens it in the trap bar.

#include "ShownFrameFixture.h"

#include "app/MainView.h"
#include "app/TemplateTreeCtrl.h"
#include "core/ExtFileList.h"
#include "core/WorkFiles.h"
#include "engine/TreeWiz.h"
#include "inputui/GViewWnd.h"
#include "inputui/TrapBar.h"
#include "support/PageSourceSuite.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

using namespace tarnwick;

namespace {

// Two pages: a title on line 1 of each, invoices, and two or three items each.
constexpr char kReport[] = "REPORT TITLE\r\n"
                           "INVOICE 1001\r\n"
                           "ITEM A   1.00\r\n"
                           "ITEM B   2.00\r\n"
                           "INVOICE 1002\r\n"
                           "ITEM C   3.00\r\n"
                           "\f"
                           "REPORT TITLE\r\n"
                           "INVOICE 1003\r\n"
                           "ITEM D   4.00\r\n"
                           "ITEM E   5.00\r\n"
                           "ITEM F   6.00\r\n"
                           "INVOICE 1004\r\n"
                           "ITEM G   7.00\r\n";

class TemplatePlacementTest : public apptest::ShownFrameFixture {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ShownFrameFixture::SetUp());
        view = ReportViewOfTheWindow();
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->Doc().OpenReport(dir.write("invoices.txt", kReport).string()));
        f->frame->UpdateAllViews();
    }

    static void Define(int level, const std::string& name, const std::string& trap)
    {
        ASSERT_TRUE(GetLevelArray()[level].SetDefinition(level, name, trap, 1, {trap}, 0, false, 0, 0));
    }
    // What the trap bar's OK does for a template that was not in the tree.
    void Apply(int level)
    {
        f->frame->BeginTemplateEditing();
        f->frame->EndTemplateEditing(true, level, level);
    }
    QStringList ChildrenOf(QTreeWidgetItem* parent) const
    {
        QStringList names;
        for (int i = 0; parent && i < parent->childCount(); ++i)
            names << parent->child(i)->text(0);
        return names;
    }
    CTemplateTreeCtrl& Tree() const { return *f->frame->TemplateTree(); }

    CGViewWnd* view = nullptr;
};

} // namespace

TEST_F(TemplatePlacementTest, ANewTemplateLandsUnderItsParentWithTheReportsRelationshipAndSuppression)
{
    Define(2, "Invoice", "INVOICE");
    f->frame->RebuildTemplateTree();

    // Items repeat under each invoice: a child of Invoice, one invoice to many items.
    Define(3, "Item", "ITEM");
    Apply(3);
    const PlLevel& item = GetLevelArray()[3];
    EXPECT_EQ(item.GetParent(), 2);
    EXPECT_EQ(item.GetRelationship(), kRelationOneToMany);
    EXPECT_EQ(item.GetDirection(), kDirectionDown);
    EXPECT_FALSE(item.GetSuppressRepeatedRows()) << "items stand on other lines page by page";
    EXPECT_EQ(ChildrenOf(Tree().ItemOf(2)), QStringList({"Item"}));
    EXPECT_EQ(f->frame->GetSelectedTemplate(), 3);
    EXPECT_TRUE(f->doc.IsModified());

    // The title stands on line 1 of every page, before everything else: under
    // the root, first among its siblings, and the invoices become its children.
    Define(1, "Title", "REPORT TITLE");
    Apply(1);
    const PlLevel& title = GetLevelArray()[1];
    EXPECT_EQ(title.GetParent(), -1);
    EXPECT_TRUE(title.GetSuppressRepeatedRows());
    EXPECT_EQ(ChildrenOf(Tree().RootItem()), QStringList({"Title"}));
    EXPECT_EQ(ChildrenOf(Tree().ItemOf(1)), QStringList({"Invoice"}));
    EXPECT_EQ(ChildrenOf(Tree().ItemOf(2)), QStringList({"Item"})) << "the adopted template keeps its branch";
    const PlLevel& invoice = GetLevelArray()[2];
    EXPECT_EQ(invoice.GetParent(), 1);
    EXPECT_EQ(invoice.GetRelationship(), kRelationOneToMany);
    EXPECT_EQ(invoice.GetDirection(), kDirectionDown);
    EXPECT_EQ(f->frame->GetSelectedTemplate(), 1);
    EXPECT_FALSE(f->frame->IsEditingTemplate());
}

// A template whose trap matches no line of the report shown is no evidence of
// anything: the new template adopts the siblings the report shows under it,
// and the other keeps its place and its records' relation.
TEST_F(TemplatePlacementTest, ATemplateTheReportNeverShowsKeepsItsPlace)
{
    Define(2, "Invoice", "INVOICE");
    Define(4, "Big", "GRAND TOTAL");
    f->frame->RebuildTemplateTree();
    ASSERT_EQ(ChildrenOf(Tree().RootItem()), QStringList({"Invoice", "Big"}));

    Define(1, "Title", "REPORT TITLE");
    Apply(1);
    EXPECT_EQ(ChildrenOf(Tree().ItemOf(1)), QStringList({"Invoice"}));
    EXPECT_EQ(Tree().ItemOf(4)->parent(), Tree().RootItem());
    const PlLevel& big = GetLevelArray()[4];
    EXPECT_EQ(big.GetParent(), -1);
    EXPECT_EQ(big.GetDirection(), -1);
    EXPECT_EQ(GetLevelArray()[2].GetParent(), 1);
}

TEST_F(TemplatePlacementTest, ApplyingAnExistingTemplateOnlyRenamesItsItem)
{
    Define(2, "Invoice", "INVOICE");
    f->frame->RebuildTemplateTree();
    GetLevelArray()[2].SetName("Bill");
    Apply(2);
    EXPECT_EQ(ChildrenOf(Tree().RootItem()), QStringList({"Bill"}));
    EXPECT_EQ(GetLevelArray()[2].GetParent(), -1);
    EXPECT_FALSE(GetLevelArray()[2].GetSuppressRepeatedRows());
}

TEST_F(TemplatePlacementTest, ADoubleClickOnATemplateOpensItInTheTrapBar)
{
    Define(2, "Invoice", "INVOICE");
    f->frame->RebuildTemplateTree();
    QTreeWidgetItem* invoice = Tree().ItemOf(2);
    const QPoint at = Tree().visualItemRect(invoice).center();
    QTest::mouseClick(Tree().viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(Tree().viewport(), Qt::LeftButton, {}, at);
    CTrapBar* bar = view->GetTrapBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(f->frame->IsEditingTemplate());
    EXPECT_TRUE(invoice->isExpanded() || invoice->childCount() == 0);
    QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
    EXPECT_FALSE(f->frame->IsEditingTemplate());
}
