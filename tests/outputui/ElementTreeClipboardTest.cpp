// Element branches over the clipboard: copied from one tree and pasted into
// another (each with its own model), offered as plain text too, pasted only
// from the private type and only where CanPaste allows, and a damaged or
// oversized fragment inserting nothing.

#include "ElementTreeTestSupport.h"

#include "outputui/ElementClipboard.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QMimeData>

using namespace tarnwick;
using namespace elementtreetest;

namespace {

// Builds the clipboard contents from two optional parts. A null byte array leaves out the private
// element type, and the default null text leaves out plain text. Passing QByteArray() with some
// text therefore gives a clipboard that holds only plain text.
void putOnClipboard(const QByteArray& privateBytes, const QString& text = {})
{
    auto data = std::make_unique<QMimeData>();
    if (!privateBytes.isNull())
        data->setData(QString::fromLatin1(kElementMimeType), privateBytes);
    if (!text.isNull())
        data->setText(text);
    ASSERT_TRUE(CopyDataToClipboard(std::move(data)));
}

// Counts every item that ForEachItem visits, nested ones included. A catalog root with a pasted a
// -> b branch counts 3.
int countItems(const CElementTree& tree)
{
    int count = 0;
    tree.ForEachItem([&](CElementTreeItem&) { ++count; });
    return count;
}

// source: order -> [id (attribute of template 3, field Amount; text fixed "x"), line]
struct TwoTrees : ::testing::Test {
    // The source tree holds one order element with an attribute mapped to template 3, field
    // Amount, a text datum fixed at "x", and one child line. The target tree starts empty.
    // Clearing the clipboard keeps one test's copy from reaching the next test's paste.
    TwoTrees()
    {
        CElementNode node("order");
        CDatum attribute("id", kDatumAttribute);
        attribute.SetLevel(3);
        attribute.SetFieldName("Amount");
        node.AddDatum(attribute);
        CDatum text("order", kDatumText);
        text.SetStaticValue("x");
        node.AddDatum(text);
        order = source.tree.InsertElement(node, nullptr);
        source.add(order, "line");
        QApplication::clipboard()->clear();
    }
    ShownTree source;
    ShownTree target;
    CElementTreeItem* order = nullptr;
};

} // namespace

TEST_F(TwoTrees, ABranchCopiedInOneTreeIsPastedIntoTheOther)
{
    // Nothing is selected yet, so copying is neither offered nor done.
    EXPECT_FALSE(source.ctrl.CanCopy());
    EXPECT_FALSE(source.ctrl.CopyToClipboard()); // nothing selected
    source.ctrl.SelectItem(order);
    EXPECT_TRUE(source.ctrl.CanCopy());
    ASSERT_TRUE(source.ctrl.CopyToClipboard());

    // Other programs get the fragment as plain text.
    const QString text = QApplication::clipboard()->text();
    // The plain text indents each nesting level by one space. Datums come before child elements,
    // each with only the fields it sets.
    EXPECT_EQ(text, QStringLiteral("<element_node>\n"
                                   " <name>order</name>\n"
                                   " <datum>\n  <name>id</name>\n  <type>a</type>\n  <level>3</level>\n"
                                   "  <field_name>Amount</field_name>\n </datum>\n"
                                   " <datum>\n  <name>order</name>\n  <type>e</type>\n"
                                   "  <static_value>x</static_value>\n </datum>\n"
                                   " <element_node>\n  <name>line</name>\n </element_node>\n"
                                   "</element_node>\n"));
    const QByteArray bytes =
        QApplication::clipboard()->mimeData()->data(QString::fromLatin1(kElementMimeType));
    // The private bytes end with a zero byte, which the reading side treats as the end of the
    // fragment (see the fitting case below).
    EXPECT_EQ(bytes.back(), '\0');

    // Into an empty tree: the pasted element is the root; twice: two copies of their own.
    EXPECT_TRUE(target.ctrl.CanPaste());
    // In an empty tree with nothing selected, the paste becomes the root.
    ASSERT_TRUE(target.ctrl.PasteFromClipboard());
    CElementTreeItem* root = target.tree.GetRootItem();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetNode().GetName(), "order");
    EXPECT_EQ(root->GetNode().GetDatumCount(), 2);
    EXPECT_EQ(root->GetNode().GetDatum(0)->GetFieldName(), "Amount");
    EXPECT_EQ(ShownTree::names(root), std::vector<std::string>{"line"});
    EXPECT_EQ(target.ctrl.Model()->rowCount(), 1);
    // The pasted node is a separate object, not the source's node.
    EXPECT_NE(&root->GetNode(), &order->GetNode());

    // With line selected, each paste adds a new child under it, so two pastes give two separate
    // nodes and line is expanded to show them.
    target.ctrl.SelectItem(root->GetChild(0));
    ASSERT_TRUE(target.ctrl.PasteFromClipboard());
    ASSERT_TRUE(target.ctrl.PasteFromClipboard());
    const CElementTreeItem* line = root->GetChild(0);
    ASSERT_EQ(line->GetChildCount(), 2);
    EXPECT_NE(&line->GetChild(0)->GetNode(), &line->GetChild(1)->GetNode());
    EXPECT_TRUE(target.ctrl.isExpanded(target.ctrl.IndexOf(line)));
    EXPECT_EQ(target.ctrl.Model()->rowCount(target.ctrl.IndexOf(line)), 2);

    // Cut takes the branch away only once it is on the clipboard.
    source.ctrl.SelectItem(order->GetChild(0));
    // The cut branch leaves the source, and the clipboard now holds that branch.
    ASSERT_TRUE(source.ctrl.CutToClipboard());
    EXPECT_EQ(order->GetChildCount(), 0);
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("<element_node>\n <name>line</name>")));
}

