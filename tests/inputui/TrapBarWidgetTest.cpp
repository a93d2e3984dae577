// The trap bar driven with real key and mouse events: typing the trap over
// its sample columns, marking fields on the sample lines by mouse and by
// keyboard, the editors following the report view's columns, the sample
// editor's lines, its colours, and OK and Cancel through the bar's buttons.

#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "core/SettingsKeys.h"
#include "engine/DisplayField.h"
#include "engine/FormulaField.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "inputui/TrapBar.h"
#include "inputui/TrapBarHost.h"
#include "outputui/FieldPropertiesSheet.h"
#include "schema/Profile.h"
#include "support/TempDir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTimer>
#include <QTest>
#include <QToolButton>

#include "tests/support/OutsideCharacterSet.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// Builds a CTrapBar alone, with its own level array, application table and host. Message boxes go
// to a recording service so tests can count them by id.
class TrapBarWidgetTest : public testing::Test {
protected:
    void SetUp() override { previous = SetMessageService(messages); }
    void TearDown() override
    {
        // The bar is destroyed before the previous message service returns, so anything it shows
        // while going still reaches the recorder.
        bar.reset();
        SetMessageService(previous);
    }
    // Opens slot 1 with the given lines selected as samples.
    void Open(std::vector<std::string> lines = {"INVOICE 4711", "  TOTAL   12.50", "footer"}, int selected = 2,
              int maxTrap = 40, QSize size = QSize(900, 300))
    {
        // Lines for page 1. The pages callback copies whatever the map holds for a page, which is
        // an empty list for a page never set.
        report[1] = std::move(lines);
        // Each call replaces the bar, so a test can reopen in a loop with fresh samples, while
        // levels and app keep their state.
        bar = std::make_unique<CTrapBar>(levels, app, &host);
        bar->resize(size);
        bar->show();
        PBox box;
        box.startPage = box.endPage = 1;
        box.startLine = 1;
        box.endLine = selected;
        box.empty = false;
        // Slot 1 is edited with a trap of maxTrap characters.
        bar->BeginEdit(1, maxTrap, box, [this](int page, std::vector<std::string>& out) {
            out = report[page];
            return true;
        });
        // Processing events lets the bar lay itself out before the first click.
        QApplication::processEvents();
    }
    QPoint Cell(int line, int column) const
    {
        // Cells are hit at their left edge, not their middle. Column 10 with 8-pixel characters is
        // x = 80, a cell boundary, which the caret then takes as column 10.
        return QPoint(column * bar->CharWidth(), line * bar->LineHeight() + bar->LineHeight() / 2);
    }
    CFieldEdit* Samples() const { return bar->SampleEditor(); }
    void Press(int line, int column) { QTest::mousePress(Samples(), Qt::LeftButton, {}, Cell(line, column)); }
    void MoveTo(int line, int column) { QTest::mouseMove(Samples(), Cell(line, column)); }
    void Release(int line, int column) { QTest::mouseRelease(Samples(), Qt::LeftButton, {}, Cell(line, column)); }
    // A drag as the hand makes it: through every cell between the ends.
    void Drag(int line, int from, int to, int toLine = -1)
    {
        // A negative toLine keeps the drag on one line.
        toLine = toLine < 0 ? line : toLine;
        Press(line, from);
        const int step = to >= from ? 1 : -1;
        // Columns are walked first on the starting line, then lines at the end column. Drag(0, 4,
        // 7, 2) moves through (0,5), (0,6), (0,7), (1,7), (2,7) and releases at (2,7).
        for (int column = from; column != to; column += step)
            MoveTo(line, column + step);
        for (int l = line; l != toLine; l += toLine > line ? 1 : -1)
            MoveTo(l + (toLine > line ? 1 : -1), to);
        Release(toLine, to);
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(Samples(), static_cast<Qt::Key>(key), modifiers);
    }
    QPushButton* Button(const char* id) const { return bar->findChild<QPushButton*>(id); }
    QToolButton* Tool(const char* id) const { return bar->findChild<QToolButton*>(id); }
    CReportDB& Work() const { return bar->Session().WorkFields(); }
    const CDisplayField* Field(int line, int start) const
    {
        // Work fields are named L1R, a three-digit line, C, then a three-digit column, for lines
        // below 100. Field(1, 10) looks up "L1R001C010".
        return Work().FindDisplayField(
            "L1R" + std::string(line < 10 ? "00" : "0") + std::to_string(line) + "C" +
            (start < 10 ? "00" : start < 100 ? "0" : "") + std::to_string(start));
    }
    int MessagesWithId(unsigned id) const
    {
        int n = 0;
        // Counts every recorded box with the id, so tests compare counts before and after.
        for (const auto& box : messages->boxes())
            n += box.stringId == id;
        return n;
    }
    void AddAppField(const std::string& name, int level, int line, int start, int width)
    {
        std::unique_ptr<CTableField> field = std::make_unique<CRealField>(
            name, kFieldCharacter, width, 0, true, level, line, start, width, nullptr, false, nullptr, false);
        ASSERT_TRUE(app.AddField(field, -1, width));
    }

    CLevelArray levels;
    CReportDB app;
    // A default host: these tests drive the bar with no report view.
    ITrapBarHost host;
    std::map<int, std::vector<std::string>> report;
    std::unique_ptr<CTrapBar> bar;
    testsupport::TempDir dir;
    std::shared_ptr<RecordingMessageService> messages = std::make_shared<RecordingMessageService>();
    std::shared_ptr<IMessageService> previous;
};

} // namespace

