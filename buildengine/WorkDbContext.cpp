/*
 * Connects the evaluation context to the work database. Every call goes through m_source, a raw
 * pointer to the CRowsetRowSource the base owns as its row source. Source and OpenQuery install a
 * new source through SetRowSource, and Disconnect closes the rowset and forgets the pointer. Row
 * reads and writes return false while no source is held.
 */
#include "buildengine/WorkDbContext.h"

#include <memory>

namespace tarnwick {

CWorkDbContext::CWorkDbContext(CReportDB* fields, bool caseSensitive) : CEvaluationContext(fields, caseSensitive) {}

CWorkDbContext::~CWorkDbContext() { Disconnect(); }

CRowsetRowSource& CWorkDbContext::Source()
{
    // Comparing with GetRowSource() catches the base having replaced or dropped the source, so a
    // dangling m_source is never reused.
    if (!m_source || GetRowSource() != m_source) {
        auto source = std::make_unique<CRowsetRowSource>();
        m_source = source.get();
        SetRowSource(std::move(source));
    }
    return *m_source;
}

bool CWorkDbContext::Connect() { return Source().Connect(); }

bool CWorkDbContext::Disconnect()
{
    // The base no longer holds this source, so there is nothing of ours to disconnect and true is
    // reported.
    if (!m_source || GetRowSource() != m_source) {
        m_source = nullptr;
        return true;
    }
    // The result is read before CloseRowset, because the base frees the object m_source points at.
    const bool none = m_source->Disconnect();
    CloseRowset(); // the base drops the source with its rows
    m_source = nullptr;
    return none;
}

bool CWorkDbContext::OpenQuery(std::string_view tableOrSql, int mode, const std::vector<std::string>* columns)
{
    // A fresh source, so that no row of an earlier query counts as current.
    auto source = std::make_unique<CRowsetRowSource>();
    // On failure the new source is destroyed here, and the context keeps the source it had.
    if (!source->OpenQuery(tableOrSql, mode, columns))
        return false;
    m_source = source.get();
    SetRowSource(std::move(source));
    return InitializeBuffers();
}

bool CWorkDbContext::GetColumnValueAt(int column, Variant& out) const
{
    out = Variant::null();
    // out is nulled first, so a false result always leaves a null value.
    return m_source && GetCurrentRow() >= 0 && m_source->Database().GetColumnValue(column, out);
}

bool CWorkDbContext::BeginRowUpdates() { return m_source && m_source->Database().BeginRowUpdates(); }

bool CWorkDbContext::SetLongValue(int column, std::int32_t value)
{
    return m_source && m_source->Database().SetLongValue(column, value);
}

bool CWorkDbContext::UpdateCurrentRow() { return m_source && m_source->Database().UpdateCurrentRow(); }

bool CWorkDbContext::EndRowUpdates() { return m_source && m_source->Database().EndRowUpdates(); }

} // namespace tarnwick
