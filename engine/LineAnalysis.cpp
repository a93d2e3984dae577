// The analysis of a cached page: which templates' records hold each line, the
// fields to highlight, the variable-length fields continued across pages and
// the green bands.

#include "core/SettingsKeys.h"
#include "engine/LevelArray.h"
#include "engine/PageCache.h"
#include "engine/PlPage.h"
#include "engine/ReportDB.h"
#include "engine/TemplateFieldLists.h"
#include "engine/VariableInfo.h"

#include <algorithm>
#include <vector>

namespace tarnwick {

// ---- Environment ----

const CLevelArray& PageAnalysisEnv::Levels() const
{
    // The environment's own level array wins; without one the shared array from GetLevelArray is
    // used.
    return levels ? *levels : GetLevelArray();
}

// Rebuilds, per template level, the list of real fields without variable info that BuildSegments
// highlights. Fields with an invalid level are skipped, and without a field table every list stays
// empty.
void PageAnalysisEnv::Prepare()
{
    for (auto& list : fixedFields)
        list.clear();
    if (!fields)
        return;
    for (int i = 0; i < fields->GetFieldCount(); ++i) {
        CTableField* field = fields->GetField(i);
        if (field && field->IsReal() && !field->HasVariableInfo() && IsValidLevel(field->GetLevel()))
            fixedFields[static_cast<size_t>(field->GetLevel())].push_back(static_cast<CRealField*>(field));
    }
}

// Prepare must run after fields is set, since it reads the field table.
PageAnalysisEnv PageAnalysisEnv::Current()
{
    PageAnalysisEnv env;
    env.fields = GetFieldTableInUse();
    env.whiteLines = settings::readInt(keys::kInputView, keys::kWhiteLines, kDefaultWhiteLines);
    env.hasVariableFields = HasVariableFields();
    env.Prepare();
    return env;
}

// Pages are analysed in number order so each can start from the state left by the page before it.
// The state is reset first and is copied only when the cache really returns page number - 1 and
// that page is analysed; otherwise the page starts fresh.
void AnalyzeCachedPages(CGPageCache& cache, const PageAnalysisEnv& env)
{
    for (int number = cache.GetFirstPage(); number <= cache.GetLastPage(); ++number) {
        PlPage* page = cache.GetPage(number);
        if (!page || page->IsAnalysed())
            continue;
        page->GetState().Reset();
        const PlPage* previous = cache.GetPage(number - 1);
        if (previous && previous->GetPageNumber() == number - 1 && previous->IsAnalysed())
            page->GetState() = previous->GetState();
        page->Analyze(env);
    }
}

// Clearing every analysed flag first makes AnalyzeCachedPages redo all cached pages in order, each
// inheriting the freshly computed state of its predecessor.
void ReclassifyCachedPages(CGPageCache& cache, const PageAnalysisEnv& env)
{
    for (int number = cache.GetFirstPage(); number <= cache.GetLastPage(); ++number) {
        if (PlPage* page = cache.GetPage(number))
            page->SetAnalysed(false);
    }
    AnalyzeCachedPages(cache, env);
    // The spare page holds a page read on its own, which may be any page; only
    // the page truly before it may hand over its state.
    PlPage* spare = cache.GetSparePage();
    if (!spare || spare->GetPageNumber() <= 0)
        return;
    spare->GetState().Reset();
    // Unlike the cached pages, the previous page's number is not checked here, only that it is
    // analysed.
    const PlPage* previous = cache.GetPage(spare->GetPageNumber() - 1);
    if (previous && previous->IsAnalysed())
        spare->GetState() = previous->GetState();
    spare->Analyze(env);
}

// ---- Lines ----

bool PlLine::GetFloatingFieldSpan(const CRealField& field, int /*column*/, int& start, int& length,
                                  const CLevelArray& levels) const
{
    // Fails for a non-floating field, an invalid level or a level without a mask; otherwise the
    // level places the field against its anchors in this line's text and writes start and length.
    if (!field.IsFloating() || !IsValidLevel(field.GetLevel()))
        return false;
    const PlLevel& level = levels[field.GetLevel()];
    if (level.GetMask().empty())
        return false;
    return level.PlaceFloatingField(m_text, field.GetFloatAnchor(), field.GetFloatOffset(), field.GetFloatEndAnchor(),
                                    field.GetWidth(), field.GetOffset(), start, length);
}

void PlLine::BuildSegments(const PageAnalysisEnv& env)
{
    const CLevelArray& levels = env.Levels();
    int captured = 0;
    for (int t = 0; t < kLevelCount; ++t) {
        const PlLevel& level = levels[t];
        if (!level.IsVisible() || !level.IsUsed())
            continue;
        // A record line at or past the template's line count means this line holds no line of that
        // template's records, so the template neither captures nor highlights here.
        const int recordLine = GetLevelLine(t, 0);
        if (recordLine >= level.GetNoOfLines())
            continue;
        ++captured;
        for (CRealField* field : env.fixedFields[static_cast<size_t>(t)]) {
            if (field->GetLine() != recordLine)
                continue;
            if (field->IsFloating()) {
                int start = 0;
                int length = 0;
                if (GetFloatingFieldSpan(*field, 0, start, length, levels))
                    AddSegment(start, length, field);
            } else {
                AddSegment(field->GetOffset(), field->GetWidth(), field);
            }
        }
    }
    // Segments are sorted once all templates have added theirs; m_captureCount becomes the number
    // of templates whose records hold this line.
    SortSegments();
    m_captureCount = captured;
}

// ---- Pages ----

void PlPage::Analyze()
{
    // A fresh environment is built on each call, which rescans the field table.
    Analyze(PageAnalysisEnv::Current());
}

void PlPage::Analyze(const PageAnalysisEnv& env)
{
    // AssignLevels must run before UpdateLineDisplay, because BuildSegments reads the level lines
    // it records; the page counts as analysed only after both.
    MarkRegionLines();
    AssignLevels(env);
    UpdateLineDisplay(env);
    m_analysed = true;
}

PlPage* PlPage::PreviousCachedPage() const
{
    // Page 1 has no predecessor, and a cache entry whose number isn't exactly one less is not
    // accepted.
    if (!m_source || m_pageNumber <= 1)
        return nullptr;
    PlPage* previous = m_source->GetPage(m_pageNumber - 1);
    return previous && previous->GetPageNumber() == m_pageNumber - 1 ? previous : nullptr;
}

void PlPage::MarkRegionLines()
{
    for (int i = 1; i <= m_lineCount; ++i) {
        if (PlLine* line = GetLine(i))
            line->SetRegionFlags(0);
    }
    // Lines are numbered from 1; every line's region flags are cleared and bit 1 of the page flags
    // is set.
    m_pageFlags |= 1;
}

void PlPage::AssignLevels(const PageAnalysisEnv& env)
{
    const CLevelArray& levels = env.Levels();
    bool header = true;
    // Pages other than page 1 always treat their first lines as page header; page 1 asks the
    // source.
    if (m_pageNumber == 1 && m_source)
        header = m_source->Page1HasHeader();
    const int levelLimit = levels.GetLastUsedLevel() + 1;
    const int headerLines = levels[kPageHeaderLevel].GetNoOfLines();
    // Lines past the loaded count are not analysed even when the array holds them.
    const int count = std::min(m_lineCount, m_lines.GetSize() - 1);
    for (int d = 1; d <= count; ++d) {
        PlLine& line = m_lines.GetLine(d);
        line.SetCaptureCount(0);
        line.ClearSegments();
        line.ResetLevelLines();
    }
    // A separate pass: all lines are reset before matching, because matching a postal last line
    // rewrites earlier lines.
    for (int d = 1; d <= count; ++d) {
        if (header && m_lines.GetLine(d).MarkPageHeaderLine(d, headerLines))
            continue;
        MatchLevelsAtLine(d, -1, levelLimit, env);
    }
    // Continuing the fields left open by the previous page must come first, because it reads the
    // open lines inherited in m_state, which MarkVariableFieldStarts then overwrites for the next
    // page.
    if (env.hasVariableFields) {
        ContinueVariableFields(env);
        MarkVariableFieldStarts(env);
    }
}

void PlPage::MatchLevelsAtLine(int d, int column, int levelLimit, const PageAnalysisEnv& env)
{
    const CLevelArray& levels = env.Levels();
    const int count = std::min(m_lineCount, m_lines.GetSize() - 1);
    PlLine& line = m_lines.GetLine(d);
    // Levels from 1 below levelLimit are matched, and levels with no lines are skipped. The
    // state's count for each level becomes this line's record line and is then incremented for the
    // next line.
    for (int i = 1; i < levelLimit && i < kLevelCount; ++i) {
        const PlLevel& level = levels[i];
        if (level.GetNoOfLines() <= 0)
            continue;
        if (level.IsPostal()) {
            const int result = level.CheckPostalCode(line.GetText());
            if (result != kPostalLastLine) {
                m_state.SetCount(i, result);
            } else if (levels.IsLevelAllowed(i, m_state.GetLastMatched())) {
                m_state.SetLastMatched(i);
                const int last = level.GetNoOfLines() - 1;
                m_state.SetCount(i, last);
                // The address's earlier lines are those still waiting as "not an address line".
                for (int j = 1; j <= last && d - j >= 1; ++j) {
                    PlLine& earlier = m_lines.GetLine(d - j);
                    if (earlier.GetLevelLine(i, column) != kPostalNotAddress)
                        break;
                    earlier.SetLevelLine(i, column, last - j);
                }
            } else {
                m_state.SetCount(i, kPostalNotAddress);
            }
        } else {
            // The state advances on the text of the trap line, which lies GetTrapLine lines ahead;
            // when that line is past the page, the count just runs on.
            const int trapLine = d + level.GetTrapLine();
            if (trapLine <= count)
                m_state.Advance(levels, i, m_lines.GetLine(trapLine).GetText());
        }
        line.SetLevelLine(i, column, m_state.GetCount(i));
        m_state.IncrementCount(i);
    }
}

// Returns true when some rule is still open, not stopped, at the end of its walk, which means the
// field runs on past this page. Each walk goes from startLine up to the next record start of the
// same level.
bool PlPage::MarkVariableFields(int startLine, int column, int level, bool withoutSegments, const PageAnalysisEnv& env)
{
    const CLevelArray& levels = env.Levels();
    if (!IsValidLevel(level))
        return false;
    const std::vector<CVariableInfo*>& rules = levels[level].GetVariableFields();
    if (rules.empty())
        return false;
    const int count = std::min(m_lineCount, m_lines.GetSize() - 1);
    if (startLine < 1 || startLine > count)
        return false;
    // reach starts at the fixed fields' reach and grows with every line a started rule covers;
    // after-last rules start on the line after it. Example: a reach of 3 and a rule covering 5
    // lines give after-last rules a start line of 6, so the ordinary rules must be walked first.
    int reach = levels[level].GetFixedFieldReach();
    const bool recordStarts = m_lines.GetLine(startLine).GetLevelLine(level, column) == 0;

    std::vector<CVariableInfo*> order;
    std::vector<CVariableInfo*> afterLast;
    for (CVariableInfo* rule : rules) {
        if (!rule)
            continue;
        rule->SetLevels(env.levels);
        if (rule->GetStartType() == kStartAfterLast) {
            afterLast.push_back(rule);
        } else {
            if (recordStarts)
                rule->ResetCapture();
            order.push_back(rule);
        }
    }

    bool open = false;
    auto walk = [&](CVariableInfo* rule) {
        for (int c = startLine; c <= count; ++c) {
            PlLine& line = m_lines.GetLine(c);
            if (c != startLine && line.GetLevelLine(level, column) == 0)
                break;
            const std::string& text = line.GetText();
            // The stop check also runs on the line where a rule starts, so a field may start and
            // stop on one line; the stopping line gets no segment.
            if (rule->IsStarted()) {
                rule->CheckStop(text, true);
            } else if (rule->CheckStart(text)) {
                rule->CheckStop(text, true);
            }
            if (rule->IsStopped())
                break;
            if (rule->IsStarted()) {
                reach = std::max(reach, c - startLine + 1);
                if (!withoutSegments && rule->GetOwner()) {
                    line.AddSegment(rule->GetOwner()->GetOffset(), rule->GetOwner()->GetWidth(), rule->GetOwner());
                    line.SetCaptureCount(1);
                }
            }
        }
        if (!rule->IsStopped())
            open = true;
    };
    for (CVariableInfo* rule : order)
        walk(rule);
    for (CVariableInfo* rule : afterLast) {
        // Continuing on a new page keeps the capture carried from the previous one.
        if (recordStarts) {
            rule->ResetCapture();
            rule->SetStartLine(reach + 1);
        }
        walk(rule);
    }
    return open;
}

void PlPage::ContinueVariableFields(const PageAnalysisEnv& env)
{
    const CLevelArray& levels = env.Levels();
    const int first = levels[kPageHeaderLevel].GetNoOfLines() + 1;
    const int count = std::min(m_lineCount, m_lines.GetSize() - 1);
    // Nothing is continued on page 1, when the first line after the header is past the page or
    // already captures, or when there is no true previous page in the cache.
    if (first > count || m_lines.GetLine(first).GetCaptureCount() > 0 || m_pageNumber == 1)
        return;
    PlPage* previous = PreviousCachedPage();
    if (!previous)
        return;
    for (int k = 0; k < kLevelCount; ++k) {
        const PlLevel& level = levels[k];
        const int openLine = m_state.GetOpenVariableLine(k);
        if (!level.IsVisible() || !level.IsUsed() || openLine <= 0)
            continue;
        m_state.SetOpenVariableLine(k, 0);
        // A record of the template starting on the first line closes the one
        // left open; the record starts mark its own fields.
        if (m_lines.GetLine(first).GetLevelLine(k, 0) == 0)
            continue;
        // Replaying the open record on the previous page without adding segments restores the
        // rules' capture state. Because the first line isn't a record start, the rules aren't
        // reset and the walk on this page carries on from there.
        previous->MarkVariableFields(openLine, 0, k, true, env);
        MarkVariableFields(first, 0, k, false, env);
    }
}

void PlPage::MarkVariableFieldStarts(const PageAnalysisEnv& env)
{
    const CLevelArray& levels = env.Levels();
    const int count = std::min(m_lineCount, m_lines.GetSize() - 1);
    for (int i = 1; i <= count; ++i) {
        for (int k = 0; k < kLevelCount; ++k) {
            const PlLevel& level = levels[k];
            if (!level.IsVisible() || !level.IsUsed() || m_lines.GetLine(i).GetLevelLine(k, 0) != 0)
                continue;
            // Each record start overwrites the level's open line, so the page hands on only
            // whether its last record of that level was left open.
            m_state.SetOpenVariableLine(k, MarkVariableFields(i, 0, k, false, env) ? i : 0);
        }
    }
}

void PlPage::UpdateLineDisplay(const PageAnalysisEnv& env)
{
    const int count = std::min(m_lineCount, m_lines.GetSize() - 1);
    const int white = env.whiteLines;
    for (int i = 1; i <= count; ++i) {
        PlLine& line = m_lines.GetLine(i);
        line.BuildSegments(env);
        line.SetGreenBar(i > white && ((i - white - 1) / 3) % 2 == 0 ? 1 : 0);
    }
}

} // namespace tarnwick
