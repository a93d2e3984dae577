// The element property pane over an element tree shown in its control: what
// it lists for an element, its buttons while a build runs, adding, editing
// and deleting attributes and text subelements through the real data item
// dialog, and rows whose element went away with a change of the tree.

#include "ElementTreeTestSupport.h"

#include "dialogbase/ListCtrlEx.h"
#include "engine/LevelArray.h"
#include "engine/TableField.h"
#include "outputui/DatumDefinitionDlg.h"
#include "outputui/ElementPropertyView.h"
#include "resources/StringTable.h"
#include "tests/support/OutsideCharacterSet.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace elementtreetest;

namespace {

using Pane = CElementPropertyView;

CDatum Fixed(const std::string& name, int kind, const std::string& value)
{
    CDatum datum(name, kind);
    datum.SetStaticValue(value);
    return datum;
}

CDatum Mapped(const std::string& name, int kind, int level, const std::string& field)
{
    CDatum datum(name, kind);
    datum.SetLevel(level);
    datum.SetFieldName(field);
    return datum;
}

class ElementPropertyViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlLevel& orders = GetLevelArray()[1];
        orders.SetName("Orders");
        orders.SetNoOfLines(1);
        orders.AddSampleLine("ORDER 1");
        std::unique_ptr<CTableField> field = std::make_unique<CRealField>(
            "OrderNo", kFieldCharacter, 10, 0, true, 1, 0, 0, 10, nullptr, false, nullptr, false);
        ASSERT_TRUE(shown.frame.fields.AddField(field));
        CDatumDefinitionDlg::SetLastTemplateChosen(-1);

        // order (each Orders) @id <- Orders:OrderNo, @kind "retail", <number> text, <note> text, <lines> (no text)
        CElementNode order("order");
        order.SetTrigger(kTriggerPerTemplate, 1);
        order.AddDatum(Mapped("id", kDatumAttribute, 1, "OrderNo"));
        order.AddDatum(Fixed("kind", kDatumAttribute, "retail"));
        orderItem = shown.tree.InsertElement(order, nullptr);
        number = shown.add(orderItem, "number", true);
        note = shown.add(orderItem, "note", true);
        lines = shown.add(orderItem, "lines");
        pane.resize(500, 400);
        pane.show();
    }
    void TearDown() override { GetLevelArray().ClearAll(); }

    template <typename T = QWidget>
    T* Control(int id) const
    {
        return pane.findChild<T*>(QString::number(id));
    }
    QPushButton* Button(int id) const { return Control<QPushButton>(id); }
    CListCtrlEx& List() const { return *pane.List(); }

    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int row = 0; row < List().GetItemCount(); ++row)
            rows.push_back(List().GetItemText(row, 0).toStdString() + "|" +
                           List().GetItemText(row, 1).toStdString() + "|" +
                           std::to_string(List().GetItemImage(row)));
        return rows;
    }
    int RowNamed(const std::string& name) const
    {
        for (int row = 0; row < List().GetItemCount(); ++row)
            if (List().GetItemText(row, 0).toStdString() == name)
                return row;
        return -1;
    }
    void Select(const std::string& name)
    {
        const int row = RowNamed(name);
        ASSERT_GE(row, 0) << name;
        List().SelectItem(row);
    }
    static std::vector<std::string> Attributes(const CElementTreeItem* item)
    {
        std::vector<std::string> names;
        for (const auto& datum : item->GetNode().GetDatums())
            if (datum->IsAttribute())
                names.push_back(datum->GetName());
        return names;
    }

    // Runs the button while the data item dialog, once it is up, is filled
    // by fill and accepted (or cancelled when fill is empty). The number of
    // dialogs that came up.
    int WithDialog(int button, const std::function<void(CDatumDefinitionDlg&)>& fill)
    {
        int shownDialogs = 0;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<CDatumDefinitionDlg*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            ++shownDialogs;
            if (fill) {
                fill(*dialog);
                dialog->accept();
            }
            if (dialog->isVisible())
                dialog->reject();
        });
        Button(button)->click();
        QApplication::processEvents(); // a timer no dialog took
        return shownDialogs;
    }
    static void SetName(CDatumDefinitionDlg& dialog, const char* name)
    {
        dialog.findChild<QLineEdit*>(QString::number(kIdDatumName))->setText(name);
    }
    static void Choose(CDatumDefinitionDlg& dialog, int radio)
    {
        dialog.findChild<QRadioButton*>(QString::number(radio))->click();
    }
    static void FixedValue(CDatumDefinitionDlg& dialog, const char* value)
    {
        Choose(dialog, kIdFixedValue);
        dialog.findChild<QLineEdit*>(QString::number(kIdFixedText))->setText(value);
    }

    ShownTree shown;
    Pane pane{shown.frame};
    CElementTreeItem* orderItem = nullptr;
    CElementTreeItem* number = nullptr;
    CElementTreeItem* note = nullptr;
    CElementTreeItem* lines = nullptr;
};

