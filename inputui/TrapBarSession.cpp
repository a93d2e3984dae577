/*
 * Holds the state of one template edit and carries it from opening to OK or Cancel. BeginEdit
 * copies the slot into m_saved and m_working and copies that template's report fields into the
 * working table m_work. It also records how many fields and record bytes the other templates use.
 * Control setters and field edits change only these copies and call ScheduleUpdate; the installed
 * scheduler later calls OnTimer, whose ApplyTrap validates quietly, commits m_working into the
 * level array (moving it to another slot if needed), repages and rebuilds the combined table. OnOK
 * validates strictly and merges the working fields into the application table; OnCancel puts
 * m_saved back.
 */
#include "inputui/TrapBarSession.h"

#include "core/FieldNames.h"
#include "core/Formatter.h"
#include "core/Messages.h"
#include "core/PostalLine.h"
#include "core/Win1252.h"
#include "engine/AddressBlockList.h"
#include "engine/DisplayField.h"
#include "engine/ElementTreeRenames.h"
#include "engine/FieldReferences.h"
#include "engine/FieldUpkeep.h"
#include "engine/LevelArray.h"
#include "engine/TableField.h"
#include "engine/TemplateFieldLists.h"
#include "engine/VariableInfo.h"
#include "inputui/TrapBarHost.h"
#include "inputui/TrapEditText.h"
#include "inputui/TrapFieldNames.h"
#include "inputui/TrapTemplateNames.h"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace tarnwick {

namespace {

// Names are cut to this length both when the edit opens and in SetNameText.
constexpr int kMaxNameChars = 31;
// ValidateTrap reads at most this many characters of the trap text before turning it into a mask.
constexpr int kMaxTrapTextChars = 1255;
constexpr int kMaxWidth = kMaxTemplateWidth;
// Width of the one all-blank sample line that SetBlankSample installs when there are no samples.
constexpr int kBlankSampleLength = 1000;
constexpr int kMaxSamplesShown = 64;

// A stop message with only an OK button; most refusals in the session go through it.
void Stop(unsigned id)
{
    ShowMessage(MB_OK | MB_ICONSTOP, id);
}

// Strips spaces only, not tabs, from both ends: "  ab " gives "ab", and an all-blank text gives an
// empty string.
std::string TrimBlanks(std::string_view text)
{
    size_t first = 0;
    size_t last = text.size();
    while (first < last && text[first] == ' ')
        ++first;
    while (last > first && text[last - 1] == ' ')
        --last;
    return std::string(text.substr(first, last - first));
}

// Strips trailing spaces only; leading blanks are kept, so column positions inside the text do not
// shift.
std::string TrimTrailing(std::string_view text)
{
    size_t last = text.size();
    while (last > 0 && text[last - 1] == ' ')
        --last;
    return std::string(text.substr(0, last));
}

// Half-open ranges: a field at 5 of width 3 (columns 5..7) does not overlap one at 8 of width 2,
// but one at 5 of width 4 shares column 8 with it.
bool Overlaps(int startA, int widthA, int startB, int widthB)
{
    return startA < startB + widthB && startB < startA + widthA;
}

// The report fields of a table in display order.
std::vector<CDisplayField*> RealDisplays(const CReportDB& table)
{
    std::vector<CDisplayField*> out;
    for (int i = 0; i < table.GetDisplayFieldCount(); ++i) {
        CDisplayField* d = table.GetDisplayFieldAt(i);
        // Null entries and fields whose IsReal is false are skipped, so every pointer returned has
        // a real field behind it.
        if (d && d->GetField() && d->GetField()->IsReal())
            out.push_back(d);
    }
    return out;
}

// Trims blanks and then accepts at most nine digits, which keeps from_chars inside int range. " 12
// " gives 12; "1a" fails because the parse stops short of the end; "-1" parses but fails the value
// >= 0 test.
bool ParseUnsigned(std::string_view text, int& value)
{
    const std::string t = TrimBlanks(text);
    if (t.empty() || t.size() > 9)
        return false;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
    return ec == std::errc() && end == t.data() + t.size() && value >= 0;
}

} // namespace

CTrapBarSession::CTrapBarSession(CLevelArray& levels, CReportDB& app, ITrapBarHost* host, CTrapDisplayChars chars)
    : m_levels(levels), m_app(app), m_host(host), m_chars(chars)
{
}

CTrapBarSession::~CTrapBarSession() = default;

// ---- Opening ----

void CTrapBarSession::BeginEdit(int index, int maxTrapLength, const PBox& selection, const PageLines& pages)
{
    // While this is set, SetTrapLineText only stores its text, so controls filled during opening
    // trigger no validation.
    m_initialising = true;
    // A trap length below 2 is raised to 2.
    m_maxTrapLength = std::max(maxTrapLength, 2);
    // An out-of-range slot is clamped. m_startIndex stays the slot the template came from, while
    // m_editIndex follows the template if CommitTemplate moves it.
    m_startIndex = m_editIndex = std::clamp(index, 0, CLevelArray::GetSize() - 1);
    m_repaged = m_movedOff = m_fieldsChanged = m_combinedCurrent = false;
    // During the edit only the edited template is visible, and relations are off.
    ShowOnly(m_editIndex);

    // m_saved is what Cancel and WithCommittedTemplates put back; m_working is the copy that every
    // edit changes.
    m_saved = m_levels[m_editIndex];
    m_working = m_levels[m_editIndex];

    // Slot 0 is the page header template. The switch can be used when slot 0 itself is edited or
    // when slot 0 has no lines yet.
    m_pageHeader = m_editIndex == 0;
    m_pageHeaderEnabled = m_editIndex == 0 || m_levels[0].GetNoOfLines() <= 0;
    m_floatingTrap = m_working.IsFloating();
    m_nameText = m_working.GetName().substr(0, kMaxNameChars);

    // Existing samples are kept; otherwise the selected report lines are taken; failing that, one
    // blank line is used, so the trap line always has a sample line to read.
    if (m_working.GetSampleCount() > 0)
        SetSampleCount(m_working.GetSampleCount());
    else if (selection.empty || !LoadSamplesFromSelection(selection, pages))
        SetBlankSample();

    // The trap text is kept in display characters and fitted to the maximum trap length.
    m_trapText = FitTrapText(m_chars.ToDisplay(m_working.GetMask()), m_maxTrapLength);

    // The working table holds copies of the template's report fields; the
    // other templates' share of the limits is what the application's table
    // uses without them.
    m_work.RemoveAllFields();
    int copied = 0;
    int copiedUser = 0;
    int copiedInternal = 0;
    // Only this template's fields are copied. Only the ones actually added are counted, and those
    // counts are subtracted from the application totals below.
    for (CDisplayField* display : RealDisplays(m_app)) {
        const CTableField& field = *display->GetField();
        if (field.GetLevel() != m_editIndex)
            continue;
        if (m_work.AddFieldCopy(*display)) {
            ++copied;
            copiedUser += field.GetOutputSize(true);
            if (IsInternalField(field))
                copiedInternal += field.GetStorageSize(true);
        }
    }
    // Limits are recomputed before the totals are read. Example: the application has 40 fields and
    // 6 were copied, so m_otherFieldCount is 34, and DefineField refuses once the working count
    // plus 34 reaches kMaxUserFields.
    m_app.ComputeLimits();
    m_otherFieldCount = m_app.GetFieldCount() - copied;
    m_otherUserBytes = m_app.GetUserRecordSize() - copiedUser;
    m_otherInternalBytes = m_app.GetInternalRecordSize() - copiedInternal;

    // The trap line is stored 0-based and shown 1-based.
    m_trapLineText = std::to_string(m_working.GetTrapLine() + 1);
    if (m_host)
        m_host->BeginTemplateEditing();
    // m_active lets OnTimer, OnOK and OnCancel act; it stays set until OK succeeds or Cancel runs.
    m_active = true;
    RecomputeFloatingFields();
    ScheduleUpdate(0);
    m_initialising = false;
}

