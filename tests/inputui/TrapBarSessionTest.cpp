// The trap bar's editing session over a real field table and template
// array: defining a template with fixed, floating and variable-length
// fields, the live commit while editing, OK and Cancel, the checks on OK
// with their messages, moving templates between slots and the transfer of
// the working fields into the application's table.

#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "engine/AddressBlockList.h"
#include "engine/DisplayField.h"
#include "engine/FormulaField.h"
#include "engine/LevelArray.h"
#include "engine/LevelTypes.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"
#include "engine/TrapMask.h"
#include "inputui/TrapBarHost.h"
#include "inputui/TrapBarSession.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace tarnwick;

namespace {

// Records every host callback so the tests can check what the session told the application:
// repagination and modification counts, whether editing is open, how editing ended, and template
// renumberings in call order.
class RecordingHost : public ITrapBarHost {
public:
    void RepageReport() override { ++repaged; }
    void SetProfileModified() override { ++modified; }
    void RenumberTemplateInElementTree(int oldLevel, int newLevel) override { renumbered.emplace_back(oldLevel, newLevel); }
    void BeginTemplateEditing() override { editing = true; }
    void EndTemplateEditing(bool applied, int start, int now) override
    {
        editing = false;
        // Packs applied as 1 or 0 with the start and current slot, so one vector comparison checks
        // all three. OK on slot 2 that stayed there gives {1, 2, 2}, and the Cancel test expects
        // {0, 0, 0}.
        ended = {applied ? 1 : 0, start, now};
    }
    int repaged = 0;
    int modified = 0;
    bool editing = false;
    // Stays empty until EndTemplateEditing is called, so a comparison with it also proves the
    // session ended the edit.
    std::vector<int> ended;
    std::vector<std::pair<int, int>> renumbered;
};

// Passed as the second BeginEdit argument by every session these tests open.
constexpr int kSessionMaxTrap = 60;

// Each test gets a fresh level array, application table, host and report. The message service is
// swapped for a recording one so that shown boxes can be inspected and replies to questions can be
// queued.
class TrapBarSessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        // SetMessageService returns the service it replaces, and TearDown puts it back so later
        // tests do not keep reporting into this fixture's recorder.
        previous = SetMessageService(messages);
        app.SetMainTable(true);
        // The address block list is reached through a global accessor and outlives the fixture. It
        // is emptied before and after each test so that blocks added by one test cannot show up in
        // another.
        GetAddressBlockList().DeleteAll();
    }
    void TearDown() override
    {
        GetAddressBlockList().DeleteAll();
        SetMessageService(previous);
    }

    // A report of pages whose lines the test gives.
    CTrapBarSession::PageLines Pages()
    {
        // The lambda captures the fixture and looks the page up on each call, so a page replaced
        // after the session opened is seen by later loads. A page missing from the map reports
        // false.
        return [this](int page, std::vector<std::string>& lines) {
            const auto found = report.find(page);
            if (found == report.end())
                return false;
            lines = found->second;
            return true;
        };
    }
    PBox Selection(int startPage, int startLine, int endPage, int endLine)
    {
        PBox box;
        box.startPage = startPage;
        box.startLine = startLine;
        box.endPage = endPage;
        box.endLine = endLine;
        box.empty = false;
        return box;
    }
    // A session on slot `level` with the given samples (a fresh slot).
    std::unique_ptr<CTrapBarSession> Open(int level, std::vector<std::string> samples)
    {
        report[1] = std::move(samples);
        auto session = std::make_unique<CTrapBarSession>(levels, app, &host);
        session->BeginEdit(level, kSessionMaxTrap, Selection(1, 1, 1, static_cast<int>(report[1].size())), Pages());
        return session;
    }
    // Adds a character field to the application table at a template slot, line and start. The
    // width is used both for the field and for its display. The column is passed to AddField as
    // given.
    void AddAppField(const std::string& name, int level, int line, int start, int width, int column = -1)
    {
        std::unique_ptr<CTableField> field = std::make_unique<CRealField>(
            name, kFieldCharacter, width, 0, true, level, line, start, width, nullptr, false, nullptr, false);
        // ASSERT_TRUE inside a helper returns only from the helper, so a failed add is recorded
        // but the calling test keeps running.
        ASSERT_TRUE(app.AddField(field, column, width));
    }
    // Gives the string id of the newest message box, or 0 when none was shown. Tests stream it
    // after a failed OK or validation to show why it failed.
    unsigned LastMessage() const
    {
        const auto boxes = messages->boxes();
        return boxes.empty() ? 0 : boxes.back().stringId;
    }
    // Defines a saved template before any session opens, with lines samples of 40 'x' characters
    // each. This contrasts with Open, which starts on a fresh slot.
    void DefineSavedTemplate(int level, const std::string& name, const std::string& mask, int lines)
    {
        std::vector<std::string> samples(static_cast<size_t>(lines), std::string(40, 'x'));
        ASSERT_TRUE(levels[level].SetDefinition(level, name, mask, lines, samples, 0, false, 0, 0));
    }

    CLevelArray levels;
    CReportDB app;
    RecordingHost host;
    // Page number to its lines. It is read through Pages whenever a session loads samples.
    std::map<int, std::vector<std::string>> report;
    std::shared_ptr<RecordingMessageService> messages = std::make_shared<RecordingMessageService>();
    std::shared_ptr<IMessageService> previous;
};

} // namespace

