#pragma once
// One report line of a page as the templates see it: its text, the line number
// within each template's current record (or a code), and the field segments to
// highlight.

#include "core/ByteCopy.h"
#include "engine/LevelTypes.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CLevelArray;
class CRealField;
class CTableField;
struct PageAnalysisEnv;

class PlLine {
public:
    static constexpr int kColumns = 15;

    explicit PlLine(std::string_view text = {});

    const std::string& GetText() const { return m_text; }
    // Replaces the text, keeping the buffer: page slots are reused page after page.
    void SetText(std::string_view text) { bytes::Assign(m_text, text); }
    // The text of a column of a multi-column region; without a region, the line.
    const std::string& GetColumnText(int /*column*/) const { return m_text; }

    void SetLevelLine(int level, int column, int value);
    int GetLevelLine(int level, int column = 0) const;
    // Resets every record line entry to "never set".
    void ResetLevelLines();
    // A line of the page header (line number from 1): TRUE and marked when it lies
    // within the header template's no_of_lines lines.
    bool MarkPageHeaderLine(int lineNumber, int headerLines);

    int GetSegmentCount() const { return static_cast<int>(m_segmentStarts.size()); }
    bool GetSegment(int index, int& start, int& length) const;
    CTableField* GetSegmentField(int index) const;
    void ClearSegments();
    void AddSegment(int start, int length, CTableField* field);
    void SortSegments();

    int GetGreenBar() const { return m_greenBar; }
    void SetGreenBar(int on) { m_greenBar = on; }
    int GetCaptureCount() const { return m_captureCount; }
    void SetCaptureCount(int count) { m_captureCount = count; }
    int GetRegionFlags() const { return m_regionFlags; }
    void SetRegionFlags(int flags) { m_regionFlags = flags; }

    // Where a floating field lies on this line; false when the field is not
    // floating, its template's mask is empty or does not match.
    bool GetFloatingFieldSpan(const CRealField& field, int column, int& start, int& length,
                              const CLevelArray& levels) const;
    // Counts the displayed templates whose current record holds the line and
    // adds a segment for each of their fixed fields on this record line.
    void BuildSegments(const PageAnalysisEnv& env);

private:
    std::string m_text;
    int m_greenBar = 0;
    int m_captureCount = 0;
    std::vector<std::uint16_t> m_segmentStarts;
    std::vector<std::uint16_t> m_segmentLengths;
    std::vector<CTableField*> m_segmentFields;
    int m_regionFlags = 0;
    std::array<std::array<std::uint16_t, kColumns>, kLevelCount> m_levelLines;
};

// The lines of a page, numbered from 1 (index 0 holds no line).
class PlLineArray {
public:
    // The line at index, made (empty) when the array does not reach it yet.
    PlLine& GetLine(int index);
    // Null when index is not below the array's size or is 0.
    PlLine* FindLine(int index) const;
    int GetSize() const { return static_cast<int>(m_lines.size()); }
    void Clear() { m_lines.clear(); }

private:
    std::vector<std::unique_ptr<PlLine>> m_lines;
};

} // namespace tarnwick