// Returns false and leaves the samples unchanged when the selection is empty, there is no page
// reader, a page cannot be read, or no line results.
bool CTrapBarSession::LoadSamplesFromSelection(const PBox& selection, const PageLines& pages)
{
    if (selection.empty || !pages)
        return false;
    std::vector<std::string> samples;
    for (int page = selection.startPage; page <= selection.endPage; ++page) {
        std::vector<std::string> lines;
        if (!pages(page, lines))
            return false;
        const int first = page == selection.startPage ? selection.startLine : 1;
        // Rows below the page's report lines are gap rows: the selection ends
        // at the last report line above them.
        const int pageLines = static_cast<int>(lines.size());
        const int last = page == selection.endPage ? std::min(selection.endLine, pageLines) : pageLines;
        // max(first, 1) guards against a startLine of zero or below.
        for (int line = std::max(first, 1); line <= last; ++line)
            samples.push_back(lines[static_cast<size_t>(line - 1)]);
    }
    if (samples.empty())
        return false;
    // The old samples are replaced only after every page has been read, so a failed read keeps
    // them.
    m_working.ClearSampleLines();
    for (std::string& sample : samples)
        m_working.AddSampleLine(std::move(sample));
    SetSampleCount(m_working.GetSampleCount());
    return true;
}

void CTrapBarSession::SetSampleCount(int n)
{
    // The template's line count is the sample count.
    m_working.SetNoOfLines(n);
}

void CTrapBarSession::SetBlankSample()
{
    m_working.ClearSampleLines();
    m_working.AddSampleLine(std::string(kBlankSampleLength, ' '));
    SetSampleCount(1);
}

// ---- Controls ----

void CTrapBarSession::SetNameText(std::string text)
{
    if (static_cast<int>(text.size()) > kMaxNameChars)
        text.resize(kMaxNameChars);
    m_nameText = std::move(text);
}

void CTrapBarSession::SetTrapText(std::string_view displayText)
{
    // The text is fitted by FitTrapText to the current maximum trap length.
    m_trapText = FitTrapText(displayText, m_maxTrapLength);
}

void CTrapBarSession::SetTrapLineText(std::string text)
{
    // Unlike the other setters, a trap line change validates at once (with messages), re-anchors
    // floating fields, and delays the re-evaluation by 500 ms instead of 0.
    m_trapLineText = std::move(text);
    if (m_initialising)
        return;
    ValidateTrap(false, false);
    RecomputeFloatingFields();
    ScheduleUpdate(500);
}

void CTrapBarSession::SetPageHeader(bool on)
{
    // Turning the switch on is ignored while it is disabled; turning it off is always allowed.
    // Either change applies at once with strict validation.
    if (!m_pageHeaderEnabled && on)
        return;
    m_pageHeader = on;
    ApplyTrap(false);
}

bool CTrapBarSession::SetFloatingTrap(bool on)
{
    // Turning the switch on is refused for a postal trap, or when a variable-length field lies on
    // the trap line. Turning it off resolves overlaps that floating fields were allowed to have.
    m_floatingTrap = on;
    if (on) {
        if (IsPostalTrap()) {
            Stop(trapmsg::kZipWithFloating);
            m_floatingTrap = false;
            return false;
        }
        for (CDisplayField* display : RealDisplays(m_work)) {
            if (display->GetVariableInfo() && display->GetLine() == m_working.GetTrapLine()) {
                Stop(trapmsg::kVariableNotFloating);
                m_floatingTrap = false;
                return false;
            }
        }
    } else {
        // Each overlapping pair on one line is resolved. Example: a at 10 of width 8 and b at 14
        // are cut so that a has width 4. When both start in one column, a at 10 of width 6 and b
        // at 10 of width 2 make a start at 12 with width 4.
        bool shortened = false;
        const std::vector<CDisplayField*> fields = RealDisplays(m_work);
        for (CDisplayField* a : fields) {
            for (CDisplayField* b : fields) {
                if (a == b || a->GetLine() != b->GetLine() ||
                    !Overlaps(a->GetOffset(), a->GetWidth(), b->GetOffset(), b->GetWidth()))
                    continue;
                if (a->GetOffset() < b->GetOffset()) {
                    a->SetWidth(b->GetOffset() - a->GetOffset());
                    shortened = true;
                } else if (a->GetOffset() == b->GetOffset() && a->GetWidth() >= b->GetWidth() && a != b &&
                           (a->GetWidth() > b->GetWidth() || a < b)) {
                    // Both start in one column: the narrower keeps its place and
                    // the wider starts where it ends, keeping its own end.
                    const int end = a->GetOffset() + a->GetWidth();
                    const int newStart = b->GetOffset() + b->GetWidth();
                    if (end > newStart) {
                        a->SetOffset(newStart);
                        a->SetWidth(end - newStart);
                    } else {
                        a->SetWidth(1);
                        a->SetOffset(newStart);
                    }
                    shortened = true;
                }
            }
        }
        if (shortened)
            Stop(trapmsg::kWidthShortened);
    }
    // After either direction the trap is validated non-strictly, anchors are recomputed and an
    // update is scheduled.
    ValidateTrap(false, false);
    RecomputeFloatingFields();
    ScheduleUpdate(0);
    return true;
}

// ---- Trap ----

bool CTrapBarSession::ReadTrapLine(bool quiet)
{
    int value = 0;
    // Only 1..99 is accepted; the value is stored 0-based.
    if (ParseUnsigned(m_trapLineText, value) && value >= 1 && value <= 99) {
        m_working.SetTrapLine(value - 1);
        return true;
    }
    if (!quiet)
        Stop(trapmsg::kInvalidValue);
    return false;
}

// Unlike ReadTrapLine this always leaves a usable value. Invalid text shows a message and becomes
// 1, and a line beyond the template's lines silently becomes 1. Example: "7" with 5 sample lines
// gives 1.
void CTrapBarSession::CheckTrapLineRange()
{
    int value = 0;
    if (!ParseUnsigned(m_trapLineText, value) || value < 1 || value > 99) {
        Stop(trapmsg::kInvalidValue);
        value = 1;
    }
    if (value > m_working.GetNoOfLines())
        value = 1;
    m_trapLineText = std::to_string(value);
    m_working.SetTrapLine(value - 1);
}

