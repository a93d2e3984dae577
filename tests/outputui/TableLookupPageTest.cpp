// The Lookup page in a property sheet: the input list of the selected
// template's fields, the match and no-match choices following the input
// field's type, the checks that OK runs (no input, circular input, the
// table, the default value, the record limits), and what leaving the page
// stores in the working copy.

#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "core/SettingsKeys.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/HelpPropertySheet.h"
#include "dialogbase/PropertyPage.h"
#include "engine/DisplayField.h"
#include "engine/FormulaField.h"
#include "engine/LevelArray.h"
#include "engine/LookupField.h"
#include "engine/ParseContext.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "outputui/TableLookupGrid.h"
#include "outputui/FieldPropertiesSheet.h"
#include "outputui/TableLookupPage.h"
#include "outputui/TableLookupValues.h"
#include "resources/StringTable.h"

#include "tests/support/OutsideCharacterSet.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// The fixture defines levels 1 and 2 and builds a main table: five real fields on level 1, "Part"
// on level 2, the lookup "Look", and a formula "UsesLook" that depends on it. Open puts a copy of
// Look's display field in a property sheet whose first page is the Lookup page.
class TableLookupPageTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_previous = SetMessageService(m_messages);
        // Levels from other tests are cleared, and levels 1 and 2 are defined before any field is
        // added at those levels.
        GetLevelArray().ClearAll();
        ASSERT_TRUE(GetLevelArray()[1].SetDefinition(1, "Orders", "ORDER", 1, {std::string(40, ' ')}, 0, false, 0, 0));
        ASSERT_TRUE(GetLevelArray()[2].SetDefinition(2, "Items", "ITEM", 1, {std::string(40, ' ')}, 0, false, 0, 0));
        m_table.SetMainTable(true);
        AddReal("Name", kFieldCharacter, 1, 0);
        AddReal("Qty", kFieldNumeric, 1, 10);
        AddReal("When", kFieldDate, 1, 20);
        AddReal("Price", kFieldNumeric, 1, 30);
        AddReal("Due", kFieldDate, 1, 40);
        AddReal("Part", kFieldCharacter, 2, 0);
        auto lookup = std::make_unique<CLookupField>("Look", kFieldCharacter, 20, 0, true);
        lookup->SetLevel(1);
        // AddField takes a unique_ptr<CTableField>, so the lookup is moved into one first.
        std::unique_ptr<CTableField> owned = std::move(lookup);
        ASSERT_TRUE(m_table.AddField(owned));
        // A formula that uses the lookup field: it cannot be its input.
        auto formula = std::make_unique<CFormulaField>("UsesLook", kFieldCharacter, 20, 0, true);
        formula->SetLevel(1);
        // The raw pointer outlives the move into the table. It is needed to compile the formula
        // once both fields are in the table, so that "Look" resolves.
        CFormulaField* raw = formula.get();
        owned = std::move(formula);
        ASSERT_TRUE(m_table.AddField(owned));
        CParseContext parse(&m_table);
        ASSERT_TRUE(raw->Compile("Look + \"x\"", &parse));
        // DependsOnName confirms the dependency that the circular-input test relies on.
        ASSERT_TRUE(raw->DependsOnName("Look"));
    }
    void TearDown() override
    {
        // The sheet and page go before the levels are cleared and the message service is restored.
        // The same three grid layout settings are removed as in the grid tests.
        m_sheet.reset();
        GetLevelArray().ClearAll();
        SetMessageService(m_previous);
        for (const char* name : {"TableLookupTitleLines", "TableLookupDataLines", "TableLookupColumnWidths"})
            settings::remove(keys::kSettings, name);
    }

    void AddReal(const std::string& name, int type, int level, int offset)
    {
        // Numeric fields get length 18, date fields 8 and character fields 10. For example, Qty is
        // 18 long at offset 10.
        const int length = type == kFieldNumeric ? 18 : type == kFieldDate ? 8 : 10;
        std::unique_ptr<CTableField> owned = std::make_unique<CRealField>(
            name, type, length, 0, true, level, 0, offset, 10, nullptr, false, nullptr, false);
        ASSERT_TRUE(m_table.AddField(owned)) << name;
    }

    // Working reads the lookup field inside the copy. The page stores its definition there, and
    // the table's own field stays untouched.
    CLookupField& Working() { return *static_cast<CLookupField*>(m_copy->GetField()); }

    // The sheet with the Lookup page first and a page without checks second.
    void Open(int selectedTemplate = 1)
    {
        // Each Open makes a new copy from the table, so changes to Look made before Open show on
        // the page.
        m_copy = std::make_unique<CDisplayField>(*m_table.FindDisplayField("Look"), true);
        m_sheet = std::make_unique<CHelpPropertySheet>(243);
        CFormulaEditorServices services;
        // The page asks this callback for the template. 1 lists level-1 fields only, while -1 also
        // brings in "Part" from level 2.
        services.selectedTemplate = [selectedTemplate] { return selectedTemplate; };
        // The limits callback counts its calls and returns m_limitsPass. Tests can therefore see
        // whether OK reached the limit check and make that check fail. The fixture keeps m_page as
        // a plain pointer and never deletes it.
        m_page = new CTableLookupPage(*m_copy, m_table, [this] {
            ++m_limitChecks;
            return m_limitsPass;
        }, nullptr, services);
        m_sheet->AddPage(m_page, QStringLiteral("Lookup"));
        // The second page has no checks of its own, so switching to it shows what leaving the
        // Lookup page stores.
        m_sheet->AddPage(new CPropertyPage(161), QStringLiteral("Other"));
        m_sheet->show();
        QApplication::processEvents();
    }

    template <typename T>
    T* Control(int id)
    {
        // Controls are found by an object name equal to their numeric id. A missing one records a
        // failure and returns null.
        auto* control = m_sheet->findChild<T*>(QString::number(id));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    void Click(int id)
    {
        // A real mouse click runs the button's signal handlers, as a user's click would.
        QTest::mouseClick(Control<QAbstractButton>(id), Qt::LeftButton);
        QApplication::processEvents();
    }
    void ChooseInput(const QString& name)
    {
        QComboBox* list = Control<QComboBox>(kIdLookupInputField);
        // findText returns -1 for a name not in the list, which leaves no item chosen.
        list->setCurrentIndex(list->findText(name));
        QApplication::processEvents();
    }
    QStringList InputNames()
    {
        QStringList names;
        QComboBox* list = Control<QComboBox>(kIdLookupInputField);
        for (int i = 0; i < list->count(); ++i)
            names << list->itemText(i);
        return names;
    }
    std::vector<unsigned> MessageIds() const
    {
        std::vector<unsigned> ids;
        for (const auto& box : m_messages->boxes())
            ids.push_back(box.stringId);
        return ids;
    }

    std::shared_ptr<RecordingMessageService> m_messages = std::make_shared<RecordingMessageService>();
    std::shared_ptr<IMessageService> m_previous;
    CReportDB m_table;
    std::unique_ptr<CDisplayField> m_copy;
    std::unique_ptr<CHelpPropertySheet> m_sheet;
    CTableLookupPage* m_page = nullptr;
    int m_limitChecks = 0;
    bool m_limitsPass = true;
};