TEST_F(TrapBarWidgetTest, TypedTrapReachesTheLiveSlotAfterThePause)
{
    Open();
    // Of the three lines, only the first two are selected.
    EXPECT_EQ(bar->Session().Working().GetNoOfLines(), 2) << "the selected lines are the samples";
    bar->TrapEditor()->setFocus();
    QTest::keyClicks(bar->TrapEditor(), "INVOICE");
    // The trap keeps maxTrap (40) characters; the typed word is followed by padding spaces.
    EXPECT_EQ(bar->Session().TrapText().substr(0, 8), "INVOICE ");
    EXPECT_EQ(bar->Session().TrapText().size(), 40u);
    // Typing arms a delayed update, and the mask reaches slot 1 only once it fires.
    EXPECT_TRUE(bar->Session().IsUpdateArmed());
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(levels[1].GetMask()), QString("INVOICE"), 3000);
    EXPECT_NE(bar->Session().GetReportDB(), nullptr) << "the view shows the combined table while editing";

    // Backspace blanks the last letter without shortening the text.
    QTest::keyClick(bar->TrapEditor(), Qt::Key_Backspace);
    EXPECT_EQ(bar->Session().TrapText().substr(0, 8), "INVOIC  ");
    QTest::keyClick(bar->TrapEditor(), Qt::Key_End); // the last but one position
    QTest::keyClicks(bar->TrapEditor(), "XY");
    // End lands on position 38 of 40. X goes there and Y finds no position to fill, so the text
    // ends "X ".
    EXPECT_EQ(bar->Session().TrapText().substr(38), "X ") << "the last position is never typed into";
    // Moving right and typing again changes nothing; the length stays 40.
    QTest::keyClick(bar->TrapEditor(), Qt::Key_Right);
    QTest::keyClicks(bar->TrapEditor(), "Z");
    EXPECT_EQ(bar->Session().TrapText().size(), 40u);
    EXPECT_EQ(bar->Session().TrapText().substr(38), "X ");
}

