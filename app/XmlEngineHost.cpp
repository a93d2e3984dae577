/*
 * Every method forwards to the owned CXmlEngine, which is made in the constructor and lives as
 * long as the host. The engine is handed addresses, never copies, of the fields and the context.
 */
#include "app/XmlEngineHost.h"

#include "buildengine/XmlEngine.h"

namespace tarnwick {

CXmlEngineHost::CXmlEngineHost(CReportDB& fields, CElementTree* elements)
    : m_engine(std::make_unique<CXmlEngine>(&fields))
{
    // A null elements is passed on to the engine unchanged.
    m_engine->SetElementTree(elements);
}

// The engine deletes its work database and any job.
CXmlEngineHost::~CXmlEngineHost() = default;

bool CXmlEngineHost::IsIdle() const { return m_engine->IsIdle(); }
int CXmlEngineHost::JobState() const { return m_engine->GetState(); }
CThreadJob* CXmlEngineHost::Job() const { return m_engine->GetCurrentJob(); }
int CXmlEngineHost::CompleteJob(bool succeeded) { return m_engine->CompleteJob(succeeded); }
void CXmlEngineHost::SetKnitNeeded(bool needed) { m_engine->SetKnitNeeded(needed); }
bool CXmlEngineHost::IsKnitNeeded() const { return m_engine->IsKnitNeeded(); }
void CXmlEngineHost::SetPreviewOutOfDate(bool outOfDate) { m_engine->SetPreviewOutOfDate(outOfDate); }
bool CXmlEngineHost::IsPreviewOutOfDate() const { return m_engine->IsPreviewOutOfDate(); }
unsigned CXmlEngineHost::ErrorMessageId() const
{
    const int id = m_engine->GetErrorMessageId();
    // Zero and negative ids both come out as 0, e.g. -1 gives 0, so callers see 0 as no message
    // and any other value as a valid unsigned id.
    return id > 0 ? static_cast<unsigned>(id) : 0;
}
bool CXmlEngineHost::StartBuildXml(const CXMLContext& context, bool preview)
{
    return m_engine->StartBuildXML(&context, preview);
}
bool CXmlEngineHost::StartBuildTables(int level) { return m_engine->StartBuildTables(level); }
bool CXmlEngineHost::EvaluateTemplateFilter(int level) { return m_engine->EvaluateTemplateFilter(level); }
void CXmlEngineHost::BeginChange() { m_engine->BeginChange(); }
void CXmlEngineHost::EndChange() { m_engine->EndChange(); }
void CXmlEngineHost::SetMainFrame(QObject* frame) { m_engine->SetMainFrame(frame); }
void CXmlEngineHost::EndExtraction() { m_engine->EndExtraction(); }

} // namespace tarnwick
