#include "app/StartupServices.h"

#include "app/EngineHost.h"
#include "app/GuiMessageService.h"
#include "app/ShellUi.h"
#include "core/ExtFileList.h"
#include "core/Formatter.h"
#include "core/Messages.h"
#include "core/PageSourceBinding.h"
#include "core/ShellServices.h"
#include "core/WorkFiles.h"
#include "engine/FormulaServices.h"
#include "engine/PageHeaderTemplate.h"
#include "engine/ReportDB.h"

#include <QFile>

namespace tarnwick {

struct CSystemStartup::Objects {
    std::unique_ptr<CExtFileList> files;
    std::unique_ptr<PrivateWorkFolder> workFolder;
    std::string workDbPath;
};

CSystemStartup::CSystemStartup() : m_objects(std::make_unique<Objects>()) {}

CSystemStartup::~CSystemStartup() = default;

void CSystemStartup::CreateInputFileList()
{
    m_objects->files = std::make_unique<CExtFileList>();
    SetExtFileList(m_objects->files.get());
}

bool CSystemStartup::LoadPageSource()
{
    if (!LoadPageSourceLibrary(PageSourceLibraryPath()))
        return false;
    InstallPageHeaderTemplate();
    return true;
}

void CSystemStartup::LoadSettings() { LoadStartupSettings(); }

void CSystemStartup::CreateWorkFolder()
{
    // Without a private folder the work files go into the "WorkPath" folder itself.
    m_objects->workFolder = std::make_unique<PrivateWorkFolder>();
}

void CSystemStartup::InstallFormatter() { InstallSystemFormatter(); }

void CSystemStartup::InstallFormulaServices() { tarnwick::InstallFormulaServices(); }

void CSystemStartup::InstallUiServices()
{
    SetMessageService(std::make_shared<CGuiMessageService>());
    InstallShellUi(std::make_shared<CShellUi>());
}

std::unique_ptr<IXmlEngineHost> CSystemStartup::CreateEngine()
{
    // The work database is a file of its own in the work folder.
    m_objects->workDbPath = MakeWorkFileName("db");
    SetWorkDbConnectionString("Provider=SQLite;Data Source=" + m_objects->workDbPath);
    return std::make_unique<CEngineSlot>();
}

void CSystemStartup::DeleteInputFileList()
{
    SetExtFileList(nullptr);
    m_objects->files.reset();
}

void CSystemStartup::EndExtraction()
{
    // A running extraction sees the abort flag; there is none once the frame closed.
    AbortProcessingFlag() = true;
}

void CSystemStartup::UnloadPageSource() { UnloadPageSourceLibrary(); }

void CSystemStartup::DeleteEngine(std::unique_ptr<IXmlEngineHost> engine)
{
    engine.reset();
    if (!m_objects->workDbPath.empty()) {
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(QString::fromStdString(m_objects->workDbPath + suffix));
        m_objects->workDbPath.clear();
    }
}

void CSystemStartup::RemoveWorkFolder() { m_objects->workFolder.reset(); }

void CSystemStartup::UninstallUiServices()
{
    InstallShellUi(nullptr);
    SetMessageService(nullptr);
}

} // namespace tarnwick
