#pragma once
// One template record: what the template traps (mask, trap line, postal columns,
// floating flag), where it stands among the templates (parent, direction,
// relationship) and the counters the matching keeps. Every value that may come
// from a profile is brought into range where it enters, so that no later walk can
// index outside the 50 records or a 1000-column line.

#include "engine/CriteriaObject.h"
#include "engine/LevelTypes.h"
#include "engine/MatchOffsetArray.h"
#include "engine/TrapMask.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CLevelArray;
class CReportDB;
class CVariableInfo;

// Lowest record line counter: a record found by looking ahead starts at most
// this many lines after the line where the lookahead began.
inline constexpr int kMinRecordCounter = -32001;
// Record line counter of a template whose trap does not occur again.
inline constexpr int kNoMoreRecords = -0x7FFFFFFF;

class PlLevel {
public:
    PlLevel() = default;
    // Copies what the trap bar's working copy needs; the run-time counters,
    // the field reach and the variable-field list stay those of the target,
    // and so does its place in a level array (a copy is free of any). A parent
    // that would close a cycle in the target's array is not taken.
    PlLevel(const PlLevel& other) { *this = other; }
    PlLevel& operator=(const PlLevel& other);
    // The listed rules no longer point back at a record that is gone.
    ~PlLevel() { ClearVariableFields(); }

    // Definition as the profile reader gives it; FALSE (nothing changed) for an empty name.
    bool SetDefinition(int level, const std::string& name, std::string_view mask, int noOfLines,
                       const std::vector<std::string>& samples, int trapLine, bool postal, int postalStart,
                       int postalLength);
    struct Definition {
        std::string name;
        std::string mask;
        int noOfLines = 0;
        std::vector<std::string> samples; // exactly noOfLines entries
        int trapLine = 0;
        bool postal = false;
        int postalStart = 0;
        int postalLength = 0;
    };
    Definition GetDefinition() const;

    void Clear();

    // Mask: trailing spaces removed, compiled at once; returns the postal flag.
    bool SetMask(std::string_view text);
    bool SetMask(std::string_view text, bool caseSensitive);
    const std::string& GetMask() const { return m_mask; }
    const CTrapMask& GetCompiledMask() const { return m_compiled; }
    int GetCompiledLength() const { return m_compiled.Length(); }
    static bool IsCaseSensitive();

    bool Matches(std::string_view line) const
    {
        return m_floating ? m_compiled.MatchFloating(line, nullptr) : m_compiled.MatchFixed(line);
    }
    bool MatchFixed(std::string_view line) const { return m_compiled.MatchFixed(line); }
    bool MatchFloating(std::string_view line, CMatchOffsetArray* offsets) const
    {
        return m_compiled.MatchFloating(line, offsets);
    }
    void GetFloatAnchor(const CMatchOffsetArray& offsets, int column, int& anchor, int& offset,
                        int& endAnchor) const
    {
        m_compiled.GetFloatAnchor(offsets, column, anchor, offset, endAnchor);
    }
    // The anchors of a floating field starting at column of the sample trap line,
    // from a fresh match of the mask against that line (the match result is not tested).
    void ComputeFloatAnchor(int column, int& anchor, int& offset, int& endAnchor) const;

    // Only for a floating template: every displayed report field of this level on
    // the trap line gets its anchors from the sample trap line; fields on other
    // lines stop floating.
    void UpdateFloatingFields(int level, CReportDB* fields) const;

    // Where a floating field lies on a line: FALSE when the mask is empty, was never
    // set or does not match the line.
    bool PlaceFloatingField(std::string_view line, int anchor, int floatOffset, int endAnchor, int width,
                            int fixedStart, int& start, int& length) const;

    // 1 the postal columns hold an address's last line, 11997 blank, 11998 not an address line.
    int CheckPostalCode(std::string_view line) const;

    // Name and samples.
    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    std::string GetSampleLine(int index) const;
    void AddSampleLine(std::string text) { m_samples.push_back(std::move(text)); }
    void ClearSampleLines() { m_samples.clear(); }
    int GetSampleCount() const { return static_cast<int>(m_samples.size()); }

    // Shape of the record.
    int GetNoOfLines() const { return m_noOfLines; }
    void SetNoOfLines(int lines);
    bool IsUsed() const { return m_noOfLines > 0; }
    int GetTrapLine() const { return m_trapLine; }
    void SetTrapLine(int line);
    bool IsPostal() const { return m_postal; }
    int GetPostalStart() const { return m_postalStart; }
    int GetPostalLength() const { return m_postalLength; }
    void SetPostalColumns(int start, int length);
    bool IsFloating() const { return m_floating; }
    void SetFloating(bool floating) { m_floating = floating; }

