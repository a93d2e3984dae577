#pragma once
// One report page held in a page cache: its lines and the template state at its
// end. The analysis that fills the record line numbers and segments comes with
// the line analysis; the cache only loads text into it.

#include "engine/PageAnalysis.h"
#include "engine/PlLine.h"
#include "engine/PlState.h"

namespace tarnwick {

class CGPageCache;

class PlPage {
public:
    explicit PlPage(CGPageCache* source = nullptr) : m_source(source) {}
    virtual ~PlPage() = default;
    PlPage(const PlPage&) = delete;
    PlPage& operator=(const PlPage&) = delete;

    CGPageCache* GetPageSource() const { return m_source; }
    int GetPageNumber() const { return m_pageNumber; }
    void SetPageNumber(int page) { m_pageNumber = page; }
    int GetLineCount() const { return m_lineCount; }
    void SetLineCount(int count) { m_lineCount = count; }
    // Line by number from 1; null beyond the lines held.
    PlLine* GetLine(int index) const { return m_lines.FindLine(index); }
    PlLineArray& GetLines() { return m_lines; }
    int GetBandOffset() const { return m_bandOffset; }
    void SetBandOffset(int offset) { m_bandOffset = offset; }
    PlState& GetState() { return m_state; }
    const PlState& GetState() const { return m_state; }
    bool IsAnalysed() const { return m_analysed; }
    void SetAnalysed(bool analysed) { m_analysed = analysed; }
    int GetPageFlags() const { return m_pageFlags; }
    void SetPageFlags(int flags) { m_pageFlags = flags; }

    // Marks every line with its record line per template, the field segments,
    // the capture counts and the green bands, starting from the page's state
    // (reset it, or copy the previous page's, first). The process-wide levels,
    // the field table in use and the view settings unless given.
    void Analyze();
    void Analyze(const PageAnalysisEnv& env);
    // Walks template level's variable-length rules from line startLine; true when
    // a field is still open at the page's end.
    bool MarkVariableFields(int startLine, int column, int level, bool withoutSegments, const PageAnalysisEnv& env);

private:
    void MarkRegionLines();
    void AssignLevels(const PageAnalysisEnv& env);
    void MatchLevelsAtLine(int line, int column, int levelLimit, const PageAnalysisEnv& env);
    void ContinueVariableFields(const PageAnalysisEnv& env);
    void MarkVariableFieldStarts(const PageAnalysisEnv& env);
    void UpdateLineDisplay(const PageAnalysisEnv& env);
    PlPage* PreviousCachedPage() const;

    CGPageCache* m_source;
    int m_pageNumber = 0;
    PlLineArray m_lines;
    int m_lineCount = 0;
    int m_bandOffset = 0;
    PlState m_state;
    bool m_analysed = false;
    int m_pageFlags = 0;
};

} // namespace tarnwick
