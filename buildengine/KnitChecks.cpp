/*
 * Checks that the rows of each used child level fit the relationship and direction set for it
 * against its parent level. CKnitChecks walks the used parent/child pairs. For the row-count and
 * first-occurrence checks it makes a CKnitCheckPair with its own database connection for each
 * pair, which reads COUNT or the lowest _line of each level's work table and builds a warning from
 * a resource string. The relation-settings check reads no data and compares only each child's two
 * settings. Warnings go into the caller's vector, and a data check stops at the first pair whose
 * values cannot be read, returning false.
 */
#include "buildengine/KnitChecks.h"

#include "buildengine/OleDbWrapper.h"
#include "core/Messages.h"
#include "engine/LevelArray.h"
#include "schema/WorkTableNames.h"

namespace tarnwick {

namespace {

constexpr unsigned kWarnMoreThanOneToOne = 1455;
constexpr unsigned kWarnFewerThanOneToMany = 1456;
constexpr unsigned kWarnMoreThanManyToOne = 1457;
constexpr unsigned kWarnFirstAfter = 1458;
constexpr unsigned kWarnFirstBefore = 1459;
constexpr unsigned kWarnRelationVersusDirection = 468;

// The values that PlLevel's GetRelationship and GetDirection are compared with.
constexpr int kRelOneToOne = 0;
constexpr int kRelOneToMany = 1;
constexpr int kRelManyToOne = 2;
constexpr int kDirPrecedes = 0;
constexpr int kDirFollows = 1;

// A single value read from the first row of a query; false when there is no row.
bool ReadFirstValue(COleDbWrapper& db, const std::string& sql, long long& value)
{
    if (!db.OpenRowset(sql, false, true))
        return false;
    Variant cell;
    const bool read = db.MoveToRow(0) && db.GetColumnValue(0, cell);
    // The rowset is closed whether or not the cell was read, so the connection can run the next
    // query.
    db.CloseRowset();
    if (!read)
        return false;
    // A cell that gives no number counts like no row. The double is truncated toward zero.
    const auto number = cell.toDouble();
    if (!number)
        return false;
    value = static_cast<long long>(*number);
    return true;
}

} // namespace

std::string FormatTemplateRelationText(std::string_view text, const char* childName, const char* parentName)
{
    std::string out(text);
    // Only the first occurrence of each marker is replaced, and a null name leaves its marker in
    // place. For example "<child> before <parent>" with A and B gives "A before B".
    auto replaceFirst = [&out](std::string_view marker, const char* name) {
        if (!name)
            return;
        const auto at = out.find(marker);
        if (at != std::string::npos)
            out.replace(at, marker.size(), name);
    };
    replaceFirst("<child>", childName);
    replaceFirst("<parent>", parentName);
    return out;
}

// ---- One pair ---------------------------------------------------------------------

CKnitCheckPair::CKnitCheckPair(const CLevelArray& levels, int parentLevel, int childLevel)
    : m_levels(levels), m_parent(parentLevel), m_child(childLevel)
{
}

CKnitCheckPair::~CKnitCheckPair() = default;

bool CKnitCheckPair::Init()
{
    // Each pair gets its own connection. The queries below return false while m_db is null, so
    // Init must succeed first.
    m_db = std::make_unique<COleDbWrapper>();
    return m_db->Connect();
}

void CKnitCheckPair::Disconnect()
{
    if (m_db)
        m_db->Disconnect();
    // This works whether or not Init ran or succeeded, and later queries return false.
    m_db.reset();
}

bool CKnitCheckPair::CountRows(int level, long long& count)
{
    // Every row counts, whatever its "_filter".
    return m_db && ReadFirstValue(*m_db, "SELECT COUNT(" + COleDbWrapper::QuoteName("_line") + ") FROM "
                                            + COleDbWrapper::QuoteName(FormatLevelTableName(level)),
                                  count);
}

bool CKnitCheckPair::FirstLine(int level, long long& line)
{
    // Line keys ascend in report order, so the lowest is the first occurrence.
    const std::string column = COleDbWrapper::QuoteName("_line");
    return m_db && ReadFirstValue(*m_db, "SELECT " + column + " FROM "
                                            + COleDbWrapper::QuoteName(FormatLevelTableName(level)) + " ORDER BY "
                                            + column + " LIMIT 1",
                                  line);
}

bool CKnitCheckPair::CheckRecordCount(std::string& warning)
{
    long long children = 0;
    long long parents = 0;
    if (!CountRows(m_child, children) || !CountRows(m_parent, parents))
        return false;
    const PlLevel& child = m_levels[m_child];
    unsigned id = 0;
    // A warning is given only when a bound is broken. One-to-one and many-to-one warn when
    // children outnumber parents, and one-to-many warns when parents outnumber children. For
    // example, 3 parents and 5 children under one-to-one give kWarnMoreThanOneToOne. Any other
    // relationship value gives none.
    switch (child.GetRelationship()) {
    case kRelOneToOne:
        id = parents < children ? kWarnMoreThanOneToOne : 0;
        break;
    case kRelOneToMany:
        id = parents > children ? kWarnFewerThanOneToMany : 0;
        break;
    case kRelManyToOne:
        id = parents < children ? kWarnMoreThanManyToOne : 0;
        break;
    default:
        break;
    }
    if (id) {
        const char* childName = child.GetName().c_str();
        const char* parentName = m_levels[m_parent].GetName().c_str();
        warning = FormatResString(id, childName, parentName, childName, parentName);
    }
    return true;
}

bool CKnitCheckPair::CheckFirstOccurrence(std::string& warning)
{
    long long childLine = 0;
    long long parentLine = 0;
    // Either query failing stops the check with false, and so does an empty table, which has no
    // first line.
    if (!FirstLine(m_child, childLine) || !FirstLine(m_parent, parentLine))
        return false;
    const PlLevel& child = m_levels[m_child];
    const char* childName = child.GetName().c_str();
    const char* parentName = m_levels[m_parent].GetName().c_str();
    if (child.GetDirection() == kDirPrecedes && childLine > parentLine)
        warning = FormatResString(kWarnFirstAfter, childName, parentName, childName, childName, parentName);
    else if (child.GetDirection() == kDirFollows && childLine < parentLine)
        warning = FormatResString(kWarnFirstBefore, childName, parentName, childName, childName, parentName);
    return true;
}

// ---- All pairs ----------------------------------------------------------------------

CKnitChecks::CKnitChecks(const CLevelArray& levels, const CReportDB* fields) : m_levels(levels), m_fields(fields)
{
}

template <typename Visit>
bool CKnitChecks::ForEachPair(Visit visit) const
{
    // Levels past the last used one are never visited. For each used parent, every used level
    // naming it as parent is visited in level order, and the walk ends at the first visit that
    // returns false.
    const int levelCount = m_levels.GetLastUsedLevel() + 1;
    for (int parent = 0; parent < levelCount; ++parent) {
        if (!m_levels[parent].IsUsed())
            continue;
        for (int child = 0; child < levelCount; ++child) {
            if (m_levels[child].IsUsed() && m_levels[child].GetParent() == parent && !visit(parent, child))
                return false;
        }
    }
    return true;
}

bool CKnitChecks::CheckRecordCounts(std::vector<std::string>& warnings)
{
    const int levelCount = m_levels.GetLastUsedLevel() + 1;
    // CountRows counts every row whatever its filter. So when any used level has its filter on
    // with valid criteria, no pair is checked and the result is true.
    for (int level = 0; level < levelCount; ++level) {
        const PlLevel& record = m_levels[level];
        if (record.IsUsed() && record.IsFilterOn() && record.GetCriteria().Validate(m_fields))
            return true;
    }
    return ForEachPair([&](int parent, int child) {
        CKnitCheckPair pair(m_levels, parent, child);
        std::string warning;
        // A pair whose Init fails skips the check but is still disconnected, and its false ends
        // the walk.
        const bool read = pair.Init() && pair.CheckRecordCount(warning);
        pair.Disconnect();
        if (read && !warning.empty())
            warnings.push_back(std::move(warning));
        return read;
    });
}

bool CKnitChecks::CheckFirstOccurrences(std::vector<std::string>& warnings)
{
    // This runs whatever the levels' filters are, unlike CheckRecordCounts.
    return ForEachPair([&](int parent, int child) {
        CKnitCheckPair pair(m_levels, parent, child);
        std::string warning;
        const bool read = pair.Init() && pair.CheckFirstOccurrence(warning);
        pair.Disconnect();
        if (read && !warning.empty())
            warnings.push_back(std::move(warning));
        return read;
    });
}

bool CKnitChecks::CheckRelationSettings(std::vector<std::string>& warnings)
{
    // This visitor returns true for every pair, so the walk sees each pair and the check always
    // succeeds.
    ForEachPair([&](int parent, int child) {
        const PlLevel& record = m_levels[child];
        const int relationship = record.GetRelationship();
        const int direction = record.GetDirection();
        // Only many-to-one with Follows and one-to-many with Precedes warn; one-to-one never does.
        const bool inconsistent = (relationship == kRelManyToOne && direction == kDirFollows)
                                  || (relationship == kRelOneToMany && direction == kDirPrecedes);
        if (!inconsistent)
            return true;
        const char* childName = record.GetName().c_str();
        const char* parentName = m_levels[parent].GetName().c_str();
        // The direction text carries the same <child> and <parent> markers, which are filled with
        // the two names.
        const std::string directionText = FormatTemplateRelationText(
            LoadResString(direction == kDirPrecedes ? kTextChildPrecedes : kTextChildFollows), childName, parentName);
        // Only many-to-one and one-to-many get this far, so the one-to-one branch is never taken
        // here.
        const unsigned relationId = relationship == kRelOneToOne    ? kTextOneForEach
                                    : relationship == kRelOneToMany ? kTextManyForEach
                                                                    : kTextOneForMany;
        const std::string relationText = FormatTemplateRelationText(LoadResString(relationId), childName, parentName);
        warnings.push_back(FormatResString(kWarnRelationVersusDirection, childName, relationText.c_str(),
                                           directionText.c_str()));
        return true;
    });
    return true;
}

} // namespace tarnwick
