// Field verification over real reports: where field edges and types are
// flagged, Ignore All, the edge buttons with and without the trap bar,
// renames, closing while a run goes on, the report named as its path stands,
// the end of a run, the Verify rule, and the progress bar's arithmetic for
// very long reports.

#include "VerifyFixture.h"

#include "engine/DisplayField.h"
#include "engine/FieldUpkeep.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "engine/TemplateFieldLists.h"
#include "inputui/FieldVerifier.h"
#include "inputui/ReportCommandIds.h"
#include "inputui/ReportViewFrame.h"
#include "inputui/TrapBar.h"
#include "inputui/VerifyDialog.h"
#include "outputui/FieldGeneralPage.h"
#include "outputui/FieldPropertiesSheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <climits>
#include <string>
#include <vector>

namespace {

using namespace verifytest;

// Adds StartTheRun to the shared fixture. It opens verification from the report view and checks
// that a run is going. It uses fatal assertions inside a void helper, which return only from the
// helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as well.
class VerifyDialogTest : public VerifyFixture {
protected:
    // Verify from the report view and the dialog's Continue: the run starts and says so.
    void StartTheRun(QPointer<CVerifyDialog>& dialog)
    {
        // The Verify command is what opens the dialog; if the view refuses it, there is no dialog
        // to fetch.
        ASSERT_TRUE(view->HandleCommand(reportcmd::kVerify));
        dialog = view->GetVerifyDialog();
        ASSERT_TRUE(dialog);
        QCoreApplication::sendPostedEvents(); // Continue: the run starts
        // Checked right after the first posted step, before the event loop turns again, so the
        // dialog is seen mid-run rather than after its end.
        ASSERT_TRUE(dialog->IsRunning());
        // On failure the actual status text is streamed, so a wrong prefix shows what the dialog
        // said instead.
        EXPECT_TRUE(Status(dialog).startsWith("Verifying fields in ")) << Status(dialog).toStdString();
    }
};

// Short aliases keep each case in the tables below on one line.
constexpr int kChar = kFieldCharacter, kNum = kFieldNumeric, kDate = kFieldDate;

// Rows with problems on the first and the second field; the rest of the
// report is clean.
const std::vector<RecordRow> kEdgeRows = {
    {"ABCDEF", {{"F1", kChar, 0, 3}}},    // line 2: right edge cuts "ABC|DEF"
    {"XY ABCDEF", {{"F2", kChar, 5, 4}}}, // line 3: left edge cuts "AB|CDEF"
};

} // namespace

// Checks that ProgressAfterPage keeps the minimum at 1 and the maximum at min(count, 30000),
// scaling the position when count is larger. Example: 2 of 100000 gives 2 x 30000 / 100000 = 0.6,
// truncated to 0, below the minimum. 71583 x 30000 = 2147490000 exceeds INT_MAX (2147483647), so
// the product must be formed in a wider type; the result 21474.9 truncates to 21474.
TEST(VerifyProgress, PositionIsScaledWithoutOverflowBeyond30000Pages)
{
    struct Case {
        int next, count, maximum, position;
    };
    const Case cases[] = {
        {1, 1, 1, 1},
        {17, 30000, 30000, 17},
        {30001, 30001, 30000, 30000},
        {2, 100000, 30000, 0},
        {71583, 100000, 30000, 21474}, // next x 30000 passes 2^31 from here on
        {99999, 100000, 30000, 29999},
        {100000, 100000, 30000, 30000},
        {INT_MAX, INT_MAX, 30000, 30000},
    };
    // Each case checks all three fields, and the streamed next/count names the case that failed.
    for (const Case& c : cases) {
        const VerifyProgress p = ProgressAfterPage(c.next, c.count);
        EXPECT_EQ(p.minimum, 1) << c.next << "/" << c.count;
        EXPECT_EQ(p.maximum, c.maximum) << c.next << "/" << c.count;
        EXPECT_EQ(p.position, c.position) << c.next << "/" << c.count;
    }
}

