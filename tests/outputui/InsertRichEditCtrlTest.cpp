// The expression control: colours from the token list and the "Colors"
// settings, a caret mark while it does not have the focus, Ctrl+wheel zoom
// that never goes below the normal size, and a context menu whose Undo and
// Redo name their action and whose commands are enabled by the selection.

#include "outputui/InsertRichEditCtrl.h"

#include "FormulaTestSupport.h"

#include "core/SettingsKeys.h"
#include "engine/ParseContext.h"
#include "outputui/FormulaTokenList.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tarnwick;

namespace {

// The plain colour handed to LoadExpressionColors; it differs from the three colours below, so a
// run expected in it cannot be mistaken for a function, invalid or comment run.
const QColor kPlain(10, 20, 30);
// With no Colors entries, the cases below expect blue for function names, red for characters that
// form no token and green for comments.
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);

// Tokenizes expressions against a field table and turns the tokens into colour runs. Each test may
// write Colors entries, and TearDown removes them so the next test starts from the defaults again.
class ExpressionColorTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Settings outlive a test, so only the three keys the tests write are removed. Removing
        // them brings back the defaults that kBlue, kRed and kGreen stand for.
        for (const char* key : {keys::kInvalidText, keys::kExpressionFunctions, keys::kExpressionComments})
            settings::remove(keys::kColors, key);
    }

    // Settings are read afresh on each call through LoadExpressionColors, so a value written just
    // before a call is used by that call.
    std::vector<ColorRange> Ranges(const std::string& expression)
    {
        m_tokens.Tokenize(expression, &m_context);
        return ColorTokens(m_tokens.Tokens(), LoadExpressionColors(kPlain));
    }

    // The colour the control draws at a position of its text (its default: invalid).
    static QColor DrawnAt(CInsertRichEditCtrl& control, int position)
    {
        const QTextBlock block = control.document()->findBlock(position);
        const int inBlock = position - block.position();
        // The first format range that covers the offset gives the colour; ranges are half-open,
        // start plus length.
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            if (inBlock >= range.start && inBlock < range.start + range.length)
                return range.format.foreground().color();
        return {};
    }

    // The table is declared before m_context, which is given its raw pointer. It is therefore
    // built first and destroyed last.
    std::unique_ptr<CReportDB> m_table = formulatest::MakeFieldTable();
    CParseContext m_context{m_table.get()};
    CFormulaTokenList m_tokens;
};

// One expected run: the characters from start up to but not including end, drawn in color.
struct Run {
    int start;
    int end;
    QColor color;
};

// The count is checked with ASSERT so the loop never indexes past either vector. Each run must
// match in start, end and text colour and must set no background. The index is streamed so that a
// failure names the run.
void ExpectRuns(const std::vector<ColorRange>& ranges, const std::vector<Run>& runs)
{
    ASSERT_EQ(ranges.size(), runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(ranges[i].start, runs[i].start) << i;
        EXPECT_EQ(ranges[i].end, runs[i].end) << i;
        EXPECT_EQ(ranges[i].text, runs[i].color) << i;
        EXPECT_FALSE(ranges[i].background.isValid()) << i;
    }
}

// In "Abs(x ! 2)" the blanks at 5 and 7 border the red "!" and belong to no run. Only blanks
// between tokens of the same colour are taken into a run.
TEST_F(ExpressionColorTest, FunctionsUnknownCharactersAndThePlainRest)
{
    // 0123456789
    // Abs(x ! 2)
    ExpectRuns(Ranges("Abs(x ! 2)"), {{0, 3, kBlue}, {3, 5, kPlain}, {6, 7, kRed}, {8, 10, kPlain}});
    // Blanks between tokens of one colour lie inside their run.
    ExpectRuns(Ranges("x + y"), {{0, 5, kPlain}});
}

TEST_F(ExpressionColorTest, SettingsEmptyMeansPlainAndAValueWithoutSeparatorsKeepsTheDefault)
{
    // An empty value makes function names plain, so "Abs(x)" becomes one plain run from 0 to 6.
    settings::writeText(keys::kColors, keys::kExpressionFunctions, "");
    ExpectRuns(Ranges("Abs(x)"), {{0, 6, kPlain}});
    // The expected runs show that this value leaves the default blue in place.
    settings::writeText(keys::kColors, keys::kExpressionFunctions, "0;0;128");
    ExpectRuns(Ranges("Abs(x)"), {{0, 3, kBlue}, {3, 6, kPlain}});
    // Slashes here and blanks in "1 2 3" both separate the three parts, as the purple and (1, 2,
    // 3) runs show.
    settings::writeText(keys::kColors, keys::kExpressionFunctions, "128/0/128");
    settings::writeText(keys::kColors, keys::kInvalidText, "");
    settings::writeText(keys::kColors, keys::kExpressionComments, "1 2 3");
    ExpectRuns(Ranges("Abs(x) ! /**/"), {{0, 3, QColor(128, 0, 128)}, {3, 8, kPlain}, {9, 13, QColor(1, 2, 3)}});
}

