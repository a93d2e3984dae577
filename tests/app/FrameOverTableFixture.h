#pragma once
// The main window over the table view's fixture: the fixture's document,
// field table and element tree, with the real build engine on its worker.

#include "AppTestSupport.h"
#include "EngineOf.h"
#include "tests/outputui/TableViewFixture.h"

#include "app/MainFrame.h"
#include "app/ProfileDocument.h"
#include "schema/ElementTree.h"

#include <memory>

class FrameOverTableFixture : public TableViewFixture {
protected:
    void SetUp() override
    {
        TableViewFixture::SetUp();
        BeforeTheWindow();
        tarnwick::SetActiveDocument(&doc);
        engineHost = std::make_unique<apptest::EngineOf>(*engine);
        tarnwick::CMainFrame::Services services;
        services.doc = &doc;
        services.engine = engineHost.get();
        services.fields = &table;
        services.elements = &elements;
        services.elementPrompts = &elementPrompts;
        services.outputPrompts = &outputPrompts;
        WindowServices(services);
        window = std::make_unique<tarnwick::CMainFrame>(services);
        window->resize(900, 700);
        window->show();
        engine->SetMainFrame(window.get());
    }
    void TearDown() override
    {
        if (engine->GetCurrentJob()) {
            engine->GetCurrentJob()->Cancel();
            engine->CompleteJob(false);
        }
        engine->SetMainFrame(nullptr);
        window.reset();
        tarnwick::SetActiveDocument(nullptr);
        AfterTheWindow();
        TableViewFixture::TearDown();
    }

    // What a suite sets up before the window is made, and takes down after it went.
    virtual void BeforeTheWindow() {}
    virtual void AfterTheWindow() {}
    // What a suite gives the window beyond the fixture's services.
    virtual void WindowServices(tarnwick::CMainFrame::Services&) {}

    apptest::TextProfileStore store;
    apptest::ScriptedPrompts prompts;
    tarnwick::CKestraDoc doc{store, prompts};
    tarnwick::CElementTree elements;
    apptest::ScriptedElementPrompts elementPrompts;
    apptest::ScriptedOutputPrompts outputPrompts;
    std::unique_ptr<apptest::EngineOf> engineHost;
    std::unique_ptr<tarnwick::CMainFrame> window;
};