TEST_F(TrapBarSessionTest, TwoLineTemplateWithFixedFloatingAndVariableFields)
{
    // Three sample lines give a working template of three lines.
    auto bar = Open(2, {"INVOICE 4711   NAME: John Smith", "  TOTAL   12.50", "  notes follow"});
    EXPECT_TRUE(host.editing);
    EXPECT_EQ(bar->Working().GetNoOfLines(), 3);
    bar->SetTrapText("INVOICE");
    bar->SetNameText("Invoice");
    // In "INVOICE 4711" the field starts at column 8, right after "INVOICE ", and spans the four
    // digits 8 to 11.
    ASSERT_TRUE(bar->DefineField(0, 8, 4));   // fixed: 4711
    // In "  TOTAL   12.50" the text "12.50" occupies columns 10 to 14, giving width 5.
    ASSERT_TRUE(bar->DefineField(1, 10, 5));  // fixed: 12.50
    WizardFieldDescription notes;
    notes.line = 2;
    notes.start = 2;
    notes.width = 12;
    notes.sampleText = "notes follow";
    notes.suggestedName = "Notes";
    notes.variableLength = true;
    notes.kind = 0;
    notes.widestLine = 40;
    // A separate name table is passed in so that later proposed names are checked against it. The
    // test expects the proposal to land there as well.
    CReportDB names;
    ASSERT_TRUE(bar->AddWizardField(names, notes));
    EXPECT_EQ(names.GetFieldCount(), 1) << "later names are tested against the added one";

    // ApplyTrap(true) writes the working template into the live slot while editing is still open.
    // The lines below check the live slot, not the saved one.
    bar->ApplyTrap(true);
    // The live slot holds the edited trap at once; the view shows the combined fields.
    EXPECT_EQ(levels[2].GetMask(), "INVOICE");
    ASSERT_NE(bar->GetReportDB(), nullptr);
    EXPECT_EQ(bar->GetReportDB()->GetFieldCount(), 3);
    EXPECT_EQ(levels[2].GetFixedFieldReach(), 2) << "fixed fields on lines 0 and 1";
    EXPECT_EQ(levels[2].GetVariableFields().size(), 1u);
    EXPECT_EQ(app.GetFieldCount(), 0) << "the application's table changes only on OK";

    ASSERT_TRUE(bar->OnOK()) << LastMessage();
    EXPECT_EQ(host.ended, (std::vector<int>{1, 2, 2}));
    EXPECT_EQ(levels[2].GetName(), "Invoice");
    ASSERT_EQ(app.GetFieldCount(), 3);
    // Unnamed fixed fields are named "eg_" plus their sample text. Numeric text makes a numeric
    // field, and "12.50" becomes "eg_12_50" with 2 decimals.
    const CTableField* number = app.FindField("eg_4711");
    ASSERT_NE(number, nullptr) << "named from its sample text";
    EXPECT_EQ(number->GetType(), kFieldNumeric);
    const CTableField* total = app.FindField("eg_12_50");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->GetDecimals(), 2);
    const CTableField* memo = app.FindField("Notes");
    ASSERT_NE(memo, nullptr);
    EXPECT_TRUE(memo->HasVariableInfo());
    EXPECT_EQ(memo->GetType(), kFieldMemo);
    // After OK the session no longer offers a combined view table.
    EXPECT_EQ(bar->GetReportDB(), nullptr);
    EXPECT_TRUE(levels.GetRelationsOn());
    // Columns are 1..n in template, line and start order.
    for (int i = 0; i < app.GetDisplayFieldCount(); ++i)
        EXPECT_EQ(app.GetDisplayFieldAt(i)->GetColumn(), i + 1);
}