TEST_F(TableLookupPageTest, InputListHoldsTheSelectedTemplatesOtherFieldsSorted)
{
    // The name is set in lower case, yet "Qty" becomes current, so matching the stored name
    // ignores case.
    static_cast<CLookupField*>(m_table.FindField("Look"))->SetInputFieldName("qty");
    Open(1);
    // Look itself is not listed. "UsesLook" is listed, and refusing it is left to OK.
    EXPECT_EQ(InputNames(), (QStringList{"Due", "Name", "Price", "Qty", "UsesLook", "When"}));
    EXPECT_EQ(Control<QComboBox>(kIdLookupInputField)->currentText(), QStringLiteral("Qty"));
    m_sheet.reset();
    Open(-1);
    EXPECT_EQ(InputNames(), (QStringList{"Due", "Name", "Part", "Price", "Qty", "UsesLook", "When"}));
}

// The grid widens to show its titles whole; the option groups then stand
// right of it, not over it, in a small font and in a large one.
TEST_F(TableLookupPageTest, TheOptionGroupsStandClearOfTheGridHoweverWideItsTitlesMakeIt)
{
    // The destructor puts the application font back when the test ends, even after a failed
    // ASSERT.
    struct FontPutBack {
        QFont font = QApplication::font();
        ~FontPutBack() { QApplication::setFont(font); }
    } const previous;
    for (const int points : {8, 16}) {
        SCOPED_TRACE(points);
        QFont font = previous.font;
        font.setPointSize(points);
        QApplication::setFont(font);
        Open(1);
        auto* grid = m_sheet->findChild<CTableLookupGrid*>();
        ASSERT_NE(grid, nullptr);
        // The grid's rectangle is taken in the page's coordinates, as are the groups' rectangles,
        // so the three can be compared directly.
        const QRect placed(grid->mapTo(m_page, QPoint(0, 0)), grid->size());
        for (int id : {kIdLookupMatchGroup, kIdLookupNotFoundGroup}) {
            QWidget* group = Control<QWidget>(id);
            ASSERT_NE(group, nullptr);
            const QRect box(group->mapTo(m_page, QPoint(0, 0)), group->size());
            EXPECT_FALSE(placed.intersects(box)) << id << ": grid right " << placed.right() << ", group left "
                                                 << box.left();
            EXPECT_LE(box.right(), m_page->width()) << id;
        }
        m_sheet.reset();
    }
}

