#pragma once
// CKnitLevels: one parent/child pair while its link column is filled. The
// written table (the child's, or the parent's for a many-to-one child) is
// walked in batches of rows by ascending line key; each batch is one UPDATE
// whose value comes from an index seek into the other table, so the work stays
// inside SQLite and grows with the rows times the log of the other table.
//
// Order of use: Init, AddLinkColumn, PrepareStatements, KnitRows, then
// CommitAndDisconnect after success or AbortAndDisconnect after any failure.

#include "buildengine/OleDbWrapper.h"

#include <string>

namespace tarnwick {

class CLevelArray;
class IBuildStepHost;

// Progress shared by all pairs of one knitting run.
struct CKnitProgress {
    long long total = 0;        // the range posted to the host
    long long processed = 0;    // rows linked so far
    long long lastPosition = -1; // last (processed / step) posted
    long long posted = -1;       // last position value posted
};

class CKnitLevels {
public:
    CKnitLevels(int parentLevel, int childLevel);
    ~CKnitLevels();
    CKnitLevels(const CKnitLevels&) = delete;
    CKnitLevels& operator=(const CKnitLevels&) = delete;

    // Join code, many-to-one flag and table names from the child's template
    // record; connects both clients. False for a setting outside the join table.
    bool Init(const CLevelArray& levels);
    // Adds the link column to the written table unless a column of that name
    // (any case) is there already.
    bool AddLinkColumn();
    bool PrepareStatements();
    // Links every row of the written table, committing every RowsPerTransaction
    // rows. False on a failed statement, or when the host asks to stop
    // (cancelled is then set).
    bool KnitRows(IBuildStepHost& host, CKnitProgress& progress, bool& cancelled);
    // False when the final commit fails: the links are then not all written.
    bool CommitAndDisconnect();
    void AbortAndDisconnect();
    void Disconnect();

    // Rows of the written table (the progress units of this pair).
    bool CountRowsToLink(long long& count);

    int JoinCode() const { return m_joinCode; }
    bool IsManyToOne() const { return m_manyToOne != 0; }
    const std::string& WrittenTable() const { return m_manyToOne ? m_parentTable : m_childTable; }
    const std::string& LinkColumn() const { return m_linkColumn; }

private:
    const std::string& SourceTable() const { return m_manyToOne ? m_childTable : m_parentTable; }
    // The last line key of the batch that starts at from: the key batch - 1
    // rows further; false with found unset when fewer rows remain.
    bool FindBatchEnd(std::int32_t from, int batch, std::int32_t& end, bool& found);
    bool RunBatch(std::int32_t from, std::int32_t to, long long& rows);

    int m_parentLevel;
    int m_childLevel;
    int m_joinCode = -1;
    int m_manyToOne = 0;
    std::string m_parentTable;
    std::string m_childTable;
    std::string m_linkColumn;
    // Reads batch ends from the written table's "_line" index.
    COleDbWrapper m_reader;
    // Runs the batch updates on the written table inside its transaction.
    COleDbWrapper m_writer;
};

} // namespace tarnwick