// Builds one report with a line per case and derives the whole expected stop list from the table,
// so a case added to the table is checked without further edits.
TEST_F(VerifyDialogTest, EdgeCasesStopWhereAWordCrossesAnEdgeOrATypeFails)
{
    // Each row: a line of the record with its fields, and where verification
    // must stop on it (none for the cases that are never flagged).
    struct Case {
        const char* what;
        RecordRow row;
        // Listed in the order the dialog must reach them, because CollectStops returns stops in
        // run order.
        std::vector<std::pair<int, std::string>> stops; // kind and field, at the field's start
    };
    // Cases with an empty stop list must produce no stop at all. They must leave nothing in the
    // collected list, or the comparison at the end fails.
    const std::vector<Case> cases = {
        {"column 0: only the right edge", {"ABCDEF", {{"C0", kChar, 0, 3}}}, {{kVerifyRightEdge, "C0"}}},
        {"last character: only the left edge", {"XY ABCDEF", {{"Last", kChar, 5, 4}}}, {{kVerifyLeftEdge, "Last"}}},
        {"neighbours covered by another field",
         {"ABCDEFGH", {{"Near1", kChar, 0, 4}, {"Near2", kChar, 4, 4}}},
         {}},
        {"colons separate", {"Total:123 45:", {{"Colon1", kNum, 6, 3}, {"Colon2", kNum, 10, 2}}}, {}},
        {"blank numeric text is not type-tested", {"AMT       END", {{"Blank", kNum, 3, 5}}}, {}},
        {"type, then left, then right on one field",
         {"XXabcYY", {{"Three", kNum, 2, 3}}},
         {{kVerifyDataType, "Three"}, {kVerifyLeftEdge, "Three"}, {kVerifyRightEdge, "Three"}}},
        {"a date that is none", {"D 31.13.2020 ", {{"When", kDate, 2, 10}}}, {{kVerifyDataType, "When"}}},
        {"a number within its decimals", {"   1,234.50 ", {{"Amount", kNum, 2, 9, 2}}}, {}},
        {"two fields: the second's problems after the first's",
         {"abc de fXgh", {{"Left2", kChar, 0, 2}, {"Right2", kChar, 8, 2}}},
         {{kVerifyRightEdge, "Left2"}, {kVerifyLeftEdge, "Right2"}, {kVerifyRightEdge, "Right2"}}},
    };
    std::vector<RecordRow> rows;
    std::vector<Stop> expected;
    for (size_t i = 0; i < cases.size(); ++i) {
        rows.push_back(cases[i].row);
        const int line = static_cast<int>(i) + 2; // after the "REC" line
        for (const auto& [kind, name] : cases[i].stops) {
            // A stop is reported at the column where its named field starts, found by name among
            // the case's fields; for "Right2" that is column 8.
            int column = 0;
            for (const FieldSpec& f : cases[i].row.fields)
                if (f.name == name)
                    column = f.start;
            // Every expected stop is on page 1 here, because the report is built without a page
            // count.
            expected.push_back({1, line, column, kind, name});
        }
    }
    MakeRecordReport(rows);
    // StartVerify hands back the dialog waiting at its first stop, which is the first case's right
    // edge.
    CVerifyDialog* dialog = StartVerify();
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->Position().kind, kVerifyRightEdge);
    // The stop is shown selected in the view.
    PBox selection = view->Selection();
    selection.Normalize();
    // C0 starts at column 0 and is 3 wide, so the selection spans columns 0 through 2 inclusive.
    EXPECT_EQ(selection.startLine, 2);
    EXPECT_EQ(selection.leftColumn, 0);
    EXPECT_EQ(selection.rightColumn, 2);
    EXPECT_EQ(Status(dialog), "A non-blank character is on the right side of field C0.");

    // CollectStops includes the stop the dialog already waits at, which is why C0's right edge is
    // in the expected list; 9 stops in all.
    const std::vector<Stop> stops = CollectStops(dialog);
    EXPECT_EQ(stops, expected);
    // After the last stop the run ended: position back at the top, Start Over offered.
    EXPECT_EQ(dialog->Position().page, 1);
    EXPECT_EQ(dialog->StopCount(), static_cast<int>(expected.size()));
    EXPECT_EQ(Status(dialog), "Verify completed.");
    // The Continue button is relabelled Start Over; it stays enabled because this run made stops,
    // unlike the clean report further down.
    QPushButton* startOver = Control<QPushButton>(dialog, CVerifyDialog::kIdContinue);
    EXPECT_EQ(startOver->text(), "Start &Over");
    EXPECT_TRUE(startOver->isEnabled());
}