TEST_F(ExpressionColorTest, ACommentOverTwoLinesIsDrawnInTheCommentsColourOnBoth)
{
    // "1 /* a" on the first line, "b */ + 2" on the second.
    const std::string expression = "1 /* a\nb */ + 2";
    // The control has no parent and is never shown; the colours are read straight from the
    // document's layouts.
    CInsertRichEditCtrl control;
    control.SetText(QString::fromStdString(expression));
    control.SetColorRanges(Ranges(expression));
    // The comment run crosses the line break at 6, so positions 2 to 5 lie in the first block and
    // 7 to 10 in the second. Both blocks must carry the green.
    ASSERT_EQ(control.document()->blockCount(), 2);
    for (const int position : {2, 3, 5, 7, 9, 10})
        EXPECT_EQ(DrawnAt(control, position), kGreen) << position;
    EXPECT_EQ(DrawnAt(control, 0), kPlain);
    EXPECT_EQ(DrawnAt(control, 12), kPlain);
    EXPECT_EQ(DrawnAt(control, 14), kPlain);
}

// A shown window holds the control and a line edit. The line edit takes the focus, so the control
// starts without it, which the caret-mark test needs.
class RichEditControlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_window.resize(320, 200);
        m_other->setGeometry(10, 150, 100, 24);
        m_control.setGeometry(10, 10, 300, 120);
        m_control.SetText(QStringLiteral("Abs(x)"));
        m_window.show();
        // Waiting until the window is exposed lets geometry, painting and the viewport grab in the
        // caret test work on real sizes.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        m_other->setFocus();
    }

    // Tests call this again after every change, so the enabled states and texts they read are
    // those of that moment.
    std::unique_ptr<QMenu> Menu() { return m_control.CreateContextMenu(); }
    // Finds the action whose object name is the command id in decimal; returns nullptr when no
    // action has it.
    static QAction* Command(QMenu& menu, int id)
    {
        for (QAction* action : menu.actions())
            if (action->objectName() == QString::number(id))
                return action;
        return nullptr;
    }

    // A vertical wheel event at (10, 10) of the viewport. 120 is one notch, and positive turns
    // away from the user. It is sent to the viewport, where the scroll area receives wheel input.
    void Wheel(int delta, Qt::KeyboardModifiers modifiers)
    {
        const QPointF at(10, 10);
        QWheelEvent event(at, m_control.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(m_control.viewport(), &event);
    }

    // The window is declared first because the other two members take it as their parent. The line
    // edit is owned and deleted by the window. The control is destroyed before the window and
    // leaves its children first, so it is not deleted twice.
    QWidget m_window;
    CInsertRichEditCtrl m_control{&m_window};
    QLineEdit* m_other = new QLineEdit(&m_window);
};

TEST_F(RichEditControlTest, CtrlWheelZoomsInAndBackButNeverBelowTheNormalSize)
{
    const qreal normal = m_control.font().pointSizeF();
    Wheel(-120, Qt::ControlModifier); // towards the user on an unzoomed control
    EXPECT_EQ(m_control.ZoomSteps(), 0);
    // Compared exactly, so going back to zero steps must restore the very same point size.
    EXPECT_EQ(m_control.font().pointSizeF(), normal);
    Wheel(120, Qt::ControlModifier);
    Wheel(120, Qt::ControlModifier);
    EXPECT_EQ(m_control.ZoomSteps(), 2);
    EXPECT_GT(m_control.font().pointSizeF(), normal);
    Wheel(120, Qt::ShiftModifier | Qt::ControlModifier); // with Shift the wheel does nothing
    EXPECT_EQ(m_control.ZoomSteps(), 2);
    // From two steps, two notches down reach 0 and the other two are held there instead of going
    // to -2.
    for (int i = 0; i < 4; ++i)
        Wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(m_control.ZoomSteps(), 0);
    EXPECT_EQ(m_control.font().pointSizeF(), normal);
}

TEST_F(RichEditControlTest, SelectAllIsDisabledWhileEverythingIsSelected)
{
    const struct {
        int start;
        int end;
        bool enabled;
    } cases[] = {{0, -1, false}, {0, 6, false}, {0, 5, true}, {0, 4, true}, {1, 6, true}, {2, 2, true}};
    for (const auto& c : cases) {
        m_control.SetSelection(c.start, c.end);
        const std::unique_ptr<QMenu> menu = Menu();
        EXPECT_EQ(Command(*menu, kIdRichEditSelectAll)->isEnabled(), c.enabled) << c.start << "-" << c.end;
    }
    // A menu built while everything is selected is thrown away. The menu built after the caret
    // moves to 2 must still select 0 to 6 when its command is triggered.
    m_control.SetSelection(0, -1);
    Menu();
    m_control.SetSelection(2, 2);
    Command(*Menu(), kIdRichEditSelectAll)->trigger();
    EXPECT_EQ(m_control.textCursor().selectionStart(), 0);
    EXPECT_EQ(m_control.textCursor().selectionEnd(), 6);
}