TEST_F(TwoTrees, PasteIsOfferedOnlyAsCanPasteSays)
{
    // The target gets a catalog root and a child item that has text, so the cases can check both
    // kinds of selection.
    target.add(nullptr, "catalog");
    CElementTreeItem* item = target.add(target.tree.GetRootItem(), "item", true);
    source.ctrl.SelectItem(order);
    ASSERT_TRUE(source.ctrl.CopyToClipboard());
    struct Case {
        const char* what;
        const CElementTreeItem* selection;
        bool canPaste;
    };
    // Pasting under an element that has text is refused. With no selection in a tree that already
    // has a root, a paste would add a second root, and that is refused too.
    const Case cases[] = {
        {"an element without text", target.tree.GetRootItem(), true},
        {"an element with text", item, false},
        {"nothing, in a tree that has a root", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        target.ctrl.SelectItem(c.selection);
        EXPECT_EQ(target.ctrl.CanPaste(), c.canPaste);
    }
    // Plain text alone, even a whole fragment, is not offered.
    putOnClipboard(QByteArray(), QStringLiteral("<element_node>\n <name>a</name>\n</element_node>\n"));
    target.ctrl.SelectItem(target.tree.GetRootItem());
    EXPECT_FALSE(target.ctrl.CanPaste());
    // Without the private type, paste refuses and the target keeps its two items.
    EXPECT_FALSE(target.ctrl.PasteFromClipboard());
    EXPECT_EQ(countItems(target.tree), 2);
}

TEST_F(TwoTrees, DamagedOrOversizedFragmentsInsertNothing)
{
    CElementTreeItem* root = target.add(nullptr, "catalog");
    target.ctrl.SelectItem(root);
    const std::string whole = "<element_node>\n <name>a</name>\n <element_node>\n  <name>b</name>\n </element_node>\n"
                              "</element_node>\n";
    struct Case {
        const char* what;
        QByteArray bytes;
        unsigned message; // the refusal's message: damaged 1485, too large 1484
    };
    // A whole fragment padded with blanks to one byte past the bound.
    QByteArray oversized = QByteArray::fromStdString(whole);
    // Pads with blanks so the total is exactly kMaxElementClipboardBytes + 1, one byte past the
    // bound.
    oversized.append(QByteArray(kMaxElementClipboardBytes + 1 - oversized.size(), ' '));
    const Case cases[] = {
        {"cut short in the child", QByteArray("<element_node>\n <name>a</name>\n <element_node>\n  <name>b</name>\n"),
         1485},
        {"a name that is no XML name", QByteArray("<element_node>\n <name>9a</name>\n</element_node>\n"), 1485},
        {"another first element", QByteArray("<profile>\n <name>a</name>\n</profile>\n"), 1485},
        {"no markup", QByteArray("hello"), 1485},
        {"nothing before the zero byte", QByteArray("\0<element_node><name>a</name></element_node>", 45), 1485},
        {"a whole fragment beyond the bound", oversized, 1484},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t before = target.messages->boxes().size();
        putOnClipboard(c.bytes);
        // The private type is present, so paste is offered; the damage is found only when the
        // bytes are read.
        EXPECT_TRUE(target.ctrl.CanPaste());
        EXPECT_FALSE(target.ctrl.PasteFromClipboard());
        EXPECT_EQ(countItems(target.tree), 1);
        // The refused paste left catalog without children.
        EXPECT_EQ(target.ctrl.Model()->rowCount(target.ctrl.IndexOf(root)), 0);
        // Refused with the reason, one message each.
        ASSERT_EQ(target.messages->boxes().size(), before + 1);
        EXPECT_EQ(target.messages->boxes().back().stringId, c.message);
    }

    // The same fragment within the bound, text after the zero byte ignored, is pasted.
    QByteArray fitting(whole.data(), static_cast<qsizetype>(whole.size()));
    fitting.append('\0');
    fitting.append("<garbage");
    putOnClipboard(fitting);
    ASSERT_TRUE(target.ctrl.PasteFromClipboard());
    EXPECT_EQ(countItems(target.tree), 3);
}

TEST(ElementFragment, TheBoundIsSixteenMegabytes)
{
    // 16 * 1024 * 1024 = 16777216 bytes.
    EXPECT_EQ(kMaxElementClipboardBytes, 16 * 1024 * 1024);
    CElementTree fresh;
    const std::string fragment = "<element_node><name>a</name></element_node>";
    QByteArray atBound = QByteArray::fromStdString(fragment);
    // Padded to exactly the bound, the fragment is still read.
    atBound.append(QByteArray(kMaxElementClipboardBytes - atBound.size(), ' '));
    EXPECT_EQ(ReadElementFragment(atBound, fresh), ElementFragmentResult::Ok);
    EXPECT_EQ(fresh.GetRootItems().size(), 1u);
    atBound.append(' ');
    // One byte more is refused as too large. The tree that held one root from the previous read is
    // left empty.
    EXPECT_EQ(ReadElementFragment(atBound, fresh), ElementFragmentResult::TooLarge);
    EXPECT_TRUE(fresh.IsEmpty());
    // A null mime data pointer reports NoData, not damage.
    EXPECT_EQ(ReadElementFragment(static_cast<const QMimeData*>(nullptr), fresh), ElementFragmentResult::NoData);
}
