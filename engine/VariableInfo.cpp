#include "engine/VariableInfo.h"

#include "core/ExtFileList.h"
#include "core/TextUtils.h"
#include "core/Win1252.h"
#include "engine/LevelArray.h"
#include "engine/PlLevel.h"
#include "engine/TableField.h"

#include <algorithm>
#include <array>

namespace tarnwick {

// Removes this rule set from the list of the template level that holds it, so that level keeps no
// pointer to it once it is destroyed.
CVariableInfo::~CVariableInfo()
{
    if (PlLevel* level = m_listedIn.level)
        level->RemoveVariableField(this);
}


namespace {

constexpr std::array<std::string_view, 4> kStartNames{"line_number", "preceding", "after_last", "previous_line"};
constexpr std::array<std::string_view, 5> kStopNames{"lines", "nonblank_characters", "blank_fields",
                                                     "no_left_justify", "none"};
// Upper bound of every rule count. Times 100, it is also the ceiling of the line counters in
// CheckStart and CheckStop, so those counters cannot overflow.
constexpr int kMaxRuleCount = 999;

// Slides a window of the sought length over the text and compares each window under the case rules
// of cp1252::equalsNoCase. An empty sought string matches any text, even empty text.
bool ContainsNoCase(std::string_view text, std::string_view sought)
{
    if (sought.empty())
        return true;
    if (sought.size() > text.size())
        return false;
    for (size_t i = 0; i + sought.size() <= text.size(); ++i) {
        if (cp1252::equalsNoCase(text.substr(i, sought.size()), sought))
            return true;
    }
    return false;
}

// Only the space counts as blank, not tabs. Empty text counts as all blank.
bool AllBlank(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

} // namespace

// Types outside the table give an empty view.
std::string_view StartTypeName(int type)
{
    return type >= 0 && type < static_cast<int>(kStartNames.size()) ? kStartNames[type] : std::string_view();
}

std::string_view StopTypeName(int type)
{
    return type >= 0 && type < static_cast<int>(kStopNames.size()) ? kStopNames[type] : std::string_view();
}

// Exact, case-sensitive comparison with the table names. Unknown names give -1.
int StartTypeFromName(std::string_view name)
{
    for (size_t i = 0; i < kStartNames.size(); ++i)
        if (name == kStartNames[i])
            return static_cast<int>(i);
    return -1;
}

int StopTypeFromName(std::string_view name)
{
    for (size_t i = 0; i < kStopNames.size(); ++i)
        if (name == kStopNames[i])
            return static_cast<int>(i);
    return -1;
}

// A type out of range falls back to line_number (e.g. 7 becomes 0). after_last is accepted here,
// and CheckStart handles it through its default branch, the same way as line_number.
void CVariableInfo::SetStartType(int type)
{
    m_startType = type >= kStartLineNumber && type <= kStartPreviousLine ? type : kStartLineNumber;
}

void CVariableInfo::SetStopType(int type)
{
    m_stopType = type >= kStopLines && type <= kStopNone ? type : kStopLines;
}

// Out-of-range counts are pulled to the nearest bound: 1200 is kept as 999, -3 as 0.
void CVariableInfo::SetStopLineCount(int count)
{
    m_stopLineCount = std::clamp(count, 0, kMaxRuleCount);
}

void CVariableInfo::SetNonblankWidth(int width)
{
    m_nonblankWidth = std::clamp(width, 0, kMaxRuleCount);
}

void CVariableInfo::SetBlankFieldCount(int count)
{
    m_blankFieldCount = std::clamp(count, 0, kMaxRuleCount);
}

// Only lines, nonblank_characters and blank_fields have a count. The other stop types report 0.
int CVariableInfo::GetStopNumber() const
{
    switch (m_stopType) {
    case kStopLines: return m_stopLineCount;
    case kStopNonblankCharacters: return m_nonblankWidth;
    case kStopBlankFields: return m_blankFieldCount;
    default: return 0;
    }
}

// The number goes to the count of the current stop type, so the stop type must be set first. For
// no_left_justify and none the number is dropped.
void CVariableInfo::SetStopNumber(int number)
{
    switch (m_stopType) {
    case kStopLines: SetStopLineCount(number); break;
    case kStopNonblankCharacters: SetNonblankWidth(number); break;
    case kStopBlankFields: SetBlankFieldCount(number); break;
    default: break;
    }
}

// Has to run before a record's first CheckStart: a started flag or counter left over from the
// record before would end or start this one at once. Without an owner, the previous column, width
// and start line stay in effect.
void CVariableInfo::ResetCapture()
{
    m_started = false;
    m_stopped = false;
    m_lineCounter = 0;
    m_linesSinceStart = 0;
    m_blankRun = 0;
    m_linesToDrop = 0;
    m_stringLineSeen = false;
    m_text.clear();
    m_linesCollected = 0;
    if (m_owner) {
        m_column = m_owner->GetOffset();
        m_width = m_owner->GetWidth();
        m_startLine = m_owner->GetLine();
    }
}

bool CVariableInfo::CheckStart(std::string_view line)
{
    switch (m_startType) {
    case kStartPreceding: {
        // The column is clamped to 0 and to the line's length, so substr never gets a start beyond
        // the line.
        const size_t left = std::min(line.size(), static_cast<size_t>(std::max(m_column, 0)));
        if (ContainsNoCase(line.substr(0, left), m_startString))
            m_started = true;
        break;
    }
    case kStartPreviousLine:
        if (ContainsNoCase(line, m_startString))
            m_stringLineSeen = true;
        else if (m_stringLineSeen)
            m_started = true;
        break;
    default:
        if (m_lineCounter < kMaxRuleCount * 100)
            ++m_lineCounter;
        if (m_lineCounter > m_startLine)
            m_started = true;
        break;
    }
    return m_started;
}

// Stops capture either by the field's own stop rule, tested only after start, or, on any line, by
// a used level whose trap matches the line, or by an HTML marker line. m_linesToDrop then carries
// the trap line of the level that stopped it.
bool CVariableInfo::CheckStop(std::string_view line, bool ownTemplateContinues)
{
    if (m_started) {
        const int before = m_linesSinceStart;
        if (m_linesSinceStart < kMaxRuleCount * 100)
            ++m_linesSinceStart;
        m_linesToDrop = 0;
        // The first line after start is the start line itself. It never stops the field, and it
        // also skips the trap tests below.
        if (before == 0) {
            m_stopped = false;
            return m_stopped;
        }
        const size_t column = static_cast<size_t>(std::max(m_column, 0));
        switch (m_stopType) {
        case kStopLines:
            // The start line counts as 1. With a count of 2, the second line gives 2 and does not
            // stop, and the third gives 3 > 2 and stops.
            if (m_linesSinceStart > m_stopLineCount)
                m_stopped = true;
            break;
        case kStopNonblankCharacters: {
            // Looks at the m_nonblankWidth columns just left of the field. For column 10 and width
            // 3, that is columns 7..9, and any non-blank there stops the field. A width of 0 looks
            // at nothing.
            const size_t from = column > static_cast<size_t>(m_nonblankWidth) ? column - m_nonblankWidth : 0;
            for (size_t c = from; c < column && c < line.size(); ++c) {
                if (line[c] != ' ') {
                    m_stopped = true;
                    break;
                }
            }
            break;
        }
        case kStopBlankFields: {
            std::string_view field;
            // A line that ends before the column gives an empty field, which counts as blank.
            if (column < line.size())
                field = line.substr(column, static_cast<size_t>(std::max(m_width, 0)));
            // Counts consecutive lines whose field is blank. With a count of 0, the first line
            // tested after the start line already stops.
            m_blankRun = AllBlank(field) ? m_blankRun + 1 : 0;
            if (m_blankRun >= m_blankFieldCount)
                m_stopped = true;
            break;
        }
        case kStopNoLeftJustify:
            // The field ends once its first column is blank or lies beyond the line.
            if (column >= line.size() || line[column] == ' ')
                m_stopped = true;
            break;
        default:
            break;
        }
    }
    if (m_stopped)
        return true;

    const CLevelArray& levels = m_levels ? *m_levels : GetLevelArray();
    const int ownLevel = m_owner ? m_owner->GetLevel() : -1;
    const CExtFileList* files = GetExtFileList();
    const bool markerLine = files && files->IsHtmlMarkerLine(line);
    // Level 0 is never tested for a trap.
    for (int level = 1; level < kLevelCount; ++level) {
        const PlLevel& candidate = levels[level];
        bool triggers = false;
        if (candidate.IsUsed() && candidate.Matches(line))
            triggers = !(level == ownLevel && ownTemplateContinues);
        else
            triggers = markerLine;
        if (triggers) {
            m_stopped = true;
            // Every triggering level overwrites the count, so the highest triggering level decides
            // how many lines TrimTrailingLines drops.
            m_linesToDrop = candidate.GetTrapLine();
        }
    }
    return m_stopped;
}

// Keeps columns m_column..m_column+m_width-1 without trailing blanks. For column 5, width 4 and
// the line "abcdefghijk", "fghi" is appended. A line that is blank in those columns still adds its
// separator, as an empty line.
void CVariableInfo::AppendLine(std::string_view line)
{
    const size_t column = static_cast<size_t>(std::max(m_column, 0));
    const size_t end = column + static_cast<size_t>(std::max(m_width, 0));
    std::string_view part = line.substr(0, std::min(line.size(), end));
    while (!part.empty() && part.back() == ' ')
        part.remove_suffix(1);
    // CRLF goes before each line but the first, which is what TrimTrailingLines cuts at.
    if (m_linesCollected > 0)
        m_text += "\r\n";
    if (column < part.size())
        m_text.append(part.substr(column));
    // The cut can fall inside a line or inside a CRLF.
    if (m_text.size() > kMaxCaptureTextBytes)
        m_text.resize(kMaxCaptureTextBytes);
    ++m_linesCollected;
}

// Each dropped line is cut at the last CR. When no CR is left, the whole text goes.
// m_linesCollected is what keeps the loop from dropping more lines than were appended.
void CVariableInfo::TrimTrailingLines()
{
    for (int i = 0; i < m_linesToDrop && m_linesCollected > 0; ++i) {
        const auto cr = m_text.rfind('\r');
        m_text.resize(cr == std::string::npos ? 0 : cr);
        --m_linesCollected;
    }
    TrimTrailingWhitespace(m_text);
}

// With the lines rule, the width is count lines plus a CRLF between each pair. For count 3 and
// width 10, that is 3 * 12 - 2 = 34. The long long product cannot overflow even at 999 lines, and
// the result is capped at kMaxTemplateWidth.
int CVariableInfo::GetMaxWidth() const
{
    if (m_stopType != kStopLines)
        return kMaxTemplateWidth;
    // A count of 0 still takes the start line, as a count of 1 does.
    const long long count = std::max(m_stopLineCount, 1);
    const long long width = m_owner ? m_owner->GetWidth() : std::max(m_width, 1);
    return static_cast<int>(std::min<long long>(count * (width + 2) - 2, kMaxTemplateWidth));
}

// The start string is compared only for the types that search for one, and the stop number only
// for the types that have a count (lines, nonblank_characters, blank_fields). Owner, listing and
// capture state are ignored.
bool CVariableInfo::IsEqual(const CVariableInfo& other) const
{
    if (m_startType != other.m_startType || m_stopType != other.m_stopType)
        return false;
    if ((m_startType == kStartPreceding || m_startType == kStartPreviousLine) && m_startString != other.m_startString)
        return false;
    if (m_stopType <= kStopBlankFields && GetStopNumber() != other.GetStopNumber())
        return false;
    return true;
}

} // namespace tarnwick
