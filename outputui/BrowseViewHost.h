#pragma once
// What the XML preview asks of the main window: the frame's file series, the
// marks that say the XML is out of date, whether a build can run and starting
// one, the document's output options, the status line and the find dialog.

#include <string>

namespace tarnwick {

class CXMLContext;
class CXmlFileSeries;
struct ProfileOutputOptions;

class IBrowseViewHost {
public:
    virtual ~IBrowseViewHost() = default;

    // The files of the last preview build (the frame's m_xmlFileSeries).
    virtual CXmlFileSeries& XmlFileSeries() = 0;
    // The field table's tables-out-of-date mark, or the engine's knit-needed
    // or preview-out-of-date flag, is set.
    virtual bool IsXmlOutOfDate() const = 0;
    // CMainFrame::CanBuildXml: a template with lines, a report, a root
    // element and an element with data taken from a template.
    virtual bool CanBuildXml() const = 0;
    // Closes the table view's rowset so that the work tables can be rebuilt.
    virtual void CloseTableRowset() = 0;
    // The active document's output options.
    virtual const ProfileOutputOptions& OutputOptions() const = 0;
    // A job runs on the engine (the tables of a report just loaded, an
    // export): it refuses a build until the job ends, and the job's end
    // brings an update.
    virtual bool IsJobRunning() const = 0;
    // CXmlEngine::StartBuildXML with the preview switch; false when refused.
    virtual bool StartPreviewBuild(const CXMLContext& context) = 0;
    // The message pane of the status bar (Windows-1252); empty clears it.
    virtual void SetStatusText(const std::string& text) = 0;
    // Shows the find dialog for the preview, or hides it.
    virtual void ShowFindDialog(bool show) = 0;
};

} // namespace tarnwick