TEST_F(RichEditControlTest, UndoAndRedoNameTheActionAndEditingCommandsNeedASelection)
{
    // With the clipboard empty, Paste starts disabled; after the cut it is enabled because the
    // clipboard holds "Abs".
    QApplication::clipboard()->clear();
    m_control.SetSelection(6, 6);
    {
        const std::unique_ptr<QMenu> menu = Menu();
        EXPECT_FALSE(Command(*menu, kIdRichEditUndo)->isEnabled());
        EXPECT_FALSE(Command(*menu, kIdRichEditRedo)->isEnabled());
        EXPECT_FALSE(Command(*menu, kIdRichEditCut)->isEnabled());
        EXPECT_FALSE(Command(*menu, kIdRichEditCopy)->isEnabled());
        EXPECT_FALSE(Command(*menu, kIdRichEditDelete)->isEnabled());
        EXPECT_FALSE(Command(*menu, kIdRichEditPaste)->isEnabled()); // nothing to paste
    }
    // Typed at the caret at the end, which gives "Abs(x)+1".
    QTest::keyClicks(&m_control, "+1");
    EXPECT_EQ(Command(*Menu(), kIdRichEditUndo)->text(), QStringLiteral("&Undo Typing"));

    m_control.SetSelection(0, 3);
    // Cutting 0 to 3 removes "Abs" and puts it on the clipboard; the paste at 0 below inserts it
    // again.
    Command(*Menu(), kIdRichEditCut)->trigger();
    EXPECT_EQ(m_control.toPlainText(), QStringLiteral("(x)+1"));
    EXPECT_EQ(Command(*Menu(), kIdRichEditUndo)->text(), QStringLiteral("&Undo Cut"));
    EXPECT_TRUE(Command(*Menu(), kIdRichEditPaste)->isEnabled());

    Command(*Menu(), kIdRichEditUndo)->trigger();
    EXPECT_EQ(m_control.toPlainText(), QStringLiteral("Abs(x)+1"));
    {
        const std::unique_ptr<QMenu> menu = Menu();
        EXPECT_EQ(Command(*menu, kIdRichEditRedo)->text(), QStringLiteral("&Redo Cut"));
        EXPECT_EQ(Command(*menu, kIdRichEditUndo)->text(), QStringLiteral("&Undo Typing"));
    }
    m_control.SetSelection(0, 0);
    Command(*Menu(), kIdRichEditPaste)->trigger();
    // "Abs" pasted before "Abs(x)+1".
    EXPECT_EQ(m_control.toPlainText(), QStringLiteral("AbsAbs(x)+1"));
    EXPECT_EQ(Command(*Menu(), kIdRichEditUndo)->text(), QStringLiteral("&Undo Paste"));
    // A new edit after an undo leaves nothing to redo.
    EXPECT_FALSE(Command(*Menu(), kIdRichEditRedo)->isEnabled());

    m_control.SetSelection(0, 3);
    // Deleting 0 to 3 removes the pasted "Abs"; its undo text names the action Clear.
    Command(*Menu(), kIdRichEditDelete)->trigger();
    EXPECT_EQ(m_control.toPlainText(), QStringLiteral("Abs(x)+1"));
    EXPECT_EQ(Command(*Menu(), kIdRichEditUndo)->text(), QStringLiteral("&Undo Clear"));
    // Ctrl+Z goes the same way.
    QTest::keyClick(&m_control, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Command(*Menu(), kIdRichEditRedo)->text(), QStringLiteral("&Redo Clear"));
}

