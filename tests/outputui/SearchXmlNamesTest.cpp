// The Search Xml Names dialog over a shown element tree: what it lists for
// the choices of path or name and of elements or attributes, texts it
// refuses, the choices and history kept for the run, and a double click that
// selects the element in the tree.

#include "ElementTreeTestSupport.h"

#include "dialogbase/FindHistory.h"
#include "dialogbase/ListCtrlEx.h"
#include "engine/ProcessObjects.h"
#include "outputui/SearchXmlNamesDlg.h"
#include "schema/Datum.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace elementtreetest;

namespace {

// Turns a list of literals into strings for comparing rows and history.
std::vector<std::string> Strings(std::initializer_list<const char*> texts)
{
    return {texts.begin(), texts.end()};
}

// Builds one element tree for every test: Invoice with Customer (text, attribute id), Lines, and
// Total (text); Lines holds Line (attributes lineNo and customerRef, no text), which holds Amount
// (text). The dialog's last choices and both histories outlive a dialog, so SetUp clears them.
class SearchXmlNamesTest : public ::testing::Test, public ShownTree {
protected:
    void SetUp() override
    {
        CSearchXmlNames::LastChoices() = {};
        GetOutputSearchHistory() = {};
        GetFindHistory() = {};
        invoice = add(nullptr, "Invoice");
        customer = addWithAttributes(invoice, "Customer", true, {"id"});
        CElementTreeItem* lines = add(invoice, "Lines");
        line = addWithAttributes(lines, "Line", false, {"lineNo", "customerRef"});
        amount = add(line, "Amount", true);
        add(invoice, "Total", true);
    }
    void TearDown() override
    {
        CSearchXmlNames::LastChoices() = {};
        GetOutputSearchHistory() = {};
    }
    // Adds a text datum named after the element when text is true, then one attribute datum per
    // name, and inserts the node under parent.
    CElementTreeItem* addWithAttributes(CElementTreeItem* parent, const char* name, bool text,
                                        std::initializer_list<const char*> attributes)
    {
        CElementNode node(name);
        if (text)
            node.AddDatum(CDatum(name, kDatumText));
        for (const char* attribute : attributes)
            node.AddDatum(CDatum(attribute, kDatumAttribute));
        return tree.InsertElement(node, parent);
    }

    // Shows a search dialog over the tree control and looks up its combo, result list, Search and
    // OK buttons by their object names.
    struct Dialog {
        explicit Dialog(CElementTreeCtrl& ctrl) : dlg(ctrl)
        {
            dlg.show();
            combo = dlg.findChild<QComboBox*>("9662");
            list = dlg.findChild<CListCtrlEx*>("9666");
            search = dlg.findChild<QPushButton*>("9665");
            ok = dlg.findChild<QPushButton*>("1");
        }
        // A checkbox is set either way. A radio is only ever checked, because one is turned off by
        // checking its partner. UpdateButtons then brings Search and OK up to date before the test
        // reads them.
        void set(int id, bool on)
        {
            if (auto* box = dlg.findChild<QCheckBox*>(QString::number(id)))
                box->setChecked(on);
            if (auto* radio = dlg.findChild<QRadioButton*>(QString::number(id)); radio && on)
                radio->setChecked(true);
            dlg.UpdateButtons();
        }
        // Reads the checkbox with that id if there is one, otherwise the radio.
        bool checked(int id) const
        {
            if (auto* box = dlg.findChild<QCheckBox*>(QString::number(id)))
                return box->isChecked();
            return dlg.findChild<QRadioButton*>(QString::number(id))->isChecked();
        }
        // Types key by key, as a user would, into the combo's cleared edit.
        void type(const QString& text)
        {
            combo->lineEdit()->clear();
            QTest::keyClicks(combo->lineEdit(), text);
        }
        std::vector<std::string> rows() const
        {
            std::vector<std::string> out;
            for (int i = 0; i < list->GetItemCount(); ++i)
                out.push_back(list->GetItemText(i, 0).toStdString());
            return out;
        }
        // The image index of each row. The cases show 0 for an element without text, 1 for one
        // with text and 2 for an attribute.
        std::vector<int> images() const
        {
            std::vector<int> out;
            for (int i = 0; i < list->GetItemCount(); ++i)
                out.push_back(list->GetItemImage(i));
            return out;
        }
        CSearchXmlNames dlg;
        QComboBox* combo;
        CListCtrlEx* list;
        QPushButton* search;
        QPushButton* ok;
    };