TEST_F(TrapBarWidgetTest, PasteTakesTheFirstLineAndKeepsTheLength)
{
    Open();
    QApplication::clipboard()->setText("ORDER\nSECOND LINE");
    bar->TrapEditor()->setFocus();
    // Only the clipboard's first line is taken, and it overwrites instead of lengthening the trap.
    QTest::keyClick(bar->TrapEditor(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(bar->Session().TrapText().substr(0, 6), "ORDER ");
    EXPECT_EQ(bar->Session().TrapText().size(), 40u);
    // Ctrl+Insert copies the selection and leaves the clipboard's text otherwise alone.
    QTest::keyClick(bar->TrapEditor(), Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "ORDER\nSECOND LINE");
}

TEST_F(TrapBarWidgetTest, DraggedFieldsAndOkChangeTheFieldTable)
{
    Open();
    bar->TrapEditor()->setFocus();
    QTest::keyClicks(bar->TrapEditor(), "INVOICE");
    Drag(0, 8, 12);  // 4711
    // "  TOTAL   12.50" has 12.50 at columns 10 to 14, so dragging from 15 back to 10 gives a
    // field at 10 of width 5.
    Drag(1, 15, 10); // 12.50, dragged right to left
    ASSERT_EQ(Work().GetFieldCount(), 2);
    const CDisplayField* total = Work().FindDisplayField("L1R001C010");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->GetWidth(), 5);

    auto* name = bar->findChild<QLineEdit*>("9638");
    ASSERT_NE(name, nullptr);
    QTest::keyClicks(name, "Invoice");
    // finished carries whether the edit was applied: true after OK, false after Cancel.
    QSignalSpy finished(bar.get(), &CTrapBar::finished);
    QTest::mouseClick(Button("1"), Qt::LeftButton);
    ASSERT_EQ(finished.count(), 1) << (messages->boxes().empty() ? 0 : messages->boxes().back().stringId);
    EXPECT_TRUE(finished.at(0).at(0).toBool());
    EXPECT_EQ(levels[1].GetName(), "Invoice");
    EXPECT_EQ(levels[1].GetMask(), "INVOICE");
    EXPECT_EQ(app.GetFieldCount(), 2);
    // Field names come from the sample text with an eg_ prefix and the dot turned into an
    // underscore.
    EXPECT_NE(app.FindField("eg_4711"), nullptr);
    EXPECT_NE(app.FindField("eg_12_50"), nullptr);
}

TEST_F(TrapBarWidgetTest, CancelChangesNothing)
{
    Open();
    bar->TrapEditor()->setFocus();
    QTest::keyClicks(bar->TrapEditor(), "INVOICE");
    Drag(0, 8, 12);
    // ApplyTrap(true) writes the mask into slot 1 at once, so Cancel has a live change to undo.
    bar->Session().ApplyTrap(true);
    EXPECT_EQ(levels[1].GetMask(), "INVOICE");
    QSignalSpy finished(bar.get(), &CTrapBar::finished);
    QTest::mouseClick(Button("2"), Qt::LeftButton);
    ASSERT_EQ(finished.count(), 1);
    EXPECT_FALSE(finished.at(0).at(0).toBool());
    // Cancel leaves slot 1 unused and the application table empty.
    EXPECT_FALSE(levels[1].IsUsed());
    EXPECT_EQ(app.GetFieldCount(), 0);
}

TEST_F(TrapBarWidgetTest, DragsDefineTheFieldTheirColumnsCover)
{
    struct Case {
        const char* what;
        int from, to;
        int start, width; // width 0: no field
    };
    // Width 0 means no field. The third case expects the field to stop at column 39 although the
    // pointer went to 60.
    const Case cases[] = {
        {"left to right", 10, 15, 10, 5},
        {"right to left", 15, 10, 10, 5},
        {"beyond the widest line: ends there", 30, 60, 30, 9},
        {"a click without movement", 12, 12, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reopening gives each case a fresh bar and an empty work table.
        Open();
        Drag(1, c.from, c.to);
        if (c.width == 0) {
            EXPECT_EQ(Work().GetFieldCount(), 0);
            continue;
        }
        ASSERT_EQ(Work().GetFieldCount(), 1);
        const CDisplayField* field = Field(1, c.start);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GetLine(), 1);
        EXPECT_EQ(field->GetWidth(), c.width);
        EXPECT_EQ(field->GetField()->GetLevel(), 1);
    }
}

TEST_F(TrapBarWidgetTest, AClickOnAFieldChangesNothing)
{
    Open();
    Drag(0, 8, 12);
    // A click inside 4711 without moving leaves the field at width 4.
    Drag(0, 10, 10);
    ASSERT_EQ(Work().GetFieldCount(), 1);
    EXPECT_EQ(Field(0, 8)->GetWidth(), 4);
}

TEST_F(TrapBarWidgetTest, ADragOverExistingFieldsReplacesWhatItCovers)
{
    Open({"AAAA BBBB CCCC DDDD", "line two"}, 2);
    // BBBB spans columns 5 to 8 and DDDD spans 15 to 18.
    Drag(0, 5, 9);   // BBBB
    Drag(0, 15, 19); // DDDD
    ASSERT_EQ(Work().GetFieldCount(), 2);

    // Covers BBBB's start (passing over it) but not DDDD: BBBB goes, DDDD stays.
    Drag(0, 3, 12);
    EXPECT_EQ(Field(0, 5), nullptr);
    ASSERT_NE(Field(0, 3), nullptr);
    // From 3 to 12 is nine columns.
    EXPECT_EQ(Field(0, 3)->GetWidth(), 9);
    ASSERT_NE(Field(0, 15), nullptr);
    EXPECT_EQ(Field(0, 15)->GetWidth(), 4);

    // A field whose start the selection covers goes even when the pointer
    // jumped over it.
    Press(0, 14);
    Release(0, 19);
    EXPECT_EQ(Field(0, 15), nullptr);
    ASSERT_NE(Field(0, 14), nullptr);
    EXPECT_EQ(Work().GetFieldCount(), 2);

    // Starting on a field and dragging on widens that field: it was hidden
    // under the selection and comes back with the new width.
    Drag(0, 3, 13);
    ASSERT_NE(Field(0, 3), nullptr);
    EXPECT_EQ(Field(0, 3)->GetWidth(), 10);
    EXPECT_EQ(Work().GetFieldCount(), 2);
}

TEST_F(TrapBarWidgetTest, FieldsPassedOverAreHiddenUntilTheSelectionEnds)
{
    Open({"AAAA BBBB CCCC DDDD", "line two"}, 2);
    Drag(0, 5, 9);
    // Starting at 2 and moving to 6 passes BBBB's start at 5.
    Press(0, 2);
    MoveTo(0, 3);
    MoveTo(0, 4);
    MoveTo(0, 5);
    MoveTo(0, 6);
    EXPECT_EQ(Samples()->FieldAt(0, 6), nullptr) << "hidden while the selection passes over it";
    // A hidden field keeps its entry in the table but carries kHiddenLevel instead of level 1.
    EXPECT_EQ(Field(0, 5)->GetField()->GetLevel(), CFieldEdit::kHiddenLevel);
    // Back where it began: a selection of width 0 shows it again.
    MoveTo(0, 2);
    Release(0, 2);
    ASSERT_NE(Field(0, 5), nullptr);
    EXPECT_EQ(Field(0, 5)->GetField()->GetLevel(), 1);
    EXPECT_EQ(Field(0, 5)->GetWidth(), 4);
    EXPECT_EQ(Work().GetFieldCount(), 1);
}

TEST_F(TrapBarWidgetTest, ADragOverThreeLinesStopsAtTheFirstLineThatCannotTakeAField)
{
    // 254 application fields at level 5 leave room for just one work field, as the counts below
    // show.
    for (int i = 0; i < 254; ++i)
        AddAppField("F" + std::to_string(i), 5, 0, i, 1);
    Open({"one 111", "two 222", "three 333"}, 3);
    // From (0,4) to (2,7): three lines, columns 4 to 6, covering "111", "222" and "333".
    Drag(0, 4, 7, 2);
    EXPECT_EQ(Work().GetFieldCount(), 1);
    ASSERT_NE(Field(0, 4), nullptr);
    EXPECT_EQ(Field(0, 4)->GetWidth(), 3);
    EXPECT_EQ(MessagesWithId(trapmsg::kTooManyFields), 1) << "the third line is not tried";

    // A refused field takes nothing away: the field it would have replaced stays.
    Drag(1, 1, 7);
    EXPECT_EQ(MessagesWithId(trapmsg::kTooManyFields), 2);
    ASSERT_NE(Field(0, 4), nullptr);
    Drag(0, 2, 7);
    EXPECT_EQ(MessagesWithId(trapmsg::kTooManyFields), 3);
    ASSERT_NE(Field(0, 4), nullptr);
    EXPECT_EQ(Field(0, 4)->GetField()->GetLevel(), 1);
    EXPECT_EQ(Field(0, 4)->GetWidth(), 3);
    EXPECT_EQ(Work().GetFieldCount(), 1);

    // Without the limit all three lines get the same field.
    app.RemoveAllFields();
    Open({"one 111", "two 222", "three 333"}, 3);
    Drag(0, 4, 7, 2);
    ASSERT_EQ(Work().GetFieldCount(), 3);
    for (int line = 0; line < 3; ++line) {
        ASSERT_NE(Field(line, 4), nullptr) << line;
        EXPECT_EQ(Field(line, 4)->GetWidth(), 3);
    }
}

TEST_F(TrapBarWidgetTest, KeyboardSelectionDefinesOnEnterAndLeavesFieldsOnEscape)
{
    Open({"AAAA BBBB CCCC DDDD", "line two"}, 2);
    QTest::mouseClick(Samples(), Qt::LeftButton, {}, Cell(1, 2));
    Key(Qt::Key_Insert);
    EXPECT_TRUE(Samples()->InKeyboardSelection());
    EXPECT_FALSE(Tool("9121")->isEnabled()) << "no Auto-Define Fields while selecting";
    for (int i = 0; i < 5; ++i)
        Key(Qt::Key_Right);
    Key(Qt::Key_Return);
    EXPECT_FALSE(Samples()->InKeyboardSelection());
    ASSERT_NE(Field(1, 2), nullptr);
    EXPECT_EQ(Field(1, 2)->GetWidth(), 6) << "Insert starts the selection one column wide";

    // Over an existing field, then Esc: every field as it was.
    Drag(0, 5, 9);
    QTest::mouseClick(Samples(), Qt::LeftButton, {}, Cell(0, 3));
    Key(Qt::Key_Insert);
    for (int i = 0; i < 5; ++i)
        Key(Qt::Key_Right);
    Key(Qt::Key_Down);
    EXPECT_EQ(Samples()->FieldAt(0, 6), nullptr) << "the field under the selection is hidden";
    // Escape ends the mode and brings the hidden field back unchanged.
    Key(Qt::Key_Escape);
    EXPECT_FALSE(Samples()->InKeyboardSelection());
    EXPECT_EQ(Work().GetFieldCount(), 2);
    ASSERT_NE(Field(0, 5), nullptr);
    EXPECT_EQ(Field(0, 5)->GetField()->GetLevel(), 1);
    EXPECT_EQ(Field(0, 5)->GetWidth(), 4);
    EXPECT_EQ(Field(1, 2)->GetWidth(), 6);

    // Delete outside the mode resets the field at the caret.
    QTest::mouseClick(Samples(), Qt::LeftButton, {}, Cell(0, 6));
    EXPECT_TRUE(Tool("9120")->isEnabled());
    EXPECT_TRUE(Tool("9111")->isEnabled()) << "Field Definition: a field lies under the caret";
    Key(Qt::Key_Delete);
    EXPECT_EQ(Field(0, 5), nullptr);
    EXPECT_EQ(Work().GetFieldCount(), 1);
}

TEST_F(TrapBarWidgetTest, OkDuringAKeyboardSelectionSavesTheFieldAsItWas)
{
    Open();
    bar->TrapEditor()->setFocus();
    QTest::keyClicks(bar->TrapEditor(), "INVOICE");
    Drag(0, 8, 12); // 4711
    ASSERT_NE(Field(0, 8), nullptr);
    // A keyboard selection from inside the field hides it while it runs.
    QTest::mouseClick(Samples(), Qt::LeftButton, {}, Cell(0, 9));
    Key(Qt::Key_Insert);
    ASSERT_TRUE(Samples()->InKeyboardSelection());
    ASSERT_EQ(Field(0, 8)->GetField()->GetLevel(), CFieldEdit::kHiddenLevel);
    QTest::keyClicks(bar->findChild<QLineEdit*>("9638"), "Invoice");
    QSignalSpy finished(bar.get(), &CTrapBar::finished);
    // OK while the field is hidden must save it at level 1 in its old place.
    QTest::mouseClick(Button("1"), Qt::LeftButton);
    ASSERT_EQ(finished.count(), 1) << (messages->boxes().empty() ? 0 : messages->boxes().back().stringId);
    EXPECT_FALSE(Samples()->InKeyboardSelection());
    ASSERT_EQ(app.GetDisplayFieldCount(), 1);
    const std::string name = app.GetDisplayFieldAt(0)->GetField()->GetName();

    // Saved and read back, the template's field is there as it was marked.
    const std::string path = dir.path().string() + "/hidden.pz";
    // Only the field table and the level array are handed to the profile, both for the save and
    // for the reread.
    ProfileTargets targets;
    targets.fields = &app;
    targets.levels = &levels;
    ASSERT_TRUE(CProfile(targets).Save(path));
    CReportDB reread;
    CLevelArray rereadLevels;
    ProfileTargets rereadTargets;
    rereadTargets.fields = &reread;
    rereadTargets.levels = &rereadLevels;
    CProfile profile(rereadTargets);
    // Loading into new objects shows what the saved profile itself holds.
    ASSERT_EQ(profile.Open(path), kProfileOpenOk);
    ASSERT_TRUE(profile.Load()) << profile.GetErrorMessage();
    const CDisplayField* field = reread.FindDisplayField(name);
    ASSERT_NE(field, nullptr) << name;
    EXPECT_EQ(field->GetField()->GetLevel(), 1);
    EXPECT_EQ(field->GetLine(), 0);
    EXPECT_EQ(field->GetOffset(), 8);
    EXPECT_EQ(field->GetWidth(), 4);
    EXPECT_EQ(rereadLevels[1].GetName(), "Invoice");
}

TEST_F(TrapBarWidgetTest, BarCommandsEndAKeyboardSelectionAsEscDoes)
{
    // Each id names one button, the last being the Cancel button; each gets a fresh bar.
    const char* commands[] = {"9118", "9112", "9114", "2"};
    for (const char* id : commands) {
        SCOPED_TRACE(id);
        Open();
        Drag(0, 8, 12);
        QTest::mouseClick(Samples(), Qt::LeftButton, {}, Cell(0, 9));
        Key(Qt::Key_Insert);
        Key(Qt::Key_Right);
        ASSERT_TRUE(Samples()->InKeyboardSelection());
        ASSERT_EQ(Field(0, 8)->GetField()->GetLevel(), CFieldEdit::kHiddenLevel);
        QAbstractButton* button = bar->findChild<QAbstractButton*>(id);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(Samples()->InKeyboardSelection());
        // After the click, every remaining work field is back at level 1.
        for (int i = 0; i < Work().GetFieldCount(); ++i)
            EXPECT_EQ(Work().GetDisplayFieldAt(i)->GetField()->GetLevel(), 1) << "no field stays hidden";
    }
}

TEST_F(TrapBarWidgetTest, EachButtonShowsAGlyphOfItsOwnWithItsTooltip)
{
    Open();
    const int ids[] = {9112, 9105, 9108, 9106, 9107, 9109, 9117, 9118, 9121, 9111, 9120, 9114};
    std::map<int, QImage> glyphs;
    for (const int id : ids) {
        SCOPED_TRACE(id);
        QToolButton* button = Tool(std::to_string(id).c_str());
        ASSERT_NE(button, nullptr);
        EXPECT_FALSE(button->toolTip().isEmpty());
        ASSERT_FALSE(button->icon().isNull());
        // ARGB32 lets qAlpha read coverage; a pixel counts as drawn when its alpha is above 0.
        QImage image = button->icon().pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(image.isNull());
        int drawn = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                drawn += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(drawn, 8) << "the glyph draws something";
        // Each image is compared with all earlier ones, so any two buttons sharing a glyph fail.
        for (const auto& [other, glyph] : glyphs)
            EXPECT_NE(image, glyph) << "the same glyph as " << other;
        glyphs[id] = image;
    }
}

TEST_F(TrapBarWidgetTest, TheSampleEditorShowsTenLinesFirstAndMoreOnceTheBarGrows)
{
    std::vector<std::string> lines;
    for (int i = 1; i <= 20; ++i)
        lines.push_back("sample line " + std::to_string(i));
    // All 20 lines are samples.
    Open(lines, 20);
    EXPECT_EQ(Samples()->VisibleLines(), 10);
    EXPECT_TRUE(Samples()->HasVerticalScrollBar());

    // The view gives the bar the height it asks for: still ten lines.
    bar->resize(900, bar->sizeHint().height());
    EXPECT_EQ(Samples()->VisibleLines(), 10);
    bar->resize(900, bar->sizeHint().height() + 5 * bar->LineHeight());
    EXPECT_EQ(Samples()->VisibleLines(), 15);
    EXPECT_TRUE(Samples()->HasVerticalScrollBar());

    // The wheel scrolls the lines; a drag on the first visible row marks that sample line.
    QWheelEvent wheel(QPointF(10, 10), Samples()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Samples(), &wheel);
    EXPECT_EQ(Samples()->FirstLine(), std::min(QApplication::wheelScrollLines(), 5));
    // Row 0 in widget coordinates now shows sample line FirstLine.
    Drag(0, 0, 6);
    EXPECT_NE(Field(Samples()->FirstLine(), 0), nullptr);

    // The bar's bottom edge sizes it: two lines more.
    const QPoint edge(300, bar->height() - 2);
    QTest::mousePress(bar.get(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(bar.get(), edge + QPoint(0, 2 * bar->LineHeight()));
    QTest::mouseRelease(bar.get(), Qt::LeftButton, {}, edge + QPoint(0, 2 * bar->LineHeight()));
    EXPECT_EQ(Samples()->VisibleLines(), 17);

    // 2000 pixels fit all 20 lines, so the scroll bar goes.
    bar->resize(900, 2000);
    EXPECT_EQ(Samples()->VisibleLines(), 20);
    EXPECT_FALSE(Samples()->HasVerticalScrollBar());
}

TEST_F(TrapBarWidgetTest, EditorsFollowTheReportViewsColumns)
{
    // Two 100-character lines and a 120-character trap.
    Open({std::string(100, 'x'), std::string(100, 'y')}, 2, 120);
    std::vector<std::pair<int, int>> requests;
    QObject::connect(bar.get(), &CTrapBar::viewScrollRequested, bar.get(),
            [&](int code, int position) { requests.emplace_back(code, position); });

    bar->TrapEditor()->setFocus();
    QTest::keyClick(bar->TrapEditor(), Qt::Key_End);
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().first, CTrapBar::kScrollRight) << "End scrolls the view to its right end";
    // 118 is the last but one of 120 positions, as 38 was of 40 in the trap test.
    EXPECT_EQ(bar->TrapEditor()->Caret(), 118);

    // The view scrolled to column 20: both editors show it at their left edge.
    bar->ScrollWithView(CTrapBar::kThumbPosition, 20 * bar->CharWidth(), 20);
    EXPECT_EQ(Samples()->FirstColumn(), 20);
    EXPECT_EQ(bar->TrapEditor()->FirstColumn(), 20);
    Drag(1, 0, 5);
    // Screen columns 0 to 5 are sample columns 20 to 25.
    ASSERT_NE(Field(1, 20), nullptr);
    EXPECT_EQ(Field(1, 20)->GetWidth(), 5);
    // Screen column 2 maps to sample column 22, inside the field.
    EXPECT_EQ(Samples()->FieldAtPoint(Cell(1, 2)), Field(1, 20));

    bar->ScrollWithView(CTrapBar::kLineLeft, -bar->CharWidth(), 19);
    EXPECT_EQ(Samples()->FirstColumn(), 19);
    EXPECT_EQ(bar->TrapEditor()->FirstColumn(), 19);
}

TEST_F(TrapBarWidgetTest, DraggingPastTheRightEdgeScrollsOnTheTimer)
{
    Open({std::string(300, 'x')}, 1, 301, QSize(400, 300));
    // The visible column count is the text area's width divided by the character width.
    const int visible = Samples()->TextArea().width() / bar->CharWidth();
    ASSERT_LT(visible, 200);
    Press(0, 2);
    MoveTo(0, visible - 2);
    // Twenty pixels past the text area's right edge; a timer keeps scrolling while the pointer
    // stays there.
    QTest::mouseMove(Samples(), QPoint(Samples()->TextArea().right() + 20, bar->LineHeight() / 2));
    QTRY_VERIFY_WITH_TIMEOUT(Samples()->FirstColumn() >= 3, 3000);
    const int caret = Samples()->CaretColumn();
    EXPECT_GT(caret, visible);
    // Released where the caret is on screen, which is its column minus the first visible column.
    Release(0, Samples()->CaretColumn() - Samples()->FirstColumn());
    ASSERT_NE(Field(0, 2), nullptr);
    // The field starts at 2 and reaches at least as far as the caret.
    EXPECT_GE(Field(0, 2)->GetWidth(), caret - 2);
}

TEST_F(TrapBarWidgetTest, ColoursComeFromTheSettingsAndBadValuesFallBack)
{
    struct Case {
        const char* key;
        const char* value; // null: not set
        QColor TrapBarColours::*member;
        QColor expected;  // invalid: the system colour of `system`
        QPalette::ColorRole system;
    };
    // Unset, empty or unreadable values fall back. Fixed and floating text fall back to Base, and
    // the variable-field background to Text. The trap line's own default (252,255,190) is used
    // when it is unset or unreadable, while an empty value takes Base. Both "," and "/" separate
    // the components.
    const Case cases[] = {
        {keys::kFixedFieldBackground, "10,20,30", &TrapBarColours::fixedBack, QColor(10, 20, 30), QPalette::Text},
        {keys::kFixedFieldText, nullptr, &TrapBarColours::fixedText, QColor(), QPalette::Base},
        {keys::kFloatingFieldText, "nonsense", &TrapBarColours::floatingText, QColor(), QPalette::Base},
        {keys::kVariableFieldBackground, "", &TrapBarColours::variableBack, QColor(), QPalette::Text},
        {keys::kTrapLineColor, nullptr, &TrapBarColours::trapLine, QColor(252, 255, 190), QPalette::Base},
        {keys::kTrapLineColor, "bad", &TrapBarColours::trapLine, QColor(252, 255, 190), QPalette::Base},
        {keys::kTrapLineColor, "", &TrapBarColours::trapLine, QColor(), QPalette::Base},
        {keys::kTrapLineTextColor, "200/0/100", &TrapBarColours::trapLineText, QColor(200, 0, 100), QPalette::Text},
    };
    // A palette with distinct Text and Base colours, so each fallback can be told apart.
    QPalette palette;
    palette.setColor(QPalette::Text, QColor(1, 2, 3));
    palette.setColor(QPalette::Base, QColor(250, 251, 252));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + (c.value ? c.value : "(unset)"));
        if (c.value)
            settings::writeText(keys::kColors, c.key, c.value);
        else
            settings::remove(keys::kColors, c.key);
        const QColor expected = c.expected.isValid() ? c.expected : palette.color(c.system);
        EXPECT_EQ(ReadTrapBarColours(palette).*(c.member), expected);
        // Removed after each case so no value leaks into the next.
        settings::remove(keys::kColors, c.key);
    }

    // The sample editor paints a field's cells in the fixed-field background.
    settings::writeText(keys::kColors, keys::kFixedFieldBackground, "10,20,30");
    Open();
    Drag(0, 20, 24); // past the sample's text: blank cells
    const QImage image = Samples()->grab().toImage();
    const QPoint inside(22 * bar->CharWidth() + bar->CharWidth() / 2, bar->LineHeight() / 2);
    EXPECT_EQ(QColor(image.pixel(inside)), QColor(10, 20, 30));
    settings::remove(keys::kColors, keys::kFixedFieldBackground);
}

