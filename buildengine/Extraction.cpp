/*
 * Reads the report once, line by line, through a page cache of its own, and turns it into rows of
 * the level tables. StartExtraction begins the field table's processing session and opens the
 * first input file. ExtractRecords first builds a plan per template (its fields by record line and
 * its own copies of the capture rules). It then runs the line loop: page breaks reset the page
 * header, templates whose trap lies below their first line are found by reading ahead and
 * rewinding, and matching templates get the line's fields cut into the context's record buffer
 * until the record is complete and stored. The level array's line counters are the shared state
 * between these steps, and the page cache is only replaced or dropped under PageCacheLock.
 */
#include "buildengine/Extraction.h"

#include "buildengine/BuildStepHost.h"
#include "buildengine/LoadContext.h"
#include "core/ByteCopy.h"
#include "core/DebugLog.h"
#include "core/ExtFileList.h"
#include "core/ExternalFile.h"
#include "core/Messages.h"
#include "core/ShellServices.h"
#include "core/TextUtils.h"
#include "core/WorkFiles.h"
#include "engine/LevelArray.h"
#include "engine/ReportDB.h"
#include "engine/TableField.h"

#include <algorithm>
#include <cstdio>
#include <mutex>

namespace tarnwick {

namespace {

constexpr unsigned kTextExtracting = 227;
constexpr unsigned kMsgCannotCreateWorkFile = 1201;
constexpr unsigned kMsgCannotOpenFile = 1202;
constexpr int kLinesPerPageKey = 256;
// Blank lines that may complete open records at the end of the input: more
// than any record has lines.
constexpr int kMaxEndFillLines = 1000;

// Empty when start is negative, count is not positive or start lies at or past the end; substr
// clamps the count, so a 10-byte line with start 8 and count 5 gives 2 bytes.
std::string_view Slice(std::string_view line, int start, int count)
{
    if (start < 0 || count <= 0 || static_cast<size_t>(start) >= line.size())
        return {};
    return line.substr(static_cast<size_t>(start), static_cast<size_t>(count));
}

// The text is cut at 159 characters by snprintf.
void LogLine(const char* format, int a, int b)
{
    char text[160];
    std::snprintf(text, sizeof text, format, a, b);
    WriteDebugLog(text);
}

// Also true for empty text, so a ditto field whose columns lie past the line counts as blank.
bool IsBlankText(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t' || c == '\0'; });
}

// Strips trailing spaces and NULs only; trailing tabs stay.
std::string_view TrimmedRight(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\0'))
        text.remove_suffix(1);
    return text;
}

} // namespace

// One report field as the loop cuts it.
struct CExtractionSession::FieldCut {
    // Taken from the field as it stands when the plans are made.
    CRealField* field = nullptr;
    // offset and width are the field's columns in the line.
    int offset = 0;
    int width = 0;
    int recordOffset = 0;
    int length = 0;         // bytes in the record
    bool memo = false;
    bool ditto = false;
    bool floating = false;
    // anchor and endAnchor index the template's match offsets, and floatOffset is added to the
    // anchor's column.
    int anchor = 0;
    int floatOffset = 0;
    int endAnchor = 0;
    int capture = -1;       // index of the field's capture in the template's plan
    // A fixed field cut as it stands (no capture, float, ditto or memo): the
    // bytes of the line copied, the rest of its place in the record blank.
    bool plain = false;
    int copied = 0;         // min(width, length)
};

// The report fields of one template by record line, and the extraction's own
// copies of the template's variable-length rules.
struct CExtractionSession::TemplatePlan {
    std::vector<std::vector<FieldCut>> byLine;
    std::vector<CVariableInfo> captures; // field order
    std::vector<int> captureOrder;       // "after_last" rules last
    // Only fields without capture rules raise it.
    int reach = 0;                       // one more than the highest fixed-field line
};

// Raw target of ReadNextLine while capture rules read ahead.
CExtractionSession::CExtractionSession() : m_buffer(kLineBufferSize, '\0') {}

CExtractionSession::~CExtractionSession() = default;

// Fails with a message when there is no field table or its session cannot begin. m_hasPostal
// counts any postal level here; ExtractRecords recomputes it counting used levels only.
bool CExtractionSession::StartExtraction(CReportDB* fields)
{
    if (!fields || !fields->BeginProcessing(MakeWorkFileName("db"), true)) {
        ShowMessage(MB_OK | MB_ICONEXCLAMATION, kMsgCannotCreateWorkFile);
        return false;
    }
    m_hasPostal = false;
    const CLevelArray& levels = GetLevelArray();
    for (int i = 0; i < kLevelCount; ++i)
        m_hasPostal = m_hasPostal || levels[i].IsPostal();
    // Its result is not checked: a file that cannot open shows its own message and leaves no
    // cache, and ExtractRecords then returns false at once.
    OpenExtractionFile(true);
    return true;
}

// True without any restart when there is no field table or its tables are not out of date.
bool CExtractionSession::RestartExtractionIfNeeded(CReportDB* fields)
{
    if (!fields || !fields->AreTablesOutOfDate())
        return true;
    // The tables are out of date already: the session's end leaves their mark
    // as it is, so that this build clears what it builds.
    EndExtraction(fields, false);
    return StartExtraction(fields);
}

void CExtractionSession::EndExtraction(CReportDB* fields, bool markTablesOutOfDate)
{
    if (fields)
        fields->EndProcessing(markTablesOutOfDate);
    // The cache is only dropped under the lock that guards its use elsewhere.
    std::lock_guard guard(PageCacheLock());
    m_cache.reset();
}

// With first false only the cache is dropped and the file list fetched again, and the result is
// false.
bool CExtractionSession::OpenExtractionFile(bool first)
{
    // No run may read a cache left from an earlier file or an earlier run.
    {
        std::lock_guard guard(PageCacheLock());
        m_cache.reset();
    }
    m_files = GetExtFileList();
    if (!first || !m_files)
        return false;
    const auto name = m_files->GetFirstFileName();
    if (!name || name->empty())
        return false;
    std::uint16_t id = 0;
    ExternalFile* file = nullptr;
    {
        std::lock_guard guard(PageCacheLock());
        file = m_files->OpenFile(*name, id);
    }
    if (!file) {
        ShowMessagePath(MB_OK | MB_ICONEXCLAMATION, kMsgCannotOpenFile, *name);
        return false;
    }

    // Built locally and moved into m_cache only once page 1 is loaded, so any failure below leaves
    // no cache.
    auto cache = std::make_unique<CGPageCache>(m_files);
    cache->SetFileId(id);
    // The postal history must not carry lines from an earlier file.
    for (std::string& line : m_history)
        line.clear();
    if (!cache->LoadPage(1, 0)) {
        ShowMessagePath(MB_OK | MB_ICONEXCLAMATION, kMsgCannotOpenFile, *name);
        return false;
    }
    cache->SetFirstPage(1);
    cache->SetLastPage(1);

    CLevelArray& levels = GetLevelArray();
    // With a header on page 1, the header takes the very first lines; otherwise no record is open
    // at the start.
    levels[kPageHeaderLevel].SetLineCounter(cache->Page1HasHeader() ? 0 : kNoRecordYet);
    for (int i = 1; i < kLevelCount; ++i)
        levels[i].SetLineCounter(kNoRecordYet);
    m_lookLevel = -1;
    m_cache = std::move(cache);
    return true;
}

// Rebuilt on each run; fields of an invalid level or of a level without a table are left out.
void CExtractionSession::MakePlans(CPumpContext& context)
{
    m_plans.assign(kLevelCount, TemplatePlan{});
    for (CRealField* field : context.ReportFields()) {
        const int level = field->GetLevel();
        if (!IsValidLevel(level) || !context.GetTable(level))
            continue;
        TemplatePlan& plan = m_plans[static_cast<size_t>(level)];
        FieldCut cut;
        cut.field = field;
        cut.offset = field->GetOffset();
        cut.width = field->GetWidth();
        cut.recordOffset = field->GetRecordOffset();
        cut.length = field->GetDataLength();
        cut.memo = field->GetType() == kFieldMemo;
        cut.ditto = field->GetDitto();
        cut.floating = field->IsFloating();
        cut.anchor = field->GetFloatAnchor();
        cut.floatOffset = field->GetFloatOffset();
        cut.endAnchor = field->GetFloatEndAnchor();
        if (const CVariableInfo* rules = field->GetVariableInfo()) {
            // A copy of its own: the report view analyses pages with the
            // field's rules on the user-interface thread at the same time.
            cut.capture = static_cast<int>(plan.captures.size());
            plan.captures.push_back(*rules);
            plan.captures.back().SetOwner(field);
        } else {
            plan.reach = std::max(plan.reach, field->GetLine() + 1);
        }
        // Such fields take the fast copy in FeedLine.
        cut.plain = cut.capture < 0 && !cut.floating && !cut.ditto && !cut.memo && cut.offset >= 0 && cut.width > 0 &&
                    cut.recordOffset >= 0 && cut.length > 0;
        cut.copied = std::min(cut.width, cut.length);
        const size_t line = static_cast<size_t>(std::max(field->GetLine(), 0));
        if (plan.byLine.size() <= line)
            plan.byLine.resize(line + 1);
        plan.byLine[line].push_back(cut);
    }
    // Two passes order each template's capture rules: first those not starting after the last
    // line, then those that do. Rules [A(after last), B, C] give the order 1, 2, 0, because an
    // after-last rule starts below the furthest line the other rules reached.
    for (TemplatePlan& plan : m_plans) {
        for (int pass = 0; pass < 2; ++pass) {
            for (size_t i = 0; i < plan.captures.size(); ++i) {
                const bool afterLast = plan.captures[i].GetStartType() == kStartAfterLast;
                if (afterLast == (pass == 1))
                    plan.captureOrder.push_back(static_cast<int>(i));
            }
        }
    }
}

// Only lengthens; a longer line is kept whole.
void CExtractionSession::PadLine(std::string& line) const
{
    if (static_cast<int>(line.size()) < m_width)
        line.resize(static_cast<size_t>(m_width), ' ');
}

// Status 0 ends the input; 2 marks the first line of a new page, which the loop handles.
bool CExtractionSession::ReadLine(int& status)
{
    // Straight from the cache into the current line, padded on the way.
    status = m_cache->ReadNextLinePadded(m_line, m_width);
    return status != 0;
}

// A floating trap fills scratch offsets and copies them to the template only on a match, so a
// failed try leaves the template's earlier offsets intact.
bool CExtractionSession::MatchTrap(PlLevel& record, const std::string& line)
{
    if (!record.IsFloating())
        return record.Matches(line);
    m_scratchOffsets.Reset();
    if (!record.MatchFloating(line, &m_scratchOffsets))
        return false;
    record.GetMatchOffsets() = m_scratchOffsets;
    return true;
}

// The field's text comes from its capture, else from its floating columns, else from its fixed
// columns.
void CExtractionSession::CutField(CPumpContext& context, const FieldCut& cut, int level, const std::string& line)
{
    std::string_view text;
    std::string captured;
    if (cut.capture >= 0) {
        captured = m_plans[static_cast<size_t>(level)].captures[static_cast<size_t>(cut.capture)].GetText();
        TrimTrailingWhitespace(captured);
        text = captured;
    } else if (cut.floating) {
        const CMatchOffsetArray& offsets = GetLevelArray()[level].GetMatchOffsets();
        const int start = offsets.GetAt(cut.anchor) + cut.floatOffset;
        // With the same start and end anchor the field runs to the line's end, bounded by its
        // width: anchor at column 12, float offset 2 and end anchor at column 18 give start 14 and
        // min(4, width) bytes.
        const int end = cut.anchor == cut.endAnchor ? kMaxLineColumns : offsets.GetAt(cut.endAnchor);
        text = Slice(line, start, std::min(end - start, cut.width));
    } else {
        text = Slice(line, cut.offset, cut.width);
    }
    // A blank ditto field keeps what the record buffer holds from an earlier record.
    if (cut.ditto && IsBlankText(text))
        return;
    // Memo text goes to the field itself, not the record, capped at kMaxCaptureTextBytes.
    if (cut.memo) {
        std::string memo(TrimmedRight(text).substr(0, kMaxCaptureTextBytes));
        TrimTrailingWhitespace(memo);
        cut.field->SetMemoValue(std::move(memo));
        return;
    }
    std::string& record = context.RecordBuffer();
    // A place outside the record buffer is skipped without a write.
    if (cut.recordOffset < 0 || cut.length <= 0 ||
        static_cast<size_t>(cut.recordOffset) + static_cast<size_t>(cut.length) > record.size())
        return;
    const size_t n = std::min(text.size(), static_cast<size_t>(cut.length));
    char* target = record.data() + cut.recordOffset;
    bytes::Copy(target, text.data(), n);
    // Short text is padded with spaces: 3 bytes of text in a 6-byte place leave 3 spaces.
    bytes::Fill(target + n, ' ', static_cast<size_t>(cut.length) - n);
}

// Record lines below zero or beyond the template's last field line carry no fields.
void CExtractionSession::FeedLine(CPumpContext& context, int level, int recordLine, const std::string& line)
{
    if (recordLine < 0)
        return;
    const TemplatePlan& plan = m_plans[static_cast<size_t>(level)];
    if (static_cast<size_t>(recordLine) >= plan.byLine.size())
        return;
    std::string& record = context.RecordBuffer();
    for (const FieldCut& cut : plan.byLine[static_cast<size_t>(recordLine)]) {
        // Most fields: their columns lie within the padded line and their
        // place within the record, so they are copied without further ado.
        if (cut.plain && static_cast<size_t>(cut.offset) + static_cast<size_t>(cut.width) <= line.size() &&
            static_cast<size_t>(cut.recordOffset) + static_cast<size_t>(cut.length) <= record.size()) {
            char* target = record.data() + cut.recordOffset;
            bytes::Copy(target, line.data() + cut.offset, static_cast<size_t>(cut.copied));
            bytes::Fill(target + cut.copied, ' ', static_cast<size_t>(cut.length - cut.copied));
            continue;
        }
        CutField(context, cut, level, line);
    }
}

// Runs on the record's first line. Each rule reads forward from the current line, line c being the
// record's c-th line, and the read position is restored after each rule so every rule starts on
// the same line. CheckStop learns whether c still lies within the template's lines.
void CExtractionSession::CaptureVariableFields(int level)
{
    TemplatePlan& plan = m_plans[static_cast<size_t>(level)];
    if (plan.captures.empty())
        return;
    const CLevelArray& levels = GetLevelArray();
    const int lines = levels[level].GetNoOfLines();
    const int headerLines = levels[kPageHeaderLevel].GetNoOfLines();
    // Carried from rule to rule, so an after-last rule starts below the furthest line any earlier
    // rule took.
    int reach = plan.reach;
    const TablePosition start = m_cache->GetReadPosition(true);

    for (const int index : plan.captureOrder) {
        CVariableInfo& rule = plan.captures[static_cast<size_t>(index)];
        rule.ResetCapture();
        if (rule.GetStartType() == kStartAfterLast)
            rule.SetStartLine(reach + 1);
        std::string text(TrimmedRight(m_line));
        int pageBreaks = 0;
        for (int c = 1;; ++c) {
            if (rule.IsStarted()) {
                rule.CheckStop(text, c <= lines);
            } else {
                if (c > lines)
                    rule.CheckStop(text, false);
                if (!rule.IsStopped())
                    rule.CheckStart(text);
                if (rule.IsStarted())
                    rule.CheckStop(text, c <= lines);
            }
            if (rule.IsStopped())
                break;
            if (rule.IsStarted()) {
                reach = std::max(reach, c);
                rule.AppendLine(text);
            }
            int status = m_cache->ReadNextLine(m_buffer.data());
            // The first page break skips the new page's header lines; a second one ends the rule's
            // lines.
            if (status == 2) {
                if (++pageBreaks > 1)
                    break;
                // The page header's lines are not part of any record.
                for (int pageLine = 1; status != 0 && pageLine <= headerLines; ++pageLine)
                    status = m_cache->ReadNextLine(m_buffer.data());
            }
            if (status == 0)
                break;
            text.assign(TrimmedRight(m_buffer.data()));
        }
        rule.TrimTrailingLines();
        m_cache->SetReadPosition(start);
    }
}

// The key is that of the line read last, the record's last line; a key beyond the int range is
// logged and fails the build.
bool CExtractionSession::StoreRecord(CPumpContext& context, int level)
{
    int page = 0, line = 0;
    m_cache->GetPreviousLinePosition(page, line);
    const long long key = static_cast<long long>(page - 1) * kLinesPerPageKey + (line - 1);
    if (key < 0 || key > 0x7FFFFFFF) {
        LogLine("Line key of page %d line %d is out of range", page, line);
        return false;
    }
    return context.StoreRecord(level, static_cast<int>(key));
}

void CExtractionSession::PushHistory()
{
    // Rotating right by one drops the oldest line and moves each line one place back before [0]
    // takes the current line.
    std::rotate(m_history.rbegin(), m_history.rbegin() + 1, m_history.rend());
    m_history[0] = m_line;
}

bool CExtractionSession::StorePostalRecord(CPumpContext& context, int level)
{
    PlLevel& record = GetLevelArray()[level];
    if (record.CheckPostalCode(m_line) != kPostalLastLine)
        return true;
    const int shown = context.GetDisplayedFieldCount(level);
    const int lines = record.GetNoOfLines();
    int a = 1;
    while (a < shown && a < kPostalHistoryLines && record.CheckPostalCode(m_history[static_cast<size_t>(a)]) == kPostalNotAddress)
        ++a;
    const std::string postalLine = m_line;
    const std::string blanks(m_line.size(), ' ');
    auto history = [&](int back) -> const std::string& { return m_history[static_cast<size_t>(back)]; };

    FeedLine(context, level, lines - shown, a > 1 ? history(a - 1) : blanks);
    for (int r = 1; r <= shown - a; ++r)
        FeedLine(context, level, r, blanks);
    for (int j = a - 2; j >= 1; --j)
        FeedLine(context, level, lines - 1 - j, history(j));
    FeedLine(context, level, lines - 1, postalLine);
    if (!StoreRecord(context, level))
        return false;
    m_lastMatched = level;
    return true;
}

bool CExtractionSession::ExtractRecords(CPumpContext& context, IBuildStepHost& host)
{
    if (!m_cache)
        return false;
    CLevelArray& levels = GetLevelArray();
    // Templates above the last used one are not visited.
    const int k = std::min(levels.GetLastUsedLevel() + 1, kLevelCount);
    const int totalPages = m_files ? m_files->GetTotalPages() : 0;
    m_width = context.GetLineWidth();
    m_hasPostal = false;
    for (int i = 0; i < kLevelCount; ++i)
        m_hasPostal = m_hasPostal || (levels[i].IsPostal() && levels[i].IsUsed());
    m_lastMatched = -1;
    m_lookLevel = -1;
    m_extraLines.fill(0);
    MakePlans(context);

    host.PostProgressText(LoadResString(kTextExtracting));
    host.PostProgressRange(totalPages);
    host.PostProgressPos(0);

    PlLevel& header = levels[kPageHeaderLevel];
    int fillLines = 0;
    int lastPostedPage = 0;
    for (;;) {
        // Outside a lookahead the distance starts over on each line.
        if (m_lookLevel < 0)
            m_lookDistance = 1;
        // a. Cancel is polled once per line.
        if (host.IsCancelRequested() || AbortProcessingFlag().load())
            return false;

        // b. The next line.
        int status = 0;
        const bool atEnd = !ReadLine(status);

        if (status == 2) {
            // c. A new page.
            int page = 0, line = 0;
            m_cache->GetPreviousLinePosition(page, line);
            SetCurrentExtractionPage(page);
            const TablePosition next = m_cache->GetReadPosition(true);
            // The dialog's page count is updated on every tenth page, only when the new page has a
            // line to read.
            if (next.page == page && next.status != 0) {
                // A page count shown on the GUI thread: the handle lets the
                // dialog go away at any time without this thread reaching it.
                if (page % 10 == 0) {
                    if (const auto progress = GetLoadProgress()) {
                        progress->UpdatePageProgress();
                        if (progress->IsCancelled())
                            return false;
                    }
                }
            }
            if (page > 1 || m_cache->Page1HasHeader())
                header.SetLineCounter(0);
            // Lines reread after a lookahead rewinds post no progress, and a page is posted once.
            if (m_lookLevel < 0 && page > lastPostedPage) {
                lastPostedPage = page;
                host.PostProgressPos(page - 1);
            }
        }

        // Lines produced at the end of the input start no lookahead; blank
        // filler lines start no record either.
        bool endLine = false;
        bool fillLine = false;
        if (atEnd) {
            // The trap looked for never came: the read goes back to where the lookahead began, the
            // template takes no more records and the saved line is handled again.
            if (m_lookLevel >= 0) {
                // d. The trap looked for does not occur again.
                m_cache->SetReadPosition(m_lookPosition);
                levels[m_lookLevel].SetLineCounter(kNoMoreRecords);
                m_lookLevel = -1;
                m_line = m_lookLine;
                if (header.IsInRecord())
                    header.SetLineCounter(kNoRecordYet);
                endLine = true;
            } else {
                // e. Open records are completed with blank lines.
                bool open = false;
                for (int i = 1; i < k && !open; ++i) {
                    const PlLevel& level = levels[i];
                    open = !level.IsPostal() && level.HasPendingLines() &&
                           level.GetLineCounter() > level.GetTrapLine();
                }
                // The input ends when no record is open or after kMaxEndFillLines blank lines. The
                // page total is read again, since it may have grown while reading.
                if (!open || ++fillLines > kMaxEndFillLines) {
                    const int pages = m_files ? m_files->GetTotalPages() : totalPages;
                    if (pages != totalPages)
                        host.PostProgressRange(pages);
                    host.PostProgressPos(pages);
                    return true;
                }
                m_line.clear();
                endLine = true;
                fillLine = true;
            }
        }

        // f. Padding.
        PadLine(m_line);

        // g. The page header.
        if (header.GetLineCounter() < 0 && !header.HasNoMoreRecords()) {
            header.CountLine();
        } else if (header.HasPendingLines()) {
            // During a lookahead header lines are counted but neither cut nor stored.
            if (m_lookLevel < 0) {
                if (header.GetLineCounter() == 0)
                    CaptureVariableFields(kPageHeaderLevel);
                FeedLine(context, kPageHeaderLevel, header.GetLineCounter(), m_line);
            }
            header.CountLine();
            if (m_lookLevel >= 0)
                continue;
            if (header.IsRecordComplete() && !StoreRecord(context, kPageHeaderLevel))
                return false;
            continue;
        }

        // h. A lookahead under way tests its trap only.
        if (m_lookLevel >= 0) {
            // A lookahead that finds no trap within kMaxLookaheadDistance lines fails the build.
            if (!MatchTrap(levels[m_lookLevel], m_line)) {
                if (++m_lookDistance > kMaxLookaheadDistance) {
                    LogLine("No trap line of template %d within %d lines", m_lookLevel, kMaxLookaheadDistance);
                    return false;
                }
                continue;
            }
            PlLevel& found = levels[m_lookLevel];
            m_cache->SetReadPosition(m_lookPosition);
            const int d = m_lookDistance;
            found.SetLineCounter(found.GetTrapLine() < found.GetNoOfLines() ? found.GetTrapLine() - d : 1 - d);
            m_line = m_lookLine;
            m_lookLevel = -1;
        }

        // i. A template whose trap lies below its first line is looked for ahead.
        if (!endLine) {
            // The first used, non-postal template with a trap below its first line and no open
            // record starts a lookahead from this line; the line itself is handled again once the
            // lookahead ends.
            bool started = false;
            for (int i = 1; i < k; ++i) {
                const PlLevel& level = levels[i];
                if (level.GetTrapLine() != 0 && level.IsUsed() && !level.IsPostal() && !level.IsInRecord()) {
                    m_lookLevel = i;
                    m_lookPosition = m_cache->GetReadPosition(true);
                    m_lookLine = m_line;
                    m_lookDistance = 1;
                    started = true;
                    break;
                }
            }
            if (started)
                continue;
        }

        // j. The postal line history.
        if (m_hasPostal)
            PushHistory();

        // k. Every template takes the line.
        for (int i = 1; i < k; ++i) {
            PlLevel& level = levels[i];
            if (level.IsPostal()) {
                if (!fillLine && level.IsUsed() && !StorePostalRecord(context, i))
                    return false;
                continue;
            }
            // Blank lines that complete open records at the end start none.
            if (!fillLine && level.IsUsed() && !level.IsInRecord() && levels.IsLevelAllowed(i, m_lastMatched) &&
                MatchTrap(level, m_line)) {
                level.SetLineCounter(0);
                m_extraLines[static_cast<size_t>(i)] = 0;
                m_lastMatched = i;
            }
            if (level.HasPendingLines()) {
                // A record's first line runs its capture rules before any field is cut.
                if (level.GetLineCounter() == 0) {
                    CaptureVariableFields(i);
                    m_lastMatched = i;
                }
                FeedLine(context, i, level.GetLineCounter(), m_line);
            }
            level.CountLine();
            if (level.IsRecordComplete()) {
                m_extraLines[static_cast<size_t>(i)] = 0;
                if (!StoreRecord(context, i))
                    return false;
            }
        }
    }
}

} // namespace tarnwick