int CTrapBarSession::GetTargetTemplate() const
{
    // With the Page Header switch on the target is slot 0. A template opened in a user slot stays
    // there. A page header template leaving slot 0 keeps a slot it has already moved to, or takes
    // the first free slot from 1 upward.
    if (m_pageHeader)
        return 0;
    if (m_startIndex != 0)
        return m_startIndex;
    // A page header template becoming a user template: once it has a slot
    // it keeps it.
    if (m_editIndex != 0)
        return m_editIndex;
    // A slot is free only when it holds no template: a template without a
    // name is still a template.
    for (int i = 1; i < CLevelArray::GetSize(); ++i) {
        if (m_levels[i].GetSampleCount() == 0 && !m_levels[i].IsUsed())
            return i;
    }
    // No free slot: the template stays the page header template.
    return 0;
}

bool CTrapBarSession::TrapMatchesSample() const
{
    // Fixed, non-floating match of the working mask against the sample line at the trap line.
    return m_working.MatchFixed(m_working.GetSampleLine(m_working.GetTrapLine()));
}

bool CTrapBarSession::IsPostalTrap() const
{
    // The postal test runs on the mask made from the trimmed display text.
    return tarnwick::IsPostalTrap(m_chars.ToMask(TrimBlanks(m_trapText)));
}

bool CTrapBarSession::IsTrapEmpty() const
{
    return std::all_of(m_trapText.begin(), m_trapText.end(), [](char c) { return c == ' '; });
}

bool CTrapBarSession::PostalSampleFound() const
{
    // The first working field's columns are taken as the postal column. Sample lines shorter than
    // its start are skipped, and any line whose text there is a postal last line gives true.
    const std::vector<CDisplayField*> fields = RealDisplays(m_work);
    if (fields.empty())
        return false;
    const int start = fields.front()->GetOffset();
    const int width = fields.front()->GetWidth();
    for (int i = 0; i < m_working.GetSampleCount(); ++i) {
        const std::string line = m_working.GetSampleLine(i);
        if (start >= static_cast<int>(line.size()))
            continue;
        std::string text = TrimTrailing(line.substr(static_cast<size_t>(start), static_cast<size_t>(width)));
        if (IsPostalLastLine(text))
            return true;
    }
    return false;
}

// strict is used for OK and the Page Header switch, quiet for the timer. An unchanged, non-empty
// mask returns true at once, before the empty-trap check and without calling SetMask.
bool CTrapBarSession::ValidateTrap(bool strict, bool quiet)
{
    auto fail = [&](unsigned id) {
        if (!quiet)
            Stop(id);
        return false;
    };
    if (!ReadTrapLine(quiet))
        return false;
    // The floating flag is copied to the working template even when validation then fails.
    m_working.SetFloating(m_floatingTrap);
    const int target = GetTargetTemplate();
    // The text is cut to kMaxTrapTextChars, trailing blanks are dropped, and then it is converted
    // to mask characters.
    std::string text = m_trapText.substr(0, kMaxTrapTextChars);
    text = m_chars.ToMask(TrimTrailing(text));
    const bool postal = tarnwick::IsPostalTrap(TrimBlanks(text));
    if (!postal) {
        // A non-postal trap line must lie inside the template's lines.
        if (m_working.GetTrapLine() >= m_working.GetNoOfLines())
            return fail(trapmsg::kTrapLineOutside);
        if (!text.empty() && text == m_working.GetMask())
            return true;
    } else {
        if (m_floatingTrap) {
            const std::string blanks(std::min<size_t>(5, m_trapText.size()), ' ');
            m_trapText.replace(0, blanks.size(), blanks);
            return fail(trapmsg::kZipWithFloating);
        }
        if (target == 0)
            return fail(trapmsg::kZipOnPageHeader);
        const std::vector<CDisplayField*> fields = RealDisplays(m_work);
        if (strict && static_cast<int>(fields.size()) != m_working.GetNoOfLines())
            return fail(trapmsg::kZipFieldPerLine);
        for (const CDisplayField* field : fields) {
            if (field->GetOffset() != fields.front()->GetOffset() || field->GetWidth() != fields.front()->GetWidth())
                return fail(trapmsg::kZipNotAligned);
        }
        m_working.SetTrapLine(0);
        text = "<ZIP>";
    }
    // The empty-trap check runs only in strict mode and for a target other than the page header.
    if (strict && target != 0 && IsTrapEmpty())
        return fail(trapmsg::kEmptyTrap);
    m_working.SetMask(text);
    return true;
}

// With a floating trap, the trap is matched against its sample line, each field on that line gets
// its anchor from the match offsets, and every other field is made non-floating.
void CTrapBarSession::RecomputeFloatingFields()
{
    CMatchOffsetArray offsets;
    const bool floating = m_floatingTrap;
    if (floating)
        m_working.MatchFloating(m_working.GetSampleLine(m_working.GetTrapLine()), &offsets);
    const std::vector<CDisplayField*> fields = RealDisplays(m_work);
    for (CDisplayField* field : fields) {
        if (floating && field->GetLine() == m_working.GetTrapLine()) {
            int anchor = 0;
            int offset = 0;
            int endAnchor = 0;
            m_working.GetFloatAnchor(offsets, field->GetOffset(), anchor, offset, endAnchor);
            field->SetFloat(true, anchor, offset, endAnchor);
        } else {
            field->SetFloat(false, 0, 0, 0);
        }
    }
    if (!floating)
        return;
    // Second pass: a field is cut to end where the next field on its line begins when both share
    // an anchor. Example: a field at 10 of width 8 with a same-anchor neighbour at 14 gets width
    // 4.
    for (CDisplayField* field : fields) {
        const CDisplayField* next = nullptr;
        for (const CDisplayField* other : fields) {
            if (other != field && other->GetLine() == field->GetLine() && other->GetOffset() > field->GetOffset() &&
                (!next || other->GetOffset() < next->GetOffset()))
                next = other;
        }
        if (next && next->GetFloatAnchor() == field->GetFloatAnchor() &&
            next->GetOffset() - field->GetOffset() < field->GetWidth())
            field->SetWidth(next->GetOffset() - field->GetOffset());
    }
}

void CTrapBarSession::ResetTrap()
{
    // The trap becomes all blanks of the maximum length, with an empty mask.
    m_trapText = std::string(static_cast<size_t>(m_maxTrapLength), ' ');
    m_working.SetMask(std::string());
    ScheduleUpdate(0);
}

void CTrapBarSession::RecompileTrap()
{
    // The current mask is passed back through SetMask unchanged, then re-evaluated.
    m_working.SetMask(std::string(m_working.GetMask()));
    ScheduleUpdate(0);
}

// ---- Re-evaluation ----

void CTrapBarSession::ScheduleUpdate(int delayMs)
{
    // A negative delay does nothing. Without an installed scheduler the flag stays armed until the
    // next ApplyTrap.
    if (delayMs < 0)
        return;
    m_armed = true;
    if (m_scheduler)
        m_scheduler(delayMs);
}

void CTrapBarSession::OnTimer()
{
    // A tick after OK or Cancel does nothing, because both clear m_active and m_armed.
    if (m_armed && m_active)
        ApplyTrap(true);
}