TEST_F(ElementPropertyViewTest, AnElementListsItsAttributesAndTextSubelements)
{
    shown.ctrl.SelectItem(orderItem);
    pane.OnUpdate();
    // Sorted by name; the child without text is no row.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"id|Orders:OrderNo|2", "kind|\"retail\"|2", "note||1", "number||1"}));
    EXPECT_EQ(Control<QLabel>(Pane::kIdContents)->text(), "Elements");
    EXPECT_EQ(Control<QLabel>(Pane::kIdRepetition)->text(), "For each occurrence of template \"Orders\"");
    EXPECT_EQ(Control<QGroupBox>(Pane::kIdGroup)->title(), "Attributes and text subelements");
    EXPECT_TRUE(Button(Pane::kIdChange)->isEnabled());
    EXPECT_TRUE(Button(Pane::kIdAdd)->isEnabled());
    EXPECT_FALSE(Button(Pane::kIdEdit)->isEnabled());
    List().SelectItem(0);
    EXPECT_TRUE(Button(Pane::kIdEdit)->isEnabled());
    EXPECT_TRUE(Button(Pane::kIdDelete)->isEnabled());

    // An element with text of its own: its text is the contents line, not a row.
    number->GetNode().AddDatum(Fixed("unit", kDatumAttribute, "pcs"));
    shown.add(number, "digits", true);
    pane.SetElement(number);
    EXPECT_EQ(Rows(), (std::vector<std::string>{"digits||1", "unit|\"pcs\"|2"}));
    EXPECT_EQ(Control<QLabel>(Pane::kIdContents)->text(), "Text");
    EXPECT_EQ(Control<QGroupBox>(Pane::kIdGroup)->title(), "Attributes");

    pane.SetElement(nullptr);
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(Control<QLabel>(Pane::kIdContents)->text().isEmpty());
    EXPECT_TRUE(Control<QLabel>(Pane::kIdRepetition)->text().isEmpty());
    EXPECT_EQ(Control<QGroupBox>(Pane::kIdGroup)->title(), "Attributes and text subelements");
    for (int id : {Pane::kIdChange, Pane::kIdAdd, Pane::kIdEdit, Pane::kIdDelete})
        EXPECT_FALSE(Button(id)->isEnabled()) << id;
}

TEST_F(ElementPropertyViewTest, WhileABuildRunsNothingCanBeEdited)
{
    shown.frame.engineIdle = false;
    pane.SetElement(orderItem);
    List().SelectItem(0);
    for (int id : {Pane::kIdChange, Pane::kIdAdd, Pane::kIdEdit, Pane::kIdDelete})
        EXPECT_FALSE(Button(id)->isEnabled()) << id;
    EXPECT_FALSE(Control<QGroupBox>(Pane::kIdGroup)->isEnabled());
    // Nor by a double click or a call.
    pane.OnDelete();
    pane.OnEdit();
    EXPECT_TRUE(shown.messages->boxes().empty());
    EXPECT_EQ(shown.frame.changes, 0);
}

TEST_F(ElementPropertyViewTest, ChangeEditsTheElementShownAndHighlightsIt)
{
    pane.SetElement(nullptr);
    Button(Pane::kIdChange)->click();
    EXPECT_TRUE(shown.frame.commands.empty()) << "nothing shown";
    // Whatever the tree held before, the command goes to the element shown,
    // and the tree highlights that one.
    shown.ctrl.SelectItem(note);
    pane.SetElement(orderItem);
    Button(Pane::kIdChange)->click();
    EXPECT_EQ(shown.frame.commands, std::vector<int>{elementcmd::kEdit});
    EXPECT_EQ(shown.ctrl.CommandItem(), orderItem);
    EXPECT_EQ(shown.ctrl.SelectedItem(), orderItem);
}

