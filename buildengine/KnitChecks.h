#pragma once
// Tests of the template relations for the mapping analysis: the parent/child
// settings of the templates against the rows of their level tables, and
// against each other. They read the tables of the same pairs as knitting, in
// the same order (ascending parent level, then child level), and change
// nothing in the work database. Warnings are string-table texts naming the
// templates; each test appends its warnings to the caller's list.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

class CLevelArray;
class COleDbWrapper;
class CReportDB;

// Text ids of the relation descriptions: direction by direction code, and
// relationship by relationship code, with "<child>" and "<parent>" markers.
inline constexpr unsigned kTextChildPrecedes = 403;
inline constexpr unsigned kTextChildFollows = 404;
inline constexpr unsigned kTextOneForEach = 405;
inline constexpr unsigned kTextManyForEach = 406;
inline constexpr unsigned kTextOneForMany = 407;

// The first "<child>" becomes the child's name, then the first "<parent>"
// the parent's; a null name leaves its marker; later markers stay.
std::string FormatTemplateRelationText(std::string_view text, const char* childName, const char* parentName);

// One parent/child pair read through its own client of the work database.
class CKnitCheckPair {
public:
    CKnitCheckPair(const CLevelArray& levels, int parentLevel, int childLevel);
    ~CKnitCheckPair();
    CKnitCheckPair(const CKnitCheckPair&) = delete;
    CKnitCheckPair& operator=(const CKnitCheckPair&) = delete;

    // Connects to the default work database. False when it cannot.
    bool Init();
    // Rows of both tables (all rows, whatever their filter) against the
    // child's relationship; warning 1455, 1456 or 1457, or empty. False when
    // a table cannot be read.
    bool CheckRecordCount(std::string& warning);
    // First line keys of both tables against the child's direction; warning
    // 1458 or 1459, or empty. False when a table is empty or cannot be read.
    bool CheckFirstOccurrence(std::string& warning);
    void Disconnect();

private:
    bool CountRows(int level, long long& count);
    bool FirstLine(int level, long long& line);

    const CLevelArray& m_levels;
    int m_parent;
    int m_child;
    std::unique_ptr<COleDbWrapper> m_db;
};

class CKnitChecks {
public:
    // levels and fields (the application's field table, for the filters)
    // must outlive the object.
    CKnitChecks(const CLevelArray& levels, const CReportDB* fields);

    // Nothing while any used template's filter is in effect (counts include
    // filtered-out rows). False when a pair cannot be read; the list keeps
    // what was found before.
    bool CheckRecordCounts(std::vector<std::string>& warnings);
    // The first pair that cannot be read (an empty table among them) ends
    // the test with false.
    bool CheckFirstOccurrences(std::vector<std::string>& warnings);
    // From the template records alone: a one-to-many child that precedes its
    // parent, or a many-to-one child that follows it. Always true.
    bool CheckRelationSettings(std::vector<std::string>& warnings);

private:
    template <typename Visit>
    bool ForEachPair(Visit visit) const;

    const CLevelArray& m_levels;
    const CReportDB* m_fields;
};

} // namespace tarnwick
