#pragma once
// The main window over the table view's fixture: the fixture's document,
// field table and element tree, with the real build engine on its worker.

#include "AppTestSupport.h"
#include "EngineOf.h"
#include "tests/outputui/TableViewFixture.h"

#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "app/ProfileDocument.h"
#include "app/TemplateTreeCtrl.h"
#include "engine/AddressBlockList.h"
#include "outputui/TableView.h"
#include "schema/ElementTree.h"
#include "support/ChooseFile.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>

namespace apptest {

// As the program hooks the document to the mapping and the window: an emptied
// profile also empties the field table and the address blocks, and a loaded
// one is shown in every view.
inline tarnwick::CKestraDoc::Hooks TableWindowHooks(const std::unique_ptr<tarnwick::CMainFrame>& window,
                                                    tarnwick::CReportDB& table, tarnwick::CElementTree& elements)
{
    tarnwick::CKestraDoc::Hooks hooks = WindowHooks(window, elements, [&table] {
        table.RemoveAllFields();
        tarnwick::GetAddressBlockList().DeleteAll();
    });
    hooks.afterLoad = [&window] { window->AfterProfileLoaded(); };
    hooks.updateAllViews = [&window] { window->UpdateAllViews(); };
    return hooks;
}

// The template tree made again and template 1 shown in the given tab.
inline void ShowTemplateOne(tarnwick::CMainFrame& window, int tab)
{
    window.RebuildTemplateTree();
    window.TemplateTree()->setCurrentItem(window.TemplateTree()->ItemOf(1));
    window.SwitchMode(0, tab);
    window.UpdateAllViews();
    QApplication::processEvents();
}

// Open Profile, choosing that file in the window's open dialog.
inline void OpenProfile(tarnwick::CMainFrame& window, const std::string& path)
{
    auto* poll = new QTimer(&window);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, path] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog->objectName() != QStringLiteral("OpenProfileDialog"))
            return;
        poll->stop();
        poll->deleteLater();
        testsupport::ChooseFile(*dialog, QString::fromStdString(path));
        static_cast<QDialog*>(dialog)->accept();
    });
    poll->start();
    window.UpdateCommands();
    ASSERT_TRUE(window.Action(tarnwick::cmd::kOpenProfile)->isEnabled());
    window.Action(tarnwick::cmd::kOpenProfile)->trigger();
}

} // namespace apptest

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

    void ShowTemplate(int tab) { apptest::ShowTemplateOne(*window, tab); }
    tarnwick::CTableView& tableView() { return *window->TableView(); }
    bool enabled(int id)
    {
        window->UpdateCommands();
        return window->Action(id)->isEnabled();
    }
    // A job the window started has ended as the window sees it, and the table shows again.
    bool WaitForTables()
    {
        return QTest::qWaitFor(
            [this] { return engine->IsIdle() && !engine->GetCurrentJob() && tableView().IsRowsetOpen(); }, 30000);
    }
    // Delete Field on the Table tab's column of the named field, answered OK:
    // the field is gone from the table once the window shows it again.
    void DeleteField(const std::string& name)
    {
        int column = -1;
        for (int c = 0; c < tableView().Model().columnCount(); ++c) {
            const tarnwick::CDisplayField* display = tableView().GetColumnField(c + 1);
            if (display && display->GetField() && display->GetField()->GetName() == name)
                column = c;
        }
        ASSERT_GE(column, 0) << name;
        tableView().setCurrentIndex(tableView().Model().index(0, column));
        messages->queueReply(IDOK);
        ASSERT_TRUE(enabled(tarnwick::tablecmd::kDeleteField));
        window->Action(tarnwick::tablecmd::kDeleteField)->trigger();
        ASSERT_TRUE(WaitForTables());
        ASSERT_EQ(table.FindField(name), nullptr);
    }

    apptest::TextProfileStore store;
    apptest::ScriptedPrompts prompts;
    tarnwick::CKestraDoc doc{store, prompts};
    tarnwick::CElementTree elements;
    apptest::ScriptedElementPrompts elementPrompts;
    apptest::ScriptedOutputPrompts outputPrompts;
    std::unique_ptr<apptest::EngineOf> engineHost;
    std::unique_ptr<tarnwick::CMainFrame> window;
};
