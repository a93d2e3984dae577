#pragma once
// The automatic field definition behind the trap bar's Auto-Define Fields:
// statistics per character position of the edited template's record over
// its sample lines and the records of sampled report pages, from which runs
// of changing columns become proposed fields, named after a label left of a
// colon, typed by the values seen, and recognised as text continuing over
// several lines. No window and no page cache: pages come in as lines that
// already carry their record rows.

#include "inputui/TrapBarSession.h"

#include <algorithm>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

inline constexpr int kWizardMaxWidth = 254;

// What a value looks like: 0 empty, 1 number with decimals (value, decimal
// count in number), 2 text, 3 whole number of 1 to 4 digits (value, also in
// number), 4 date. Uses the program's decimal character.
int ClassifyValue(std::string_view text, int* number, double* value);

// Kind 1 or 3 of a code with leading zeros ("007", "0123"), which counts as text.
bool IsZeroPaddedCode(std::string_view text, int kind, int decimals, double value);

// One line of an analysed page as the wizard sees it.
struct WizardLine {
    std::string_view text;
    int row = -1;             // row of the edited template's record, -1 outside one
    bool recordStart = false; // a record of some template begins here
    bool pageHeader = false;  // part of a page header record (ignored for other templates)
};
using WizardPage = std::span<const WizardLine>;

// One cell of the grid.
struct CPositionInfoObject {
    char sample = ' ';
    int total = 0;
    int blanks = 0;
    int letters = 0;
    int digits = 0;
    int same = 0;

    void Observe(char c);
    bool IsAlwaysBlank() const { return total >= 1 && total == blanks; }
    bool CanStartField() const;
    bool IsConstant() const;
    bool IsNeverBlank() const { return total > 0 && blanks == 0; }
};

// rows x columns cells; cells outside are absent.
class CPositionInfoArray {
public:
    CPositionInfoArray(int rows, int columns);
    int Rows() const { return m_rows; }
    int Columns() const { return m_columns; }
    // Null outside the grid.
    CPositionInfoObject* At(int row, int column);
    const CPositionInfoObject* At(int row, int column) const;

private:
    int m_rows;
    int m_columns;
    std::vector<CPositionInfoObject> m_cells;
};

// Statistics of one continuation rule of a multi-line candidate.
struct CMultilineState {
    bool open = false;
    int run = 0;          // lines of the open run, the field's row included
    int runs = 0;
    int totalLines = 0;
    int oneLineRuns = 0;
    int shortest = 0;
    int longest = 0;
    int extent = 0;
    int smallest = -1;    // smallest offset (rule 1) or indentation (rule 3), -1 none
    int runSmallest = -1; // the same within the open run
    int observed = 0;
    int blankTexts = 0;
    std::string firstText;
    bool allEqual = true;

    void Open() { open = true; run = 1; runSmallest = -1; }
    void Drop() { open = false; run = 0; runSmallest = -1; }
    void Record();
    void Note(int value) { runSmallest = runSmallest < 0 ? value : std::min(runSmallest, value); }
    double Average() const { return runs > 0 ? static_cast<double>(totalLines) / runs : 0.0; }
};

// A rectangle of the grid.
struct CCoveredRegion {
    int row = 0;
    int rows = 0;
    int column = 0;
    int width = 0;
    bool Overlaps(int r, int c, int w) const
    {
        return rows > 0 && width > 0 && r >= row && r < row + rows && c < column + width && column < c + w;
    }
};

// One proposed field.
class CFieldInfoObject {
public:
    int row = 0;
    int start = 0;
    int width = 0;
    std::string sampleText;
    std::string label;
    int labelStart = -1;

    int valuesSeen = 0;
    int equalValues = 0;
    int blankValues = 0;
    int blankOrEqual = 0;
    int dateValues = 0;
    int numericValues = 0;
    int textValues = 0;
    int decimals = 0;
    double smallest = 0;
    double largest = 0;

    bool candidate = false;
    bool inBlock = false;     // a continuation row of another candidate's block
    int spanRows = 0;
    int endRow = 0;
    int continuationWidth = 0;
    CMultilineState rules[4];
    bool accepted = false;
    int kind = 0;
    int number = 0;

    void ObserveValue(std::string_view line);
    // 10 character, 7 numeric, 8 date.
    int GuessType() const;
    WizardFieldDescription Describe() const;
};
using CFieldInfoList = std::vector<CFieldInfoObject>;

class CFieldWizard {
public:
    CFieldWizard(int level, int rows, int columns);

    // Sample line `index` of the template: the grid row's sample characters.
    void AddSampleLine(int index, std::string_view text);

    // Pass 1: character statistics of the record lines of a page.
    void ObserveCharacters(WizardPage page);
    // Closing step of pass 1: the proposals. On a floating trap none lie on
    // the trap line; rows whose sample is an HTML table marker line give none.
    void FindProposals(bool floatingTrap, int trapLine,
                       const std::function<bool(std::string_view)>& isMarkerLine = {});
    int ProposalCount() const { return static_cast<int>(m_proposals.size()); }

    // Pass 2: values of the proposals.
    void ObserveValues(WizardPage page);
    // Closing step of pass 2 (not for floating traps).
    void MarkMultilineCandidates();
    int CandidateCount() const;

    // Pass 3: how candidates continue below their row.
    void PageGap();
    void ObserveContinuation(WizardPage page);
    // Closing steps of pass 3: candidates decided, covered proposals removed, the list cut.
    void EndContinuationPass();

    const CFieldInfoList& Proposals() const { return m_proposals; }
    std::vector<WizardFieldDescription> Descriptions() const;
    const CPositionInfoArray& Grid() const { return m_grid; }

private:
    bool FindNextRun(int& row, int& start, int& end);
    void TakeLabel(CFieldInfoObject& proposal) const;
    std::string SampleText(int row, int start, int width) const;
    bool AlwaysBlankRange(int rowFrom, int rowTo, int columnFrom, int columnTo) const;
    bool CoveredByOther(const CFieldInfoObject* self, int row, int column, int width) const;
    CFieldInfoObject* ProposalAt(int row, int start);
    void MarkCandidate(CFieldInfoObject& proposal);
    void ObserveContinuationLine(CFieldInfoObject& candidate, const WizardLine& line) const;
    void Decide(CFieldInfoObject& candidate) const;
    CCoveredRegion RegionOf(const CFieldInfoObject& candidate) const;
    void RemoveCovered();
    void CutList();

    int m_level;
    int m_rows;
    int m_columns;
    CPositionInfoArray m_grid;
    std::vector<std::string> m_samples;
    CFieldInfoList m_proposals;
    int m_scanRow = 0;
    int m_scanColumn = 0;
};

} // namespace tarnwick