TEST_F(TrapBarWidgetTest, ButtonsFollowTheFocusAndTheTrap)
{
    Open();
    bar->TrapEditor()->setFocus();
    // SetTrapFocus tells the bar which editor has the focus, and the trap buttons follow it.
    bar->SetTrapFocus(true);
    EXPECT_TRUE(Tool("9105")->isEnabled());
    EXPECT_FALSE(Tool("9121")->isEnabled()) << "no Auto-Define Fields on a blank trap";
    QTest::keyClicks(bar->TrapEditor(), "INV");
    EXPECT_TRUE(Tool("9121")->isEnabled());
    QSignalSpy replace(bar.get(), &CTrapBar::replaceSampleRequested);
    // This button only emits replaceSampleRequested, once per click.
    QTest::mouseClick(Tool("9112"), Qt::LeftButton);
    EXPECT_EQ(replace.count(), 1);
    EXPECT_EQ(Tool("9105")->toolTip(), "Alpha Trap");

    QTest::mouseClick(Samples(), Qt::LeftButton, {}, Cell(0, 1));
    bar->SetTrapFocus(false);
    EXPECT_FALSE(Tool("9105")->isEnabled()) << "trap buttons only while the trap editor has the focus";
    EXPECT_FALSE(Tool("9120")->isEnabled()) << "no field at the caret";
}

