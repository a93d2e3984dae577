// The formula editors against a real field table: insertion of list items at
// the caret, the checks before an expression is accepted, the filter dialog's
// OK and the Formula page of a formula field, the text limit, the help of the
// call at the caret and word moves over the whole expression.

#include "dialogbase/StyledFont.h"
#include "outputui/CriteriaDialog.h"
#include "outputui/FormulaPage.h"

#include "FormulaTestSupport.h"

#include "core/Formatter.h"
#include "dialogbase/HelpPropertySheet.h"
#include "engine/CriteriaObject.h"
#include "engine/DisplayField.h"
#include "engine/FormulaField.h"
#include "engine/FormulaTokens.h"
#include "engine/TemplateFieldLists.h"
#include "outputui/InsertRichEditCtrl.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tarnwick;
using namespace tarnwick::formula;

namespace {

// Each test gets its own field table from MakeFieldTable, one criteria object that OpenFilter
// fills, and a RecordedMessages that captures every message box shown while the test runs. Members
// are built before SetUp runs, so m_table already exists when the provider is installed.
class FormulaEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The provider captures this and hands out the fixture's own table, so the editors see
        // this test's fields. TearDown installs an empty provider so that nothing calls into a
        // fixture that has already been destroyed.
        SetFieldTableInUseProvider([this] { return m_table.get(); });
    }
    void TearDown() override { SetFieldTableInUseProvider({}); }

    // The criteria object goes to the dialog by pointer, and an accepted expression is written
    // back into m_criteria, which the tests then read. The filter state is set before
    // EnsureInitialized so the Apply check and the enabled controls start from it. A default
    // services value shows the first template; a callable that returns 2 selects the second.
    std::unique_ptr<CCriteriaDialog> OpenFilter(const std::string& expression, bool on,
                                                CFormulaEditorServices services = {})
    {
        m_criteria.SetName("Orders");
        m_criteria.SetExpression(expression);
        auto dialog = std::make_unique<CCriteriaDialog>(&m_criteria, "Orders", nullptr, std::move(services));
        dialog->SetFilterOn(on);
        dialog->EnsureInitialized();
        return dialog;
    }

    // Replaces the whole expression in one call rather than through simulated key presses.
    static void Type(CFormulaEditor& editor, const std::string& text)
    {
        editor.Expression()->SetText(QString::fromStdString(text));
    }
    static std::string Text(CFormulaEditor& editor) { return editor.Expression()->toPlainText().toStdString(); }
    // In a selection the caret is the second position given to SetSelection, as the help test
    // shows with 22 and 15.
    static int Caret(CFormulaEditor& editor) { return editor.Expression()->GetCaretIndex(); }

    // Exactly one exact match is required. Because ASSERT_EQ in a void helper returns only from
    // the helper, a failed match is reported but the calling test goes on.
    static void Choose(QListWidget* list, const QString& text)
    {
        const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        list->setCurrentItem(found.front());
    }
    // The texts are kept in list order, so a comparison with a QStringList also checks the sort
    // order.
    static QStringList Items(QListWidget* list)
    {
        QStringList items;
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
        return items;
    }

    // Template 1 holds numeric, character, date and memo fields plus the formula field Bonus.
    // Template 2 holds only Other.
    std::unique_ptr<CReportDB> m_table = formulatest::MakeFieldTable();
    CCriteriaObject m_criteria;
    formulatest::RecordedMessages m_messages;
};

// ---- Insertion --------------------------------------------------------------------

struct Insertion {
    const char* before;
    // The start of the selection before the insertion. Only the "Abs(1)" case also selects the
    // character after it.
    int caret;
    int list; // 0 fields, 1 operators, 2 functions
    // The item exactly as the list shows it. Padding is dropped on insertion, so "   +" goes in as
    // "+" and " ( )" as "()".
    const char* item;
    const char* after;
    // The expected caret index after the insertion, counted from the start of the text.
    int caretAfter;
};

