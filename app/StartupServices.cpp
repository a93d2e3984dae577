#include "app/StartupServices.h"

#include "app/EngineHost.h"
#include "app/GuiMessageService.h"
#include "app/ShellUi.h"
#include "app/XmlEngineHost.h"
#include "core/ExtFileList.h"
#include "core/Formatter.h"
#include "core/Messages.h"
#include "core/PageSourceBinding.h"
#include "core/ShellServices.h"
#include "core/WorkFiles.h"
#include "engine/FormulaServices.h"
#include "engine/PageHeaderTemplate.h"
#include "engine/ProcessObjects.h"


namespace tarnwick {

void IStartupServices::CreateProcessObjects() { tarnwick::CreateProcessObjects(); }

struct CSystemStartup::Objects {
    std::unique_ptr<CExtFileList> files;
    std::unique_ptr<PrivateWorkFolder> workFolder;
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
    // Folders left by programs that ended without removing theirs (killed, a
    // crash, a power cut) go first; a folder in use is never touched.
    RemoveAbandonedWorkFolders();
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

std::unique_ptr<IXmlEngineHost> CSystemStartup::CreateEngine(CReportDB& fields, CElementTree& elements)
{
    return std::make_unique<CXmlEngineHost>(fields, &elements);
}

void CSystemStartup::DeleteInputFileList()
{
    SetExtFileList(nullptr);
    m_objects->files.reset();
}

void CSystemStartup::EndExtraction(IXmlEngineHost* engine)
{
    if (engine)
        engine->EndExtraction();
}

void CSystemStartup::UnloadPageSource() { UnloadPageSourceLibrary(); }

// The engine deletes its work database file as it goes.
void CSystemStartup::DeleteEngine(std::unique_ptr<IXmlEngineHost> engine) { engine.reset(); }

void CSystemStartup::RemoveWorkFolder() { m_objects->workFolder.reset(); }

void CSystemStartup::UninstallUiServices()
{
    InstallShellUi(nullptr);
    SetMessageService(nullptr);
}

} // namespace tarnwick