TEST_F(TrapBarWidgetTest, ReplacedSamplesResetTheTrapLineAndShowAtMostTenLines)
{
    Open({"HEADER", "one", "two", "three"}, 4);
    auto* trapLine = bar->findChild<QLineEdit*>("9104");
    ASSERT_NE(trapLine, nullptr);
    QTest::keyClick(trapLine, Qt::Key_Backspace);
    QTest::keyClicks(trapLine, "4");
    EXPECT_EQ(bar->Session().Working().GetTrapLine(), 3);

    // Page 2 gets twelve lines and page 3 two lines, to reload from.
    report[2].clear();
    for (int i = 1; i <= 12; ++i)
        report[2].push_back("new sample " + std::to_string(i));
    report[3] = {"HEAD", "x"};
    PBox box;
    box.startPage = box.endPage = 2;
    box.startLine = 1;
    box.endLine = 12;
    box.empty = false;
    const auto pages = [this](int page, std::vector<std::string>& out) {
        out = report[page];
        return true;
    };
    bar->LoadSamplesFromSelection(box, pages);
    EXPECT_EQ(bar->Session().Working().GetNoOfLines(), 12);
    EXPECT_EQ(bar->Session().Working().GetSampleLine(11), "new sample 12");
    EXPECT_EQ(bar->Session().Working().GetTrapLine(), 3) << "line 4 still exists";
    EXPECT_EQ(Samples()->VisibleLines(), 10);
    EXPECT_EQ(bar->findChild<QLabel*>("9113")->text(), "of 12");

    box.startPage = box.endPage = 3;
    box.endLine = 2;
    bar->LoadSamplesFromSelection(box, pages);
    EXPECT_EQ(bar->Session().Working().GetNoOfLines(), 2);
    EXPECT_EQ(trapLine->text(), "1") << "a trap line beyond the samples goes back to 1";
    EXPECT_EQ(bar->Session().Working().GetTrapLine(), 0);
    EXPECT_EQ(Samples()->VisibleLines(), 2);
    EXPECT_FALSE(Samples()->HasVerticalScrollBar());
}