// Family, pitch and style hint are compared with CreateStyledFont's own result, so the test holds
// whatever family that call resolves to. Size, weight, italic and underline are checked against
// fixed values.
TEST_F(FormulaEditorTest, TheExpressionIsInTheStyledCourierNewOfTenPoints)
{
    const auto dialog = OpenFilter("", true);
    const QFont font = dialog->Editor().Expression()->font();
    const QFont styled = CreateStyledFont(QStringLiteral("Courier New"), QString(), 10);
    EXPECT_EQ(font.family(), styled.family());
    EXPECT_EQ(font.pointSize(), 10);
    EXPECT_EQ(font.fixedPitch(), styled.fixedPitch());
    EXPECT_EQ(font.styleHint(), styled.styleHint());
    EXPECT_EQ(font.weight(), QFont::Normal);
    EXPECT_FALSE(font.italic());
    EXPECT_FALSE(font.underline());
}

// The caret lands on the first argument or between the paired symbols. "Ctod(" is 5 characters, so
// the caret is 5, while Today() leaves it after its parentheses at 7. ".And." gets a space on each
// side, so "a .And. " puts the caret at 8. A field name containing a space is bracketed: "1 +
// [Total Sales]" is 17 characters, while TOTAL goes in bare.
TEST_F(FormulaEditorTest, ListItemsGoInAtTheCaretWithTheCaretWhereTypingGoesOn)
{
    // The setting is written before the dialog is built, so the functions list shows ";" as the
    // argument separator.
    const formulatest::SeparatorSetting separator(";");
    const auto dialog = OpenFilter("", true);
    CFormulaEditor& editor = dialog->Editor();
    EXPECT_TRUE(Items(editor.FunctionsList()).contains(QStringLiteral("Ctod(;;)")));
    const Insertion cases[] = {
        {"", 0, 2, "Ctod(;;)", "Ctod(;;)", 5},
        {"", 0, 2, "Today()", "Today()", 7},
        {"", 0, 2, "Date()", "Date()", 5},
        {"ab", 1, 1, ".And.", "a .And. b", 8},
        {"x", 1, 1, ".In.()", "x .In.()", 7},
        {"1", 1, 1, "   +", "1+", 2},
        {"", 0, 1, " ( )", "()", 1},
        {"", 0, 1, "/* */", "/**/", 2},
        {"", 0, 1, " [ ]", "[]", 1},
        {"", 0, 1, " \" \"", "\"\"", 1},
        {"1 + ", 4, 0, "Total Sales", "1 + [Total Sales]", 17},
        {"1 + ", 4, 0, "TOTAL", "1 + TOTAL", 9},
        {"Abs(1)", 4, 0, "x", "Abs(x)", 5}, // the selection of one character is replaced
    };
    for (const Insertion& c : cases) {
        Type(editor, c.before);
        // For "Abs(1)" the range is 4 to 5, which covers the "1" that the field x replaces, giving
        // "Abs(x)" with the caret at 5.
        const int selectionEnd = std::string(c.before) == "Abs(1)" ? c.caret + 1 : c.caret;
        editor.Expression()->SetSelection(c.caret, selectionEnd);
        QListWidget* list = c.list == 0   ? editor.FieldsList()
                            : c.list == 1 ? editor.OperatorsList()
                                          : editor.FunctionsList();
        Choose(list, QString::fromLatin1(c.item));
        editor.InsertSelectedItem();
        EXPECT_EQ(Text(editor), c.after) << c.item;
        EXPECT_EQ(Caret(editor), c.caretAfter) << c.item;
    }
}

// Every displayed field of template 1 is listed, including the memo Notes and the formula field
// Bonus. They are sorted without regard to case, so Bonus falls between b and c, and TOTAL comes
// before Total Sales.
TEST_F(FormulaEditorTest, TheFieldsListHoldsTheDisplayedFieldsOfTheSelectedTemplateSortedWithoutCase)
{
    const auto all = OpenFilter("", true);
    const QStringList names = Items(all->Editor().FieldsList());
    EXPECT_EQ(names, QStringList({"a", "b", "Bonus", "c", "Hired", "Name", "Notes", "Other", "TOTAL", "Total Sales",
                                  "x", "y"}));
    // The callable that returns 2 picks the second template, whose only field is Other.
    const auto second = OpenFilter("", true, {[] { return 2; }});
    EXPECT_EQ(Items(second->Editor().FieldsList()), QStringList({"Other"}));
    // The categories narrow the functions.
    QComboBox* categories = all->Editor().CategoryCombo();
    // The sixth category narrows the 58 functions down to three.
    ASSERT_EQ(categories->count(), 6);
    EXPECT_EQ(all->Editor().FunctionsList()->count(), 58);
    categories->setCurrentIndex(5); // Special
    EXPECT_EQ(Items(all->Editor().FunctionsList()),
              QStringList({"If(,,)", "IsEmpty()", "IsNull()"}));
}