TEST_F(ElementPropertyViewTest, AddMakesAnAttributeOrATextSubelement)
{
    pane.SetElement(orderItem);
    EXPECT_EQ(WithDialog(Pane::kIdAdd, {}), 1);
    EXPECT_EQ(List().GetItemCount(), 4) << "cancelled: nothing added";
    EXPECT_EQ(shown.frame.changes, 0);

    WithDialog(Pane::kIdAdd, [](CDatumDefinitionDlg& d) {
        SetName(d, "channel");
        Choose(d, kIdAttribute);
        FixedValue(d, "web");
    });
    EXPECT_EQ(Attributes(orderItem), (std::vector<std::string>{"id", "kind", "channel"}));
    EXPECT_EQ(List().GetItemCount(), 5);
    EXPECT_EQ(List().GetSelectedItem(), 4) << "appended and selected";
    EXPECT_EQ(Rows()[4], "channel|\"web\"|2");
    EXPECT_EQ(shown.frame.changes, 1);

    WithDialog(Pane::kIdAdd, [](CDatumDefinitionDlg& d) {
        SetName(d, "remark");
        Choose(d, kIdTextElement);
        FixedValue(d, "none");
    });
    ASSERT_EQ(orderItem->GetChildCount(), 4);
    const CElementTreeItem* remark = orderItem->GetChild(3);
    EXPECT_EQ(remark->GetNode().GetName(), "remark");
    ASSERT_TRUE(remark->GetNode().HasText());
    EXPECT_EQ(remark->GetNode().FindTextDatum()->GetStaticValue(), "none");
    EXPECT_EQ(Rows()[5], "remark|\"none\"|1");
    EXPECT_EQ(List().GetSelectedItem(), 5);
    EXPECT_EQ(shown.frame.changes, 2);
}

// The data item dialog refuses a fixed value or datatype that Windows-1252
// cannot hold whole; what is typed stays for mending and nothing is added
// with "?" in its place.
TEST_F(ElementPropertyViewTest, AddRefusesTextsWithoutAWindows1252Form)
{
    pane.SetElement(orderItem);
    struct Case {
        QString name;
        QString fixed;
        QString datatype;
        int focus;
        QString named; // the characters the refusal names
    };
    const Case cases[] = {
        {"channel", QString::fromUtf8("\u041e\u041a\u041e"), QString(), kIdFixedText, QString::fromUtf8("\u041e\u041a")},
        {"channel", "web", QString::fromUtf8("\u03a9type"), kIdDatatype, QString::fromUtf8("\u03a9")},
        // A Greek name is valid XML; what stops it is the character set.
        {QString::fromUtf8("\u03ba\u03b1\u03bd\u03b1\u03bb\u03b9"), "web", QString(), kIdDatumName,
         QString::fromUtf8("\u03ba\u03b1\u03bd\u03bb\u03b9")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " / " + c.fixed.toStdString() + " / " + c.datatype.toStdString());
        const std::size_t before = shown.messages->boxes().size();
        bool refused = false;
        EXPECT_EQ(WithDialog(Pane::kIdAdd,
                             [&](CDatumDefinitionDlg& d) {
                                 d.findChild<QLineEdit*>(QString::number(kIdDatumName))->setText(c.name);
                                 Choose(d, kIdAttribute);
                                 Choose(d, kIdFixedValue);
                                 d.findChild<QLineEdit*>(QString::number(kIdFixedText))->setText(c.fixed);
                                 d.findChild<QLineEdit*>(QString::number(kIdDatatype))->setText(c.datatype);
                                 d.accept();
                                 refused = d.isVisible();
                                 const QWidget* focus = d.focusWidget();
                                 EXPECT_EQ(focus ? focus->objectName() : QString(), QString::number(c.focus));
                                 EXPECT_EQ(d.findChild<QLineEdit*>(QString::number(kIdFixedText))->text(), c.fixed);
                                 EXPECT_EQ(d.findChild<QLineEdit*>(QString::number(kIdDatatype))->text(), c.datatype);
                             }),
                  1);
        EXPECT_TRUE(refused);
        // Refused at each OK: the one in the fill and the helper's own.
        ASSERT_EQ(shown.messages->boxes().size(), before + 2);
        EXPECT_TRUE(testsupport::NamesCharactersOutsideTheSet(shown.messages->boxes().back(), c.named));
        EXPECT_EQ(Attributes(orderItem), (std::vector<std::string>{"id", "kind"}));
        EXPECT_EQ(shown.frame.changes, 0);
    }
    // Letters Windows-1252 holds are taken as typed.
    WithDialog(Pane::kIdAdd, [](CDatumDefinitionDlg& d) {
        SetName(d, "channel");
        Choose(d, kIdAttribute);
        FixedValue(d, "caf\xC3\xA9");
    });
    ASSERT_EQ(Attributes(orderItem), (std::vector<std::string>{"id", "kind", "channel"}));
    EXPECT_EQ(orderItem->GetNode().GetDatums().back()->GetStaticValue(), "caf\xE9");
}