TEST_F(TrapBarWidgetTest, ANewFontKeepsTheVisibleLinesAndSendsTheTrapCaretHome)
{
    std::vector<std::string> lines(12, "sample");
    Open(lines, 12);
    bar->TrapEditor()->setFocus();
    QTest::keyClicks(bar->TrapEditor(), "ABC");
    QFont bigger = bar->SampleEditor()->font();
    // Doubling the point size makes the character width grow.
    bigger.setPointSize(bigger.pointSize() * 2);
    const int oldWidth = bar->CharWidth();
    // RefreshEditors must keep ten visible lines, size the sample editor to exactly ten line
    // heights, and send the trap caret to 0, while sizeHint grows to hold it all.
    bar->RefreshEditors(bigger);
    EXPECT_GT(bar->CharWidth(), oldWidth);
    EXPECT_EQ(Samples()->VisibleLines(), 10);
    EXPECT_EQ(Samples()->height(), 10 * bar->LineHeight());
    EXPECT_EQ(bar->TrapEditor()->Caret(), 0);
    EXPECT_GE(bar->sizeHint().height(), Samples()->geometry().bottom());
}

TEST_F(TrapBarWidgetTest, TypingAtTheRightEdgeScrollsTheEditorsTogether)
{
    Open({std::string(200, 'x')}, 1, 201, QSize(400, 300));
    bar->TrapEditor()->setFocus();
    // The columns the trap editor shows before scrolling.
    const int visible = bar->TrapEditor()->width() / bar->CharWidth();
    // Five characters past the right edge force a scroll.
    for (int i = 0; i < visible + 5; ++i)
        QTest::keyClick(bar->TrapEditor(), Qt::Key_A);
    EXPECT_GT(bar->TrapEditor()->FirstColumn(), 0);
    EXPECT_EQ(bar->TrapEditor()->FirstColumn(), Samples()->FirstColumn()) << "both editors keep their columns aligned";
    EXPECT_LT(bar->TrapEditor()->CaretX(), bar->TrapEditor()->width()) << "the caret stays in view";

    QTest::keyClick(bar->TrapEditor(), Qt::Key_Home);
    EXPECT_EQ(bar->TrapEditor()->FirstColumn(), 0);
    EXPECT_EQ(Samples()->FirstColumn(), 0);
    EXPECT_EQ(bar->TrapEditor()->Caret(), 0);
}

