// The root element and template pickers: which candidates the root dialog
// lists and selects (Topmost and All, DTD and XSD), OK only with a selection,
// the layout as it grows; the template picker's choices and its refusal.

#include "outputui/RootElementDlg.h"
#include "outputui/TemplatePickerDlg.h"

#include "support/TempDir.h"

#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "engine/LevelArray.h"
#include "schema/Dtd.h"
#include "schema/DtdParser.h"
#include "schema/XsdSchema.h"

#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace tarnwick;

namespace {

// A parse failure fails the test with the parser's message, but the model is returned anyway.
std::unique_ptr<CDTD> ParseModel(const std::string& text)
{
    auto model = std::make_unique<CDTD>();
    CParser parser(model.get());
    EXPECT_TRUE(parser.ParseText(text, false)) << parser.GetErrorMessage();
    return model;
}

// Finds the child whose object name is the id in decimal. A missing control fails the test, names
// the id and returns nullptr.
template <typename T>
T* Control(QWidget& dialog, int id)
{
    auto* control = dialog.findChild<T*>(QString::number(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

// Item texts in list order, so comparisons check the order too.
QStringList Entries(QListWidget* list)
{
    QStringList entries;
    for (int i = 0; i < list->count(); ++i)
        entries << list->item(i)->text();
    return entries;
}

// On the indicator: a click beyond a short label misses the button.
void ClickRadio(QRadioButton* radio)
{
    QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
}

// The first selected item's text, or an empty string when nothing is selected; tests compare that
// with "" for no selection.
QString Selected(QListWidget* list)
{
    const auto selected = list->selectedItems();
    return selected.isEmpty() ? QString() : selected.front()->text();
}

// Each test installs a recording message service and puts the previous one back afterwards. The
// message boxes a dialog raises are then available in m_messages.
class PickerTest : public ::testing::Test {
protected:
    void SetUp() override { m_previous = SetMessageService(m_messages); }
    void TearDown() override { SetMessageService(m_previous); }

    std::shared_ptr<RecordingMessageService> m_messages = std::make_shared<RecordingMessageService>();
    std::shared_ptr<IMessageService> m_previous;
};

// Only orders appears in no other element's content model, so it is the single topmost candidate.
// line and b hold only #PCDATA, and the All list below leaves them out.
const char* const kOrdersDtd = "<!ELEMENT orders (order*)>"
                               "<!ELEMENT order (line+, note?)>"
                               "<!ELEMENT line (#PCDATA)>"
                               "<!ELEMENT note (#PCDATA | b)*>"
                               "<!ELEMENT b (#PCDATA)>";

TEST_F(PickerTest, TheOnlyTopmostElementIsSelectedAndOkEnabled)
{
    const auto model = ParseModel(kOrdersDtd);
    CRootElementDlg dialog(nullptr, *model);
    dialog.show();
    EXPECT_EQ(dialog.objectName(), "132");
    EXPECT_EQ(GetCurrentHelpContext(), 870u);
    auto* list = Control<QListWidget>(dialog, 1006);
    // 1075 is the Topmost choice, checked on opening; 1076 is All.
    EXPECT_TRUE(Control<QRadioButton>(dialog, 1075)->isChecked());
    EXPECT_EQ(Entries(list), QStringList{"orders"});
    EXPECT_EQ(Selected(list), "orders");
    auto* ok = Control<QPushButton>(dialog, 1);
    EXPECT_TRUE(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetChosenName(), "orders");
}

TEST_F(PickerTest, AllListsEveryCandidateSortedAndKeepsTheSelection)
{
    // Archive contains orders, so Archive becomes the one topmost candidate and orders is only
    // listed under All.
    const auto model = ParseModel(kOrdersDtd + std::string("<!ELEMENT Archive (orders)>"));
    CRootElementDlg dialog(nullptr, *model);
    dialog.show();
    auto* list = Control<QListWidget>(dialog, 1006);
    auto* ok = Control<QPushButton>(dialog, 1);
    EXPECT_EQ(Entries(list), (QStringList{"Archive"}));
    EXPECT_EQ(Selected(list), "Archive");

    ClickRadio(Control<QRadioButton>(dialog, 1076));
    // Switching to All lists every candidate sorted and keeps Archive selected.
    EXPECT_EQ(Entries(list), (QStringList{"Archive", "note", "order", "orders"}));
    EXPECT_EQ(Selected(list), "Archive");
    list->setCurrentItem(list->findItems("order", Qt::MatchExactly).front());
    EXPECT_TRUE(ok->isEnabled());
    // Back to Topmost: "order" is not listed there; only one entry, so it is selected.
    ClickRadio(Control<QRadioButton>(dialog, 1075));
    EXPECT_EQ(Selected(list), "Archive");
    ClickRadio(Control<QRadioButton>(dialog, 1076));
    // Making note current and then clearing the selection leaves nothing selected. OK is disabled,
    // so the click below does not close the dialog.
    list->setCurrentItem(list->findItems("note", Qt::MatchExactly).front());
    list->clearSelection();
    EXPECT_FALSE(ok->isEnabled());
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(PickerTest, ThePresentRootIsSelectedAndAModelWithoutCandidatesOffersOnlyCancel)
{
    // Two topmost candidates: the model's present root is selected; without one, none is.
    auto model = ParseModel(kOrdersDtd + std::string("<!ELEMENT Archive (x)><!ELEMENT x (#PCDATA)>"));
    // One model is reused, and its root name is changed before each dialog. Archive and orders are
    // the topmost candidates, since x holds only #PCDATA.
    for (const char* present : {"orders", ""}) {
        SCOPED_TRACE(present);
        model->SetRootElementName(present);
        CRootElementDlg dialog(nullptr, *model);
        dialog.show();
        auto* list = Control<QListWidget>(dialog, 1006);
        EXPECT_EQ(Entries(list), (QStringList{"Archive", "orders"}));
        EXPECT_EQ(Selected(list), QString::fromUtf8(present));
        // True only for "orders": a selected present root enables OK, and no selection leaves it
        // disabled.
        EXPECT_EQ(Control<QPushButton>(dialog, 1)->isEnabled(), *present != 0);
    }

    // Its only element holds just #PCDATA, so there are no candidates. Only Cancel (2) can close
    // the dialog, and no name is chosen.
    const auto empty = ParseModel("<!ELEMENT only (#PCDATA)>");
    CRootElementDlg dialog(nullptr, *empty);
    dialog.show();
    EXPECT_EQ(Control<QListWidget>(dialog, 1006)->count(), 0);
    EXPECT_FALSE(Control<QPushButton>(dialog, 1)->isEnabled());
    QTest::mouseClick(Control<QPushButton>(dialog, 2), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(dialog.GetChosenName(), "");
}

TEST_F(PickerTest, AnXsdSchemaListsItsGlobalElementsAndPathsWithAll)
{
    testsupport::TempDir dir;
    // The schema is written as a file in a temporary directory, and its path is given to Load.
    const std::string path = dir.write("s.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                                "<xs:element name=\"list\"><xs:complexType><xs:sequence>"
                                                "<xs:element name=\"entry\"><xs:complexType><xs:sequence>"
                                                "<xs:element name=\"v\" type=\"xs:string\"/>"
                                                "</xs:sequence></xs:complexType></xs:element>"
                                                "</xs:sequence></xs:complexType></xs:element></xs:schema>")
                                 .string();
    CXsdSchema schema;
    // The test needs Load to return 0 before the dialog uses the schema.
    ASSERT_EQ(schema.Load(path), 0u);
    CRootElementDlg dialog(nullptr, schema);
    dialog.show();
    auto* list = Control<QListWidget>(dialog, 1006);
    EXPECT_EQ(Entries(list), QStringList{"list"});
    EXPECT_EQ(Selected(list), "list");
    ClickRadio(Control<QRadioButton>(dialog, 1076));
    // All adds the path of the nested element entry. v has a simple string type and is not listed.
    EXPECT_EQ(Entries(list), (QStringList{"list", "list/entry"}));
    EXPECT_EQ(Selected(list), "list");
    list->setCurrentItem(list->item(1));
    QTest::mouseClick(Control<QPushButton>(dialog, 1), Qt::LeftButton);
    // The chosen name is the whole path of the row, not just the element's name.
    EXPECT_EQ(dialog.GetChosenName(), "list/entry");
}

TEST_F(PickerTest, TheListGrowsWithTheDialogAndTheButtonsKeepToTheRightTop)
{
    const auto model = ParseModel(kOrdersDtd);
    CRootElementDlg dialog(nullptr, *model);
    dialog.show();
    auto* list = Control<QListWidget>(dialog, 1006);
    auto* ok = Control<QPushButton>(dialog, 1);
    auto* group = Control<QGroupBox>(dialog, 1100);
    const QRect listBefore = list->geometry();
    const QRect okBefore = ok->geometry();
    const QRect groupBefore = group->geometry();
    // The list grows by the full 40 by 30, while OK and group box 1100 only move 40 to the right
    // and keep their tops.
    dialog.resize(dialog.width() + 40, dialog.height() + 30);
    EXPECT_EQ(list->geometry(), listBefore.adjusted(0, 0, 40, 30));
    EXPECT_EQ(ok->geometry(), okBefore.translated(40, 0));
    EXPECT_EQ(group->geometry(), groupBefore.translated(40, 0));
}

// Levels 1 and 2 get a name and one sample line each. Level 3 has a name but no sample line, and
// the combo leaves it out.
class TemplatePickerTest : public PickerTest {
protected:
    void SetUp() override
    {
        PickerTest::SetUp();
        for (auto [level, name] : {std::pair{1, "Orders"}, {2, "Items"}}) {
            m_levels[level].SetName(name);
            m_levels[level].SetNoOfLines(1);
            m_levels[level].AddSampleLine("sample");
        }
        m_levels[3].SetName("Unused"); // no sample line
    }
    CLevelArray m_levels;
};

TEST_F(TemplatePickerTest, AllTemplatesOrOneInUse)
{
    {
        CSelectTemplateDlg dialog(nullptr, m_levels);
        dialog.show();
        EXPECT_EQ(dialog.objectName(), "156");
        EXPECT_EQ(GetCurrentHelpContext(), 810u);
        // 1065 is all templates and is checked on opening, with the combo disabled; 1066 chooses
        // one template.
        EXPECT_TRUE(Control<QRadioButton>(dialog, 1065)->isChecked());
        auto* list = Control<QComboBox>(dialog, 1010);
        EXPECT_FALSE(list->isEnabled());
        // Checked with ASSERT so the indexes below exist. Two entries sorted by name, without
        // "Unused".
        ASSERT_EQ(list->count(), 2);
        EXPECT_EQ(list->itemText(0), "Items");
        EXPECT_EQ(list->itemText(1), "Orders");
        ClickRadio(Control<QRadioButton>(dialog, 1066));
        EXPECT_TRUE(list->isEnabled());
        ClickRadio(Control<QRadioButton>(dialog, 1065));
        EXPECT_FALSE(list->isEnabled());
        QTest::mouseClick(Control<QPushButton>(dialog, 1), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // With all templates, OK gives -1 and false.
        EXPECT_EQ(dialog.m_template, -1);
        EXPECT_FALSE(dialog.m_singleTemplate);
    }
    {
        // Opening on one template selects it; OK gives it back.
        CSelectTemplateDlg dialog(nullptr, m_levels);
        // Set before show so the dialog opens on level 1, "Orders".
        dialog.m_singleTemplate = true;
        dialog.m_template = 1;
        dialog.show();
        EXPECT_TRUE(Control<QRadioButton>(dialog, 1066)->isChecked());
        auto* list = Control<QComboBox>(dialog, 1010);
        EXPECT_TRUE(list->isEnabled());
        EXPECT_EQ(list->currentText(), "Orders");
        list->setCurrentIndex(list->findText("Items"));
        QTest::mouseClick(Control<QPushButton>(dialog, 1), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        // Choosing "Items" gives 2, its level in m_levels, not its place in the combo.
        EXPECT_EQ(dialog.m_template, 2);
        EXPECT_TRUE(dialog.m_singleTemplate);
    }
}

TEST_F(TemplatePickerTest, TemplateWithoutAChoiceIsRefused)
{
    CSelectTemplateDlg dialog(nullptr, m_levels);
    dialog.show();
    ClickRadio(Control<QRadioButton>(dialog, 1066));
    // The focus is put on Cancel first, so the check at the end shows that the refusal moves it to
    // the combo.
    Control<QPushButton>(dialog, 2)->setFocus();
    QTest::mouseClick(Control<QPushButton>(dialog, 1), Qt::LeftButton);
    EXPECT_TRUE(dialog.isVisible());
    // Exactly one box, message 1402; the dialog stays open.
    ASSERT_EQ(m_messages->boxes().size(), 1u);
    EXPECT_EQ(m_messages->boxes()[0].stringId, 1402u);
    // Asked without an icon, which ShowMessage shows as its exclamation mark.
    EXPECT_EQ(m_messages->boxes()[0].style & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(dialog.focusWidget()->objectName(), "1010");
}

} // namespace