TEST_F(ElementPropertyViewTest, EditChangesTheItemAndFollowsItsKind)
{
    pane.SetElement(orderItem);

    // OK without a change changes nothing.
    Select("kind");
    EXPECT_EQ(WithDialog(Pane::kIdEdit, [](CDatumDefinitionDlg&) {}), 1);
    EXPECT_EQ(shown.frame.changes, 0);

    // A new value stays in its row.
    WithDialog(Pane::kIdEdit, [](CDatumDefinitionDlg& d) { FixedValue(d, "trade"); });
    EXPECT_EQ(Rows()[RowNamed("kind")], "kind|\"trade\"|2");
    EXPECT_EQ(orderItem->GetNode().GetDatum(1)->GetStaticValue(), "trade");
    EXPECT_EQ(shown.frame.changes, 1);

    // A text subelement renamed renames its element in the tree.
    Select("note");
    WithDialog(Pane::kIdEdit, [](CDatumDefinitionDlg& d) { SetName(d, "comment"); });
    EXPECT_EQ(note->GetNode().GetName(), "comment");
    EXPECT_EQ(shown.ctrl.model()->data(shown.ctrl.IndexOf(note)).toString(), "comment");
    EXPECT_GE(RowNamed("comment"), 0);
    EXPECT_EQ(shown.frame.changes, 2);

    // A text subelement made an attribute: the child goes, the attribute
    // comes, in a row at the end.
    Select("number");
    WithDialog(Pane::kIdEdit, [](CDatumDefinitionDlg& d) { Choose(d, kIdAttribute); });
    EXPECT_EQ(ShownTree::names(orderItem), (std::vector<std::string>{"comment", "lines"}));
    EXPECT_EQ(Attributes(orderItem), (std::vector<std::string>{"id", "kind", "number"}));
    EXPECT_EQ(RowNamed("number"), List().GetItemCount() - 1);
    EXPECT_EQ(Rows().back(), "number||2");
    EXPECT_EQ(List().GetSelectedItem(), List().GetItemCount() - 1);
    EXPECT_EQ(List().GetItemCount(), 4);

    // And back: an attribute made a text subelement.
    Select("kind");
    WithDialog(Pane::kIdEdit, [](CDatumDefinitionDlg& d) { Choose(d, kIdTextElement); });
    EXPECT_EQ(Attributes(orderItem), (std::vector<std::string>{"id", "number"}));
    EXPECT_EQ(ShownTree::names(orderItem), (std::vector<std::string>{"comment", "lines", "kind"}));
    EXPECT_EQ(Rows().back(), "kind|\"trade\"|1");
}

TEST_F(ElementPropertyViewTest, DeleteAsksAndSelectsTheRowThatTakesItsPlace)
{
    pane.SetElement(orderItem);
    shown.messages->queueReply(IDCANCEL);
    Select("kind");
    Button(Pane::kIdDelete)->click();
    ASSERT_EQ(shown.messages->boxes().size(), 1u);
    EXPECT_EQ(shown.messages->boxes()[0].text, "Okay to delete attribute \"kind\"?");
    EXPECT_EQ(shown.messages->boxes()[0].style & MB_TYPEMASK, MB_OKCANCEL);
    EXPECT_EQ(Attributes(orderItem).size(), 2u) << "cancelled";

    shown.messages->queueReply(IDOK);
    Button(Pane::kIdDelete)->click();
    EXPECT_EQ(Attributes(orderItem), std::vector<std::string>{"id"});
    EXPECT_EQ(List().GetSelectedItem(), 1) << "the row now at its place";
    EXPECT_EQ(shown.frame.changes, 1);

    // The last row: the new last row is selected.
    Select("number");
    shown.messages->queueReply(IDOK);
    Button(Pane::kIdDelete)->click();
    EXPECT_EQ(shown.messages->boxes().back().text, "Okay to delete element \"number\"?");
    EXPECT_EQ(ShownTree::names(orderItem), (std::vector<std::string>{"note", "lines"}));
    EXPECT_EQ(List().GetSelectedItem(), List().GetItemCount() - 1);

    // The only row: no selection, no Edit or Delete.
    number = nullptr;
    note->GetNode().AddDatum(Fixed("lang", kDatumAttribute, "en"));
    pane.SetElement(note);
    List().SelectItem(0);
    shown.messages->queueReply(IDOK);
    Button(Pane::kIdDelete)->click();
    EXPECT_EQ(List().GetItemCount(), 0);
    EXPECT_EQ(List().GetSelectedItem(), -1);
    EXPECT_FALSE(Button(Pane::kIdEdit)->isEnabled());
    EXPECT_FALSE(Button(Pane::kIdDelete)->isEnabled());
}