TEST_F(TrapBarWidgetTest, TheSampleCaretSnapsToTheNearestCellBoundaryAndShowsWhereItIs)
{
    Open();
    QStringList status;
    // The bar's status texts are collected in order.
    bar->SetStatusSink([&](const QString& text) { status << text; });
    const int w = bar->CharWidth();
    const int y = bar->LineHeight() + 2;
    struct Case {
        int x;
        int column;
    };
    const Case cases[] = {{10 * w + w / 2 + 1, 11}, {10 * w + (w - 1) / 2, 10}, {-30, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        QTest::mouseClick(Samples(), Qt::LeftButton, {}, QPoint(c.x, y));
        EXPECT_EQ(Samples()->CaretColumn(), c.column);
        EXPECT_EQ(Samples()->CaretLine(), 1);
        // Status is 1-based, so column 10 shows as Position 11.
        EXPECT_EQ(status.last(), QString("Sample: Line 2 Position %1").arg(c.column + 1));
    }
    Press(1, 11);
    MoveTo(1, 15);
    // The caret at 15 shows as 16, with the four columns 11 to 14 as Length.
    EXPECT_EQ(status.last(), "Sample: Line 2 Position 16 Length 4");
    Release(1, 15);
    bar->TrapEditor()->setFocus();
    QTest::keyClick(bar->TrapEditor(), Qt::Key_Right);
    EXPECT_TRUE(status.last().startsWith("Trap: Position ")) << status.last().toStdString();
    // Destroying the bar sends an empty status.
    bar.reset();
    EXPECT_EQ(status.last(), "") << "the bar empties the status pane when it goes";
}

TEST_F(TrapBarWidgetTest, TheFieldSheetCountsTheApplicationsFilterFieldsAmongTheInternalOnes)
{
    // The record's own five internal fields and the templates' filter fields,
    // which have no column: at the internal field limit (255), or one below.
    struct Case {
        int filters;
        bool refused;
    };
    // The sheet remembers the page it closed on for the next one: put back after.
    const QString lastPage = CFieldPropertiesSheet::GetLastPageTitle();
    // Five internal fields plus 250 filters reach 255, so the memo's extra field is refused; with
    // 249 filters it fits.
    for (const Case c : {Case{250, true}, Case{249, false}}) {
        SCOPED_TRACE(c.filters);
        app.RemoveAllFields();
        for (int i = 0; i < c.filters; ++i) {
            // Filter fields have no column; they only count toward the internal fields.
            std::unique_ptr<CTableField> filter = std::make_unique<CFilterField>("_fFilter" + std::to_string(i));
            ASSERT_TRUE(app.AddField(filter));
        }
        Open();
        Drag(1, 10, 15);
        ASSERT_NE(Field(1, 10), nullptr);
        const int before = MessagesWithId(1303);
        bool sheetSeen = false;
        bool stayed = false;
        // The zero timer runs inside the modal loop of the sheet that the double click opens.
        QTimer::singleShot(0, [&] {
            auto* sheet = qobject_cast<CFieldPropertiesSheet*>(QApplication::activeModalWidget());
            if (!sheet)
                return;
            sheetSeen = true;
            sheet->TabControl()->setCurrentIndex(1);   // Advanced: OK there checks the limits
            QApplication::processEvents();
            // The field turned into memo text, which takes one more internal field.
            sheet->GetField()->GetField()->SetType(kFieldMemo);
            // OK pressed on the Advanced page. A refused sheet stays visible and is cancelled
            // here.
            sheet->findChild<QPushButton*>(QStringLiteral("1"))->click();
            QApplication::processEvents();
            stayed = sheet->isVisible();
            if (stayed)
                sheet->OnCancel();
        });
        QTest::mouseDClick(Samples(), Qt::LeftButton, {}, Cell(1, 12));
        QApplication::processEvents();
        ASSERT_TRUE(sheetSeen);
        // Message 1303 appears once only when the sheet is refused.
        EXPECT_EQ(MessagesWithId(1303) - before, c.refused ? 1 : 0);
        EXPECT_EQ(stayed, c.refused);
        // A refused sheet leaves the one working field as it was.
        ASSERT_EQ(Work().GetDisplayFieldCount(), 1);
        if (c.refused) {
            EXPECT_NE(Work().GetDisplayFieldAt(0)->GetField()->GetType(), kFieldMemo);
        }
    }
    CFieldPropertiesSheet::SetLastPageTitle(lastPage);
}

// Letters without a Windows-1252 byte are refused where they are typed, never
// stored as "?": in the trap (the key or the paste is not taken) and in the
// template's name (OK keeps the bar open); each time the message names them.
TEST_F(TrapBarWidgetTest, LettersWithoutAWindows1252FormAreRefusedNotReplaced)
{
    Open();
    bar->TrapEditor()->setFocus();
    QTest::keyClicks(bar->TrapEditor(), "INV");
    const std::size_t before = messages->boxes().size();
    // A letter with no Windows-1252 byte, sent as key text because no Qt key code names it.
    QKeyEvent omega(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x03A9)));
    QApplication::sendEvent(bar->TrapEditor(), &omega);
    // One message for the refused key, naming the letter.
    ASSERT_EQ(messages->boxes().size(), before + 1);
    EXPECT_TRUE(testsupport::NamesCharactersOutsideTheSet(messages->boxes().back(), QString(QChar(0x03A9))));
    QTest::keyClicks(bar->TrapEditor(), "OICE");
    bar->Session().ApplyTrap(true);
    EXPECT_EQ(levels[1].GetMask(), "INVOICE");
    // The first line holds two such letters, so the whole paste is refused and the mask stays
    // INVOICE.
    QApplication::clipboard()->setText(QString::fromUtf8("A\u0416B\u0416\nSECOND\u03A9"));
    QTest::keyClick(bar->TrapEditor(), Qt::Key_V, Qt::ControlModifier);
    bar->Session().ApplyTrap(true);
    EXPECT_EQ(levels[1].GetMask(), "INVOICE");
    ASSERT_EQ(messages->boxes().size(), before + 2);
    // The message names the first line's letter.
    EXPECT_TRUE(testsupport::NamesCharactersOutsideTheSet(messages->boxes().back(), QString::fromUtf8("\u0416")));

    auto* name = bar->findChild<QLineEdit*>("9638");
    ASSERT_NE(name, nullptr);
    // setText goes round the key handling, so the check happens on OK.
    name->setText(QString::fromUtf8("Ohm \u03a9"));
    QSignalSpy finished(bar.get(), &CTrapBar::finished);
    QTest::mouseClick(Button("1"), Qt::LeftButton);
    EXPECT_EQ(finished.count(), 0);
    ASSERT_FALSE(messages->boxes().empty());
    // Said as what it is, not with the list of forbidden punctuation.
    EXPECT_TRUE(testsupport::NamesCharactersOutsideTheSet(messages->boxes().back(), QString::fromUtf8("\u03a9")));
    EXPECT_EQ(name->text(), QString::fromUtf8("Ohm \u03a9")) << "the typed name stays for the user to mend";

    // Without the letter, OK finishes and the name is stored.
    name->setText("Ohm");
    QTest::mouseClick(Button("1"), Qt::LeftButton);
    ASSERT_EQ(finished.count(), 1) << messages->boxes().back().stringId;
    EXPECT_EQ(levels[1].GetName(), "Ohm");
}

