#pragma once
// Extraction: reads the report once, line by line through a page cache of its
// own, decides which templates each line belongs to, cuts the fields of each
// record into the load context's record buffer and stores every complete
// record as a row of its template's level table. The session (the field
// table's processing session and the extraction page cache) lives from
// StartExtraction to EndExtraction; one extraction runs at a time.

#include "engine/MatchOffsetArray.h"
#include "engine/PageCache.h"
#include "engine/VariableInfo.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace tarnwick {

class CExtFileList;
class CPumpContext;
class CRealField;
class CReportDB;
class IBuildStepHost;
class PlLevel;

// Lines a lookahead may read before the build gives up.
inline constexpr int kMaxLookaheadDistance = 32000;
// Lines of the postal line history: the current line and the nine before it.
inline constexpr int kPostalHistoryLines = 10;

class CExtractionSession {
public:
    CExtractionSession();
    ~CExtractionSession();
    CExtractionSession(const CExtractionSession&) = delete;
    CExtractionSession& operator=(const CExtractionSession&) = delete;

    // Begins the field table's processing session and opens the first input file.
    bool StartExtraction(CReportDB* fields);
    // When the tables are out of date: EndExtraction, then StartExtraction.
    bool RestartExtractionIfNeeded(CReportDB* fields);
    // Ends the processing session and drops the page cache; the field table
    // marks its tables out of date unless told not to.
    void EndExtraction(CReportDB* fields, bool markTablesOutOfDate = true);
    // Opens the first file of the input list for a new run: a new page cache on
    // page 1, the record counters reset. False (and no cache left to read) when
    // the file cannot be opened.
    bool OpenExtractionFile(bool first);

    CGPageCache* GetPageCache() const { return m_cache.get(); }
    bool HasPostalTemplate() const { return m_hasPostal; }

    // The line loop: every record of the report into the context's tables.
    bool ExtractRecords(CPumpContext& context, IBuildStepHost& host);

private:
    struct FieldCut;
    struct TemplatePlan;

    void MakePlans(CPumpContext& context);
    bool ReadLine(int& status);
    void PadLine(std::string& line) const;
    bool MatchTrap(PlLevel& record, const std::string& line);
    void FeedLine(CPumpContext& context, int level, int recordLine, const std::string& line);
    void CutField(CPumpContext& context, const FieldCut& cut, int level, const std::string& line);
    void CaptureVariableFields(int level);
    bool StoreRecord(CPumpContext& context, int level);
    bool StorePostalRecord(CPumpContext& context, int level);
    void PushHistory();

    CExtFileList* m_files = nullptr;
    std::unique_ptr<CGPageCache> m_cache;
    bool m_hasPostal = false;

    // The run.
    std::string m_line;                   // the current line, padded to m_width
    std::array<std::string, kPostalHistoryLines> m_history; // [0] the current line
    int m_width = 0;
    int m_lastMatched = -1;
    int m_lookLevel = -1;                 // the template looked for, -1 none
    TablePosition m_lookPosition;
    std::string m_lookLine;
    int m_lookDistance = 1;
    std::array<int, 50> m_extraLines{};
    std::vector<TemplatePlan> m_plans;    // per template
    CMatchOffsetArray m_scratchOffsets;
    std::vector<char> m_buffer;
};

} // namespace tarnwick
