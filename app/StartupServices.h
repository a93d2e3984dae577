#pragma once
// The process-wide objects and services that start-up makes and shutdown
// takes down, one operation each, so the application runs them in its order
// and tests can record that order with services of their own.

#include <memory>
#include <string>

namespace tarnwick {

class CElementTree;
class CReportDB;
class IXmlEngineHost;

class IStartupServices {
public:
    virtual ~IStartupServices() = default;

    // ---- Start-up ----
    // The process-wide objects (template records, print and folder settings,
    // formatter, address block list...), made in their fixed order before any
    // window; the same for every start, so the default makes the real ones.
    // They go at exit in the reverse order.
    virtual void CreateProcessObjects();
    virtual void CreateInputFileList() = 0;
    // Loads and binds the page-source library (message 1277 and false when it fails).
    virtual bool LoadPageSource() = 0;
    virtual void LoadSettings() = 0;
    // The private work folder inside "WorkPath", once the folders there of
    // programs that no longer run are gone.
    virtual void CreateWorkFolder() = 0;
    // The formatter and the formula services, before any worker starts.
    virtual void InstallFormatter() = 0;
    virtual void InstallFormulaServices() = 0;
    // The message service and the shell services (progress, overwrite question, browser).
    virtual void InstallUiServices() = 0;
    // The build engine over the application's field table (it names the work database).
    // The engine copies the element tree into each XML job it starts.
    virtual std::unique_ptr<IXmlEngineHost> CreateEngine(CReportDB& fields, CElementTree& elements) = 0;

    // ---- Shutdown ----
    virtual void DeleteInputFileList() = 0;
    virtual void EndExtraction(IXmlEngineHost* engine) = 0;
    virtual void UnloadPageSource() = 0;
    virtual void DeleteEngine(std::unique_ptr<IXmlEngineHost> engine) = 0;
    virtual void RemoveWorkFolder() = 0;
    virtual void UninstallUiServices() = 0;
};

// The program's own: the real objects and services.
class CSystemStartup final : public IStartupServices {
public:
    CSystemStartup();
    ~CSystemStartup() override;

    void CreateInputFileList() override;
    bool LoadPageSource() override;
    void LoadSettings() override;
    void CreateWorkFolder() override;
    void InstallFormatter() override;
    void InstallFormulaServices() override;
    void InstallUiServices() override;
    std::unique_ptr<IXmlEngineHost> CreateEngine(CReportDB& fields, CElementTree& elements) override;

    void DeleteInputFileList() override;
    void EndExtraction(IXmlEngineHost* engine) override;
    void UnloadPageSource() override;
    void DeleteEngine(std::unique_ptr<IXmlEngineHost> engine) override;
    void RemoveWorkFolder() override;
    void UninstallUiServices() override;

private:
    struct Objects;
    std::unique_ptr<Objects> m_objects;
};

} // namespace tarnwick