TEST_F(TrapBarSessionTest, FloatingFieldIsAnchoredToTheTrap)
{
    auto bar = Open(1, {"   NAME:  John Smith"});
    // The leading spaces are part of the trap, matching columns 0 to 7 of the sample. The field
    // then starts at column 10 and covers "John Smith".
    bar->SetTrapText("   NAME:"); // over its columns of the sample line
    bar->SetNameText("Person");
    ASSERT_TRUE(bar->DefineField(0, 10, 10));
    ASSERT_TRUE(bar->SetFloatingTrap(true));
    bar->ApplyTrap(true);
    const CDisplayField* field = bar->WorkFields().GetDisplayFieldAt(0);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->IsFloating());
    EXPECT_TRUE(levels[1].IsFloating());
    ASSERT_TRUE(bar->OnOK()) << LastMessage();
    // The sample-text name keeps the space, so the applied field is "eg_John Smith".
    const CDisplayField* applied = app.FindDisplayField("eg_John Smith");
    ASSERT_NE(applied, nullptr);
    EXPECT_TRUE(applied->IsFloating());
}

TEST_F(TrapBarSessionTest, CancelPutsTheSavedTemplateBackAndLeavesTheFieldTable)
{
    DefineSavedTemplate(1, "Header", "HEAD", 1);
    AddAppField("Amount", 1, 0, 5, 6);
    // With no samples given, the working fields still come from the application's table: the one
    // field of the saved slot 1.
    auto bar = Open(1, {});
    EXPECT_EQ(bar->WorkFields().GetFieldCount(), 1);
    bar->SetTrapText("CHANGED");
    bar->RemoveAllFields();
    // Committing live overwrites slot 1's mask, so the Cancel below has to restore it from the
    // state saved when editing began.
    bar->ApplyTrap(true);
    EXPECT_EQ(levels[1].GetMask(), "CHANGED");
    bar->OnCancel();
    EXPECT_EQ(levels[1].GetMask(), "HEAD");
    EXPECT_EQ(levels[1].GetName(), "Header");
    ASSERT_EQ(app.GetFieldCount(), 1);
    EXPECT_NE(app.FindField("Amount"), nullptr);
    // A cancelled edit reports no profile change, and EndTemplateEditing gets applied 0 with both
    // slots 0.
    EXPECT_EQ(host.modified, 0);
    EXPECT_EQ(host.ended, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(bar->GetReportDB(), nullptr);
}

TEST_F(TrapBarSessionTest, OkChangesEachFieldOnceAndKeepsNamesAndColumns)
{
    DefineSavedTemplate(1, "Lines", "ITEM", 2);
    DefineSavedTemplate(3, "Other", "OTHER", 1);
    AddAppField("Other1", 3, 0, 0, 5);
    AddAppField("Qty", 1, 0, 5, 3);
    AddAppField("Gone", 1, 1, 0, 4); // its sample line goes away
    auto bar = Open(1, {});
    bar->SetTrapText("ITEM");
    // The field is re-marked at the same line and start: wider, default-named.
    ASSERT_TRUE(bar->RemoveField("Qty"));
    ASSERT_TRUE(bar->DefineField(0, 5, 6));
    bar->SetSampleCount(1);
    bar->ApplyTrap(true);
    ASSERT_NE(bar->GetReportDB(), nullptr);
    // The combined view includes fields of other templates, here slot 3, alongside the working
    // ones.
    EXPECT_NE(bar->GetReportDB()->FindField("Other1"), nullptr) << "other templates' fields are shown while editing";
    ASSERT_TRUE(bar->OnOK()) << LastMessage();
    // The two survivors are Qty with its new width and Other1 of slot 3. Gone was dropped with its
    // line.
    ASSERT_EQ(app.GetFieldCount(), 2);
    const CDisplayField* qty = app.FindDisplayField("Qty");
    ASSERT_NE(qty, nullptr) << "the existing field's name is kept";
    EXPECT_EQ(qty->GetWidth(), 6);
    EXPECT_EQ(app.FindField("Gone"), nullptr) << "fields of removed sample lines are removed";
    EXPECT_NE(app.FindField("Other1"), nullptr);
}

TEST_F(TrapBarSessionTest, OkNeverTransfersAFieldWithTheHiddenMarker)
{
    DefineSavedTemplate(1, "Lines", "ITEM", 1);
    AddAppField("Qty", 1, 0, 5, 3);
    auto bar = Open(1, {});
    bar->SetTrapText("ITEM");
    // Hidden by a selection that never ended.
    bar->WorkFields().FindDisplayField("Qty")->SetLevel(kNoLevel);
    ASSERT_TRUE(bar->OnOK()) << LastMessage();
    const CDisplayField* qty = app.FindDisplayField("Qty");
    ASSERT_NE(qty, nullptr);
    EXPECT_EQ(qty->GetField()->GetLevel(), 1);
    EXPECT_EQ(qty->GetOffset(), 5);
    EXPECT_EQ(qty->GetWidth(), 3);
}

TEST_F(TrapBarSessionTest, NewFieldsArePlacedBeforeTheFieldThatFollowsThem)
{
    AddAppField("A1", 1, 0, 0, 2, 1);
    AddAppField("B2", 2, 0, 0, 2, 2);
    AddAppField("New1", 1, 1, 3, 2, 1100 + 1000 + 3);
    AddAppField("New0", 1, 0, 5, 2, 1000 + 1000 + 5);
    CTrapBarSession::RenumberDisplayColumns(app);
    std::vector<std::string> order;
    for (int i = 0; i < app.GetDisplayFieldCount(); ++i)
        order.push_back(app.GetDisplayFieldAt(i)->GetField()->GetName());
    EXPECT_EQ(order, (std::vector<std::string>{"A1", "New0", "New1", "B2"}));
    // Renumbering leaves the columns dense, from 1 to the number of display fields.
    for (int i = 0; i < app.GetDisplayFieldCount(); ++i)
        EXPECT_EQ(app.GetDisplayFieldAt(i)->GetColumn(), i + 1);
}

TEST_F(TrapBarSessionTest, DefinitionChecksAndTheirMessages)
{
    DefineSavedTemplate(4, "Taken", "TAKEN", 1);
    // A one-character trap string made of the trap digit marker, used where a trap must yield no
    // name.
    const std::string digit(1, static_cast<char>(kTrapDigit));
    struct Case {
        const char* what;
        std::function<void(CTrapBarSession&)> edit;
        unsigned message;
    };
    const Case cases[] = {
        {"trap line 0", [](CTrapBarSession& b) { b.SetTrapLineText("0"); }, trapmsg::kInvalidValue},
        {"trap line 100", [](CTrapBarSession& b) { b.SetTrapLineText("100"); }, trapmsg::kInvalidValue},
        {"trap line past the samples", [](CTrapBarSession& b) { b.SetTrapLineText("3"); }, trapmsg::kTrapLineOutside},
        {"blank trap", [](CTrapBarSession& b) { b.SetTrapText(""); }, trapmsg::kEmptyTrap},
        {"postal trap on the page header", [](CTrapBarSession& b) {
             b.SetTrapText("<ZIP>");
             b.SetPageHeader(true);
         }, trapmsg::kZipOnPageHeader},
        {"postal trap without a field per line", [](CTrapBarSession& b) { b.SetTrapText("<ZIP>"); },
         trapmsg::kZipFieldPerLine},
        {"postal fields not aligned", [](CTrapBarSession& b) {
             b.SetTrapText("<ZIP>");
             b.RemoveAllFields();
             b.DefineField(0, 10, 5);
             // Both fields start at column 10, but their widths of 5 and 6 differ.
             b.DefineField(1, 10, 6);
         }, trapmsg::kZipNotAligned},
        {"illegal name", [](CTrapBarSession& b) { b.SetNameText("a.b"); }, trapmsg::kIllegalName},
        {"no name to be had", [digit](CTrapBarSession& b) {
             b.SetNameText("");
             b.SetTrapText(digit + digit);
         }, trapmsg::kNameRequired},
        {"name in use", [](CTrapBarSession& b) { b.SetNameText("taken"); }, trapmsg::kTemplateNameUsed},
        {"no fields, answered No", [](CTrapBarSession& b) { b.RemoveAllFields(); }, trapmsg::kNoFields},
        {"floating trap not matching its sample", [](CTrapBarSession& b) {
             b.SetTrapText("NOPE");
             b.SetFloatingTrap(true);
         }, trapmsg::kFloatingMustMatch},
        {"overlapping fields", [](CTrapBarSession& b) {
             b.DefineField(0, 5, 10);
             b.DefineField(0, 8, 5);
         }, trapmsg::kNextFieldLimits},
    };
    for (const Case& c : cases) {
        levels[1].Clear();
        auto bar = Open(1, {"HEADER 12345", "second line"});
        bar->SetTrapText("HEADER");
        bar->SetNameText("Good");
        ASSERT_TRUE(bar->DefineField(0, 0, 3));
        c.edit(*bar);
        // The "no fields" question is answered No, which makes validation fail with kNoFields.
        messages->queueReply(IDNO);
        const size_t before = messages->boxes().size();
        EXPECT_FALSE(bar->ValidateDefinition()) << c.what;
        // Every failure must show at least one new box, not just return false.
        ASSERT_GT(messages->boxes().size(), before) << c.what;
        EXPECT_EQ(LastMessage(), c.message) << c.what;
        // Cancel restores slot 1 before the next case clears and reopens it.
        bar->OnCancel();
    }
    const auto boxes = messages->boxes();
    // The last case run is the overlap case. Its field at start 5 is followed by one at start 8,
    // so the message names the limit 8 - 5 = 3.
    const auto overlap = boxes.back();
    EXPECT_NE(overlap.text.find("limits the width to 3"), std::string::npos) << overlap.text;
}

TEST_F(TrapBarSessionTest, NamesFromTheTrapAndSuggestions)
{
    auto bar = Open(1, {"STATEMENT OF ACCOUNT 42"});
    bar->SetTrapText("STATEMENT OF ACCOUNT");
    bar->SetNameText("");
    ASSERT_TRUE(bar->DefineField(0, 21, 2));
    // With the name box empty, validation takes the trap text as the template name.
    ASSERT_TRUE(bar->ValidateDefinition()) << LastMessage();
    EXPECT_EQ(bar->Working().GetName(), "STATEMENT OF ACCOUNT");

    const std::string digit(1, static_cast<char>(kTrapDigit));
    bar->SetTrapText(digit);
    bar->SetNameText("  ");
    // A trap of only the digit marker gives no name, and a blank name box is refused. The box is
    // then filled with a suggestion, so the second check passes.
    EXPECT_FALSE(bar->ValidateName());
    EXPECT_EQ(LastMessage(), trapmsg::kNameRequired);
    EXPECT_EQ(bar->NameText(), "Template1") << "the box gets a suggestion";
    EXPECT_TRUE(bar->ValidateName());
}

TEST_F(TrapBarSessionTest, NoFieldsAnsweredYesGoesOn)
{
    auto bar = Open(1, {"HEADER"});
    bar->SetTrapText("HEADER");
    bar->SetNameText("Head");
    // Answering Yes to the no-fields question lets a definition without fields pass.
    messages->queueReply(IDYES);
    EXPECT_TRUE(bar->ValidateDefinition());
}

TEST_F(TrapBarSessionTest, PostalTrapWithAlignedFieldsValidates)
{
    auto bar = Open(1, {"          12345", "          54321"});
    bar->SetTrapText("<ZIP>");
    bar->SetNameText("Zip");
    // Both fields start at column 10 with width 5, one per sample line. This is the alignment the
    // postal trap needs.
    ASSERT_TRUE(bar->DefineField(0, 10, 5));
    ASSERT_TRUE(bar->DefineField(1, 10, 5));
    EXPECT_TRUE(bar->ValidateTrap(true, false)) << LastMessage();
    EXPECT_EQ(bar->Working().GetMask(), "<ZIP>");
    // A postal trap refuses floating with its own message and leaves floating off.
    EXPECT_FALSE(bar->SetFloatingTrap(true));
    EXPECT_EQ(LastMessage(), trapmsg::kZipWithFloating);
    EXPECT_FALSE(bar->IsFloatingTrapOn());
}

TEST_F(TrapBarSessionTest, PageHeaderMovesTheTemplateAndCancelRestoresBothSlots)
{
    DefineSavedTemplate(3, "Report Title", "TITLE", 1);
    levels.GetRegion().startLevel = 3;
    auto bar = Open(3, {});
    bar->SetTrapText("TITLE");
    // Turning the page header on moves the template from slot 3 to slot 0. The region start
    // follows it, and the host is asked to repaginate.
    bar->SetPageHeader(true);
    EXPECT_EQ(bar->EditIndex(), 0);
    EXPECT_EQ(levels[0].GetMask(), "TITLE");
    EXPECT_FALSE(levels[3].IsUsed());
    EXPECT_EQ(levels.GetRegion().startLevel, 0);
    EXPECT_GE(host.repaged, 1) << "the page header template decides where pages start";
    // Cancel has to restore both slots and the region start, not just the slot being edited.
    bar->OnCancel();
    EXPECT_FALSE(levels[0].IsUsed());
    EXPECT_EQ(levels[3].GetMask(), "TITLE");
    EXPECT_EQ(levels.GetRegion().startLevel, 3);
}

TEST_F(TrapBarSessionTest, TargetSlotNeverOverwritesANamelessTemplate)
{
    DefineSavedTemplate(0, "Page", "PAGE", 1);
    DefineSavedTemplate(1, "x", "NAMELESS", 1);
    levels[1].SetName("");
    auto bar = Open(0, {});
    // Opening slot 0 shows the page header switch as on.
    EXPECT_TRUE(bar->IsPageHeaderOn());
    bar->SetPageHeader(false);
    // Leaving the page header moves the template to the first slot that can take it. Slot 1 is
    // skipped because it holds a template without a name, so slot 2 is used.
    EXPECT_EQ(bar->EditIndex(), 2) << "slot 1 holds a template without a name";
    EXPECT_EQ(levels[1].GetMask(), "NAMELESS");
    EXPECT_EQ(levels[2].GetMask(), "PAGE");
    bar->SetTrapText("PAGE 1");
    bar->ApplyTrap(true);
    EXPECT_EQ(bar->EditIndex(), 2) << "once moved it keeps its slot";
}

TEST_F(TrapBarSessionTest, MovingCarriesCalculatedFieldsAndAddressBlocks)
{
    DefineSavedTemplate(3, "Title", "TITLE", 1);
    AddAppField("TitleText", 3, 0, 0, 5);
    std::unique_ptr<CTableField> formula = std::make_unique<CFormulaField>("Calc", kFieldCharacter, 10, 0, true);
    // The calculated field is put on slot 3 through its CCalcField base, so the move is expected
    // to carry it too.
    static_cast<CCalcField*>(formula.get())->SetLevel(3);
    ASSERT_TRUE(app.AddField(formula));
    auto block = std::make_unique<CAddressBlock>();
    block->SetLevel(3);
    CAddressBlock* added = GetAddressBlockList().Add(std::move(block));

    auto bar = Open(3, {});
    bar->SetTrapText("TITLE");
    bar->SetPageHeader(true);
    // OK after moving from slot 3 to 0 relevels the table field, the calculated field and the
    // address block. The host gets exactly one renumbering, from 3 to 0.
    ASSERT_TRUE(bar->OnOK()) << LastMessage();
    EXPECT_EQ(app.FindField("Calc")->GetLevel(), 0);
    EXPECT_EQ(app.FindField("TitleText")->GetLevel(), 0);
    EXPECT_EQ(added->GetLevel(), 0);
    EXPECT_EQ(host.renumbered, (std::vector<std::pair<int, int>>{{3, 0}}));
}

TEST_F(TrapBarSessionTest, SelectionEndingInAGapRowEndsAtTheLastReportLine)
{
    report[1] = {"one", "two"};
    report[2] = {"three", "four", "five"};
    CTrapBarSession bar(levels, app, &host);
    bar.BeginEdit(1, kSessionMaxTrap, Selection(1, 2, 2, 7), Pages()); // row 7 of page 2 is a gap row
    ASSERT_EQ(bar.Working().GetNoOfLines(), 4);
    EXPECT_EQ(bar.Working().GetSampleLine(0), "two");
    EXPECT_EQ(bar.Working().GetSampleLine(3), "five");
    CTrapBarSession blank(levels, app, &host);
    // A default PBox starts the template with one sample of 1000 spaces.
    blank.BeginEdit(5, kSessionMaxTrap, PBox{}, Pages());
    EXPECT_EQ(blank.Working().GetSampleLine(0), std::string(1000, ' ')) << "no selection: one blank sample";
}

TEST_F(TrapBarSessionTest, FieldLimitsRefuseTheFieldWithTheirMessage)
{
    // 254 fields already in slot 5 leave room for exactly one more. The first DefineField succeeds
    // and the second is refused with kTooManyFields.
    for (int i = 0; i < 254; ++i)
        AddAppField("F" + std::to_string(i), 5, 0, i, 1);
    auto bar = Open(1, {"HEADER"});
    EXPECT_TRUE(bar->DefineField(0, 0, 1));
    EXPECT_FALSE(bar->DefineField(0, 2, 1));
    EXPECT_EQ(LastMessage(), trapmsg::kTooManyFields);
    // A width of 300 is cut to 254, but the count limit refuses the field before the width
    // matters.
    EXPECT_FALSE(bar->DefineField(0, 4, 300)) << "truncated to 254, then refused by the count";
}

TEST_F(TrapBarSessionTest, FloatingOffShortensOverlappingFields)
{
    auto bar = Open(1, {"AAAA BBBB CCCC"});
    // The field at start 0 with width 8 runs into the field at start 5.
    ASSERT_TRUE(bar->DefineField(0, 0, 8));
    ASSERT_TRUE(bar->DefineField(0, 5, 4));
    ASSERT_TRUE(bar->DefineField(0, 10, 4));
    // Turning floating off still succeeds, but it shortens the overlapping field to 5 - 0 = 5 and
    // says so.
    EXPECT_TRUE(bar->SetFloatingTrap(false));
    EXPECT_EQ(LastMessage(), trapmsg::kWidthShortened);
    EXPECT_EQ(bar->WorkFields().FindDisplayField("L1R000C000")->GetWidth(), 5);
}

TEST_F(TrapBarSessionTest, FieldEdgeCorrectionsStayWithinTheirLimits)
{
    auto bar = Open(1, {"HEADER 12345"});
    ASSERT_TRUE(bar->DefineField(0, 7, 5));
    // This is the default name the field at start 7 received.
    const std::string name = "L1R000C007";
    const struct {
        bool left;
        int delta;
        bool done;
        int start, width;
    } cases[] = {
        {false, 2, true, 7, 7},     // right edge out
        {false, -6, true, 7, 1},    // down to width 1
        {false, -1, false, 7, 1},   // not below 1
        {true, 3, true, 4, 4},      // left edge out: start moves left, width grows
        {true, 5, false, 4, 4},     // the start would fall before column 0
        {false, 251, false, 4, 4},  // not beyond 254
        {false, 250, true, 4, 254},
    };
    for (const auto& c : cases) {
        const bool done = c.left ? bar->MoveFieldLeftEdge(name, c.delta) : bar->ResizeFieldRight(name, c.delta);
        EXPECT_EQ(done, c.done) << c.left << " " << c.delta;
        const CDisplayField* field = bar->WorkFields().FindDisplayField(name);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GetOffset(), c.start) << c.left << " " << c.delta;
        EXPECT_EQ(field->GetWidth(), c.width) << c.left << " " << c.delta;
    }
}