TEST_F(TableLookupPageTest, ShowsTheDefinitionItOpensWith)
{
    CLookupField& lookup = *static_cast<CLookupField*>(m_table.FindField("Look"));
    lookup.SetInputFieldName("Name");
    // A stored two-row table, partial matching, case sensitivity, a default of "none" and
    // null-as-not-found are each expected to be reflected by the page.
    lookup.SetTable({"a", "b"}, {"1", "2"});
    lookup.SetMatchBehavior(kMatchPartial);
    lookup.SetCaseSensitive(true);
    lookup.SetNotFoundBehavior(kNotFoundDefault);
    lookup.SetDefaultText("none");
    lookup.SetNullAsNotFound(true);
    Open();
    EXPECT_EQ(m_page->Grid().GetRowCount(), 2);
    EXPECT_EQ(m_page->Grid().GetCellText(2, 2), "2");
    EXPECT_TRUE(Control<QRadioButton>(kIdLookupContains)->isChecked());
    EXPECT_TRUE(Control<QCheckBox>(kIdLookupCaseSensitive)->isChecked());
    EXPECT_TRUE(Control<QRadioButton>(kIdLookupDefault)->isChecked());
    EXPECT_TRUE(Control<QLineEdit>(kIdLookupDefaultText)->isEnabled());
    EXPECT_EQ(Control<QLineEdit>(kIdLookupDefaultText)->text(), QStringLiteral("none"));
    EXPECT_TRUE(Control<QCheckBox>(kIdLookupNullAsNotFound)->isChecked());
    // Delete stays disabled while no row is selected, while Get Values is enabled.
    EXPECT_FALSE(Control<QPushButton>(kIdLookupDelete)->isEnabled());
    EXPECT_TRUE(Control<QPushButton>(kIdLookupGetValues)->isEnabled());
}