    // Place among the templates. A number outside 0..49 means no parent. A
    // record of a level array refuses (false, its parent unchanged) itself or
    // one of its descendants as parent: parent chains end, whatever sets them.
    int GetParent() const { return m_parent; }
    bool SetParent(int parent);
    int GetDirection() const { return m_direction; }
    void SetDirection(int direction) { m_direction = direction == 0 || direction == 1 ? direction : -1; }
    int GetRelationship() const { return m_relationship; }
    void SetRelationship(int relationship)
    {
        m_relationship = relationship >= 0 && relationship <= 2 ? relationship : -1;
    }
    std::string GetDirectionName() const;
    void SetDirectionName(std::string_view text);
    std::string GetRelationshipName() const;
    void SetRelationshipName(std::string_view text);
    int GetSequence() const { return m_sequence; }
    void SetSequence(int sequence) { m_sequence = sequence; }

    // Display and filter.
    bool IsVisible() const { return m_visible; }
    void SetVisible(bool visible) { m_visible = visible; }
    CCriteriaObject& GetCriteria() { return m_criteria; }
    const CCriteriaObject& GetCriteria() const { return m_criteria; }
    bool IsFilterOn() const { return m_filterOn; }
    void SetFilterOn(bool on) { m_filterOn = on; }
    bool GetSuppressRepeatedRows() const { return m_suppressRepeatedRows; }
    void SetSuppressRepeatedRows(bool on) { m_suppressRepeatedRows = on; }

    // Kept by the field lists' rebuild.
    int GetFixedFieldReach() const { return m_fixedFieldReach; }
    void SetFixedFieldReach(int reach) { m_fixedFieldReach = reach < 0 ? 0 : reach; }
    // The rules of the template's variable-length fields; not owned. Rules that
    // are destroyed while listed take themselves off the list, so the page
    // analysis never meets a removed field's rules before the next rebuild.
    const std::vector<CVariableInfo*>& GetVariableFields() const { return m_variableFields; }
    void AddVariableField(CVariableInfo* rules);
    void RemoveVariableField(const CVariableInfo* rules);
    void ClearVariableFields();

    // Record line counter of the extraction: below 0 the next record begins
    // that many lines later, 0 to no_of_lines - 1 is the record line being read,
    // no_of_lines the record is complete. kNoMoreRecords takes the template out
    // of the rest of the run: it counts as inside a record (so it neither
    // matches nor looks ahead again) but never has lines to take.
    int GetLineCounter() const { return m_lineCounter; }
    void SetLineCounter(int value)
    {
        m_lineCounter = value == kNoMoreRecords ? value : std::clamp(value, kMinRecordCounter, kRecordCounterCap);
    }
    void CountLine()
    {
        if (m_lineCounter != kNoMoreRecords && m_lineCounter < kRecordCounterCap)
            ++m_lineCounter;
    }
    bool IsRecordComplete() const { return m_lineCounter == m_noOfLines; }
    bool IsInRecord() const { return m_lineCounter < m_noOfLines; }
    bool HasPendingLines() const { return m_lineCounter != kNoMoreRecords && m_lineCounter < m_noOfLines; }
    bool HasNoMoreRecords() const { return m_lineCounter == kNoMoreRecords; }

    // Where the trap's mask columns matched in the line of the last floating
    // match of the extraction; the floating fields of the record are cut from them.
    CMatchOffsetArray& GetMatchOffsets() { return m_matchOffsets; }
    const CMatchOffsetArray& GetMatchOffsets() const { return m_matchOffsets; }

private:
    friend class CLevelArray;
    // Tests build the damaged records (a parent cycle) that no operation makes.
    friend struct PlLevelDamage;

    // The array holding this record and its number there; none for a free copy.
    const CLevelArray* m_owner = nullptr;
    int m_index = -1;
    int m_parent = -1;
    int m_direction = -1;
    int m_relationship = -1;
    bool m_floating = false;
    std::string m_mask;
    std::string m_name;
    std::vector<std::string> m_samples;
    int m_noOfLines = 0;
    int m_trapLine = 0;
    bool m_postal = false;
    int m_postalStart = 0;
    int m_postalLength = 0;
    bool m_visible = false;
    CTrapMask m_compiled;
    int m_fixedFieldReach = 0;
    int m_lineCounter = 0;
    CMatchOffsetArray m_matchOffsets;
    std::vector<CVariableInfo*> m_variableFields;
    int m_sequence = 0;
    CCriteriaObject m_criteria;
    bool m_filterOn = false;
    bool m_suppressRepeatedRows = false;
};

// TRUE when the text begins with "<ZIP>" in any case.
bool IsPostalTrap(std::string_view text);

} // namespace tarnwick