TEST_F(VerifyDialogTest, TypeStopsNameTheKindAndTheFailedText)
{
    // "abc" is not a number and "99/99/99" is not a date, so each field gives one type stop.
    MakeRecordReport({{"N abc ", {{"Count", kNum, 2, 3}}}, {"D 99/99/99 ", {{"Day", kDate, 2, 8}}}});
    CVerifyDialog* dialog = StartVerify();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(StopOf(*dialog), (Stop{1, 2, 2, kVerifyDataType, "Count"}));
    // The failed text is the field's slice of the line: columns 2 to 4 of "N abc " are "abc".
    EXPECT_EQ(dialog->Position().failedText, "abc");
    EXPECT_EQ(Status(dialog), "Text for field Count cannot be converted into a valid number.");
    // A type stop has no edge, so the edge buttons are hidden rather than only disabled.
    EXPECT_FALSE(Control<QToolButton>(dialog, CVerifyDialog::kIdPlus)->isVisible()) << "no edge to move";
    EXPECT_EQ(Control<QPushButton>(dialog, CVerifyDialog::kIdIgnoreAll)->toolTip(),
              "Continue verifying, but ignore the data type for field Count");
    Press(dialog, CVerifyDialog::kIdContinue);
    EXPECT_EQ(StopOf(*dialog), (Stop{1, 3, 2, kVerifyDataType, "Day"}));
    EXPECT_EQ(Status(dialog), "Text for field Day cannot be converted into a valid date.");
}

// Each case ignores one of the three kinds on page 1 and checks that only that kind, for that
// field only, disappears on both pages.
TEST_F(VerifyDialogTest, IgnoreAllSilencesOneKindOfOneFieldOnly)
{
    // A numeric field with a bad type and a word across both edges, on two pages.
    const std::vector<RecordRow> rows = {{"XXabcYY", {{"Three", kNum, 2, 3}}}};
    struct Case {
        int ignoredKind;
        // Without Ignore All, each of the two pages gives a type stop, then a left-edge stop, then
        // a right-edge stop for Three.
        std::vector<std::pair<int, int>> after; // page and kind of the stops after Ignore All
    };
    const Case cases[] = {
        {kVerifyDataType, {{1, kVerifyLeftEdge}, {1, kVerifyRightEdge}, {2, kVerifyLeftEdge}, {2, kVerifyRightEdge}}},
        {kVerifyLeftEdge, {{1, kVerifyRightEdge}, {2, kVerifyDataType}, {2, kVerifyRightEdge}}},
        {kVerifyRightEdge, {{2, kVerifyDataType}, {2, kVerifyLeftEdge}}},
    };
    // The same one-line record on two pages, so what is ignored on page 1 must also stay silent on
    // page 2.
    MakeRecordReport(rows, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ignoredKind);
        QPointer<CVerifyDialog> dialog = StartVerify();
        ASSERT_TRUE(dialog);
        // Continue is pressed 0, 1 or 2 times to reach the type, left or right stop; the bound 3
        // keeps a wrong order from looping forever.
        for (int i = 0; i < 3 && dialog->Position().kind != c.ignoredKind; ++i)
            Press(dialog, CVerifyDialog::kIdContinue);
        ASSERT_EQ(StopOf(*dialog), (Stop{1, 2, 2, c.ignoredKind, "Three"}));
        Press(dialog, CVerifyDialog::kIdIgnoreAll);
        EXPECT_TRUE(dialog->IgnoreLists().Contains(c.ignoredKind, "THREE")) << "names compare without case";
        // For the left-edge case this leaves page 1's right edge, then page 2's type and right
        // edge: the ignored kind is gone from both pages, the other kinds remain.
        std::vector<std::pair<int, int>> after;
        for (const Stop& s : CollectStops(dialog))
            after.emplace_back(s.page, s.kind);
        EXPECT_EQ(after, c.after);
        // The dialog is closed and its deferred delete delivered so the QPointer clears; only one
        // verify dialog may exist, so the next case needs this one gone.
        Press(dialog, CVerifyDialog::kIdClose);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(dialog);
    }
}