TEST_F(TableLookupPageTest, ALongerDefinitionThanTheBoundIsKeptWhole)
{
    std::vector<std::string> inputs, outputs;
    // The definition holds five rows more than kMaxLookupRows.
    for (std::size_t k = 0; k < kMaxLookupRows + 5; ++k) {
        inputs.push_back("in" + std::to_string(k));
        outputs.push_back("out" + std::to_string(k));
    }
    CLookupField& lookup = *static_cast<CLookupField*>(m_table.FindField("Look"));
    lookup.SetInputFieldName("Name");
    lookup.SetTable(inputs, outputs);
    Open();
    // All rows load and OK stores all of them without a message. The bound limits only what is
    // added later, and GetFreeRows is 0.
    EXPECT_EQ(m_page->Grid().GetRowCount(), static_cast<int>(kMaxLookupRows) + 5);
    Click(kIdOk);
    EXPECT_EQ(m_sheet->result(), QDialog::Accepted);
    EXPECT_EQ(Working().GetInputTexts(), inputs);
    EXPECT_EQ(Working().GetOutputTexts(), outputs);
    EXPECT_TRUE(MessageIds().empty());
    // Only what is added is bounded: the grid has no room left.
    EXPECT_EQ(m_page->Grid().GetFreeRows(), 0);
}

// ---- The type switches ----

struct SwitchCase {
    const char* name;
    // from is the input name stored before Open; input is the name chosen afterwards.
    const char* from; // the input field the page opens with
    const char* input;
    int lookupType;
    bool containsEnabled;
    bool containsChecked;
    bool passThroughEnabled;
    bool passThroughChecked; // else Null value is chosen
};

class TableLookupTypeSwitch : public TableLookupPageTest, public testing::WithParamInterface<SwitchCase> {};

// Each case opens with Contains, Case Sensitive and Pass Through chosen, then switches the input.
TEST_P(TableLookupTypeSwitch, FollowsTheInputFieldsType)
{
    const SwitchCase& c = GetParam();
    CLookupField& lookup = *static_cast<CLookupField*>(m_table.FindField("Look"));
    lookup.SetType(c.lookupType);
    lookup.SetMatchBehavior(kMatchPartial);
    lookup.SetCaseSensitive(true);
    lookup.SetNotFoundBehavior(kNotFoundPassThrough);
    lookup.SetInputFieldName(c.from);
    // Contains and Case Sensitive are enabled only for a character input. Pass Through is enabled
    // only when the input's type equals Look's type; otherwise Null is chosen. For example,
    // numeric Qty with a character Look disables Pass Through and checks Null.
    Open();
    ASSERT_TRUE(Control<QRadioButton>(kIdLookupPassThrough)->isChecked());
    ChooseInput(QString::fromLatin1(c.input));
    EXPECT_EQ(Control<QRadioButton>(kIdLookupContains)->isEnabled(), c.containsEnabled);
    EXPECT_EQ(Control<QCheckBox>(kIdLookupCaseSensitive)->isEnabled(), c.containsEnabled);
    EXPECT_EQ(Control<QRadioButton>(kIdLookupContains)->isChecked(), c.containsChecked);
    EXPECT_EQ(Control<QRadioButton>(kIdLookupExact)->isChecked(), !c.containsChecked);
    EXPECT_EQ(Control<QRadioButton>(kIdLookupPassThrough)->isEnabled(), c.passThroughEnabled);
    EXPECT_EQ(Control<QRadioButton>(kIdLookupPassThrough)->isChecked(), c.passThroughChecked);
    EXPECT_EQ(Control<QRadioButton>(kIdLookupNull)->isChecked(), !c.passThroughChecked);
    // The default text stays disabled because the not-found choice is never Default.
    EXPECT_FALSE(Control<QLineEdit>(kIdLookupDefaultText)->isEnabled());

    // Back to a character input: Contains and Case Sensitive can be chosen again.
    ChooseInput(QStringLiteral("Name"));
    EXPECT_TRUE(Control<QRadioButton>(kIdLookupContains)->isEnabled());
    EXPECT_TRUE(Control<QCheckBox>(kIdLookupCaseSensitive)->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TableLookupTypeSwitch,
    testing::Values(SwitchCase{"CharacterToCharacter", "Name", "UsesLook", kFieldCharacter, true, true, true, true},
                    SwitchCase{"NumericToCharacter", "Name", "Qty", kFieldCharacter, false, false, false, false},
                    SwitchCase{"NumericToNumeric", "Price", "Qty", kFieldNumeric, false, false, true, true},
                    SwitchCase{"DateToDate", "Due", "When", kFieldDate, false, false, true, true},
                    SwitchCase{"DateToNumeric", "Price", "When", kFieldNumeric, false, false, false, false},
                    SwitchCase{"CharacterToDate", "Due", "Name", kFieldDate, true, false, false, false}),
    [](const testing::TestParamInfo<SwitchCase>& info) { return std::string(info.param.name); });

TEST_F(TableLookupPageTest, GridTitlesFollowTheChosenInput)
{
    Open();
    ChooseInput(QStringLiteral("Qty"));
    // The title and GetInputType change as soon as the input is chosen, before OK.
    EXPECT_EQ(m_page->Grid().Model().headerData(0, Qt::Horizontal).toString(), QStringLiteral("Input Value (Numeric)"));
    EXPECT_EQ(m_page->Grid().GetInputType(), kFieldNumeric);
}

// ---- OK and leaving the page ----

TEST_F(TableLookupPageTest, OkWithoutInputFieldIsRefused)
{
    // Without an input, OK leaves the sheet open with 1376 and never calls the limits callback.
    // Get Input Field Values raises 1376 too and adds no row.
    Open();
    Click(kIdOk);
    EXPECT_TRUE(m_sheet->isVisible());
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{1376});
    EXPECT_EQ(m_limitChecks, 0);

    // Get Input Field Values asks for the input field as well.
    m_page->OnGetInputFieldValues();
    EXPECT_EQ(MessageIds(), (std::vector<unsigned>{1376, 1376}));
    EXPECT_EQ(m_page->Grid().GetRowCount(), 0);
}