// ---- The filter dialog ---------------------------------------------------------------

TEST_F(FormulaEditorTest, BareLogicalWordsAreStoredDotted)
{
    // The dialog opens with the filter off, so checking Apply is what makes the accept a change.
    const auto dialog = OpenFilter("", false);
    dialog->ApplyCheck()->setChecked(true);
    Type(dialog->Editor(), "x > 1 and y < 2");
    dialog->accept();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(dialog->IsFilterOn());
    EXPECT_EQ(m_criteria.GetExpression(), "x > 1 .and. y < 2");
    EXPECT_EQ(Text(dialog->Editor()), "x > 1 and y < 2"); // the control keeps what was typed
    EXPECT_TRUE(m_messages.Ids().empty());
}

// Each error leaves the dialog open with a stop icon and the caret on the fault. The space before
// the "2" in "Abs(1 2)" puts the caret at 6, and the end of "x > 1 +" is 7. A result of the wrong
// type puts the caret at 0.
TEST_F(FormulaEditorTest, AFilterMustBeNumericAndAParseErrorPutsTheCaretAtIt)
{
    const struct {
        const char* text;
        unsigned message;
        int caret;
    } cases[] = {
        {"Hired", 4043, 0},        // a date: "Invalid expr type"
        {"Name + 'x'", 4043, 0},   // a text
        {"Abs(1 2)", 4042, 6},     // "Invalid delimiter" at the 2
        {"x > 1 +", 4058, 7},      // "Missing term" at the end
        {"x ! 1", 4052, 2},        // "Invalid term" at the unknown character
    };
    for (const auto& c : cases) {
        // This recorder is installed after the fixture's, so while it lives it alone receives the
        // boxes. Ids therefore hold only this case's message, and the previous service is restored
        // at the end of each pass.
        const formulatest::RecordedMessages messages;
        const auto dialog = OpenFilter("", false);
        dialog->ApplyCheck()->setChecked(true);
        Type(dialog->Editor(), c.text);
        dialog->accept();
        // A result of 0 is neither Accepted nor Rejected, which shows that the dialog did not
        // close.
        EXPECT_EQ(dialog->result(), 0) << c.text; // still open
        EXPECT_FALSE(dialog->IsFilterOn()) << c.text;
        EXPECT_EQ(messages.Ids(), std::vector<unsigned>{c.message}) << c.text;
        ASSERT_FALSE(messages.Boxes().empty());
        // Only the icon bits of the style are compared.
        EXPECT_EQ(messages.Boxes().front().style & MB_ICONMASK, MB_ICONSTOP);
        EXPECT_EQ(Caret(dialog->Editor()), c.caret) << c.text;
        EXPECT_EQ(m_criteria.GetExpression(), "") << c.text;
    }
}

// Clearing Apply disables the expression and the lists. Accepting then turns the filter off but
// leaves the stored expression as it was. A filter that opens off and is left off makes accept
// report Rejected.
TEST_F(FormulaEditorTest, ClearingApplyTurnsTheFilterOffAndKeepsItsExpression)
{
    const auto dialog = OpenFilter("x > 1", true);
    EXPECT_TRUE(dialog->ApplyCheck()->isChecked());
    EXPECT_TRUE(dialog->Editor().Expression()->isEnabled());
    dialog->ApplyCheck()->setChecked(false);
    EXPECT_FALSE(dialog->Editor().Expression()->isEnabled());
    EXPECT_FALSE(dialog->Editor().FieldsList()->isEnabled());
    dialog->accept();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(dialog->IsFilterOn());
    EXPECT_EQ(m_criteria.GetExpression(), "x > 1");
    // Off already and left off: nothing happened.
    const auto again = OpenFilter("x > 1", false);
    again->accept();
    EXPECT_EQ(again->result(), QDialog::Rejected);
}