// Checks which field "+" and "-" edit, and when they are usable, depending on the trap bar and a
// running build.
TEST_F(VerifyDialogTest, EdgeButtonsChangeTheApplicationsFieldOrTheTrapBarsWorkingField)
{
    struct Case {
        const char* what;
        int bar;      // 0 none, else the template the trap bar edits
        bool busy;    // a build is running
        int kind;     // the stop the buttons act on
        bool enabled; // "+" and "-"
        // Expected offset and width after "+". Left edge of F2 (5, 4) gives (4, 5), right edge of
        // F1 (0, 3) gives (0, 4). Disabled buttons leave (5, 4).
        int plusOffset, plusWidth;
    };
    const Case cases[] = {
        {"left edge, no bar", 0, false, kVerifyLeftEdge, true, 4, 5},
        {"right edge, no bar", 0, false, kVerifyRightEdge, true, 0, 4},
        {"the bar edits the field", 1, false, kVerifyLeftEdge, true, 4, 5},
        {"the bar edits another template", 2, false, kVerifyLeftEdge, false, 5, 4},
        {"no bar while a build reads the fields", 0, true, kVerifyLeftEdge, false, 5, 4},
        {"the bar edits the field while a build runs", 1, true, kVerifyLeftEdge, true, 4, 5},
    };
    MakeRecordReport({{"ABCDEF", {{"F1", kChar, 0, 3}}}, {"XY ABCDEF", {{"F2", kChar, 5, 4}}}});
    // A second template, Other, so one case can open the trap bar on a template that does not hold
    // F2.
    std::vector<std::string> other(1, std::string(40, ' '));
    ASSERT_TRUE(GetLevelArray()[2].SetDefinition(2, "Other", "ZZZ", 1, other, 0, false, 0, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no build, since the flag from the previous case is changed only
        // later in the loop.
        frame.busy = false;
        QPointer<CVerifyDialog> dialog = StartVerify();
        ASSERT_TRUE(dialog);
        // The run first stops at F1's right edge, so a left-edge case needs one Continue to reach
        // F2.
        if (c.kind == kVerifyLeftEdge)
            Press(dialog, CVerifyDialog::kIdContinue);
        const std::string name = c.kind == kVerifyLeftEdge ? "F2" : "F1";
        ASSERT_EQ(dialog->Position().kind, c.kind);
        ASSERT_EQ(dialog->Position().fieldName, name);
        // The application's field as it stood before any click, for the checks after "+" and "-".
        const int offset = AppField(name).GetOffset(), width = AppField(name).GetWidth();
        if (c.bar) {
            view->OpenTrapBar(c.bar);
            ASSERT_NE(view->GetTrapBar(), nullptr);
            QCoreApplication::processEvents();
        }
        // The build flag is set after the dialog and bar are in place, so UpdateControls must
        // re-evaluate the buttons against it.
        frame.busy = c.busy;
        dialog->UpdateControls();
        auto* plus = Control<QToolButton>(dialog, CVerifyDialog::kIdPlus);
        auto* minus = Control<QToolButton>(dialog, CVerifyDialog::kIdMinus);
        EXPECT_TRUE(plus->isVisible());
        EXPECT_EQ(plus->isEnabled(), c.enabled);
        EXPECT_EQ(minus->isEnabled(), c.enabled);
        // Clicking a disabled button does nothing in Qt, which is why the disabled cases expect
        // the unchanged (5, 4).
        plus->click();
        QCoreApplication::processEvents();
        // When the bar edits the stop's own template, "+" changes the bar's working copy.
        // Otherwise it changes the application's field, including with a bar on another template.
        auto edited = [&]() -> const CDisplayField* {
            if (CTrapBar* bar = view->GetTrapBar(); bar && c.bar == 1)
                return bar->Session().WorkFields().FindDisplayField(name);
            return frame.app.FindDisplayField(name);
        };
        ASSERT_NE(edited(), nullptr);
        EXPECT_EQ(edited()->GetOffset(), c.plusOffset);
        EXPECT_EQ(edited()->GetWidth(), c.plusWidth);
        if (c.bar) {
            EXPECT_EQ(AppField(name).GetOffset(), offset) << "the application's field waits for the bar's OK";
            EXPECT_EQ(AppField(name).GetWidth(), width);
        }
        // "-" undoes "+" on the same side, bringing the field back to what was recorded before.
        if (c.enabled) {
            minus->click();
            QCoreApplication::processEvents();
            EXPECT_EQ(edited()->GetOffset(), offset);
            EXPECT_EQ(edited()->GetWidth(), width);
        }
        frame.busy = false;
        // Any open bar is cancelled here, and cancelling must also destroy the dialog.
        if (CTrapBar* bar = view->GetTrapBar()) {
            // Cancel: the bar closes the dialog.
            QTest::mouseClick(bar->findChild<QPushButton*>(QStringLiteral("2")), Qt::LeftButton);
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(dialog) << "ending the template edit closes verification";
        }
        // Without a bar, the dialog is rejected directly so every case ends with it destroyed.
        if (dialog) {
            dialog->reject();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ASSERT_FALSE(dialog);
    }
}

// At a right-edge stop the tips name the right side, and at a left-edge stop the left side. The
// edge buttons also move sideways between the two.
TEST_F(VerifyDialogTest, ButtonsAndTipsFollowTheSideOfTheStop)
{
    MakeRecordReport(kEdgeRows);
    CVerifyDialog* dialog = StartVerify();
    ASSERT_NE(dialog, nullptr);
    auto* plus = Control<QToolButton>(dialog, CVerifyDialog::kIdPlus);
    auto* minus = Control<QToolButton>(dialog, CVerifyDialog::kIdMinus);
    auto* ignore = Control<QPushButton>(dialog, CVerifyDialog::kIdIgnoreAll);
    auto* help = dialog->findChild<QPushButton*>(QStringLiteral("57670"));
    ASSERT_EQ(dialog->Position().kind, kVerifyRightEdge);
    // Positions at the right-edge stop, compared after the dialog moves to a left-edge stop.
    const QPoint rightPlus = plus->pos(), rightMinus = minus->pos();
    EXPECT_EQ(plus->toolTip(), "Expand field F1 on the right side");
    EXPECT_EQ(minus->toolTip(), "Shrink field F1 on the right side");
    EXPECT_EQ(ignore->toolTip(), "Continue verifying, but ignore the right side boundary of field F1");
    EXPECT_EQ(Control<QPushButton>(dialog, CVerifyDialog::kIdContinue)->toolTip(), "Continue verifying");
    EXPECT_EQ(Control<QPushButton>(dialog, CVerifyDialog::kIdClose)->toolTip(), "Close the verify dialog");
    Press(dialog, CVerifyDialog::kIdContinue);
    ASSERT_EQ(dialog->Position().kind, kVerifyLeftEdge);
    EXPECT_EQ(Status(dialog), "A non-blank character is on the left side of field F2.");
    EXPECT_EQ(plus->toolTip(), "Expand field F2 on the left side");
    EXPECT_EQ(minus->toolTip(), "Shrink field F2 on the left side");
    EXPECT_EQ(ignore->toolTip(), "Continue verifying, but ignore the left side boundary of field F2");
    // At the left-edge stop the buttons sit further left by exactly the horizontal gap between the
    // help button and Ignore All.
    EXPECT_EQ(rightPlus - plus->pos(), QPoint(help->x() - ignore->x(), 0));
    EXPECT_EQ(rightMinus - minus->pos(), QPoint(help->x() - ignore->x(), 0));
    EXPECT_EQ(dialog->objectName(), "CDVerifyProgress");
}

// Renaming through the field properties sheet while the dialog waits must reach the dialog's
// current stop.
TEST_F(VerifyDialogTest, EditFieldTellsAnOpenDialogOfTheRename)
{
    MakeRecordReport(kEdgeRows, 2);
    CVerifyDialog* dialog = StartVerify();
    ASSERT_NE(dialog, nullptr);
    Press(dialog, CVerifyDialog::kIdIgnoreAll);
    ASSERT_EQ(StopOf(*dialog), (Stop{1, 3, 5, kVerifyLeftEdge, "F2"}));
    // Edit field on F2 while the dialog waits at its stop.
    view->SetSelection(1, 1, 3, 3, 6, 7);
    ASSERT_TRUE(Enabled(reportcmd::kEditField));
    bool opened = false;
    // The zero timer fires from within the event loop the property sheet runs, since HandleCommand
    // does not return while the sheet is open.
    QTimer::singleShot(0, [&opened] {
        auto* sheet = qobject_cast<CFieldPropertiesSheet*>(QApplication::activeModalWidget());
        // Recorded so that a sheet that never appeared fails at the check below instead of passing
        // silently.
        opened = sheet != nullptr;
        if (!sheet)
            return;
        sheet->findChild<QLineEdit*>(QString::number(kIdFieldName))->setText("Second");
        QTest::mouseClick(sheet->findChild<QPushButton*>(QStringLiteral("1")), Qt::LeftButton);
    });
    view->HandleCommand(reportcmd::kEditField);
    QApplication::processEvents();
    ASSERT_TRUE(opened);
    // The rename reaches the application and the stop. F1's ignore entry is untouched because F1
    // was not the field renamed.
    EXPECT_NE(frame.app.FindField("Second"), nullptr);
    EXPECT_EQ(dialog->Position().fieldName, "Second");
    EXPECT_TRUE(dialog->IgnoreLists().Contains(kVerifyRightEdge, "F1"));
}

// Renames through ApplyFieldChange must update both the field of the current stop and the names in
// the ignore lists.
TEST_F(VerifyDialogTest, RenamesReachTheStopAndTheIgnoreLists)
{
    MakeRecordReport(kEdgeRows, 2);
    CVerifyDialog* dialog = StartVerify();
    ASSERT_NE(dialog, nullptr);
    Press(dialog, CVerifyDialog::kIdIgnoreAll); // F1's right edge, then F2's left edge stops
    ASSERT_EQ(StopOf(*dialog), (Stop{1, 3, 5, kVerifyLeftEdge, "F2"}));
    auto rename = [&](const std::string& from, const std::string& to, ITrapBarHost* host) {
        const CDisplayField* old = frame.app.FindDisplayField(from);
        ASSERT_NE(old, nullptr);
        CDisplayField copy(*old, true);
        ASSERT_TRUE(copy.GetField()->SetName(to));
        // Passing a host is what lets the change be reported onward to the open dialog; a null
        // host leaves the dialog uninformed.
        ASSERT_TRUE(ApplyFieldChange(frame.app, GetLevelArray(), old, &copy, host));
    };
    // Told through the view, as every field change tells its host.
    rename("F2", "Second", view.get());
    // F1 is only in the ignore lists by now, so this checks that the lists follow a rename too.
    rename("F1", "First", view.get());
    EXPECT_EQ(dialog->Position().fieldName, "Second");
    EXPECT_TRUE(dialog->IgnoreLists().Contains(kVerifyRightEdge, "First"));
    EXPECT_FALSE(dialog->IgnoreLists().Contains(kVerifyRightEdge, "F1"));
    EXPECT_EQ(Status(dialog), "A non-blank character is on the left side of field Second.");
    EXPECT_TRUE(Control<QPushButton>(dialog, CVerifyDialog::kIdContinue)->isEnabled());
    // The ignored right edge stays ignored under the new name on page 2.
    const std::vector<Stop> rest = CollectStops(dialog);
    EXPECT_EQ(rest, (std::vector<Stop>{{1, 3, 5, kVerifyLeftEdge, "Second"}, {2, 3, 5, kVerifyLeftEdge, "Second"}}));

    // A rename the dialog is not told of leaves it without its field: only Close works.
    Press(dialog, CVerifyDialog::kIdContinue);
    ASSERT_EQ(dialog->Position().fieldName, "Second");
    // A rename with no host leaves the dialog holding a name that no longer exists.
    rename("Second", "Hidden", nullptr);
    // UpdateControls must notice the missing field and disable everything but Close.
    dialog->UpdateControls();
    for (int id : {CVerifyDialog::kIdContinue, CVerifyDialog::kIdPlus, CVerifyDialog::kIdMinus,
                   CVerifyDialog::kIdIgnoreAll})
        EXPECT_FALSE(Control<QAbstractButton>(dialog, id)->isEnabled()) << id;
    EXPECT_TRUE(Control<QAbstractButton>(dialog, CVerifyDialog::kIdClose)->isEnabled());
    // Called directly because the button is disabled; with no field found, the width stays 4.
    dialog->OnPlus();
    EXPECT_EQ(AppField("Hidden").GetWidth(), 4) << "\"+\" does nothing without the field";
}

// While it runs the dialog names the report as its path stands, shortened
// between letters.
TEST_F(VerifyDialogTest, TheRunNamesTheReportAsItsPathStands)
{
    // A file name with non-ASCII letters, on 6 pages, so the run lasts long enough to read its
    // status.
    MakeRecordReport({{"clean", {{"Clean", kChar, 0, 5}}}}, 6, "Größe Ω.txt");
    QPointer<CVerifyDialog> dialog;
    ASSERT_NO_FATAL_FAILURE(StartTheRun(dialog));
    // The status ends with the file name as it was created, not a re-encoded form of it.
    EXPECT_TRUE(Status(dialog).endsWith(QString::fromUtf8("/Größe Ω.txt"))) << Status(dialog).toStdString();
    Control<QPushButton>(dialog, CVerifyDialog::kIdClose)->click();
    // The event loop is turned until the dialog is gone, with a limit of 100 turns so a stuck
    // close cannot hang the test.
    for (int i = 0; i < 100 && dialog; ++i)
        QCoreApplication::processEvents();
}

// Close during a run only asks the run to stop; the dialog is destroyed after the step in
// progress.
TEST_F(VerifyDialogTest, CloseWhileRunningStopsTheRunAndTheDialogGoesAfterTheStep)
{
    std::vector<RecordRow> rows = {{"clean", {{"Clean", kChar, 0, 5}}}};
    MakeRecordReport(rows, 6);
    QPointer<CVerifyDialog> dialog;
    ASSERT_NO_FATAL_FAILURE(StartTheRun(dialog));
    // Continue stays disabled while pages are being verified.
    EXPECT_FALSE(Control<QPushButton>(dialog, CVerifyDialog::kIdContinue)->isEnabled());
    // Two pages verified, one turn of the event loop each.
    for (int i = 0; i < 100 && dialog->Position().page < 3; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(dialog->Position().page, 3);
    Control<QPushButton>(dialog, CVerifyDialog::kIdClose)->click();
    // The dialog must survive the click itself, because the run is still inside a step.
    ASSERT_TRUE(dialog) << "Close only asks the run to stop";
    EXPECT_TRUE(dialog->IsRunning());
    EXPECT_TRUE(dialog->IsCancelRequested());
    EXPECT_EQ(dialog->Position().page, 3) << "no page step ran under Close";
    // Verify stays disabled while the dialog object exists, even though its run is ending.
    EXPECT_FALSE(Enabled(reportcmd::kVerify)) << "the dialog still exists";
    // Deferred deletes are delivered on each turn, because the dialog goes through deleteLater
    // after the run ends.
    for (int i = 0; i < 100 && dialog; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    EXPECT_FALSE(dialog);
    EXPECT_EQ(view->GetVerifyDialog(), nullptr);
    EXPECT_TRUE(Enabled(reportcmd::kVerify));
}

TEST_F(VerifyDialogTest, ACleanReportEndsWithNoStopsAndStartOverDisabled)
{
    // Both lines held no stops in the edge-case test, so the 3-page run ends without stopping.
    MakeRecordReport({{"Total:123 45:", {{"Colon1", kNum, 6, 3}}}, {"   1,234.50 ", {{"Amount", kNum, 2, 9, 2}}}},
                     3);
    CVerifyDialog* dialog = StartVerify();
    ASSERT_NE(dialog, nullptr);
    // With no stop, StartVerify returns only after the whole run has ended.
    EXPECT_FALSE(dialog->IsRunning());
    EXPECT_EQ(dialog->Position().kind, kVerifyNoStop);
    EXPECT_EQ(dialog->StopCount(), 0);
    EXPECT_EQ(Status(dialog), "Verify completed with no stops.");
    QPushButton* startOver = Control<QPushButton>(dialog, CVerifyDialog::kIdContinue);
    EXPECT_EQ(startOver->text(), "Start &Over");
    EXPECT_EQ(startOver->toolTip(), "Start verifying over from the top of the current report");
    // Start Over is disabled when the run found nothing, unlike a run that made stops.
    EXPECT_FALSE(startOver->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(dialog, CVerifyDialog::kIdIgnoreAll)->isEnabled());
    QProgressBar* progress = Control<QProgressBar>(dialog, CVerifyDialog::kIdProgress);
    // With 3 pages, well under 30000, no scaling applies: the maximum is 3, and the value reaches
    // 3 after the last page.
    EXPECT_EQ(progress->maximum(), 3);
    EXPECT_EQ(progress->value(), 3);
}

TEST_F(VerifyDialogTest, VerifyIsEnabledForADisplayedTemplateOrAnOpenBarAndOnlyOnce)
{
    MakeRecordReport(kEdgeRows);
    EXPECT_TRUE(Enabled(reportcmd::kVerify));
    // Hiding template 1 leaves no template displayed, so Verify has nothing to check.
    GetLevelArray()[1].SetVisible(false);
    EXPECT_FALSE(Enabled(reportcmd::kVerify)) << "no template displayed";
    // An open trap bar on template 1 makes it verifiable again even though it is hidden.
    view->OpenTrapBar(1);
    ASSERT_NE(view->GetTrapBar(), nullptr);
    EXPECT_TRUE(Enabled(reportcmd::kVerify)) << "the bar's template is verified";
    QPointer<CVerifyDialog> dialog = StartVerify();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(Enabled(reportcmd::kVerify)) << "one dialog at a time";
    // The first stop is F1's, read from the bar's working fields.
    EXPECT_EQ(dialog->Position().fieldName, "F1") << "the bar's fields as they stand";
    // The view owns the dialog: it goes with the view.
    view.reset();
    EXPECT_FALSE(dialog);
}