TEST_F(TableLookupPageTest, InputThatUsesTheLookupFieldIsCircular)
{
    // UsesLook depends on Look, so OK refuses it with 4033 before the limits. The refused name is
    // not stored in the working copy.
    Open();
    ChooseInput(QStringLiteral("UsesLook"));
    Click(kIdOk);
    EXPECT_TRUE(m_sheet->isVisible());
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{4033});
    EXPECT_EQ(m_limitChecks, 0);
    EXPECT_TRUE(Working().GetInputFieldName().empty());
}

TEST_F(TableLookupPageTest, OkChecksTheTableThenTheDefaultThenTheLimits)
{
    // OK checks in order: the table, then the default text, then the limits callback. Each refusal
    // keeps the sheet open. With case ignored, "abc" and "ABC" are duplicates.
    Open();
    ChooseInput(QStringLiteral("Name"));
    const std::vector<std::string> inputs{"abc", "ABC"};
    m_page->Grid().AppendRows(&inputs, nullptr);
    Click(kIdOk);
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{1378});
    EXPECT_TRUE(m_sheet->isVisible());

    // Case Sensitive lets both stand; a default that a character field cannot
    // hold (no Windows-1252 byte) is refused next, naming the letter.
    Control<QCheckBox>(kIdLookupCaseSensitive)->setChecked(true);
    Click(kIdLookupDefault);
    Control<QLineEdit>(kIdLookupDefaultText)->setText(QStringLiteral(u"\u0416"));
    Click(kIdOk);
    // The Windows-1252 refusal of the default raises 1294 and stops before the limits callback.
    EXPECT_EQ(MessageIds(), (std::vector<unsigned>{1378, 1294}));
    EXPECT_EQ(m_limitChecks, 0);

    Control<QLineEdit>(kIdLookupDefaultText)->setText(QStringLiteral("none"));
    // A failing limits callback is called once and keeps the sheet open without a box of its own
    // here.
    m_limitsPass = false;
    Click(kIdOk);
    EXPECT_EQ(m_limitChecks, 1);
    EXPECT_TRUE(m_sheet->isVisible());

    m_limitsPass = true;
    Click(kIdOk);
    EXPECT_FALSE(m_sheet->isVisible());
    EXPECT_EQ(m_sheet->result(), QDialog::Accepted);
    CLookupField& stored = Working();
    EXPECT_EQ(stored.GetInputFieldName(), "Name");
    EXPECT_EQ(stored.GetInputTexts(), (std::vector<std::string>{"abc", "ABC"}));
    // The rows were appended without outputs, so both outputs are stored as "".
    EXPECT_EQ(stored.GetOutputTexts(), (std::vector<std::string>{"", ""}));
    EXPECT_TRUE(stored.IsCaseSensitive());
    EXPECT_EQ(stored.GetNotFoundBehavior(), kNotFoundDefault);
    EXPECT_EQ(stored.GetDefaultText(), "none");
    // The field table itself is untouched: the caller applies the copy.
    EXPECT_TRUE(static_cast<CLookupField*>(m_table.FindField("Look"))->GetInputTexts().empty());
}