    CElementTreeItem* invoice = nullptr;
    CElementTreeItem* customer = nullptr;
    CElementTreeItem* line = nullptr;
    CElementTreeItem* amount = nullptr;
};

} // namespace

TEST_F(SearchXmlNamesTest, TheListHoldsTheMatchingPathsOfTheKindsIncluded)
{
    struct Case {
        const char* text;
        bool namesOnly, elements, attributes;
        std::vector<std::string> rows;
        std::vector<int> images;
    };
    // Matching ignores case, and the text is trimmed. Rows end in two blanks for an element with
    // text, in one for an attribute, and in none for an element without text. "cust" finds id
    // through its path and loses it with names only. "lineno" finds nothing because lineNo is only
    // an attribute.
    const Case cases[] = {
        {"cust", false, true, true,
         Strings({"Invoice/Customer  ", "Invoice/Customer/id ", "Invoice/Lines/Line/customerRef "}), {1, 2, 2}},
        {"cust", true, true, true, Strings({"Invoice/Customer  ", "Invoice/Lines/Line/customerRef "}), {1, 2}},
        {"cust", false, true, false, Strings({"Invoice/Customer  "}), {1}},
        {"cust", false, false, true, Strings({"Invoice/Customer/id ", "Invoice/Lines/Line/customerRef "}), {2, 2}},
        {"lineno", false, true, false, {}, {}},
        {"Lines/Line", false, true, true,
         Strings({"Invoice/Lines/Line", "Invoice/Lines/Line/lineNo ", "Invoice/Lines/Line/customerRef ",
                  "Invoice/Lines/Line/Amount  "}),
         {0, 2, 2, 1}},
        {"LINE", true, true, false, Strings({"Invoice/Lines", "Invoice/Lines/Line"}), {0, 0}},
        {" total ", false, true, true, Strings({"Invoice/Total  "}), {1}},
    };
    // A fresh dialog for each case. Of kNamesOnly and kWholePath, only the one set true gets
    // checked.
    for (const Case& c : cases) {
        Dialog d(ctrl);
        d.set(searchnamesid::kNamesOnly, c.namesOnly);
        d.set(searchnamesid::kWholePath, !c.namesOnly);
        d.set(searchnamesid::kElements, c.elements);
        d.set(searchnamesid::kAttributes, c.attributes);
        d.type(c.text);
        ASSERT_TRUE(d.search->isEnabled()) << c.text;
        d.search->click();
        EXPECT_EQ(d.rows(), c.rows) << c.text << " names only " << c.namesOnly;
        EXPECT_EQ(d.images(), c.images) << c.text;
        // OK is enabled only when rows were found, and the first row is selected; with no rows the
        // selection is -1.
        EXPECT_EQ(d.ok->isEnabled(), !c.rows.empty()) << c.text;
        EXPECT_EQ(d.list->GetSelectedItem(), c.rows.empty() ? -1 : 0) << c.text;
    }
    EXPECT_TRUE(messages->boxes().empty());
    // "cust" was searched four times but is kept once; "lineno" found nothing and is absent; "
    // total " keeps its blanks.
    EXPECT_EQ(GetOutputSearchHistory().entries, Strings({" total ", "LINE", "Lines/Line", "cust"}))
        << "texts that listed something, newest first";
    EXPECT_TRUE(GetFindHistory().entries.empty()) << "the find dialog's history is another";
}

