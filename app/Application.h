#pragma once
// The application: starts the program in a fixed order, holds the field table,
// the build engine, the recent-file lists, the profile document and the main
// window, and takes everything down again in its order at exit.

#include "app/CommandLine.h"

#include <memory>
#include <string>

namespace tarnwick {

class CDialogPrompts;
class CElementTree;
class ISchemaReaders;
class CKestraDoc;
class CMainFrame;
class COvRecentFileList;
class CReportDB;
class IProfileStore;
class IStartupServices;
class IXmlEngineHost;

class CKestraApp {
public:
    // The store the document opens and saves profiles through (the program's
    // own when null).
    explicit CKestraApp(std::unique_ptr<IProfileStore> store = nullptr);
    ~CKestraApp();
    CKestraApp(const CKestraApp&) = delete;
    CKestraApp& operator=(const CKestraApp&) = delete;

    enum class StartResult { Run, ExitOk, ExitFailed };

    // Start-up; Run means the main window shows and the event loop is next.
    StartResult InitInstance(const CommandLine& commandLine, IStartupServices& services, bool showWindow = true);
    // Shutdown, after the event loop; returns the exit status.
    int ExitInstance();

    // The whole run: start-up, the event loop, shutdown.
    static int Run(const QStringList& arguments);

    CReportDB& ReportDB() { return *m_reportDB; }
    CElementTree& ElementTree() { return *m_elementTree; }
    CMainFrame* Frame() const { return m_frame.get(); }
    CKestraDoc* Document() const { return m_doc.get(); }
    IXmlEngineHost* Engine() const { return m_engine.get(); }
    COvRecentFileList* RecentReports() const { return m_recentReports.get(); }
    COvRecentFileList* RecentProfiles() const { return m_recentProfiles.get(); }
    COvRecentFileList* RecentDtds() const { return m_recentDtds.get(); }
    COvRecentFileList* RecentStylesheets() const { return m_recentStylesheets.get(); }

private:
    void clearMapping();

    std::unique_ptr<CReportDB> m_reportDB;
    std::unique_ptr<CElementTree> m_elementTree;
    std::unique_ptr<ISchemaReaders> m_schemaReaders;
    std::unique_ptr<IProfileStore> m_store;
    std::unique_ptr<CDialogPrompts> m_prompts;
    std::unique_ptr<COvRecentFileList> m_recentReports;
    std::unique_ptr<COvRecentFileList> m_recentProfiles;
    std::unique_ptr<COvRecentFileList> m_recentDtds;
    std::unique_ptr<COvRecentFileList> m_recentStylesheets;
    std::unique_ptr<IXmlEngineHost> m_engine;
    std::unique_ptr<CKestraDoc> m_doc;
    std::unique_ptr<CMainFrame> m_frame;
    IStartupServices* m_services = nullptr;
    bool m_started = false;
};

} // namespace tarnwick