void CTrapBarSession::ApplyTrap(bool fromTimer)
{
    // From the timer validation is lenient and silent; otherwise it is strict with messages. A
    // failed validation returns before m_armed is cleared, so the update stays pending.
    if (!ValidateTrap(!fromTimer, fromTimer))
        return;
    RecomputeFloatingFields();
    CommitTemplate();
    // The report is repaged when the page header template has left slot 0, or while slot 0 is
    // edited. m_repaged lets Cancel repage back.
    if (m_movedOff || m_editIndex == 0) {
        m_app.StopProcessing(false);
        Repage();
        m_repaged = true;
        m_movedOff = false;
    }
    RebuildCombined();
    RebuildTemplateFieldLists(m_levels, m_combined.get());
    if (m_host) {
        // Whole records are highlighted while the template has a trap but no fields.
        m_host->SetWholeRecordHighlight(m_work.GetFieldCount() == 0 && !IsTrapEmpty());
        m_host->RefreshView();
    }
    m_armed = false;
}

bool CTrapBarSession::CommitTemplate()
{
    // When the target differs, the working fields' levels, the region level and m_editIndex move
    // to the target, and the old slot is cleared if it held samples. Then m_working is copied in,
    // with the first field's columns as postal columns for a postal template. Returns whether it
    // moved.
    m_app.StopProcessing(false);
    const int target = GetTargetTemplate();
    const bool moved = target != m_editIndex;
    if (moved) {
        for (CDisplayField* field : RealDisplays(m_work)) {
            if (field->GetField()->GetLevel() == m_editIndex)
                field->SetLevel(target);
        }
        m_levels.ReplaceRegionLevel(m_editIndex, target);
        if (m_levels[m_editIndex].GetSampleCount() > 0)
            m_levels[m_editIndex].Clear();
        // m_movedOff marks leaving slot 0; ApplyTrap and OnOK repage on it and clear it.
        if (m_editIndex == 0)
            m_movedOff = true;
        m_editIndex = target;
        ShowOnly(target);
    }
    m_levels[m_editIndex] = m_working;
    if (m_levels[m_editIndex].IsPostal()) {
        const std::vector<CDisplayField*> fields = RealDisplays(m_work);
        if (!fields.empty())
            m_levels[m_editIndex].SetPostalColumns(fields.front()->GetOffset(), fields.front()->GetWidth());
    }
    m_levels.ResetRelationCache();
    return moved;
}

void CTrapBarSession::WithCommittedTemplates(const std::function<void()>& work)
{
    // Runs work with the templates as they were before the edit, and the Restore destructor puts
    // the live state back when work returns or throws. Without an active edit, work runs directly.
    if (!m_active) {
        work();
        return;
    }
    // As Cancel puts them, but only for the while: the slot the template
    // moved to is empty and the start slot holds the saved template.
    struct Restore {
        // The live templates and region are captured by value before anything is put back.
        CLevelArray& levels;
        int start, edit;
        PlLevel liveStart, liveEdit;
        CMultiColumnRegion region;
        ~Restore()
        {
            levels[start] = liveStart;
            levels[edit] = liveEdit;
            levels.GetRegion() = region;
            levels.ResetRelationCache();
        }
    } restore{m_levels, m_startIndex, m_editIndex, m_levels[m_startIndex], m_levels[m_editIndex],
              m_levels.GetRegion()};
    // If the template moved, the region level returns to the start slot and the moved-to slot is
    // emptied.
    if (m_editIndex != m_startIndex) {
        m_levels.ReplaceRegionLevel(m_editIndex, m_startIndex);
        m_levels[m_editIndex] = PlLevel();
    }
    m_levels[m_startIndex] = m_saved;
    m_levels.ResetRelationCache();
    work();
}

void CTrapBarSession::FillCombinedTable(CReportDB& table) const
{
    // The combined table holds the application's fields of every other template plus all working
    // fields; the start template's application fields are left out, so they are not counted twice.
    table.RemoveAllFields();
    for (int i = 0; i < m_app.GetDisplayFieldCount(); ++i) {
        const CDisplayField* display = m_app.GetDisplayFieldAt(i);
        if (display && display->GetField() && display->GetField()->GetLevel() != m_startIndex)
            table.AddFieldCopy(*display);
    }
    for (int i = 0; i < m_work.GetDisplayFieldCount(); ++i) {
        if (const CDisplayField* display = m_work.GetDisplayFieldAt(i))
            table.AddFieldCopy(*display);
    }
}

void CTrapBarSession::RebuildCombined()
{
    m_combined = std::make_unique<CReportDB>();
    FillCombinedTable(*m_combined);
    const int filters = m_app.CountFilterFields();
    m_combined->ComputeLimitsWith(0, 0, filters, filters);
    // ApplyFieldsToApp treats a built combined table as a sign that the fields changed.
    m_combinedCurrent = true;
}

// ---- Fields ----

bool CTrapBarSession::IsInternalField(const CTableField& field) const
{
    // Memo, filter and marked fields count against the internal record size.
    return field.GetType() == kFieldMemo || field.IsFilter() || field.IsMarked();
}

int CTrapBarSession::WorkUserBytes() const
{
    int bytes = 0;
    for (int i = 0; i < m_work.GetFieldCount(); ++i)
        bytes += m_work.GetField(i)->GetOutputSize(true);
    return bytes;
}

int CTrapBarSession::WorkInternalBytes() const
{
    int bytes = 0;
    for (int i = 0; i < m_work.GetFieldCount(); ++i) {
        const CTableField& field = *m_work.GetField(i);
        if (IsInternalField(field))
            bytes += field.GetStorageSize(true);
    }
    return bytes;
}

CRealField* CTrapBarSession::AppRealField(int level, int line, int start) const
{
    return m_app.FindRealField(level, line, start);
}

bool CTrapBarSession::WithinRecordLimits(int userBytes, int internalBytes) const
{
    // The other templates' bytes are included. The user limit is checked first, so only one
    // message shows.
    if (m_otherUserBytes + userBytes > kMaxUserRecordBytes) {
        Stop(trapmsg::kRecordLength);
        return false;
    }
    if (m_otherInternalBytes + internalBytes > kMaxInternalRecordBytes) {
        Stop(trapmsg::kInternalLength);
        return false;
    }
    return true;
}

bool CTrapBarSession::DefineField(int line, int start, int width)
{
    // An over-wide field is cut to the maximum with a message; a non-positive width or a negative
    // place is refused silently; then the field count limit is checked.
    if (width > kMaxWidth) {
        Stop(trapmsg::kWidthTruncated);
        width = kMaxWidth;
    }
    if (width < 1 || start < 0 || line < 0)
        return false;
    if (m_work.GetFieldCount() + m_otherFieldCount >= kMaxUserFields) {
        Stop(trapmsg::kTooManyFields);
        return false;
    }
    // The name comes from the start slot, the line and the start column; the level is the current
    // slot, and the field takes the next display column.
    std::unique_ptr<CTableField> field =
        std::make_unique<CRealField>(DefaultFieldName(m_startIndex, line, start), kFieldCharacter, width, 0, true,
                                     m_editIndex, line, start, width, nullptr, false, nullptr, false);
    int internal = WorkInternalBytes();
    // An application field of the start template at this place adds its internal storage to the
    // working total.
    if (const CRealField* existing = AppRealField(m_startIndex, line, start); existing && IsInternalField(*existing))
        internal += existing->GetStorageSize(true);
    if (!WithinRecordLimits(WorkUserBytes() + field->GetOutputSize(true), internal))
        return false;
    return m_work.AddField(field, m_work.GetNextDisplayColumn(), width, false);
}