TEST_F(TableLookupPageTest, ADefaultThatDoesNotConvertIsRefused)
{
    // With Look numeric, the default "many" fails the output type and gets the output message
    // 1379.
    static_cast<CLookupField*>(m_table.FindField("Look"))->SetType(kFieldNumeric);
    Open();
    ChooseInput(QStringLiteral("Qty"));
    Click(kIdLookupDefault);
    Control<QLineEdit>(kIdLookupDefaultText)->setText(QStringLiteral("many"));
    Click(kIdOk);
    EXPECT_EQ(MessageIds(), std::vector<unsigned>{1379});
    EXPECT_TRUE(m_sheet->isVisible());
}

// A default text with letters Windows-1252 lacks is refused by the message
// that names them, not as a value of the wrong type.
TEST_F(TableLookupPageTest, ADefaultWithLettersOutsideTheCharacterSetIsRefusedNamingThem)
{
    // Look is a character field here. A default holding characters without a Windows-1252 byte
    // gets 1294, and focus moves to the default text box.
    Open();
    ChooseInput(QStringLiteral("Qty"));
    Click(kIdLookupDefault);
    Control<QLineEdit>(kIdLookupDefaultText)->setText(QStringLiteral(u"Geschirr \u0141\u00f3d\u017a"));
    Click(kIdOk);
    ASSERT_EQ(MessageIds(), std::vector<unsigned>{1294});
    EXPECT_TRUE(testsupport::NamesCharactersOutsideTheSet(m_messages->boxes().back(),
                                                          QStringLiteral(u"\u0141\u017a")));
    EXPECT_TRUE(m_sheet->isVisible());
    EXPECT_EQ(m_sheet->focusWidget(), Control<QLineEdit>(kIdLookupDefaultText));
}