TEST_F(ElementPropertyViewTest, RowsWhoseElementWentAwayDoNothing)
{
    pane.SetElement(orderItem);
    Select("note");
    // The tree changes behind the pane's back: the text subelement goes.
    ASSERT_TRUE(shown.tree.DeleteItem(note));
    note = nullptr;
    EXPECT_EQ(WithDialog(Pane::kIdEdit, [](CDatumDefinitionDlg& d) { SetName(d, "x"); }), 0);
    Button(Pane::kIdDelete)->click();
    EXPECT_TRUE(shown.messages->boxes().empty());

    // The element's node replaced as the properties sheet does: its
    // attributes are new objects, found again by their names.
    CElementNode copy(orderItem->GetNode());
    ASSERT_TRUE(shown.tree.AssignNode(orderItem, copy));
    Select("kind");
    shown.messages->queueReply(IDOK);
    Button(Pane::kIdDelete)->click();
    EXPECT_EQ(Attributes(orderItem), std::vector<std::string>{"id"});

    // The element itself goes: none of its rows does anything.
    Select("id");
    ASSERT_TRUE(shown.tree.DeleteItem(orderItem));
    orderItem = number = lines = nullptr;
    const auto boxes = shown.messages->boxes().size();
    const int changes = shown.frame.changes;
    EXPECT_EQ(WithDialog(Pane::kIdEdit, [](CDatumDefinitionDlg& d) { SetName(d, "x"); }), 0);
    Button(Pane::kIdDelete)->click();
    EXPECT_EQ(WithDialog(Pane::kIdAdd, [](CDatumDefinitionDlg& d) { SetName(d, "x"); }), 0);
    EXPECT_EQ(shown.messages->boxes().size(), boxes);
    EXPECT_EQ(shown.frame.changes, changes);
    EXPECT_EQ(pane.Element(), nullptr);

    // A whole new tree (a profile loaded) leaves the rows as dead as that.
    CElementTreeItem* fresh = shown.tree.InsertElement(CElementNode("fresh"), nullptr);
    pane.SetElement(fresh);
    fresh->GetNode().AddDatum(Fixed("a", kDatumAttribute, "1"));
    pane.SetElement(fresh);
    List().SelectItem(0);
    shown.tree.Clear();
    Button(Pane::kIdDelete)->click();
    EXPECT_EQ(shown.messages->boxes().size(), boxes);
}

TEST_F(ElementPropertyViewTest, HelpOpensTheCurrentContextOrThePanesTopic)
{
    SetCurrentHelpContext(0);
    Button(Pane::kIdHelp)->click();
    {
        HelpContextScope scope(700);
        Button(Pane::kIdHelp)->click();
    }
    EXPECT_EQ(shown.messages->helpPages(), (std::vector<std::string>{"element_pane.htm", "data_item.htm"}));
}

TEST(ElementPropertyViewStrings, ThePanesTextsExist)
{
    for (unsigned id : elementpanetext::kAll) {
        const auto text = resources::lookupString(id);
        ASSERT_TRUE(text.has_value()) << id;
        EXPECT_FALSE(text->empty()) << id;
    }
    EXPECT_EQ(resources::lookupString(242), std::string_view("Okay to delete attribute \"%s\"?"));
    EXPECT_EQ(resources::lookupString(410), std::string_view("Attributes"));
    EXPECT_EQ(resources::lookupString(212), std::string_view("Name"));
    EXPECT_EQ(resources::lookupString(213), std::string_view("Source"));
    EXPECT_TRUE(resources::stringTableIsSorted());
}

} // namespace