TEST_F(SearchXmlNamesTest, TextsThatAreNoNamePathAreRefusedWithMessage1410)
{
    for (const char* text : {"Line No", "   ", "Line?", "<Invoice>"}) {
        Dialog d(ctrl);
        // The text is set directly rather than typed. It is not empty, so Search is enabled, yet
        // OnSearch refuses it.
        d.combo->setEditText(QString::fromLatin1(text));
        EXPECT_TRUE(d.search->isEnabled()) << text;
        EXPECT_FALSE(d.dlg.OnSearch()) << text;
        EXPECT_EQ(d.list->GetItemCount(), 0);
        EXPECT_TRUE(d.dlg.isVisible()) << text;
    }
    const auto boxes = messages->boxes();
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0].stringId, 1410u);
    // The text is quoted with its inner blank as typed.
    EXPECT_EQ(boxes[0].text, "\"Line No\" is not a valid XML element name.");
    EXPECT_EQ(boxes[0].style & MB_ICONMASK, MB_ICONSTOP);
    // A refused text is not added to the history.
    EXPECT_TRUE(GetOutputSearchHistory().entries.empty());
}

// The refusal quotes the text as typed, not with "?" for the letters that
// Windows-1252 has no byte for, and the history keeps nothing of it.
TEST_F(SearchXmlNamesTest, ATextWindows1252CannotHoldIsRefusedQuotedAsTyped)
{
    const QString typed = QString::fromUtf8("Line\u03a9");
    Dialog d(ctrl);
    // The blanks around the text are trimmed in the message, as the expected text below shows, but
    // remain in the combo.
    d.combo->setEditText(QStringLiteral("  ") + typed + QStringLiteral(" "));
    ASSERT_TRUE(d.search->isEnabled());
    d.search->click();
    EXPECT_EQ(d.list->GetItemCount(), 0);
    EXPECT_TRUE(d.dlg.isVisible());
    ASSERT_EQ(messages->boxes().size(), 1u);
    EXPECT_EQ(messages->boxes()[0].stringId, 1410u);
    EXPECT_EQ(messages->boxes()[0].style & MB_ICONMASK, MB_ICONSTOP);
    // The typed text is compared as a QString so the omega is checked as one character.
    EXPECT_EQ(QString::fromStdString(messages->boxes()[0].typedText),
              "\"" + typed + "\" is not a valid XML element name.");
    EXPECT_EQ(d.combo->currentText(), QStringLiteral("  ") + typed + QStringLiteral(" "));
    EXPECT_TRUE(GetOutputSearchHistory().entries.empty());
}

TEST_F(SearchXmlNamesTest, SearchNeedsATextAndAKindAndOkNeedsARow)
{
    Dialog d(ctrl);
    EXPECT_EQ(d.dlg.objectName(), "SEARCH_XML_NAMES");
    EXPECT_EQ(d.list->headerItem()->text(0), "Full path of matching elements and attributes");
    // No text, so Search is disabled; no row, so OK is disabled.
    EXPECT_FALSE(d.search->isEnabled());
    EXPECT_FALSE(d.ok->isEnabled());
    d.type("Amount");
    EXPECT_TRUE(d.search->isEnabled());
    QTest::mouseClick(d.dlg.findChild<QCheckBox*>("9664"), Qt::LeftButton);
    // Clearing both kind boxes, 9663 and 9664, leaves no kind to search.
    QTest::mouseClick(d.dlg.findChild<QCheckBox*>("9663"), Qt::LeftButton);
    EXPECT_FALSE(d.search->isEnabled()) << "neither elements nor attributes";
    QTest::mouseClick(d.dlg.findChild<QCheckBox*>("9664"), Qt::LeftButton);
    EXPECT_TRUE(d.search->isEnabled());
    // OK before any search lists nothing, so the dialog stays open.
    d.ok->click();
    EXPECT_TRUE(d.dlg.isVisible());
    d.search->click();
    ASSERT_TRUE(d.ok->isEnabled());
    // SelectItem(-1) clears the selection, so OK is disabled and even a direct accept() is
    // refused.
    d.list->SelectItem(-1);
    EXPECT_FALSE(d.ok->isEnabled());
    d.dlg.accept();
    EXPECT_TRUE(d.dlg.isVisible()) << "OK without a row does nothing";
}