// Text that matches the stored expression exactly counts as no change, giving Rejected. A
// difference of letter case alone counts as a change.
TEST_F(FormulaEditorTest, AChangeOfLetterCaseIsAChangeAndTheSameTextIsNot)
{
    const auto same = OpenFilter("Name = 'smith'", true);
    same->accept();
    EXPECT_EQ(same->result(), QDialog::Rejected);

    // String constants compare with their case in a filter.
    const auto changed = OpenFilter("Name = 'smith'", true);
    Type(changed->Editor(), "Name = 'SMITH'");
    changed->accept();
    EXPECT_EQ(changed->result(), QDialog::Accepted);
    EXPECT_TRUE(changed->IsFilterOn());
    EXPECT_EQ(m_criteria.GetExpression(), "Name = 'SMITH'");
    // The title carries the name that OpenFilter passes to the dialog.
    EXPECT_EQ(changed->windowTitle(), QStringLiteral("Filter Definition - Orders"));
}

// The loop builds 4094 characters, two below the limit of 4096. Of "+22" only "+2" fits, and the
// pasted "+3" and an inserted "Abs()" add nothing. A text of 8188 characters given when the dialog
// is built is still shown whole.
TEST_F(FormulaEditorTest, TypingAndPastingStopAtTheTextLimit)
{
    std::string start;
    while (start.size() < 4094)
        start += "1+";
    start.resize(4094);
    const auto dialog = OpenFilter(start, true);
    CInsertRichEditCtrl* expression = dialog->Editor().Expression();
    // Puts the caret at the end of the text.
    expression->SetSelection(4094, 4094);
    QTest::keyClicks(expression, "+22");
    EXPECT_EQ(expression->TextLength(), 4096);
    QApplication::clipboard()->setText(QStringLiteral("+3"));
    expression->paste();
    EXPECT_EQ(expression->TextLength(), 4096);
    // The insertion of a list item stops there as well.
    Choose(dialog->Editor().FunctionsList(), QStringLiteral("Abs()"));
    dialog->Editor().InsertSelectedItem();
    EXPECT_EQ(expression->TextLength(), 4096);
    // A longer text from a profile is shown whole.
    const auto longer = OpenFilter(start + start, true);
    EXPECT_EQ(longer->Editor().Expression()->TextLength(), 8188);
}

// "Name = 'a" is 9 characters, so the caret rests on the arrow itself. The character is reported
// with the same id as an invalid term, and nothing is stored.
TEST_F(FormulaEditorTest, ACharacterOutsideTheCodePageIsRefusedWhereItStands)
{
    const auto dialog = OpenFilter("", false);
    dialog->ApplyCheck()->setChecked(true);
    Type(dialog->Editor(), "Name = 'a\u2192b'");
    dialog->accept();
    EXPECT_EQ(dialog->result(), 0);
    EXPECT_EQ(m_messages.Ids(), std::vector<unsigned>{4052});
    EXPECT_EQ(Caret(dialog->Editor()), 9);
    EXPECT_EQ(m_criteria.GetExpression(), "");
}

