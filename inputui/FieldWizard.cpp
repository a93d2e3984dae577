/*
 * Proposes report fields from sample lines. The sample lines and later pages fill a grid of
 * per-column character statistics. FindNextRun scans the grid for runs of columns that vary
 * between records, and FindProposals turns each run into a proposal with a label taken from a
 * constant text ending in a colon. ObserveValues gathers value statistics for the type guess, and
 * MarkMultilineCandidates marks wide text proposals that look like blocks. ObserveContinuation
 * then tests four continuation rules on each candidate, and EndContinuationPass decides on each
 * candidate and prunes the list. Each pass reads what the earlier ones stored in the grid and in
 * m_proposals, so the passes build on each other in that order.
 */
#include "inputui/FieldWizard.h"

#include "core/ParseDate.h"
#include "core/ShellServices.h"
#include "core/Win1252.h"
#include "engine/LevelTypes.h"
#include "engine/TableField.h"

#include <climits>

namespace tarnwick {

namespace {

// The cast to unsigned char keeps bytes above 0x7F from becoming negative before the cp1252 test.
bool IsBlankChar(char c) { return cp1252::isSpace(static_cast<unsigned char>(c)); }

std::string_view TrimRightView(std::string_view text)
{
    while (!text.empty() && IsBlankChar(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string_view TrimLeftView(std::string_view text)
{
    while (!text.empty() && IsBlankChar(text.front()))
        text.remove_prefix(1);
    return text;
}

// Columns outside the text read as a blank, so short lines and negative columns behave like
// padding: column 10 of "abc" gives ' '.
char CharAt(std::string_view text, int column)
{
    return column >= 0 && column < static_cast<int>(text.size()) ? text[static_cast<size_t>(column)] : ' ';
}

// A number or date that ends a run at its first gap (codes with leading zeros do not).
bool IsNumberOrDate(std::string_view text)
{
    int number = 0;
    double value = 0;
    const int kind = ClassifyValue(text, &number, &value);
    // Kinds 1 and 3 are numbers and 4 is a date. "42" passes, while "0042" is kind 3 with a
    // leading zero and fails.
    return (kind == 1 || kind == 3 || kind == 4) && !IsZeroPaddedCode(text, kind, number, value);
}

} // namespace

// ---- Values ----

int ClassifyValue(std::string_view text, int* number, double* value)
{
    // Both outputs are reset first, so on blank or text input the caller reads zeros.
    if (number)
        *number = 0;
    if (value)
        *value = 0;
    // Only trailing blanks are trimmed here; blanks inside or in front are skipped by the loop.
    text = TrimRightView(text);
    if (text.empty())
        return 0;
    // Only the character GetDecimalChar returns counts as a decimal mark, and a second one makes
    // the text kind 2.
    const char decimal = GetDecimalChar();
    std::string digits;
    int decimalAt = -1;
    bool parenUsed = false;
    bool parenOpen = false;
    bool signSeen = false;
    bool negative = false;
    size_t signDigits = 0;
    bool endedEarly = false;
    const size_t n = text.size();
    // signDigits records how many digits came before the sign. It is 0 for a leading sign and the
    // final digit count for a trailing one, and the check after the loop needs exactly one of
    // these.
    auto sign = [&](bool makesNegative) {
        signSeen = true;
        negative = negative || makesNegative;
        signDigits = digits.size();
    };
    for (size_t i = 0; i < n && !endedEarly; ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        if (cp1252::isDigit(u)) {
            digits.push_back(c);
        } else if (c == decimal) {
            // "1.2.3" with '.' as the decimal mark is text.
            if (decimalAt >= 0)
                return 2;
            decimalAt = static_cast<int>(digits.size());
        } else if (c == '(') {
            // An opening parenthesis is allowed once, and only before any digit.
            if (!digits.empty() || parenUsed)
                return 2;
            parenUsed = parenOpen = true;
        } else if (c == ')') {
            // A closing parenthesis makes the value negative, so "(12)" reads as -12. A sign must
            // not already be present.
            if (!parenOpen || signSeen)
                return 2;
            parenOpen = false;
            sign(true);
        } else if (c == '-') {
            // In "2024-01-05" the first '-' is taken as a sign, and the second one ends the scan
            // so that the text is tried as a date.
            if (signSeen)
                endedEarly = true;
            else
                sign(true);
        } else if (IsBlankChar(c)) {
            continue;
        } else if (c == '/' || c == ':') {
            // A slash or colon means a date or time, which is tried after the loop.
            endedEarly = true;
        } else if (c == '.') {
            // dd.mm.yyyy: the second point after four digits ends the number.
            if (digits.size() == 4 && i >= 3 && text[i - 3] == '.')
                endedEarly = true;
        } else if (c == 'C' || c == 'D') {
            // C and D are accepted only as the last two characters, as CR, DB or DR. Only CR makes
            // the value negative; DB and DR are skipped without setting a sign.
            const bool pair = i + 2 == n && (c == 'C' ? text[i + 1] == 'R' : text[i + 1] == 'B' || text[i + 1] == 'R');
            if (!pair || signSeen)
                return 2;
            if (c == 'C')
                sign(true);
            ++i;
        } else if (c == 'S') {
            // S counts as a negative sign and H is accepted without any effect, but neither may
            // follow an earlier sign.
            if (signSeen)
                return 2;
            sign(true);
        } else if (c == 'H') {
            if (signSeen)
                return 2;
        } else if (u == 0x80 || u == 0xA3 || u == 0xA5 || cp1252::isPunct(u)) {
            // Three listed bytes and any other punctuation are skipped, so "1,234" reads as 1234
            // when the comma is not the decimal character.
            continue;
        } else {
            return 2;
        }
    }
    // After an early end the whole left-trimmed text must parse as a date, or it is text. For
    // example, "31.12.2024" ends at the second point, which comes after four digits.
    if (endedEarly) {
        DATE date = 0;
        return ParseDateText(TrimLeftView(text), date) ? 4 : 2;
    }
    if (digits.empty() || parenOpen)
        return 2;
    // "12-34" puts the sign after 2 of its 4 digits, so it is text.
    if (signSeen && signDigits != 0 && signDigits != digits.size())
        return 2;
    // Texts with 16 or more digits are text rather than numbers.
    if (digits.size() >= 16)
        return 2;
    // The value is built from the digits and then divided once per place. "12.50" has the digits
    // 1250, decimalAt 2 and 2 places, which gives 12.5.
    double v = 0;
    for (char d : digits)
        v = v * 10 + (d - '0');
    int places = 0;
    if (decimalAt >= 0) {
        places = static_cast<int>(digits.size()) - decimalAt;
        for (int i = 0; i < places; ++i)
            v /= 10;
    }
    if (negative)
        v = -v;
    if (value)
        *value = v;
    // With a decimal mark the result is kind 1 and *number gets the place count. Without one, up
    // to 4 digits give kind 3 with *number holding the value, and more digits give kind 1 with
    // *number 0.
    if (decimalAt >= 0) {
        if (number)
            *number = places;
        return 1;
    }
    if (digits.size() <= 4) {
        if (number)
            *number = static_cast<int>(v);
        return 3;
    }
    return 1;
}

// A value that starts with '0' is a padded code when it is kind 1 without decimals and not zero,
// like "00123", or kind 3 with at least two characters, like "07". A lone "0" and "0.5" are not
// codes.
bool IsZeroPaddedCode(std::string_view text, int kind, int decimals, double value)
{
    const std::string_view t = TrimLeftView(TrimRightView(text));
    if (t.empty() || t.front() != '0')
        return false;
    if (kind == 1)
        return decimals == 0 && value != 0;
    if (kind == 3)
        return t.size() >= 2;
    return false;
}

// ---- Cells ----

void CPositionInfoObject::Observe(char c)
{
    const auto u = static_cast<unsigned char>(c);
    ++total;
    if (cp1252::isSpace(u))
        ++blanks;
    if (cp1252::isAlpha(u))
        ++letters;
    // Parentheses and minus count as digits, so a column of signed or bracketed numbers counts as
    // numeric.
    if (cp1252::isDigit(u) || c == '(' || c == ')' || c == '-')
        ++digits;
    if (c == sample)
        ++same;
}

// A column can start a field when it is never blank, when it only ever held digits, signs and
// blanks, or when its sample character is a letter.
bool CPositionInfoObject::CanStartField() const
{
    if (total > 0 && (blanks == 0 || total == digits + blanks))
        return true;
    return cp1252::isAlpha(static_cast<unsigned char>(sample));
}

bool CPositionInfoObject::IsConstant() const
{
    if (total < 1)
        return false;
    // A blank sample is constant only if the column was always blank. Otherwise every observation
    // must equal the sample or be blank. The sample itself is counted once by AddSampleLine.
    return IsBlankChar(sample) ? total == blanks : total == same + blanks;
}

// Negative sizes are clamped to zero, which gives an empty grid.
CPositionInfoArray::CPositionInfoArray(int rows, int columns)
    : m_rows(std::max(rows, 0)), m_columns(std::max(columns, 0)),
      m_cells(static_cast<size_t>(m_rows) * static_cast<size_t>(m_columns))
{
}

CPositionInfoObject* CPositionInfoArray::At(int row, int column)
{
    // Off-grid positions give null. Callers that dereference the result directly keep row and
    // column inside the grid.
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return nullptr;
    return &m_cells[static_cast<size_t>(row) * static_cast<size_t>(m_columns) + static_cast<size_t>(column)];
}

const CPositionInfoObject* CPositionInfoArray::At(int row, int column) const
{
    return const_cast<CPositionInfoArray*>(this)->At(row, column);
}

// ---- Continuation rules ----

void CMultilineState::Record()
{
    // A closed rule ignores Record. Otherwise the current run is added to the totals, and shortest
    // starts from the first run.
    if (!open)
        return;
    ++runs;
    totalLines += run;
    if (run == 1)
        ++oneLineRuns;
    shortest = runs == 1 ? run : std::min(shortest, run);
    longest = std::max(longest, run);
    // A negative runSmallest means nothing was noted during the run, so smallest keeps its value.
    if (runSmallest >= 0)
        smallest = smallest < 0 ? runSmallest : std::min(smallest, runSmallest);
    Drop();
}

// ---- Proposals ----

void CFieldInfoObject::ObserveValue(std::string_view line)
{
    ++valuesSeen;
    std::string_view value;
    // A line shorter than start gives an empty value; substr clamps a width that runs past the
    // line end.
    if (start < static_cast<int>(line.size()))
        value = TrimRightView(line.substr(static_cast<size_t>(start), static_cast<size_t>(width)));
    const bool equal = value == sampleText;
    const bool blank = value.empty();
    equalValues += equal ? 1 : 0;
    blankValues += blank ? 1 : 0;
    blankOrEqual += equal || blank ? 1 : 0;
    // An empty value says nothing about the type.
    if (blank)
        return;
    // Once one value has read as text, later values are only counted and no longer classified.
    if (textValues > 0) {
        ++textValues;
        return;
    }
    int number = 0;
    double x = 0;
    const int kind = ClassifyValue(value, &number, &x);
    if ((kind == 1 || kind == 3) && !IsZeroPaddedCode(value, kind, number, x)) {
        if (kind == 1)
            decimals = std::max(decimals, std::min(number, 9));
        if (numericValues == 0) {
            smallest = largest = x;
        } else {
            smallest = std::min(smallest, x);
            largest = std::max(largest, x);
        }
        ++numericValues;
    } else if (kind == 4) {
        ++dateValues;
    } else {
        ++textValues;
    }
}

int CFieldInfoObject::GuessType() const
{
    // With no values seen, or any value that was text, the type is character. A mix of dates and
    // numbers is also character.
    if (valuesSeen == 0 || textValues > 0)
        return kFieldCharacter;
    if (dateValues > 0 && numericValues == 0)
        return kFieldDate;
    if (numericValues > 0 && dateValues == 0)
        return kFieldNumeric;
    return kFieldCharacter;
}

WizardFieldDescription CFieldInfoObject::Describe() const
{
    WizardFieldDescription d;
    d.line = row;
    d.start = start;
    // Continuation details are filled only for accepted candidates, and both widths are capped at
    // kWizardMaxWidth.
    d.width = std::min(width, kWizardMaxWidth);
    d.sampleText = sampleText;
    d.suggestedName = label;
    d.type = GuessType();
    d.decimals = GuessType() == kFieldNumeric ? decimals : 0;
    d.smallest = smallest;
    d.largest = largest;
    d.variableLength = accepted;
    if (accepted) {
        d.kind = kind;
        d.number = number;
        d.widestLine = std::min(continuationWidth, kWizardMaxWidth);
    }
    return d;
}

// ---- The wizard ----

CFieldWizard::CFieldWizard(int level, int rows, int columns)
    : m_level(level), m_rows(std::max(rows, 0)), m_columns(std::max(columns, 0)), m_grid(m_rows, m_columns),
      m_samples(static_cast<size_t>(m_rows))
{
}

// Rows outside the grid are ignored. Calling this again for a row restarts that row's statistics
// from the new sample.
void CFieldWizard::AddSampleLine(int index, std::string_view text)
{
    if (index < 0 || index >= m_rows)
        return;
    m_samples[static_cast<size_t>(index)] = std::string(text);
    for (int column = 0; column < m_columns; ++column) {
        CPositionInfoObject& cell = *m_grid.At(index, column);
        cell = CPositionInfoObject();
        // The sample character becomes the reference for IsConstant and is observed once.
        cell.sample = CharAt(text, column);
        cell.Observe(cell.sample);
    }
}

// Each line adds one observation per grid column on its row. Lines on rows outside the grid are
// skipped.
void CFieldWizard::ObserveCharacters(WizardPage page)
{
    for (const WizardLine& line : page) {
        if (line.row < 0 || line.row >= m_rows)
            continue;
        for (int column = 0; column < m_columns; ++column)
            m_grid.At(line.row, column)->Observe(CharAt(line.text, column));
    }
}

// m_scanRow and m_scanColumn keep the scan's place between calls, so each call returns the next
// run, with end exclusive, or false when the grid is used up.
bool CFieldWizard::FindNextRun(int& row, int& start, int& end)
{
    for (; m_scanRow < m_rows; ++m_scanRow, m_scanColumn = 0) {
        // The scan resumes at a row's start or at the gap that ended the last run.
        bool afterGap = true;
        for (int c = m_scanColumn; c < m_columns; ++c) {
            const CPositionInfoObject& cell = *m_grid.At(m_scanRow, c);
            if (cell.IsAlwaysBlank()) {
                afterGap = true;
                continue;
            }
            // The remaining columns of a word that could not start a field are skipped until the
            // next gap.
            if (!afterGap)
                continue;
            afterGap = false;
            if (!cell.CanStartField())
                continue;
            std::string text;
            bool firstGap = true;
            int k = c;
            int stop = m_columns;
            while (k < m_columns) {
                const CPositionInfoObject& current = *m_grid.At(m_scanRow, k);
                if (!current.IsAlwaysBlank()) {
                    text.push_back(current.sample);
                    ++k;
                    continue;
                }
                const CPositionInfoObject* next = m_grid.At(m_scanRow, k + 1);
                // A gap ends the run in any of these cases: the gap is two blanks wide or reaches
                // the row end; the next column can start a field; the text before the first gap is
                // a number or date; or the column before the gap is never blank. The column k-1 is
                // never before c, because the cell at c is not always blank.
                const bool ends = !next || next->IsAlwaysBlank() || next->CanStartField() ||
                                  (firstGap && IsNumberOrDate(text)) || m_grid.At(m_scanRow, k - 1)->IsNeverBlank();
                if (ends) {
                    stop = k;
                    break;
                }
                // A single gap inside text is kept as one space, and the run goes on.
                text.push_back(' ');
                firstGap = false;
                ++k;
            }
            row = m_scanRow;
            start = c;
            end = stop;
            // The next call starts at the gap that ended this run, where afterGap is true again.
            m_scanColumn = stop;
            return true;
        }
    }
    return false;
}

// The text comes from the grid's sample characters, not from observed pages. Columns off the grid
// are skipped and trailing blanks are trimmed.
std::string CFieldWizard::SampleText(int row, int start, int width) const
{
    std::string text;
    for (int c = start; c < start + width; ++c) {
        if (const CPositionInfoObject* cell = m_grid.At(row, c))
            text.push_back(cell->sample);
    }
    return std::string(TrimRightView(text));
}

void CFieldWizard::TakeLabel(CFieldInfoObject& proposal) const
{
    const int row = proposal.row;
    // Walks left over always-blank columns, and the first column found must hold a constant colon.
    int c = proposal.start - 1;
    while (c >= 0 && m_grid.At(row, c)->IsAlwaysBlank())
        --c;
    if (c < 0)
        return;
    const CPositionInfoObject& colon = *m_grid.At(row, c);
    if (!colon.IsConstant() || colon.sample != ':')
        return;
    int labelStart = -1;
    int gaps = 0;
    for (int k = c - 1; k >= 0; --k) {
        const CPositionInfoObject& cell = *m_grid.At(row, k);
        if (cell.IsAlwaysBlank()) {
            // One blank separates words; a second one after a word ends the label.
            if (++gaps >= 2)
                break;
            continue;
        }
        if (!cell.IsConstant())
            break;
        gaps = 0;
        labelStart = k;
    }
    if (labelStart < 0)
        return;
    std::string text;
    for (int k = labelStart; k < c; ++k) {
        const CPositionInfoObject& cell = *m_grid.At(row, k);
        // Always-blank columns inside the label count as constant with a blank sample, so "Due
        // date" keeps its space. The blanks in front of the colon are trimmed.
        text.push_back(cell.IsConstant() ? cell.sample : ' ');
    }
    proposal.label = std::string(TrimRightView(text));
    // labelStart later limits the indent used by rule 3 in Decide.
    proposal.labelStart = labelStart;
}

void CFieldWizard::FindProposals(bool floatingTrap, int trapLine,
                                 const std::function<bool(std::string_view)>& isMarkerLine)
{
    int row = 0;
    int start = 0;
    int end = 0;
    while (FindNextRun(row, start, end)) {
        bool fixed = true;
        for (int c = start; c < end && fixed; ++c) {
            const CPositionInfoObject& cell = *m_grid.At(row, c);
            // A run whose columns never change, such as a heading, is fixed text and gives no
            // proposal.
            fixed = cell.IsAlwaysBlank() || cell.total == cell.same;
        }
        if (fixed)
            continue;
        if (floatingTrap && row == trapLine)
            continue;
        // Marker lines are tested on the stored sample text of the row.
        if (isMarkerLine && isMarkerLine(m_samples[static_cast<size_t>(row)]))
            continue;
        CFieldInfoObject proposal;
        proposal.row = row;
        proposal.start = start;
        // Proposals keep scan order, row by row from the top, which CutList relies on.
        proposal.width = std::min(end - start, kWizardMaxWidth);
        proposal.sampleText = SampleText(row, start, proposal.width);
        TakeLabel(proposal);
        m_proposals.push_back(std::move(proposal));
    }
}

void CFieldWizard::ObserveValues(WizardPage page)
{
    for (const WizardLine& line : page) {
        if (line.row < 0 || line.row >= m_rows)
            continue;
        for (CFieldInfoObject& proposal : m_proposals) {
            if (proposal.row == line.row)
                proposal.ObserveValue(line.text);
        }
    }
}

// Rows are inclusive and columns exclusive. Cells off the grid count as blank, and an empty range
// gives true.
bool CFieldWizard::AlwaysBlankRange(int rowFrom, int rowTo, int columnFrom, int columnTo) const
{
    for (int r = rowFrom; r <= rowTo; ++r) {
        for (int c = columnFrom; c < columnTo; ++c) {
            const CPositionInfoObject* cell = m_grid.At(r, c);
            if (cell && !cell->IsAlwaysBlank())
                return false;
        }
    }
    return true;
}

bool CFieldWizard::CoveredByOther(const CFieldInfoObject* self, int row, int column, int width) const
{
    if (width <= 0)
        return false;
    for (const CFieldInfoObject& other : m_proposals) {
        // This is an overlap test of half-open column ranges on one row, leaving out self.
        if (&other != self && other.row == row && other.start < column + width && column < other.start + other.width)
            return true;
    }
    return false;
}

CFieldInfoObject* CFieldWizard::ProposalAt(int row, int start)
{
    for (CFieldInfoObject& proposal : m_proposals) {
        if (proposal.row == row && proposal.start == start)
            return &proposal;
    }
    return nullptr;
}

// Rows below the proposal join a block while an unlabelled proposal not yet in a block starts in
// the same column. Its row is then completed by further proposals that each start one blank after
// the previous end, or by columns always blank up to the block's end.
void CFieldWizard::MarkCandidate(CFieldInfoObject& p)
{
    auto makeCandidate = [&p](int span, int width) {
        p.candidate = true;
        p.spanRows = span;
        p.continuationWidth = width;
        for (CMultilineState& rule : p.rules)
            rule.extent = width;
    };
    // On the grid's last row no rows can follow, so the proposal becomes a candidate with a span
    // of 1.
    if (p.row == m_rows - 1) {
        makeCandidate(1, p.width);
        return;
    }
    int blockWidth = p.width;
    int span = 1;
    std::vector<CFieldInfoObject*> members;
    for (int r = p.row + 1; r < m_rows; ++r) {
        CFieldInfoObject* first = ProposalAt(r, p.start);
        if (!first || !first->label.empty() || first->inBlock)
            break;
        std::vector<CFieldInfoObject*> rowParts{first};
        const int blockEnd = p.start + blockWidth;
        int end = first->start + first->width;
        int newWidth = blockWidth;
        bool continues = true;
        if (end < blockEnd) {
            continues = false;
            for (;;) {
                if (AlwaysBlankRange(r, r, end, blockEnd)) {
                    continues = true;
                    break;
                }
                CFieldInfoObject* next = ProposalAt(r, end + 1);
                if (!next || next->inBlock)
                    break;
                rowParts.push_back(next);
                end = next->start + next->width;
                if (end >= blockEnd) {
                    continues = true;
                    break;
                }
            }
        }
        if (continues && end > blockEnd) {
            // Wider text below widens the block only over columns always blank above.
            continues = AlwaysBlankRange(p.row, r - 1, blockEnd, end);
            newWidth = end - p.start;
        }
        // A row below made of one proposal that never held text, such as numbers or blanks, does
        // not continue the block.
        if (continues && rowParts.size() == 1 && rowParts.front()->textValues == 0)
            continues = false;
        if (!continues)
            break;
        blockWidth = newWidth;
        members.insert(members.end(), rowParts.begin(), rowParts.end());
        ++span;
    }
    if (span < 2)
        return;
    makeCandidate(span, std::min(blockWidth, kWizardMaxWidth));
    for (CFieldInfoObject* member : members)
        member->inBlock = true;
    // endRow becomes the first row after the block that either overlaps another proposal across
    // the block's columns or holds two adjacent constant non-blank characters, like fixed text.
    for (int r = p.row + span; r < m_rows; ++r) {
        bool ends = CoveredByOther(&p, r, p.start, blockWidth);
        for (int c = p.start; !ends && c + 1 < p.start + blockWidth; ++c) {
            const CPositionInfoObject* a = m_grid.At(r, c);
            const CPositionInfoObject* b = m_grid.At(r, c + 1);
            ends = a && b && a->IsConstant() && b->IsConstant() && !IsBlankChar(a->sample) && !IsBlankChar(b->sample);
        }
        if (ends) {
            p.endRow = r;
            break;
        }
    }
}

void CFieldWizard::MarkMultilineCandidates()
{
    for (CFieldInfoObject& proposal : m_proposals) {
        // Only proposals that held text and are at least 16 columns wide are examined, and only
        // once.
        if (proposal.inBlock || proposal.candidate || proposal.textValues == 0 || proposal.width < 16)
            continue;
        MarkCandidate(proposal);
    }
}

int CFieldWizard::CandidateCount() const
{
    return static_cast<int>(
        std::count_if(m_proposals.begin(), m_proposals.end(), [](const CFieldInfoObject& p) { return p.candidate; }));
}

// Ends open runs without counting them, so that no run spans two pages.
void CFieldWizard::PageGap()
{
    for (CFieldInfoObject& proposal : m_proposals) {
        for (CMultilineState& rule : proposal.rules)
            rule.Drop();
    }
}

void CFieldWizard::ObserveContinuation(WizardPage page)
{
    for (CFieldInfoObject& candidate : m_proposals) {
        if (!candidate.candidate)
            continue;
        for (const WizardLine& line : page)
            ObserveContinuationLine(candidate, line);
    }
}

void CFieldWizard::ObserveContinuationLine(CFieldInfoObject& c, const WizardLine& line) const
{
    // Page header lines are skipped unless the wizard works on the page header level.
    if (m_level != kPageHeaderLevel && line.pageHeader)
        return;
    CMultilineState* rules = c.rules;
    auto openAll = [rules] {
        for (int i = 0; i < 4; ++i)
            rules[i].Open();
    };
    // All four rules open together on the candidate's own row, and nothing is counted before that.
    if (!rules[0].open) {
        if (line.row == c.row)
            openAll();
        return;
    }
    // A new record counts rule 0's run. Rules 1 to 3 are dropped, because their runs must already
    // have ended inside the record.
    if (line.recordStart) {
        rules[0].Record();
        for (int i = 1; i < 4; ++i)
            rules[i].Drop();
        if (line.row == c.row)
            openAll();
        return;
    }
    const std::string_view text = line.text;
    const int length = static_cast<int>(text.size());
    int before = 0;
    // before counts blanks to the left of start. Columns past the line end read as blanks.
    for (int k = c.start - 1; k >= 0 && IsBlankChar(CharAt(text, k)); --k)
        ++before;
    int after = 0;
    while (c.start + after < length && IsBlankChar(text[static_cast<size_t>(c.start + after)]))
        ++after;
    // A line that is blank from start onward sets after to INT_MAX, so rules 1 and 2 end there.
    if (c.start + after >= length)
        after = INT_MAX;
    for (int i = 0; i < 4; ++i) {
        CMultilineState& rule = rules[i];
        if (!rule.open)
            continue;
        // Rule 0 always continues. Rule 1 continues while text starts within continuationWidth of
        // start, rule 2 while the start column is not blank, and rule 3 while the text to the left
        // is indented by more than two blanks or start is 0.
        bool continues = true;
        if (i == 1)
            continues = after < c.continuationWidth;
        else if (i == 2)
            continues = after == 0;
        else if (i == 3)
            continues = c.start == 0 || before > 2;
        if (!continues) {
            rule.Record();
            continue;
        }
        if (i == 1)
            rule.Note(after);
        else if (i == 3)
            rule.Note(before);
        if (rule.run == 1) {
            // The line right after the field's row.
            std::string continuation;
            if (c.start < length)
                continuation = std::string(
                    TrimRightView(text.substr(static_cast<size_t>(c.start), static_cast<size_t>(c.continuationWidth))));
            ++rule.observed;
            if (continuation.empty())
                ++rule.blankTexts;
            if (rule.observed == 1)
                rule.firstText = continuation;
            else if (continuation != rule.firstText)
                rule.allEqual = false;
        }
        ++rule.run;
        // Text running on past the extent (words apart by single blanks) widens it.
        int p = c.start + rule.extent;
        const int from = p;
        while (p < length) {
            if (!IsBlankChar(text[static_cast<size_t>(p)])) {
                ++p;
                continue;
            }
            if (p > 0 && p + 1 < length && !IsBlankChar(text[static_cast<size_t>(p - 1)]) &&
                !IsBlankChar(text[static_cast<size_t>(p + 1)])) {
                ++p;
                continue;
            }
            break;
        }
        // With extent 20, text "ab cd  x" from start+20 extends the extent over "ab cd" to 25 and
        // stops at the double blank.
        if (p > from)
            rule.extent = p - c.start;
    }
}

void CFieldWizard::Decide(CFieldInfoObject& c) const
{
    int chosen = -1;
    double best = 0;
    // The chosen rule has the lowest non-zero average among the rules that closed at least as many
    // runs as rule 0.
    for (int i = 0; i < 4; ++i) {
        const double average = c.rules[i].Average();
        if (average == 0 || c.rules[i].runs < c.rules[0].runs)
            continue;
        if (chosen < 0 || average < best) {
            chosen = i;
            best = average;
        }
    }
    if (chosen < 0)
        return;
    const CMultilineState& rule = c.rules[chosen];
    // When every run was one line long, the field does not continue, and it stays unaccepted.
    if (rule.shortest == 1 && rule.longest == 1)
        return;
    if (c.spanRows <= 1) {
        // For a one-row candidate, runs that are mostly single lines reject it: 7 of 10 gives 21 >
        // 20, while 6 of 10 passes. The same holds for identical first continuations and, for
        // rules 0 and 3, for more than a tenth blank ones (2 of 15 gives 20 > 15).
        if (rule.shortest == 1 && rule.oneLineRuns * 3 > rule.runs * 2)
            return;
        if (rule.observed > 0 && rule.allEqual)
            return;
        if ((chosen == 0 || chosen == 3) && rule.observed > 0 && rule.blankTexts * 10 > rule.observed)
            return;
        if (chosen == 0 && c.rules[0].longest > 100)
            return;
    }
    int width = std::min(rule.extent, kWizardMaxWidth);
    c.kind = chosen;
    c.number = 0;
    const int endDistance = c.endRow > 0 ? c.endRow - c.row : 0;
    // Kind 4 gives a fixed line count: either every run matched the block's span, or runs reached
    // endRow and the count is the distance to it.
    if (rule.shortest == rule.longest && rule.longest == c.spanRows) {
        c.kind = 4;
        c.number = c.spanRows;
    } else if (endDistance > 0 && rule.longest >= endDistance) {
        c.kind = 4;
        c.number = endDistance;
    } else if (chosen == 3) {
        c.number = 3;
        // Rule 3 keeps number 3 unless the smallest noted indent, limited by the label's distance,
        // exceeds 3 and those columns are free on the field's row.
        int indent = rule.smallest;
        if (c.labelStart >= 0)
            indent = std::min(indent, c.start - c.labelStart);
        if (indent > 3 && !CoveredByOther(&c, c.row, c.start - indent, indent))
            c.number = indent;
    } else if (chosen == 1) {
        c.number = 1;
        if (rule.smallest > 0)
            width = std::min(width, rule.smallest);
    }
    // The width grows only over columns of the field's row that no other proposal covers. If
    // another proposal covers some of them, one blank stays free: with 10 columns added and 4
    // free, the width grows by 3.
    if (width > c.continuationWidth) {
        const int added = width - c.continuationWidth;
        const int from = c.start + c.continuationWidth;
        if (!CoveredByOther(&c, c.row, from, added)) {
            c.continuationWidth = width;
        } else {
            int free = 0;
            while (free < added && !CoveredByOther(&c, c.row, from + free, 1))
                ++free;
            if (free >= 2)
                c.continuationWidth += free - 1;
        }
    }
    c.accepted = true;
}

// Region rows by kind: 0 reaches the last sample row; 1 continues while the field's columns hold
// text; 2 while the start column does; 3 while the three columns before start stay blank; 4 takes
// number rows. Columns before 0 read as blank.
CCoveredRegion CFieldWizard::RegionOf(const CFieldInfoObject& c) const
{
    CCoveredRegion region;
    region.row = c.row;
    region.column = c.start;
    region.width = c.width;
    auto sample = [this](int row) -> std::string_view { return m_samples[static_cast<size_t>(row)]; };
    auto rowsWhile = [&](auto&& holds) {
        int rows = 1;
        while (c.row + rows < m_rows && holds(sample(c.row + rows)))
            ++rows;
        return rows;
    };
    switch (c.kind) {
    case 0:
        region.rows = m_rows - c.row;
        break;
    case 1:
        region.rows = rowsWhile([&](std::string_view line) {
            for (int k = c.start; k < c.start + c.width; ++k) {
                if (!IsBlankChar(CharAt(line, k)))
                    return true;
            }
            return false;
        });
        break;
    case 2:
        region.rows = rowsWhile([&](std::string_view line) { return !IsBlankChar(CharAt(line, c.start)); });
        break;
    case 3:
        region.rows = rowsWhile([&](std::string_view line) {
            for (int k = c.start - 3; k < c.start; ++k) {
                if (!IsBlankChar(CharAt(line, k)))
                    return false;
            }
            return true;
        });
        break;
    default:
        region.rows = c.number;
        break;
    }
    return region;
}

void CFieldWizard::RemoveCovered()
{
    // Regions are gathered before anything is removed, so every accepted candidate's region
    // counts.
    std::vector<std::pair<const CFieldInfoObject*, CCoveredRegion>> regions;
    for (const CFieldInfoObject& p : m_proposals) {
        if (p.accepted)
            regions.emplace_back(&p, RegionOf(p));
    }
    if (regions.empty())
        return;
    std::vector<bool> remove(m_proposals.size(), false);
    for (size_t i = 0; i < m_proposals.size(); ++i) {
        const CFieldInfoObject& p = m_proposals[i];
        for (const auto& [owner, region] : regions) {
            // Any proposal inside another accepted proposal's region is dropped, even if it is
            // accepted itself.
            if (owner != &p && region.Overlaps(p.row, p.start, p.width)) {
                remove[i] = true;
                break;
            }
        }
    }
    CFieldInfoList kept;
    for (size_t i = 0; i < m_proposals.size(); ++i) {
        if (!remove[i])
            kept.push_back(std::move(m_proposals[i]));
    }
    m_proposals = std::move(kept);
}

void CFieldWizard::CutList()
{
    const auto first = std::find_if(m_proposals.begin(), m_proposals.end(),
                                    [](const CFieldInfoObject& p) { return p.accepted && p.kind != 4; });
    if (first == m_proposals.end())
        return;
    // Row a is that of the topmost accepted candidate without a fixed line count, because
    // proposals are kept in row order.
    const int a = first->row;
    std::erase_if(m_proposals, [a](const CFieldInfoObject& p) { return p.row > a && p.sampleText.empty(); });
    // The first proposal below a whose values were all blank or equal to its sample ends the list:
    // it and everything from its row on are removed.
    const auto unchanged = std::find_if(m_proposals.begin(), m_proposals.end(), [a](const CFieldInfoObject& p) {
        return p.row > a && p.blankOrEqual == p.valuesSeen;
    });
    if (unchanged == m_proposals.end())
        return;
    const int b = unchanged->row;
    std::erase_if(m_proposals, [b](const CFieldInfoObject& p) { return p.row >= b; });
}

// Decide must run first, since RemoveCovered and CutList read the accepted flag and kind it sets.
void CFieldWizard::EndContinuationPass()
{
    for (CFieldInfoObject& proposal : m_proposals) {
        if (proposal.candidate)
            Decide(proposal);
    }
    RemoveCovered();
    CutList();
}

std::vector<WizardFieldDescription> CFieldWizard::Descriptions() const
{
    // One description is made for each proposal left after pruning, in row order.
    std::vector<WizardFieldDescription> descriptions;
    descriptions.reserve(m_proposals.size());
    for (const CFieldInfoObject& proposal : m_proposals)
        descriptions.push_back(proposal.Describe());
    return descriptions;
}

} // namespace tarnwick