// A name typed with a letter Windows-1252 lacks stays as typed while the bar
// refreshes (a check box, the trap's timer), so OK still refuses it rather
// than taking the "?" that the bar's own copy of the name holds.
TEST_F(TrapBarWidgetTest, ATypedNameKeepsItsLettersWhenTheBarRefreshes)
{
    Open();
    auto* name = bar->findChild<QLineEdit*>("9638");
    ASSERT_NE(name, nullptr);
    const QString typed = QString::fromUtf8("Ohm \u03a9");
    name->setFocus();
    name->clear();
    // Plain keys first, then the letter as a key event, so the line edit holds the name exactly as
    // typed.
    QTest::keyClicks(name, "Ohm ");
    QKeyEvent omega(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(QChar(0x03A9)));
    QApplication::sendEvent(name, &omega);
    ASSERT_EQ(name->text(), typed);
    // The check box click refreshes the bar, which must not rewrite the name field.
    QTest::mouseClick(bar->findChild<QCheckBox*>("9122"), Qt::LeftButton);
    EXPECT_EQ(name->text(), typed);

    QSignalSpy finished(bar.get(), &CTrapBar::finished);
    QTest::mouseClick(Button("1"), Qt::LeftButton);
    EXPECT_EQ(finished.count(), 0);
    ASSERT_FALSE(messages->boxes().empty());
    // Refused with this id, and the stored name never takes "?" in place of the letter.
    EXPECT_EQ(messages->boxes().back().stringId, 1294u);
    EXPECT_EQ(name->text(), typed);
    EXPECT_NE(levels[1].GetName(), "Ohm ?");
}