TEST_F(SearchXmlNamesTest, TheChoicesOfOneUseAreThereTheNextTime)
{
    {
        Dialog d(ctrl);
        // On a first use, elements, attributes and whole path are all checked.
        EXPECT_TRUE(d.checked(searchnamesid::kElements));
        EXPECT_TRUE(d.checked(searchnamesid::kAttributes));
        EXPECT_TRUE(d.checked(searchnamesid::kWholePath));
        d.set(searchnamesid::kAttributes, false);
        d.set(searchnamesid::kNamesOnly, true);
        d.type("Amount");
        d.search->click();
        d.ok->click();
        EXPECT_EQ(d.dlg.result(), QDialog::Accepted);
        // The path comes back without the trailing blanks that mark the row.
        EXPECT_EQ(d.dlg.ChosenPath(), "Invoice/Lines/Line/Amount") << "without its marker";
    }
    {
        Dialog d(ctrl);
        EXPECT_TRUE(d.checked(searchnamesid::kElements));
        EXPECT_FALSE(d.checked(searchnamesid::kAttributes));
        EXPECT_TRUE(d.checked(searchnamesid::kNamesOnly));
        EXPECT_EQ(d.combo->currentText(), "Amount") << "the newest history entry";
        d.set(searchnamesid::kElements, false);
        // Cancel after a change: the third dialog shows that the choices stay as OK left them.
        d.dlg.reject();
    }
    Dialog d(ctrl);
    EXPECT_TRUE(d.checked(searchnamesid::kElements)) << "Cancel keeps no choice";
}

TEST_F(SearchXmlNamesTest, DoubleClickingARowSelectsItsElementInTheTree)
{
    // A names-only search with the first row double clicked. For lineNo and id the tree selects
    // the element that holds the attribute.
    for (const auto& [text, row, selected] :
         {std::tuple{"amount", 0, amount}, std::tuple{"lineNo", 0, line}, std::tuple{"id", 0, customer}}) {
        // Clearing the tree's selection first means the selection checked at the end comes from
        // the dialog.
        ctrl.SelectItem(nullptr);
        Dialog d(ctrl);
        d.set(searchnamesid::kNamesOnly, true);
        d.type(text);
        d.search->click();
        ASSERT_GT(d.list->GetItemCount(), row) << text;
        const QRect rect = d.list->visualItemRect(d.list->topLevelItem(row));
        // A user's double click: press and release, then the second press (near the
        // left end: the column is three times as wide as the list) and its release.
        const QPoint at(rect.left() + 30, rect.center().y());
        QTest::mouseClick(d.list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(d.list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(d.list->viewport(), Qt::LeftButton, {}, at);
        EXPECT_TRUE(d.dlg.isVisible()) << "the dialog ends once the click is over";
        // The dialog closes only when the event loop runs after the click.
        QApplication::processEvents();
        ASSERT_EQ(d.dlg.result(), QDialog::Accepted) << text;
        EXPECT_FALSE(d.dlg.isVisible());
        // What the window does on OK.
        ASSERT_TRUE(ctrl.SelectPath(d.dlg.ChosenPath())) << d.dlg.ChosenPath();
        EXPECT_EQ(ctrl.SelectedItem(), selected) << text;
    }
}

namespace {
// Qt's warnings while a test runs, collected by their text.
std::vector<std::string>* g_warnings = nullptr;
// Collects each message whose type is not below QtWarningMsg in the enum, and only while
// g_warnings points at a vector.
void CollectWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (g_warnings && type >= QtWarningMsg)
        g_warnings->push_back(text.toStdString());
}
} // namespace

TEST_F(SearchXmlNamesTest, OpensWithoutAWarningAboutItsSize)
{
    std::vector<std::string> warnings;
    g_warnings = &warnings;
    // The handler is put back after the dialog's block has ended, so messages from its destruction
    // are collected too.
    const QtMessageHandler previous = qInstallMessageHandler(CollectWarning);
    {
        Dialog d(ctrl);
        QApplication::processEvents();
        // Grown by 40 by 30 after opening, as a user might do; no message may mention negative
        // sizes.
        d.dlg.resize(d.dlg.width() + 40, d.dlg.height() + 30);
        QApplication::processEvents();
    }
    qInstallMessageHandler(previous);
    g_warnings = nullptr;
    for (const std::string& warning : warnings)
        EXPECT_EQ(warning.find("Negative sizes"), std::string::npos) << warning;
}
