#pragma once
// The start and stop rules of a variable-length report field, and the capture
// state while the lines of one record are walked (page analysis and extraction).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick {

class CLevelArray;
class CRealField;
class PlLevel;

// Start types.
inline constexpr int kStartLineNumber = 0;
inline constexpr int kStartPreceding = 1;
inline constexpr int kStartAfterLast = 2;
inline constexpr int kStartPreviousLine = 3;
// Longest text a capture keeps, the longest text the work database holds: a
// record whose stop rule never fires cannot grow it without limit.
inline constexpr std::size_t kMaxCaptureTextBytes = 8191;

// Stop types.
inline constexpr int kStopLines = 0;
inline constexpr int kStopNonblankCharacters = 1;
inline constexpr int kStopBlankFields = 2;
inline constexpr int kStopNoLeftJustify = 3;
inline constexpr int kStopNone = 4;

// The profile's names of the types ("line_number" ...); empty / -1 for unknown ones.
std::string_view StartTypeName(int type);
std::string_view StopTypeName(int type);
int StartTypeFromName(std::string_view name);
int StopTypeFromName(std::string_view name);

class CVariableInfo {
public:
    CVariableInfo() = default;
    CVariableInfo(const CVariableInfo&) = default;
    CVariableInfo& operator=(const CVariableInfo&) = default;
    // Leaves the template's list that holds it.
    ~CVariableInfo();

    // Rules. Types outside their ranges become 0; counts stay within 0..999.
    int GetStartType() const { return m_startType; }
    void SetStartType(int type);
    const std::string& GetStartString() const { return m_startString; }
    void SetStartString(std::string text) { m_startString = std::move(text); }
    int GetStopType() const { return m_stopType; }
    void SetStopType(int type);
    int GetStopLineCount() const { return m_stopLineCount; }
    void SetStopLineCount(int count);
    int GetNonblankWidth() const { return m_nonblankWidth; }
    void SetNonblankWidth(int width);
    int GetBlankFieldCount() const { return m_blankFieldCount; }
    void SetBlankFieldCount(int count);
    // The count that belongs to the stop type ("stop_number" of the profile).
    int GetStopNumber() const;
    void SetStopNumber(int number);

    CRealField* GetOwner() const { return m_owner; }
    void SetOwner(CRealField* owner) { m_owner = owner; }

    // Capture of one record.
    void ResetCapture();
    // The levels to test for a new record's trap; the process-wide array when null.
    void SetLevels(const CLevelArray* levels) { m_levels = levels; }
    bool CheckStart(std::string_view line);
    bool CheckStop(std::string_view line, bool ownTemplateContinues);
    void AppendLine(std::string_view line);
    void TrimTrailingLines();

    bool IsStarted() const { return m_started; }
    bool IsStopped() const { return m_stopped; }
    int GetColumn() const { return m_column; }
    int GetWidth() const { return m_width; }
    int GetStartLine() const { return m_startLine; }
    void SetStartLine(int line) { m_startLine = line < 0 ? 0 : line; }
    int GetLinesToDrop() const { return m_linesToDrop; }
    int GetLinesCollected() const { return m_linesCollected; }
    const std::string& GetText() const { return m_text; }

    // The template record whose list of variable-length rules holds these
    // rules (kept by PlLevel); null when none.
    PlLevel* GetListedIn() const { return m_listedIn.level; }
    void SetListedIn(PlLevel* level) { m_listedIn.level = level; }

    // Longest text the field can hold: the lines rule bounds it, others 254.
    int GetMaxWidth() const;
    bool IsEqual(const CVariableInfo& other) const;

private:
    // A copy of the rules is on no list until it is listed itself.
    struct ListLink {
        PlLevel* level = nullptr;
        ListLink() = default;
        ListLink(const ListLink&) {}
        ListLink& operator=(const ListLink&) { return *this; }
    };

    ListLink m_listedIn;
    bool m_started = false;
    bool m_stopped = false;
    int m_startType = kStartLineNumber;
    std::string m_startString;
    int m_stopType = kStopLines;
    int m_stopLineCount = 1;
    int m_nonblankWidth = 0;
    int m_blankFieldCount = 1;
    CRealField* m_owner = nullptr;
    const CLevelArray* m_levels = nullptr;
    int m_column = 0;
    int m_width = 0;
    int m_startLine = 0;
    int m_lineCounter = 0;
    int m_linesSinceStart = 0;
    int m_blankRun = 0;
    int m_linesToDrop = 0;
    bool m_stringLineSeen = false;
    std::string m_text;
    int m_linesCollected = 0;
};

} // namespace tarnwick
