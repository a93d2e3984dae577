#include "app/Application.h"

#include "app/CommandIds.h"
#include "app/DesktopRegistration.h"
#include "app/DialogPrompts.h"
#include "app/EngineHost.h"
#include "app/MainFrame.h"
#include "app/ProfileDocument.h"
#include "app/ProgramSettings.h"
#include "app/ProgramSchemaReaders.h"
#include "app/ProgramStore.h"
#include "app/RecentFileList.h"
#include "app/StartupServices.h"
#include "app/TemplateTreeCtrl.h"
#include "app/TerminationSignals.h"
#include "core/ExtFileList.h"
#include "core/Messages.h"
#include "core/ReportServices.h"
#include "core/Win1252.h"
#include "engine/AddressBlockList.h"
#include "engine/ElementTreeRenames.h"
#include "engine/LevelArray.h"
#include "engine/PelicorDoc.h"
#include "engine/ReportDB.h"
#include "engine/TemplateFieldLists.h"
#include "inputui/ClipCopy.h"
#include "schema/ElementTree.h"

#include <QApplication>
#include <QThread>
#include <QTimer>

namespace tarnwick {

namespace {

constexpr int kRecentEntries = 8;
constexpr int kRecentShown = 30;

} // namespace

CKestraApp::CKestraApp(std::unique_ptr<IProfileStore> store)
    : m_reportDB(std::make_unique<CReportDB>()), m_elementTree(std::make_unique<CElementTree>()),
      m_store(std::move(store))
{
}

CKestraApp::~CKestraApp()
{
    if (m_started)
        ExitInstance();
}

void CKestraApp::clearMapping()
{
    GetLevelArray().ClearAll();
    m_reportDB->RemoveAllFields();
    GetAddressBlockList().DeleteAll();
    m_elementTree->Clear();
}

CKestraApp::StartResult CKestraApp::InitInstance(const CommandLine& commandLine, IStartupServices& services,
                                                 bool showWindow)
{
    // No object server on this system: such a start ends at once.
    switch (commandLine.action) {
    case CommandLine::Action::Embedded:
        return StartResult::ExitOk;
    case CommandLine::Action::Register:
        return RegisterDesktopEntry(QCoreApplication::applicationFilePath().toStdString()) ? StartResult::ExitOk
                                                                                           : StartResult::ExitFailed;
    case CommandLine::Action::Unregister:
        return UnregisterDesktopEntry() ? StartResult::ExitOk : StartResult::ExitFailed;
    case CommandLine::Action::Run:
        break;
    }

    m_services = &services;
    m_started = true;

    // The process-wide objects first, before anything that may use them and
    // before the first window.
    services.CreateProcessObjects();

    // The four recent-file lists, each read as it is made.
    m_recentReports = std::make_unique<COvRecentFileList>(cmd::kRecentReportFirst, "Recent Report List", "File%d",
                                                          kRecentEntries, kRecentShown);
    m_recentProfiles = std::make_unique<COvRecentFileList>(cmd::kRecentProfileFirst, "Recent Profile List", "File%d",
                                                           kRecentEntries, kRecentShown);
    m_recentDtds = std::make_unique<COvRecentFileList>(0, "Recent DTD List", "File%d", kRecentEntries, kRecentShown);
    m_recentStylesheets =
        std::make_unique<COvRecentFileList>(0, "Recent Stylesheet List", "File%d", kRecentEntries, kRecentShown);
    for (COvRecentFileList* list :
         {m_recentReports.get(), m_recentProfiles.get(), m_recentDtds.get(), m_recentStylesheets.get()})
        list->ReadList();

    // Messages first, so that a failing step can say why.
    services.InstallUiServices();
    services.CreateInputFileList();
    if (!services.LoadPageSource())
        return StartResult::ExitFailed; // message 1277 has been shown
    SetCurrentHelpContext(0);
    services.LoadSettings();
    services.CreateWorkFolder();
    services.InstallFormatter();
    services.InstallFormulaServices();
    m_engine = services.CreateEngine(*m_reportDB, *m_elementTree);
    // While the trap bar edits, the report view shows its combined table; else
    // the application's. A build's worker never asks a window: it reads the
    // application's table, which editing leaves alone until OK.
    SetFieldTableInUseProvider([this] {
        if (const QCoreApplication* qapp = QCoreApplication::instance();
            qapp && QThread::currentThread() != qapp->thread())
            return m_reportDB.get();
        IReportView* view = GetReportView();
        CReportDB* shown = view ? view->GetReportDB() : nullptr;
        return shown ? shown : m_reportDB.get();
    });
    // A field renamed anywhere (field dialogs, address blocks) follows into the output tree.
    SetElementTreeRenamer([this](std::string_view oldName, std::string_view newName) {
        RenameFieldInElementTree(*m_elementTree, oldName, newName);
    });

    // The document and its window.
    if (!m_store)
        m_store = MakeProgramProfileStore(*m_reportDB, *m_elementTree, [this]() -> ITemplateTree* {
            return m_frame ? m_frame->TemplateTree() : nullptr;
        });
    m_prompts = std::make_unique<CDialogPrompts>();
    m_doc = std::make_unique<CKestraDoc>(*m_store, *m_prompts);
    m_doc->SetRecentProfiles(m_recentProfiles.get());
    m_schemaReaders = std::make_unique<CProgramSchemaReaders>();
    m_doc->SetSchemaReaders(m_schemaReaders.get());
    SetActiveDocument(m_doc.get());

    CMainFrame::Services frameServices;
    frameServices.doc = m_doc.get();
    frameServices.engine = m_engine.get();
    frameServices.fields = m_reportDB.get();
    frameServices.elements = m_elementTree.get();
    frameServices.recentReports = m_recentReports.get();
    frameServices.recentProfiles = m_recentProfiles.get();
    frameServices.prompts = m_prompts.get();
    frameServices.recentDtds = m_recentDtds.get();
    frameServices.recentStylesheets = m_recentStylesheets.get();
    m_frame = std::make_unique<CMainFrame>(frameServices);
    m_prompts->SetParent(m_frame.get());
    if (m_engine)
        m_engine->SetMainFrame(m_frame.get());

    CMainFrame* frame = m_frame.get();
    CKestraDoc::Hooks hooks;
    hooks.clearMapping = [this] { clearMapping(); };
    hooks.closeInputFiles = [] {
        if (CPelicorDoc* report = GetReportDoc())
            report->CloseInputFiles();
    };
    hooks.rebuildFrame = [frame] {
        frame->RebuildTemplateTree();
        frame->RebuildElementTree();
        frame->ClearXmlFileSeries();
    };
    hooks.markPreviewOutOfDate = [this] {
        if (m_engine)
            m_engine->SetPreviewOutOfDate(true);
    };
    hooks.afterLoad = [frame] { frame->AfterProfileLoaded(); };
    hooks.afterLoadReport = [] {
        if (CExtFileList* files = GetExtFileList(); files && files->GetCurrentFile())
            files->ApplyPageSettings();
    };
    // A report loaded from the command line or by Yes to "not a profile" comes
    // the frame's way, so it joins the recent reports too.
    hooks.loadReport = [frame](const std::string& path) { return frame->LoadReport(path); };
    hooks.updateAllViews = [frame] { frame->UpdateAllViews(); };
    hooks.editInProgress = [frame] { return frame->IsEditingTemplate(); };
    hooks.withCommittedMapping = [frame](const std::function<void()>& save) { frame->WithCommittedTemplates(save); };
    m_doc->SetHooks(std::move(hooks));
    if (CExtFileList* files = GetExtFileList())
        // Queued: the change that re-paged the report finishes before the views read it.
        files->SetRepagedNotifier([frame] {
            QMetaObject::invokeMethod(frame, &CMainFrame::UpdateAllViews, Qt::QueuedConnection);
        });

    m_doc->OnNewDocument();
    frame->ShowMainWindow(showWindow);
    if (showWindow && !commandLine.quitAfterStart && programsettings::ShowSplash())
        frame->ShowSplashPage();

    // A profile named on the command line opens once the window shows.
    const std::string file = commandLine.file;
    const bool quit = commandLine.quitAfterStart;
    QTimer::singleShot(0, frame, [this, file, quit] {
        if (!file.empty())
            m_doc->OpenDocumentFile(file);
        if (quit)
            m_frame->close();
    });
    return StartResult::Run;
}

int CKestraApp::ExitInstance()
{
    if (!m_started)
        return 0;
    m_started = false;
    // The window is gone by now; the document goes with it.
    if (m_engine)
        m_engine->SetMainFrame(nullptr);
    m_frame.reset();
    SetActiveDocument(nullptr);
    m_doc.reset();
    SetFieldTableInUseProvider(nullptr);
    SetElementTreeRenamer(nullptr);

    IStartupServices& services = *m_services;
    services.DeleteInputFileList();
    services.EndExtraction(m_engine.get());
    services.UnloadPageSource();
    // The report text offered on the clipboard goes before the engine.
    CClipCopyObject::DeleteCurrent();
    services.DeleteEngine(std::move(m_engine));
    for (COvRecentFileList* list :
         {m_recentReports.get(), m_recentProfiles.get(), m_recentDtds.get(), m_recentStylesheets.get()})
        if (list)
            list->WriteList();
    m_recentReports.reset();
    m_recentProfiles.reset();
    m_recentDtds.reset();
    m_recentStylesheets.reset();
    services.RemoveWorkFolder();
    services.UninstallUiServices();
    return 0;
}

int CKestraApp::Run(const QStringList& arguments)
{
    const CommandLine commandLine = CommandLine::Parse(arguments.mid(1));
    CSystemStartup services;
    CKestraApp app;
    // A termination signal ends the run as Exit does, without questions; the
    // shutdown below then removes the work folder and the preview files. The
    // handlers are in place before the work folder is made; a signal during
    // start-up is acted on when the event loop runs.
    bool terminated = false;
    const TerminationSignals termination([&app, &terminated](int) {
        terminated = true;
        if (CMainFrame* frame = app.Frame())
            frame->CloseWithoutQuestions();
        QCoreApplication::exit(0); // also ends a dialog's loop that is running
    });
    switch (app.InitInstance(commandLine, services)) {
    case StartResult::ExitOk:
        return 0;
    case StartResult::ExitFailed:
        app.ExitInstance();
        return 1;
    case StartResult::Run:
        break;
    }
    QApplication::exec();
    // A search or a print job that ran when the signal came kept the window
    // open until it had stopped: it closes now, its job ended first.
    if (CMainFrame* frame = app.Frame(); terminated && frame && frame->isVisible())
        frame->CloseWithoutQuestions();
    return app.ExitInstance();
}

} // namespace tarnwick