bool CTrapBarSession::FieldsOverlap(const CDisplayField* field, int line, int start, int width) const
{
    // Only fields of the current slot on the same line count; the field itself is excluded.
    for (const CDisplayField* other : RealDisplays(m_work)) {
        if (other != field && other->GetField()->GetLevel() == m_editIndex && other->GetLine() == line &&
            Overlaps(start, width, other->GetOffset(), other->GetWidth()))
            return true;
    }
    return false;
}

void CTrapBarSession::RemoveOverlapping(const CDisplayField* field)
{
    if (!field)
        return;
    // Names are gathered first and removed afterwards, so the loop does not walk fields while
    // removing them.
    std::vector<std::string> names;
    for (const CDisplayField* other : RealDisplays(m_work)) {
        if (other != field && other->GetField()->GetLevel() == field->GetField()->GetLevel() &&
            other->GetLine() == field->GetLine() &&
            Overlaps(field->GetOffset(), field->GetWidth(), other->GetOffset(), other->GetWidth()))
            names.push_back(other->GetField()->GetName());
    }
    for (const std::string& name : names)
        m_work.RemoveField(name);
}

CDisplayField* CTrapBarSession::WorkDisplay(const std::string& name) const
{
    CDisplayField* display = m_work.FindDisplayField(name);
    return display && display->GetField() && display->GetField()->IsReal() ? display : nullptr;
}

// In a postal template every field of the same level starting in the same column takes this width.
// Then the overlaps of the field and of each aligned field are removed.
void CTrapBarSession::PropagatePostalWidth(const std::string& fieldName)
{
    CDisplayField* field = WorkDisplay(fieldName);
    if (!field)
        return;
    std::vector<std::string> aligned;
    for (CDisplayField* other : RealDisplays(m_work)) {
        if (other != field && other->GetField()->GetLevel() == field->GetField()->GetLevel() &&
            other->GetOffset() == field->GetOffset()) {
            other->SetWidth(field->GetWidth());
            aligned.push_back(other->GetField()->GetName());
        }
    }
    RemoveOverlapping(field);
    for (const std::string& name : aligned)
        RemoveOverlapping(WorkDisplay(name));
}

// A positive delta widens and a negative one narrows; a result outside 1..kMaxWidth is refused.
bool CTrapBarSession::ResizeFieldRight(const std::string& fieldName, int delta)
{
    CDisplayField* field = WorkDisplay(fieldName);
    if (!field)
        return false;
    const int width = field->GetWidth() + delta;
    if (width < 1 || width > kMaxWidth)
        return false;
    field->SetWidth(width);
    if (IsPostalTrap())
        PropagatePostalWidth(fieldName);
    ScheduleUpdate(0);
    return true;
}

// A positive delta moves the left edge left and widens, keeping the right end. Example: offset 10,
// width 5, delta 2 gives offset 8, width 7, still ending at 15. The float offset shifts too unless
// it would go negative.
bool CTrapBarSession::MoveFieldLeftEdge(const std::string& fieldName, int delta)
{
    CDisplayField* field = WorkDisplay(fieldName);
    if (!field)
        return false;
    const int width = field->GetWidth() + delta;
    const int start = field->GetOffset() - delta;
    if (width < 1 || width > kMaxWidth || start < 0)
        return false;
    field->SetWidth(width);
    field->SetOffset(start);
    if (field->IsFloating() && field->GetFloatOffset() - delta >= 0)
        field->SetFloatOffset(field->GetFloatOffset() - delta);
    if (IsPostalTrap())
        PropagatePostalWidth(fieldName);
    ScheduleUpdate(0);
    return true;
}

bool CTrapBarSession::RemoveField(const std::string& fieldName)
{
    if (!m_work.RemoveField(fieldName))
        return false;
    ScheduleUpdate(0);
    return true;
}

void CTrapBarSession::RemoveAllFields()
{
    m_work.RemoveAllFields();
    ScheduleUpdate(0);
}

// Returns the name the property sheet should edit, or an empty string when there is no such field.
// A field with its own name keeps it. Otherwise the application's field at this place is taken
// over with the current width and slot. Failing that, a name is made from the sample text, with a
// rename notice and a guessed type; if the rename fails, the old name is returned.
std::string CTrapBarSession::PrepareFieldForProperties(const std::string& fieldName, const CReportDB& names)
{
    CDisplayField* field = WorkDisplay(fieldName);
    if (!field)
        return {};
    if (HasOwnName(field, m_startIndex))
        return fieldName;
    if (const CRealField* existing = AppRealField(m_startIndex, field->GetLine(), field->GetOffset())) {
        // The field the application knows at this place, with the width marked now.
        if (const CDisplayField* known = m_app.FindDisplayFieldFor(existing)) {
            CDisplayField taken(*known, true);
            taken.SetWidth(field->GetWidth());
            taken.SetLevel(m_editIndex);
            m_work.ApplyFieldChange(field, &taken, false);
            return existing->GetName();
        }
    }
    const std::string name = MakeFieldName(names, m_app, FieldSampleText(m_working, *field));
    if (name.empty() || !m_work.RenameField(fieldName, name))
        return fieldName;
    if (m_host)
        m_host->NotifyFieldRename(fieldName, name);
    if (CDisplayField* renamed = WorkDisplay(name))
        GuessFieldType(m_working, *renamed);
    return name;
}

// Floating fields are limited only by a next field with the same anchor; fixed non-postal fields
// by any next field; otherwise by column 1000. Example: start 20 and next at 35 give 15. A room
// outside 1..kMaxWidth-1 gives kMaxWidth.
int CTrapBarSession::MaxFieldWidth(const CDisplayField& field, const CDisplayField* next) const
{
    constexpr int kLastColumn = 1000;
    const int start = field.GetOffset();
    int room = kMaxWidth;
    if (m_working.IsFloating()) {
        if (next && next->GetFloatAnchor() == field.GetFloatAnchor())
            room = next->GetOffset() - start;
    } else if (next && !IsPostalTrap()) {
        room = next->GetOffset() - start;
    } else {
        room = kLastColumn - start;
    }
    return room >= 1 && room < kMaxWidth ? room : kMaxWidth;
}