// The dialog is shown and waited on until active so that focus changes really happen. While the
// functions list has focus, the Insert button is enabled and the top item Abs() drives the help.
// After Return, focus moves to the expression, Insert is disabled and the list selection is
// cleared. The caret sits between Asc's parentheses, so Asc's help shows with argument 1.
TEST_F(FormulaEditorTest, EnterAndDoubleClicksInAListInsertAndTheFocusDecidesWhatInsertAndTheHelpShow)
{
    const auto dialog = OpenFilter("", true);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    CFormulaEditor& editor = dialog->Editor();
    editor.FunctionsList()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor.FunctionsList()->hasFocus(); }));
    EXPECT_TRUE(editor.InsertButton()->isEnabled());
    EXPECT_EQ(editor.FunctionHelpId(), 4096u); // the top item, Abs(), is selected
    QTest::keyClick(editor.FunctionsList(), Qt::Key_Down);
    QTest::keyClick(editor.FunctionsList(), Qt::Key_Return);
    EXPECT_EQ(Text(editor), "Asc()");
    EXPECT_TRUE(dialog->isVisible()); // Enter went to the list, not to OK
    EXPECT_TRUE(editor.Expression()->hasFocus());
    EXPECT_FALSE(editor.InsertButton()->isEnabled());
    EXPECT_TRUE(editor.FunctionsList()->selectedItems().isEmpty());
    EXPECT_EQ(editor.FunctionHelpId(), 4097u); // Asc at the caret, between its parentheses
    EXPECT_EQ(editor.FunctionArgument(), 1);

    QListWidget* fields = editor.FieldsList();
    QListWidgetItem* item = fields->findItems(QStringLiteral("Total Sales"), Qt::MatchExactly).front();
    // Scrolling first puts the item's rectangle inside the viewport, so the clicks reach it.
    fields->scrollToItem(item);
    // A double click as the mouse makes it: a click, then the second press.
    QTest::mouseClick(fields->viewport(), Qt::LeftButton, Qt::NoModifier, fields->visualItemRect(item).center());
    QTest::mouseDClick(fields->viewport(), Qt::LeftButton, Qt::NoModifier, fields->visualItemRect(item).center());
    // The field goes in at the caret inside Asc(). "Asc(" plus "[Total Sales]" is 4 + 13 = 17
    // characters, which puts the caret before the closing parenthesis.
    EXPECT_EQ(Text(editor), "Asc([Total Sales])");
    EXPECT_EQ(Caret(editor), 17);
}

// ---- The expression, its help and its words --------------------------------------------

TEST_F(FormulaEditorTest, TheHelpFollowsTheCallAtTheCaret)
{
    // In this text Left( opens at index 10, b is at 15, 2 at 18, c at 22 and the closing quote
    // pair spans 27 to 29. 4114 is Left's help string and 4107 is If's.
    const auto dialog = OpenFilter("If(a > 1, Left(b, 2), c) = 'x'", true);
    CFormulaEditor& editor = dialog->Editor();
    const struct {
        int caret;
        unsigned help;
        int argument;
    } cases[] = {{17, 4114, 2}, {15, 4114, 1}, {12, 4114, 0}, {22, 4107, 3}, {4, 4107, 1}, {27, 0, 0}};
    for (const auto& c : cases) {
        editor.Expression()->SetSelection(c.caret, c.caret);
        EXPECT_EQ(editor.FunctionHelpId(), c.help) << c.caret;
        EXPECT_EQ(editor.FunctionArgument(), c.argument) << c.caret;
    }
    // The end of a selection that is not its anchor is the caret.
    editor.Expression()->SetSelection(22, 15);
    // The anchor at 22 lies in If's third argument, but the caret at 15 decides the help, so
    // Left's 4114 shows.
    EXPECT_EQ(editor.FunctionHelpId(), 4114u);
}