TEST_F(TrapBarSessionTest, ProposedFieldsTakeExistingPlacesAndOnlyValidNames)
{
    DefineSavedTemplate(1, "Lines", "ITEM", 1);
    AddAppField("Quantity", 1, 0, 5, 3, 7);
    auto bar = Open(1, {});
    bar->RemoveAllFields();
    CReportDB names;
    WizardFieldDescription atExisting;
    atExisting.line = 0;
    atExisting.start = 5;
    atExisting.width = 4;
    atExisting.type = kFieldNumeric;
    atExisting.suggestedName = "Other";
    ASSERT_TRUE(bar->AddWizardField(names, atExisting));
    const CDisplayField* kept = bar->WorkFields().FindDisplayField("Quantity");
    ASSERT_NE(kept, nullptr) << "a proposal at an existing field's place keeps its name";
    EXPECT_EQ(kept->GetColumn(), 7);
    EXPECT_EQ(kept->GetField()->GetType(), kFieldNumeric);

    WizardFieldDescription badName;
    badName.line = 0;
    badName.start = 12;
    badName.width = 6;
    badName.sampleText = "Net Amount";
    // The suggestion is not a valid field name, so the field is named from its sample text as
    // "eg_Net Amount".
    badName.suggestedName = "_hidden[x]";
    ASSERT_TRUE(bar->AddWizardField(names, badName));
    EXPECT_NE(bar->WorkFields().FindDisplayField("eg_Net Amount"), nullptr)
        << "a name that is no valid field name is not taken";
    WizardFieldDescription sameText = badName;
    sameText.start = 20;
    // With the same text and no suggestion, the sample-text name is already taken. A letter name,
    // "A", is used instead.
    sameText.suggestedName.clear();
    ASSERT_TRUE(bar->AddWizardField(names, sameText));
    EXPECT_NE(bar->WorkFields().FindDisplayField("A"), nullptr) << "the text name is in use: a letter name";
}

TEST_F(TrapBarSessionTest, TrapLineRangeAfterNewSamples)
{
    auto bar = Open(1, {"one", "two", "three"});
    // Trap line text counts from 1, so "3" is stored as index 2.
    bar->SetTrapLineText("3");
    EXPECT_EQ(bar->Working().GetTrapLine(), 2);
    report[1] = {"only"};
    PBox box;
    box.startPage = box.endPage = 1;
    box.startLine = box.endLine = 1;
    box.empty = false;
    ASSERT_TRUE(bar->LoadSamplesFromSelection(box, Pages()));
    // After reloading with a single sample, index 2 is out of range, so the check pulls the trap
    // line back to the first line.
    bar->CheckTrapLineRange();
    EXPECT_EQ(bar->TrapLineText(), "1");
    EXPECT_EQ(bar->Working().GetTrapLine(), 0);
    bar->SetTrapLineText("x");
    // Text that is not a number shows kInvalidValue and puts back the last valid text, "1".
    bar->CheckTrapLineRange();
    EXPECT_EQ(LastMessage(), trapmsg::kInvalidValue);
    EXPECT_EQ(bar->TrapLineText(), "1");
}