bool CTrapBarSession::ApplyFieldProperties(const std::string& fieldName, const CDisplayField& edited)
{
    CDisplayField* field = WorkDisplay(fieldName);
    if (!field || !edited.GetField())
        return false;
    const std::string newName = edited.GetField()->GetName();
    const bool widthChanged = field->GetWidth() != edited.GetWidth();
    // The change is applied only when the fields differ. The rename notice compares names
    // case-insensitively, and a width change in a postal template spreads to aligned fields.
    if (DisplayFieldsDiffer(field, &edited) != 0 && !m_work.ApplyFieldChange(field, &edited, false))
        return false;
    if (!cp1252::equalsNoCase(fieldName, newName) && m_host)
        m_host->NotifyFieldRename(fieldName, newName);
    if (widthChanged && IsPostalTrap())
        PropagatePostalWidth(newName);
    ScheduleUpdate(0);
    return true;
}

bool CTrapBarSession::FieldNameTaken(const CReportDB& table, std::string_view name) const
{
    return IsFieldNameUsed(table, m_app, name);
}

bool CTrapBarSession::AddWizardField(CReportDB& names, const WizardFieldDescription& d)
{
    if (m_work.GetFieldCount() + m_otherFieldCount >= kMaxUserFields) {
        Stop(trapmsg::kTooManyFields);
        return false;
    }
    const int width = std::clamp(d.width, 1, kMaxWidth);
    // An invalid type becomes character. Lengths are 18, 8 and 10 for numeric, date and memo, and
    // the width for any other type.
    int type = IsValidFieldType(d.type) ? d.type : kFieldCharacter;
    auto lengthFor = [&](int t) {
        return t == kFieldNumeric ? 18 : t == kFieldDate ? 8 : t == kFieldMemo ? 10 : width;
    };
    const CRealField* existing = AppRealField(m_startIndex, d.line, d.start);
    const CDisplayField* existingDisplay = existing ? m_app.FindDisplayFieldFor(existing) : nullptr;
    std::unique_ptr<CRealField> field;
    int column = m_work.GetNextDisplayColumn();
    int displayWidth = width;
    bool hidden = false;
    int formatType = 0;
    int alignment = 0;
    // An application field already at this place keeps its name and display settings but takes the
    // new type, length, width and slot, and loses its variable-length rules.
    if (existing) {
        field = std::make_unique<CRealField>(*existing);
        field->SetType(type);
        field->SetLength(lengthFor(type));
        field->SetWidth(width);
        field->SetLevel(m_editIndex);
        field->SetVariableInfo(nullptr);
        if (existingDisplay) {
            column = existingDisplay->GetColumn();
            displayWidth = existingDisplay->GetDisplayWidth();
            hidden = existingDisplay->IsHidden();
            formatType = existingDisplay->GetFormatType();
            alignment = existingDisplay->GetAlignment();
        }
    } else {
        std::string name = d.suggestedName;
        // The suggested name is used only when it is valid and not taken; otherwise one is made
        // from the sample text.
        if (name.empty() || !IsValidFieldName(name, kFieldNameKind) || FieldNameTaken(names, name))
            name = MakeFieldName(names, m_app, d.sampleText);
        field = std::make_unique<CRealField>(name, type, lengthFor(type), type == kFieldNumeric ? d.decimals : 0, true,
                                             m_editIndex, d.line, d.start, width, nullptr, false, nullptr, false);
        formatType = GuessDisplayStyle(static_cast<short>(type), d.sampleText);
        alignment = GetDefaultAlignment(type);
    }
    // A variable-length field is a memo of length 10, except for a line-count stop. The width
    // becomes the widest line.
    if (d.variableLength) {
        auto rules = std::make_unique<CVariableInfo>();
        rules->SetStartType(kStartLineNumber);
        const int widest = std::clamp(d.widestLine, 1, kMaxWidth);
        int newType = kFieldMemo;
        int newLength = 10;
        switch (d.kind) {
        case 1:
            rules->SetStopType(kStopBlankFields);
            rules->SetBlankFieldCount(d.number);
            break;
        case 2:
            rules->SetStopType(kStopNoLeftJustify);
            break;
        case 3:
            rules->SetStopType(kStopNonblankCharacters);
            rules->SetNonblankWidth(d.number);
            break;
        case 4: {
            rules->SetStopType(kStopLines);
            rules->SetStopLineCount(d.number);
            // Lines joined with one separator each. Example: widest 40 and 3 lines give (41 × 3) −
            // 1 = 122, which makes a character field when that fits kMaxWidth.
            const int length = (widest + 1) * d.number - 1;
            if (length <= kMaxWidth && length >= 0 && (widest + 1) * d.number != 1) {
                newType = kFieldCharacter;
                newLength = length;
            }
            break;
        }
        default:
            rules->SetStopType(kStopNone);
            break;
        }
        field->SetType(newType);
        field->SetLength(newLength);
        field->SetWidth(widest);
        // Only new fields take the widest line as their display width.
        if (!existing)
            displayWidth = widest;
        field->SetVariableInfo(std::move(rules));
    }
    int internal = WorkInternalBytes();
    if (existing && IsInternalField(*existing))
        internal += field->GetStorageSize(true);
    if (!WithinRecordLimits(WorkUserBytes() + field->GetOutputSize(true), internal))
        return false;
    // The name is read before ownership moves into the table.
    const std::string name = field->GetName();
    std::unique_ptr<CTableField> owned = std::move(field);
    if (!m_work.AddField(owned, column, displayWidth, hidden))
        return false;
    CDisplayField* display = m_work.FindDisplayField(name);
    if (!display)
        return false;
    display->SetFormatType(formatType);
    display->SetAlignment(alignment);
    // Only new fields fit their display width to the sample text, and numeric ones to their range.
    if (!existing) {
        display->FitWidthToText(TrimTrailing(d.sampleText));
        if (type == kFieldNumeric)
            display->FitWidthToRange(d.smallest, d.largest);
    }
    // The names table gets a copy, so later wizard fields see this name as taken.
    names.AddFieldCopy(*display);
    return true;
}

void CTrapBarSession::WidenFloatingFields(std::string_view line)
{
    CMatchOffsetArray offsets;
    // A line the floating trap does not match changes nothing.
    if (!m_working.MatchFloating(line, &offsets))
        return;
    const int length = static_cast<int>(TrimTrailing(line).size());
    for (CDisplayField* field : RealDisplays(m_work)) {
        if (!field->IsFloating())
            continue;
        int start = 0;
        int width = 0;
        FloatingFieldRange(offsets, field->GetFloatAnchor(), field->GetFloatOffset(), field->GetFloatEndAnchor(),
                           length, start, width);
        // Fields are only widened, never narrowed, and capped at kMaxWidth.
        if (width > field->GetWidth())
            field->SetWidth(std::min(width, kMaxWidth));
    }
}

// ---- Checks and names ----

bool CTrapBarSession::IsTemplateNameUsed(std::string_view name) const
{
    return tarnwick::IsTemplateNameUsed(m_levels, name, m_startIndex, m_editIndex);
}

bool CTrapBarSession::DeriveTemplateName(std::string& name) const
{
    return tarnwick::DeriveTemplateName(m_levels, m_trapText, m_chars, m_startIndex, m_editIndex, name);
}

bool CTrapBarSession::SuggestTemplateName(std::string& name) const
{
    return tarnwick::SuggestTemplateName(m_levels, m_startIndex, m_editIndex, name);
}