TEST_F(TableLookupPageTest, ChangingTabsStoresWithoutChecking)
{
    Open();
    // The blank-input row is dropped with its output "lost" when the page is left.
    std::vector<std::string> inputs{"x", "", "y"};
    std::vector<std::string> outputs{"1", "lost", "2"};
    m_page->Grid().AppendRows(&inputs, &outputs);
    // Choosing Null is stored as kNotFoundEmpty.
    Click(kIdLookupNull);
    Control<QCheckBox>(kIdLookupNullAsNotFound)->setChecked(true);
    // Leaving the tab stores the page into the copy without running OK's checks: no box, and the
    // empty input name is stored as empty.
    m_sheet->TabControl()->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(m_sheet->GetActiveIndex(), 1);
    EXPECT_TRUE(MessageIds().empty());
    EXPECT_TRUE(Working().GetInputFieldName().empty());
    EXPECT_EQ(Working().GetInputTexts(), (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(Working().GetOutputTexts(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Working().GetNotFoundBehavior(), kNotFoundEmpty);
    EXPECT_TRUE(Working().GetNullAsNotFound());
}

TEST_F(TableLookupPageTest, AddAndDeleteRows)
{
    Open();
    // Each Add appends a row and makes its input current, so after two Adds the current cell is
    // model index (1, 0).
    Click(kIdLookupAdd);
    Click(kIdLookupAdd);
    EXPECT_EQ(m_page->Grid().GetRowCount(), 2);
    EXPECT_EQ(m_page->Grid().currentIndex(), m_page->Grid().Model().index(1, 0));
    // Delete depends on a selected row, not on the current cell.
    EXPECT_FALSE(Control<QPushButton>(kIdLookupDelete)->isEnabled());
    m_page->Grid().selectRow(0);
    QApplication::processEvents();
    EXPECT_TRUE(Control<QPushButton>(kIdLookupDelete)->isEnabled());
    Click(kIdLookupDelete);
    EXPECT_EQ(m_page->Grid().GetRowCount(), 1);
    EXPECT_FALSE(Control<QPushButton>(kIdLookupDelete)->isEnabled());
}

// ---- In the field properties sheet ----

TEST_F(TableLookupPageTest, TheFieldSheetStoresTheDefinitionOnOk)
{
    // The field sheet opens on the Lookup page for the copy. OK writes the chosen input and the
    // added row into the copy without raising a box.
    CDisplayField copy(*m_table.FindDisplayField("Look"), true);
    CFieldPropertiesSheet sheet(&copy, nullptr, 0, false, m_table, nullptr, 1);
    sheet.show();
    QApplication::processEvents();
    CTableLookupPage* page = sheet.LookupPage();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(sheet.GetActivePage(), page);
    auto* list = sheet.findChild<QComboBox*>(QString::number(kIdLookupInputField));
    list->setCurrentIndex(list->findText(QStringLiteral("Name")));
    page->Grid().AddRow("n1", "first");
    QTest::mouseClick(sheet.findChild<QPushButton*>(QString::number(kIdOk)), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    const auto& lookup = *static_cast<const CLookupField*>(copy.GetField());
    EXPECT_EQ(lookup.GetInputFieldName(), "Name");
    EXPECT_EQ(lookup.GetInputTexts(), std::vector<std::string>{"n1"});
    EXPECT_EQ(lookup.GetOutputTexts(), std::vector<std::string>{"first"});
    EXPECT_TRUE(MessageIds().empty());
}

// Every text the page and the grid load is in the string table, in the words given for them.
TEST(TableLookupStringIds, TheLookupTextsExist)
{
    // Every id must exist in the string table with non-empty text.
    for (unsigned id : {lookupmsg::kNoInputField, lookupmsg::kInvalidInput, lookupmsg::kDuplicateInput,
                        lookupmsg::kInvalidOutput, lookupmsg::kRowsLeftOut, lookupmsg::kCircularReference,
                        lookupmsg::kInputTitle, lookupmsg::kOutputTitle, 4000u, 4001u, 4002u, 4003u}) {
        const auto text = resources::lookupString(id);
        ASSERT_TRUE(text.has_value()) << id;
        EXPECT_FALSE(text->empty()) << id;
    }
    // The grid test's exact text for a refused paste depends on this wording of 1379.
    EXPECT_EQ(resources::lookupString(1376), std::string_view("No input field has been chosen for this lookup "
                                                              "field. Choose an input field from the drop down list."));
    EXPECT_EQ(resources::lookupString(1377), std::string_view("Invalid input value. The given value cannot be "
                                                              "converted into the data type of the input field."));
    EXPECT_EQ(resources::lookupString(1378),
              std::string_view("Duplicate input value. Input values in a lookup must be unique."));
    EXPECT_EQ(resources::lookupString(1379), std::string_view("Invalid output value. The given value cannot be "
                                                              "converted into the data type of the output field."));
    EXPECT_EQ(resources::lookupString(2070), std::string_view("Input Value"));
    EXPECT_EQ(resources::lookupString(2071), std::string_view("Output Value"));
    // The table must be sorted, with no id in two parts.
    EXPECT_TRUE(resources::stringTableIsSorted()) << "sorted, and no id in two parts";
}

} // namespace
