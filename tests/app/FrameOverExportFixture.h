#pragma once
// The main window over the XML export fixture: the fixture's field table and
// element tree, a document over a text profile store, the program's own shell
// and the real build engine on its worker; Export XML writes "orders" into
// the fixture's output folder.

#include "AppTestSupport.h"
#include "EngineOf.h"
#include "tests/buildengine/XmlExportFixture.h"

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/OutputPrompts.h"
#include "app/ProfileDocument.h"
#include "app/ShellUi.h"
#include "core/ShellServices.h"

#include <QAction>
#include <QTest>

#include <memory>

class FrameOverExportFixture : public XmlExportFixture {
protected:
    void SetUp() override
    {
        XmlExportFixture::SetUp();
        // The program's own shell: a question is the program's dialog over the window.
        tarnwick::InstallShellUi(shellUi);
        host = std::make_unique<apptest::EngineOf>(*engine);
        doc = std::make_unique<tarnwick::CKestraDoc>(store, prompts);
        tarnwick::SetActiveDocument(doc.get());
        BeforeTheWindow();
        tarnwick::CMainFrame::Services services;
        services.doc = doc.get();
        services.engine = host.get();
        services.fields = &table;
        services.elements = &elements;
        services.elementPrompts = &elementPrompts;
        services.outputPrompts = &outputPrompts;
        frame = std::make_unique<tarnwick::CMainFrame>(services);
        frame->resize(900, 700);
        frame->show();
        engine->SetMainFrame(frame.get());
        outputPrompts.exportTarget = tarnwick::ExportTarget{out + "/", "orders"};
    }
    void TearDown() override
    {
        if (engine->GetCurrentJob()) {
            engine->GetCurrentJob()->Cancel();
            engine->CompleteJob(false);
        }
        engine->SetMainFrame(nullptr);
        frame.reset();
        tarnwick::SetActiveDocument(nullptr);
        doc.reset();
        AfterTheWindow();
        XmlExportFixture::TearDown();
    }

    // Export XML through the window, waiting for the job's end as the window sees it.
    bool RunExport()
    {
        frame->UpdateCommands();
        QAction* exportXml = frame->Action(tarnwick::cmd::kExportXml);
        if (!exportXml->isEnabled())
            return false;
        exportXml->trigger();
        return QTest::qWaitFor([this] { return engine->GetCurrentJob() == nullptr && engine->IsIdle(); }, 30000);
    }

    // What a suite sets up once the document is there, before the window is
    // made, and takes down once both went.
    virtual void BeforeTheWindow() {}
    virtual void AfterTheWindow() {}

    std::shared_ptr<tarnwick::CShellUi> shellUi = std::make_shared<tarnwick::CShellUi>();
    std::unique_ptr<apptest::EngineOf> host;
    apptest::TextProfileStore store;
    apptest::ScriptedPrompts prompts;
    std::unique_ptr<tarnwick::CKestraDoc> doc;
    apptest::ScriptedElementPrompts elementPrompts;
    apptest::ScriptedOutputPrompts outputPrompts;
    std::unique_ptr<tarnwick::CMainFrame> frame;
};