bool CTrapBarSession::ValidateName()
{
    const bool boxEmpty = TrimBlanks(m_nameText.substr(0, kMaxNameChars)).empty();
    std::string name = TrimBlanks(m_nameText.substr(0, kMaxNameChars));
    // An illegal name is refused. An empty name is derived from the trap; if that fails, a
    // suggestion is put in the box and the edit is refused.
    if (!name.empty() && !IsValidTableName(name)) {
        Stop(trapmsg::kIllegalName);
        return false;
    }
    if (name.empty() && !DeriveTemplateName(name)) {
        Stop(trapmsg::kNameRequired);
        std::string suggestion;
        if (SuggestTemplateName(suggestion))
            m_nameText = suggestion;
        return false;
    }
    if (IsTemplateNameUsed(name)) {
        Stop(trapmsg::kTemplateNameUsed);
        // When the box was empty, the derived name that clashed is put in it.
        if (boxEmpty)
            m_nameText = name;
        return false;
    }
    m_working.SetName(name);
    return true;
}

bool CTrapBarSession::ValidateDefinition()
{
    // Order: strict trap, name, a confirmation when a user template has no fields, then either the
    // floating match or the overlap check.
    if (!ValidateTrap(true, false))
        return false;
    if (!ValidateName())
        return false;
    if (m_work.GetFieldCount() == 0 && GetTargetTemplate() != 0 &&
        ShowMessage(MB_YESNO | MB_ICONSTOP, trapmsg::kNoFields) != IDYES)
        return false;
    if (m_floatingTrap) {
        // A floating trap must match its sample; the overlap check is then skipped.
        if (!TrapMatchesSample()) {
            Stop(trapmsg::kFloatingMustMatch);
            return false;
        }
        return true;
    }
    const std::vector<CDisplayField*> fields = RealDisplays(m_work);
    for (const CDisplayField* field : fields) {
        for (const CDisplayField* other : fields) {
            if (other == field || other->GetField()->GetLevel() != field->GetField()->GetLevel() ||
                other->GetLine() != field->GetLine() ||
                !Overlaps(field->GetOffset(), field->GetWidth(), other->GetOffset(), other->GetWidth()))
                continue;
            // The first overlapping pair refuses OK, with the distance between their starts.
            ShowMessage(MB_OK | MB_ICONSTOP, trapmsg::kNextFieldLimits,
                        std::abs(other->GetOffset() - field->GetOffset()));
            return false;
        }
    }
    return true;
}

// ---- Ending ----

void CTrapBarSession::ShowOnly(int level)
{
    // Only the given slot stays visible; relations are switched off until RestoreDisplay.
    for (int i = 0; i < CLevelArray::GetSize(); ++i)
        m_levels[i].SetVisible(i == level);
    m_levels.SetRelationsOn(false);
    m_levels.ResetRelationCache();
    if (m_host)
        m_host->RefreshView();
}

void CTrapBarSession::RestoreDisplay()
{
    // The display returns around the host's selected template, or -1 without a host.
    m_levels.RestoreDisplay(m_host ? m_host->SelectedTemplate() : -1);
    m_levels.SetRelationsOn(true);
}

void CTrapBarSession::Repage()
{
    if (m_host)
        m_host->RepageReport();
}

bool CTrapBarSession::OnOK()
{
    // Only an active edit can be accepted. Hidden fields are revealed before validation.
    if (!m_active)
        return false;
    RevealHiddenFields();
    if (!ValidateDefinition())
        return false;
    if (m_host)
        m_host->SetWholeRecordHighlight(false);
    // The comparison runs before CommitTemplate, while m_saved still differs from the committed
    // slot.
    bool changed = m_saved.GetNoOfLines() != m_working.GetNoOfLines() ||
                   m_saved.GetTrapLine() != m_working.GetTrapLine() || m_saved.GetMask() != m_working.GetMask() ||
                   m_saved.IsFloating() != m_working.IsFloating();
    CommitTemplate();
    const bool moved = m_editIndex != m_startIndex;
    changed = changed || moved;
    // The report is repaged when slot 0 was left, or when the page header template changed.
    if (m_movedOff || (changed && m_editIndex == 0)) {
        m_app.StopProcessing(false);
        Repage();
        m_repaged = true;
        m_movedOff = false;
    }
    // The template is renumbered only when it crosses between slot 0 and a user slot.
    if ((m_startIndex == 0) != (m_editIndex == 0))
        RenumberTemplate(m_levels, m_startIndex, m_editIndex, m_host);
    if (moved) {
        // What else belongs to the template moves with it: its calculated
        // fields and its address blocks.
        for (int i = 0; i < m_app.GetFieldCount(); ++i) {
            CTableField* field = m_app.GetField(i);
            if (field && field->IsCalculated() && field->GetLevel() == m_startIndex) {
                static_cast<CCalcField*>(field)->SetLevel(m_editIndex);
                m_fieldsChanged = true;
            }
        }
        CAddressBlockList& blocks = GetAddressBlockList();
        for (int i = 0; i < blocks.GetCount(); ++i) {
            if (CAddressBlock* block = blocks.GetAt(i); block && block->GetLevel() == m_startIndex)
                block->SetLevel(m_editIndex);
        }
    }
    if (changed) {
        m_app.SetTablesOutOfDate(true);
        if (m_host)
            m_host->SetProfileModified();
    }
    // Fields are merged after the commit, so m_editIndex is final.
    ApplyFieldsToApp();
    m_combinedCurrent = false;
    RestoreDisplay();
    if (m_fieldsChanged) {
        m_app.SetTablesOutOfDate(true);
        RelinkAddressBlocks(&m_app);
        ReparseAllFormulas(m_app);
        RebuildTemplateFieldLists(m_levels, &m_app);
        if (m_host)
            m_host->SetProfileModified();
    }
    if (m_host) {
        m_host->RefreshView();
        m_host->CloseVerification();
        m_host->EndTemplateEditing(true, m_startIndex, m_editIndex);
    }
    // Display columns are renumbered last, placing the provisional numbers that ApplyFieldsToApp
    // gave new fields.
    RenumberDisplayColumns(m_app);
    m_active = false;
    m_armed = false;
    return true;
}

void CTrapBarSession::OnCancel()
{
    if (!m_active)
        return;
    if (m_host)
        m_host->SetWholeRecordHighlight(false);
    m_combinedCurrent = false;
    // A moved template gives its region level back, and the moved-to slot is cleared.
    if (m_editIndex != m_startIndex) {
        m_levels.ReplaceRegionLevel(m_editIndex, m_startIndex);
        m_levels[m_editIndex].Clear();
    }
    m_levels[m_startIndex] = m_saved;
    m_levels.ResetRelationCache();
    // The report is repaged back only if an earlier apply repaged it.
    if (m_repaged)
        Repage();
    RestoreDisplay();
    RebuildTemplateFieldLists(m_levels, &m_app);
    if (m_host) {
        m_host->RefreshView();
        m_host->CloseVerification();
        m_host->EndTemplateEditing(false, 0, 0);
    }
    m_active = false;
    m_armed = false;
}

