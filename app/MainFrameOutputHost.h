/*
 * Adapts the main window to the IOutputFrame interface that the element tree and the output
 * dialogs use. Most calls pass straight through to the frame's own members: command dispatch,
 * command updates, the status bar's progress meter and the recent schema list. When the frame has
 * no element tree or no fields, the host hands out empty ones of its own, so callers always get a
 * reference. The template source is built on the first request made after a tree exists, and that
 * same instance is then kept.
 */
#pragma once
// What the element tree and the output side's dialogs ask of the main window.
// A part of the frame's inside, shared by its two source files.

#include "app/EngineHost.h"
#include "app/MainFrame.h"
#include "app/RecentFileList.h"
#include "app/StatusBarEx.h"
#include "app/TemplateTreeCtrl.h"
#include "app/ProfileDocument.h"
#include "buildengine/ElementTemplateSource.h"
#include "core/Win1252.h"
#include "engine/ReportDB.h"
#include "outputui/OutputFrame.h"
#include "schema/ElementTree.h"

namespace tarnwick {

class CMainFrame::OutputFrameHost final : public IOutputFrame {
public:
    explicit OutputFrameHost(CMainFrame& frame) : m_frame(frame) {}

    // A window without an engine counts as idle, so nothing waits on a build that cannot run.
    bool IsEngineIdle() const override
    {
        return !m_frame.m_services.engine || m_frame.m_services.engine->IsIdle();
    }
    void SendCommand(int id) override { m_frame.SendCommand(id); }
    void UpdateCommands() override { m_frame.UpdateCommands(); }
    QAction* CommandAction(int id) const override { return m_frame.Action(id); }
    void OnElementsChanged() override { m_frame.OnElementsChanged(); }
    // Fails when there is no document or no element tree; otherwise the document's rename decides.
    bool RenameElement(CElementTreeItem& item, std::string_view name) override
    {
        CKestraDoc* doc = m_frame.m_services.doc;
        return doc && m_frame.m_services.elements && doc->RenameElement(*m_frame.m_services.elements, item, name);
    }
    // With no output tree, callers get the host's own empty tree, and nothing done to it reaches a
    // document.
    CElementTree& ElementTree() override
    {
        return m_frame.m_services.elements ? *m_frame.m_services.elements : m_noTree;
    }
    CReportDB& Fields() override { return m_frame.m_services.fields ? *m_frame.m_services.fields : m_noFields; }
    CElementTreeCtrl* ElementTreeCtrl() const override { return m_frame.ElementTree(); }
    ITemplateTree* TemplateTree() const override { return m_frame.TemplateTree(); }
    // Stays null while there is no tree. It is mutable so this const getter can create it on first
    // use.
    IElementTemplateSource* TemplateSource() const override
    {
        // The XML writer's answer over the application's tree and fields.
        if (!m_templateSource && m_frame.m_services.elements)
            m_templateSource =
                std::make_unique<CXmlOutputTemplateSource>(*m_frame.m_services.elements, m_frame.m_services.fields);
        return m_templateSource.get();
    }
    void BeginProgress(int range, const std::string& text) override
    {
        m_frame.m_statusBar->BeginProgress(range, cp1252::toQString(text), false, false);
    }
    void SetProgressPos(int position) override { m_frame.m_statusBar->SetProgressPos(position); }
    void EndProgress() override { m_frame.m_statusBar->EndProgress(); }
    // An empty list when the window has no recent DTD list.
    std::vector<std::string> RecentSchemas() const override
    {
        if (!m_frame.m_services.recentDtds)
            return {};
        return m_frame.m_services.recentDtds->Entries();
    }

private:
    CMainFrame& m_frame;
    CElementTree m_noTree;  // what the output side sees of a window without an output tree
    CReportDB m_noFields;
    mutable std::unique_ptr<CXmlOutputTemplateSource> m_templateSource;
};

} // namespace tarnwick