TEST_F(RichEditControlTest, PasteIsPlainTextCutToTheLimitAndTypingStopsAtIt)
{
    // "Abs(x)" plus "+123" is exactly 10 characters, so the "4" and the Return below are refused.
    m_control.SetTextLimit(10);
    m_control.SetSelection(6, 6);
    QTest::keyClicks(&m_control, "+123");
    EXPECT_EQ(m_control.toPlainText(), QStringLiteral("Abs(x)+123"));
    QTest::keyClick(&m_control, Qt::Key_4);
    QTest::keyClick(&m_control, Qt::Key_Return);
    EXPECT_EQ(m_control.TextLength(), 10);

    // The clipboard holds HTML and text. The expected result has no trace of the bold markup, only
    // the text part.
    auto* mime = new QMimeData;
    mime->setHtml(QStringLiteral("<b>bold</b>"));
    mime->setText(QStringLiteral("y\r\nz9"));
    QApplication::clipboard()->setMimeData(mime);
    // The caret is at the end and the text is already at the limit, so nothing is inserted.
    m_control.paste();
    EXPECT_EQ(m_control.TextLength(), 10);
    // In place of a selection of two, as much as fits; line breaks become the control's.
    m_control.SetSelection(7, 9);
    m_control.paste();
    // Replacing "12" at 7 to 9 leaves room for 2 characters. "y\r\nz9" becomes "y\nz9", and only
    // "y\n" fits. What follows the selection, "3", stays, giving "Abs(x)+y\n3".
    EXPECT_EQ(m_control.toPlainText(), QStringLiteral("Abs(x)+y\n3"));
    // Backspace still works at the limit.
    QTest::keyClick(&m_control, Qt::Key_Backspace);
    EXPECT_EQ(m_control.TextLength(), 9);
}

TEST_F(RichEditControlTest, ADragWithinTheControlMovesAsItIsAndCopiesWithinTheLimit)
{
    struct Case {
        const char* what;
        Qt::KeyboardModifiers modifiers;
        Qt::DropAction action;   // as the drag's own default and the keys make it
        QString expected;
    };
    const Case cases[] = {
        {"a move keeps the length", Qt::NoModifier, Qt::MoveAction, QStringLiteral("+1Abs(x)")},
        {"a Ctrl copy adds only what the limit leaves room for", Qt::ControlModifier, Qt::CopyAction,
         QStringLiteral("Abs(x)+1Ab")},
    };
    // Each case resets the limit, the text and the selection, because the first case changes the
    // text.
    for (const Case& c : cases) {
        m_control.SetTextLimit(10);
        m_control.SetText(QStringLiteral("Abs(x)+1"));
        m_control.SetSelection(0, 6);
        // The data the control makes for a drag of its selection, dropped
        // behind the end of its text.
        const std::unique_ptr<QMimeData> data(m_control.createMimeDataFromSelection());
        QTextCursor end(m_control.document());
        end.movePosition(QTextCursor::End);
        // 40 pixels to the right of the caret at the end, on the last line, where the text has
        // ended.
        const QPointF at = m_control.cursorRect(end).center() + QPointF(40, 0);
        // The move case offers only MoveAction. The copy case offers both, so that Ctrl makes
        // CopyAction the default.
        const Qt::DropActions offered = c.action == Qt::MoveAction ? Qt::DropActions(Qt::MoveAction)
                                                                   : (Qt::CopyAction | Qt::MoveAction);
        // The drag enters and moves over the control before it drops.
        QDragEnterEvent enter(at.toPoint(), offered, data.get(), Qt::LeftButton, c.modifiers);
        QApplication::sendEvent(m_control.viewport(), &enter);
        QDragMoveEvent move(at.toPoint(), offered, data.get(), Qt::LeftButton, c.modifiers);
        QApplication::sendEvent(m_control.viewport(), &move);
        QDropEvent drop(at, offered, data.get(), Qt::LeftButton, c.modifiers);
        // The ASSERT makes sure the event carries the action its case names before the control
        // receives it.
        ASSERT_EQ(drop.dropAction(), c.action) << c.what;
        QApplication::sendEvent(m_control.viewport(), &drop);
        EXPECT_EQ(m_control.toPlainText(), c.expected) << c.what;
        // A move keeps 8 characters. A copy of the six "Abs(x)" adds only "Ab", reaching 10.
        EXPECT_LE(m_control.TextLength(), 10) << c.what;
    }
}

// SetUp gave the focus to the line edit, so the control paints without focus.
TEST_F(RichEditControlTest, TheCaretIsMarkedWhileTheControlHasNoFocusAndNothingIsSelected)
{
    m_control.SetSelection(2, 2);
    const QRect caret = m_control.cursorRect();
    const QColor highlight = m_control.palette().color(QPalette::Highlight);
    ASSERT_FALSE(m_control.hasFocus());
    QImage image = m_control.viewport()->grab().toImage();
    // With a bare caret at 2, the pixel at the caret's left edge and mid-height is in the
    // palette's Highlight colour.
    EXPECT_EQ(image.pixelColor(caret.left(), caret.center().y()), highlight);
    m_control.SetSelection(2, 4);
    image = m_control.viewport()->grab().toImage();
    // With 2 to 4 selected, the same check at the cursor's left edge finds another colour: the
    // mark is not drawn.
    EXPECT_NE(image.pixelColor(m_control.cursorRect().left(), caret.center().y()), highlight);
}

} // namespace