void CTrapBarSession::RevealHiddenFields()
{
    // Every working field is given the current slot as its level.
    for (CDisplayField* d : RealDisplays(m_work))
        if (d->GetField()->GetLevel() != m_editIndex)
            d->SetLevel(m_editIndex);
}

void CTrapBarSession::ApplyFieldsToApp()
{
    // Floating anchors are recomputed from the committed template before the fields are matched.
    RevealHiddenFields();
    if (m_combinedCurrent)
        m_fieldsChanged = true;
    const int s = m_startIndex;
    const int t = m_editIndex;
    CMatchOffsetArray offsets;
    if (m_working.IsFloating())
        m_working.MatchFloating(m_working.GetSampleLine(m_working.GetTrapLine()), &offsets);

    for (CDisplayField* w : RealDisplays(m_work)) {
        if (m_working.IsFloating() && w->GetLine() == m_working.GetTrapLine()) {
            int anchor = 0;
            int offset = 0;
            int endAnchor = 0;
            m_working.GetFloatAnchor(offsets, w->GetOffset(), anchor, offset, endAnchor);
            w->SetFloat(true, anchor, offset, endAnchor);
        } else {
            w->SetFloat(false, 0, 0, 0);
        }
        const std::string workName = w->GetField()->GetName();
        CDisplayField* match = nullptr;
        // The first application field in the start slot at the same line and offset, or with the
        // same name ignoring case, stands for this working field.
        for (CDisplayField* a : RealDisplays(m_app)) {
            const bool samePlace =
                a->GetField()->GetLevel() == s && a->GetLine() == w->GetLine() && a->GetOffset() == w->GetOffset();
            if (samePlace || cp1252::equalsNoCase(a->GetField()->GetName(), workName)) {
                match = a;
                break;
            }
        }
        if (match) {
            const std::string appName = match->GetField()->GetName();
            // A working field without its own name takes the application field's name.
            if (!HasOwnName(w, s) && workName != appName)
                m_work.RenameField(workName, appName);
            w->SetColumn(match->GetColumn());
            if (DisplayFieldsDiffer(match, w) != 0) {
                SetDefaultDisplayWidth(w);
                const std::string newName = w->GetField()->GetName();
                // The change is applied only when processing can be stopped; a rename is then
                // carried to address blocks, the element tree and template filters.
                if (m_app.StopProcessing(false) && m_app.ApplyFieldChange(match, w, false)) {
                    m_fieldsChanged = true;
                    if (appName != newName) {
                        RenameFieldInAddressBlocks(appName, newName, &m_app);
                        ForwardFieldRenameToElementTree(appName, newName);
                        RenameFieldInTemplateFilters(m_levels, appName, newName, &m_app);
                    }
                }
            }
        } else if (m_app.StopProcessing(false)) {
            // A new field gets a generated name and a guessed type unless it has its own name.
            if (!HasOwnName(w, s)) {
                const std::string name =
                    MakeFieldName(GetActiveReportDB(), m_app, FieldSampleText(m_working, *w));
                if (!name.empty())
                    m_work.RenameField(workName, name);
                GuessFieldType(m_working, *w);
            }
            w->SetDisplayWidth(std::clamp(w->GetWidth(), 12, 50));
            w->SetColumn(w->GetOffset() + t * 1000 + w->GetLine() * 100 + 1000);
            SetDefaultDisplayWidth(w);
            if (m_app.ApplyFieldChange(nullptr, w, false))
                m_fieldsChanged = true;
        }
    }

    // Fields of the template that no working field stands for any more.
    for (bool removed = true; removed;) {
        removed = false;
        for (CDisplayField* a : RealDisplays(m_app)) {
            if (a->GetField()->GetLevel() != s)
                continue;
            // A field is kept only if its line is still within the template and a working field
            // sits at the same line and offset.
            bool kept = a->GetLine() < m_working.GetNoOfLines();
            if (kept) {
                kept = false;
                for (const CDisplayField* w : RealDisplays(m_work)) {
                    if (w->GetLine() == a->GetLine() && w->GetOffset() == a->GetOffset()) {
                        kept = true;
                        break;
                    }
                }
            }
            // The one deletion path: the field's name also leaves the
            // address blocks' inputs, which would otherwise name nothing.
            if (!kept && ApplyFieldChange(m_app, m_levels, a, nullptr, m_host)) {
                m_fieldsChanged = true;
                removed = true;
                break;
            }
        }
    }
}

void CTrapBarSession::RenumberDisplayColumns(CReportDB& table)
{
    // Only display entries with a field take part; they are numbered by slot, line and offset.
    std::vector<CDisplayField*> fields;
    for (int i = 0; i < table.GetDisplayFieldCount(); ++i) {
        if (CDisplayField* d = table.GetDisplayFieldAt(i); d && d->GetField())
            fields.push_back(d);
    }
    auto key = [](const CDisplayField* d) {
        return std::make_tuple(d->GetField()->GetLevel(), d->GetLine(), d->GetOffset());
    };
    // Each pass places one provisional number (1000 or more) among the proper ones.
    for (size_t pass = 0; pass <= fields.size(); ++pass) {
        CDisplayField* provisional = nullptr;
        for (CDisplayField* d : fields) {
            if (d->GetColumn() >= 1000 && (!provisional || d->GetColumn() < provisional->GetColumn()))
                provisional = d;
        }
        if (!provisional)
            break;
        CDisplayField* before = nullptr;
        int highest = 0;
        for (CDisplayField* d : fields) {
            const int column = d->GetColumn();
            if (column < 1 || column >= 1000)
                continue;
            highest = std::max(highest, column);
            // Proper fields placed before the provisional one are skipped; the first one at or
            // after it gives up its number.
            if (key(d) < key(provisional))
                continue;
            // The first at or after it; on a full tie the later one in display order.
            if (!before || key(d) < key(before) || key(d) == key(before))
                before = d;
        }
        // When nothing follows, the field goes after the highest proper number.
        if (!before) {
            provisional->SetColumn(highest + 1);
            continue;
        }
        const int number = before->GetColumn();
        // Every proper number from that one upward shifts by one to make room.
        for (CDisplayField* d : fields) {
            if (d->GetColumn() >= number && d->GetColumn() < 1000)
                d->SetColumn(d->GetColumn() + 1);
        }
        provisional->SetColumn(number);
    }
    // Compact to 1..n; of equal numbers the earlier in display order ranks higher.
    std::vector<std::pair<int, int>> order; // column, display position
    // Columns of 0 stay 0. Example: columns 2, 5, 5 at positions 0, 1, 2 sort to (2,0), (5,-2),
    // (5,-1), so position 0 gets 1, position 2 gets 2 and position 1 gets 3.
    for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i]->GetColumn() != 0)
            order.emplace_back(fields[i]->GetColumn(), -static_cast<int>(i));
    }
    std::sort(order.begin(), order.end());
    for (size_t rank = 0; rank < order.size(); ++rank)
        fields[static_cast<size_t>(-order[rank].second)]->SetColumn(static_cast<int>(rank) + 1);
    // Display order is finally sorted to match the new numbers.
    table.SortDisplayFields();
}

} // namespace tarnwick
