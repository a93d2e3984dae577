#pragma once
// What the XML preview asks of the main window: the frame's file series, the
// marks of the build engine and the field table, starting a preview build,
// the document's output options, the status line and the find dialog. A part
// of the frame's inside, shared by its source files.

#include "app/EngineHost.h"
#include "app/MainFrame.h"
#include "app/ProfileDocument.h"
#include "core/Win1252.h"
#include "dialogbase/FindController.h"
#include "engine/ReportDB.h"
#include "outputui/BrowseViewHost.h"
#include "schema/Profile.h"

namespace tarnwick {

class CMainFrame::BrowseViewHost final : public IBrowseViewHost {
public:
    explicit BrowseViewHost(CMainFrame& frame) : m_frame(frame) {}

    CXmlFileSeries& XmlFileSeries() override { return *m_frame.m_xmlFileSeries; }
    bool IsXmlOutOfDate() const override
    {
        const IXmlEngineHost* engine = m_frame.m_services.engine;
        const CReportDB* fields = m_frame.m_services.fields;
        return (fields && fields->AreTablesOutOfDate()) ||
               (engine && (engine->IsKnitNeeded() || engine->IsPreviewOutOfDate()));
    }
    bool CanBuildXml() const override { return m_frame.CanBuildXml(); }
    void CloseTableRowset() override
    {
        if (m_frame.m_beforeBuild)
            m_frame.m_beforeBuild();
    }
    const ProfileOutputOptions& OutputOptions() const override
    {
        return m_frame.m_services.doc ? m_frame.m_services.doc->Output() : m_noOptions;
    }
    bool IsJobRunning() const override
    {
        return m_frame.m_services.engine && m_frame.m_services.engine->Job() != nullptr;
    }
    bool StartPreviewBuild(const CXMLContext& context) override
    {
        return m_frame.m_services.engine && m_frame.m_services.engine->StartBuildXml(context, true);
    }
    void SetStatusText(const std::string& text) override { m_frame.OnSetStatusPane(2, cp1252::toQString(text)); }
    void ShowFindDialog(bool show) override
    {
        if (m_frame.m_find)
            m_frame.m_find->ShowFindReplaceDialog(show);
    }

private:
    CMainFrame& m_frame;
    ProfileOutputOptions m_noOptions;
};

} // namespace tarnwick