// The 400 repetitions of "x + " put the call 1600 characters into the text. Ctrl+Right from the L
// of Left stops at "(" (left + 4) and then at b (left + 5). Ctrl+Shift+Left from there selects
// back to the "(" only.
TEST_F(FormulaEditorTest, WordMovesAndDoubleClicksWorkOnTheWholeExpression)
{
    std::string start;
    for (int i = 0; i < 400; ++i)
        start += "x + ";
    const int left = static_cast<int>(start.size());
    start += "Left(b, 2) = 'abcde'";
    const auto dialog = OpenFilter(start, true);
    CInsertRichEditCtrl* expression = dialog->Editor().Expression();
    // The dialog is sized and shown so the text is laid out. The cursor is made visible so the
    // computed click point lies in the viewport.
    dialog->resize(700, 500);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));

    expression->SetSelection(left, left);
    QTest::keyClick(expression, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Caret(dialog->Editor()), left + 4);
    QTest::keyClick(expression, Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(Caret(dialog->Editor()), left + 5);
    QTest::keyClick(expression, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(expression->textCursor().selectionStart(), left + 4);
    EXPECT_EQ(expression->textCursor().selectionEnd(), left + 5);

    // A double click on a letter of the quoted constant selects its letters
    // (left + 14 to left + 18; the quotes at left + 13 and left + 19).
    const int letter = left + 16;
    QTextCursor at = expression->textCursor();
    at.setPosition(letter);
    expression->setTextCursor(at);
    expression->ensureCursorVisible();
    const QRect place = expression->cursorRect(at);
    QTest::mouseDClick(expression->viewport(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(place.left() + 2, place.center().y()));
    EXPECT_EQ(expression->textCursor().selectionStart(), left + 14);
    EXPECT_EQ(expression->textCursor().selectionEnd(), left + 19);
}

// ---- The Formula page ------------------------------------------------------------------------

class FormulaPageTest : public FormulaEditorTest {
protected:
    // The formula field has width 10 and 2 decimals, and is compiled from text before the display
    // field takes ownership of it. The format type is preset so the page's change to it can be
    // observed.
    std::unique_ptr<CDisplayField> NewFormulaField(const std::string& name, int type, const std::string& text)
    {
        auto field = std::make_unique<CFormulaField>(name, type, 10, 2, true);
        field->Compile(text, nullptr);
        auto display = std::make_unique<CDisplayField>(std::unique_ptr<CTableField>(std::move(field)));
        display->SetFormatType(99);
        return display;
    }
};

// With type 0 and no expression, the label shows no type name. Leaving the page with "1 + 2" sets
// the field to numeric, with the format GuessDisplayStyle gives for numeric and alignment 2. The
// label names Numeric only on the next activation.
TEST_F(FormulaPageTest, ANewFormulaFieldTakesItsTypeFromTheExpression)
{
    const auto field = NewFormulaField("Sum", 0, "");
    ASSERT_EQ(field->GetField()->GetType(), 0);
    CFieldFormulaPage page(*field, *m_table);
    page.EnsureInitialized();
    page.OnSetActive();
    EXPECT_EQ(page.TypeLabel()->text(), QStringLiteral("Field type - "));
    Type(page.Editor(), "1 + 2");
    EXPECT_TRUE(page.OnKillActive());
    EXPECT_EQ(field->GetField()->GetType(), kFieldNumeric);
    EXPECT_EQ(field->GetFormatType(), GuessDisplayStyle(kFieldNumeric, ""));
    EXPECT_EQ(field->GetAlignment(), 2);
    EXPECT_EQ(field->GetExpression(), "1 + 2");
    page.OnSetActive();
    EXPECT_EQ(page.TypeLabel()->text(), QStringLiteral("Field type - Numeric"));
}

// Every operator cell shows its operator whole (".And.", ".NotIn.()") in
// the page and in the filter dialog, in a small font and a large one; the
// lists beside the operators stay clear of them and inside the window.
TEST_F(FormulaPageTest, EveryOperatorCellShowsItsOperatorWhole)
{
    // The current application font is saved and restored when the scope ends, so the other tests
    // keep their font.
    struct FormulaFontPutBack {
        QFont font = QApplication::font();
        ~FormulaFontPutBack() { QApplication::setFont(font); }
    } const previous;
    // Showing the window and processing events lets layout finish before the geometry is read.
    // Each operator cell must be at least as wide as its text and lie inside the viewport. The
    // functions list and the category combo must not overlap the operators and must end inside the
    // window.
    auto check = [](CFormulaEditor& editor, QWidget& window) {
        window.show();
        QApplication::processEvents();
        QListWidget* list = editor.OperatorsList();
        const QRect shown = list->viewport()->rect();
        for (int i = 0; i < list->count(); ++i) {
            QListWidgetItem* item = list->item(i);
            const QRect cell = list->visualItemRect(item);
            EXPECT_GE(cell.width(), list->fontMetrics().horizontalAdvance(item->text())) << item->text().toStdString();
            EXPECT_TRUE(shown.contains(cell)) << item->text().toStdString() << " at " << cell.x() << "," << cell.y()
                                              << " in " << shown.width() << "x" << shown.height();
        }
        const QRect operators(list->mapTo(&window, QPoint(0, 0)), list->size());
        for (QWidget* beside : {static_cast<QWidget*>(editor.FunctionsList()),
                                static_cast<QWidget*>(editor.CategoryCombo())}) {
            const QRect place(beside->mapTo(&window, QPoint(0, 0)), beside->size());
            EXPECT_FALSE(place.intersects(operators)) << beside->objectName().toStdString();
            EXPECT_LE(place.right(), window.width()) << beside->objectName().toStdString();
        }
    };
    // The page and the dialog are built after setFont for each size, so they are laid out in that
    // font.
    for (const int points : {8, 16}) {
        SCOPED_TRACE(points);
        QFont font = previous.font;
        font.setPointSize(points);
        QApplication::setFont(font);
        const auto field = NewFormulaField("Sum", kFieldNumeric, "1 + 2");
        CFieldFormulaPage page(*field, *m_table);
        page.EnsureInitialized();
        {
            SCOPED_TRACE("page");
            check(page.Editor(), page);
        }
        const auto dialog = OpenFilter("", true);
        {
            SCOPED_TRACE("filter dialog");
            check(dialog->Editor(), *dialog);
        }
    }
}

TEST_F(FormulaPageTest, TheListLeavesOutTheFieldItselfAndItsExpressionIsShown)
{
    // The field is named "bonus", yet the table's "Bonus" is left out of the list, so names are
    // matched without regard to case.
    const auto field = NewFormulaField("bonus", kFieldNumeric, "x * 2");
    CFieldFormulaPage page(*field, *m_table);
    page.EnsureInitialized();
    EXPECT_FALSE(Items(page.Editor().FieldsList()).contains(QStringLiteral("Bonus")));
    EXPECT_TRUE(Items(page.Editor().FieldsList()).contains(QStringLiteral("x")));
    EXPECT_EQ(Text(page.Editor()), "x * 2");
}

// A tab change stores even an invalid text without a message, but OK checks it. "x +" leaves the
// sheet open with the caret at its end, 3. Messages accumulate in the fixture's recorder, so each
// id list also includes the earlier ones.
TEST_F(FormulaPageTest, AnInvalidExpressionIsKeptAsTextOnATabChangeAndRefusedOnOK)
{
    const auto field = NewFormulaField("Sum", kFieldNumeric, "x");
    CHelpPropertySheet sheet(0);
    auto* page = new CFieldFormulaPage(*field, *m_table);
    sheet.AddPage(page, QStringLiteral("Formula"));
    sheet.EnsureInitialized();
    ASSERT_TRUE(sheet.SetActivePage(0));
    page->EnsureInitialized();

    Type(page->Editor(), "x +");
    EXPECT_TRUE(page->OnKillActive()); // a change of tab: kept as text
    EXPECT_EQ(field->GetExpression(), "x +");
    EXPECT_TRUE(m_messages.Ids().empty());

    sheet.OnOK();
    EXPECT_EQ(sheet.result(), 0); // stays open
    EXPECT_EQ(m_messages.Ids(), std::vector<unsigned>{4058});
    EXPECT_EQ(Caret(page->Editor()), 3);

    // A text result for a numeric field: the page names the mismatch.
    Type(page->Editor(), "Name");
    sheet.OnOK();
    EXPECT_EQ(m_messages.Ids(), (std::vector<unsigned>{4058, 1371}));
    EXPECT_EQ(sheet.result(), 0);

    // The dotted form of a valid text is taken.
    Type(page->Editor(), "x > 1 or y > 1");
    sheet.OnOK();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(field->GetExpression(), "x > 1 .or. y > 1");
}

// The callable counts its calls. It is not called while tabs change and is called once per OK. A
// false result keeps the sheet open, and a true one lets it be accepted.
TEST_F(FormulaPageTest, TheSheetsLimitCheckRunsOnOKAfterTheExpression)
{
    const auto field = NewFormulaField("Sum", kFieldNumeric, "x");
    int checks = 0;
    bool pass = false;
    CHelpPropertySheet sheet(0);
    auto* page = new CFieldFormulaPage(*field, *m_table, [&] {
        ++checks;
        return pass;
    });
    sheet.AddPage(page, QStringLiteral("Formula"));
    sheet.EnsureInitialized();
    ASSERT_TRUE(sheet.SetActivePage(0));
    page->EnsureInitialized();
    EXPECT_TRUE(page->OnKillActive());
    EXPECT_EQ(checks, 0); // not while tabs change
    sheet.OnOK();
    EXPECT_EQ(checks, 1);
    EXPECT_EQ(sheet.result(), 0);
    pass = true;
    sheet.OnOK();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
}

} // namespace
