#pragma once
// A report view over real reports: loads the built page-source library once per
// program, gives each test a private work folder, a file list, a recording
// message service and a view shown offscreen at a fixed size.

#include "core/ExtFileList.h"
#include "core/Messages.h"
#include "core/PageSourceBinding.h"
#include "core/RecordingMessageService.h"
#include "core/ReportServices.h"
#include "core/WorkFiles.h"
#include "engine/LevelArray.h"
#include "engine/PageHeaderTemplate.h"
#include "inputui/GViewWnd.h"
#include "support/PageSourceSuite.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tarnwick;

class ViewFixture : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::LoadPageSource(); }
    static void TearDownTestSuite() { testsupport::UnloadPageSource(); }

    void SetUp() override
    {
        messages = std::make_shared<RecordingMessageService>();
        previous = SetMessageService(messages);
        work = std::make_unique<PrivateWorkFolder>(dir.path().string());
        ASSERT_TRUE(work->valid());
        GetLevelArray().ClearAll();
        GetInputSettings() = CInputSettings{};
        GetInputSettings().oemInput = false;
        SetExtFileList(&list);
        view = std::make_unique<CGViewWnd>(&list);
        view->resize(640, 400);
        view->OnInitialUpdate();
        view->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        view.reset();
        SetReportView(nullptr);
        list.CloseAll();
        SetExtFileList(nullptr);
        GetLevelArray().ClearAll();
        work.reset();
        SetMessageService(previous);
    }

    // Pages separated by form feeds; each page's lines "P<page> L<line>".
    std::string MakeReport(int pages, int linesPerPage, const std::string& name = "report.txt")
    {
        std::string text;
        text.reserve(static_cast<size_t>(pages) * linesPerPage * 12);
        for (int p = 1; p <= pages; ++p) {
            if (p > 1)
                text += '\f';
            for (int l = 1; l <= linesPerPage; ++l)
                text += "P" + std::to_string(p) + " L" + std::to_string(l) + "\r\n";
        }
        return dir.write(name, text).string();
    }

    void Open(const std::string& path)
    {
        ASSERT_TRUE(view->Doc().OpenReport(path));
        QApplication::processEvents();
    }
    void CountAll()
    {
        int stoppedAt = 0;
        view->Doc().CountPages(stoppedAt);
        view->UpdateScrollBars();
    }

    testsupport::TempDir dir;
    std::shared_ptr<RecordingMessageService> messages;
    std::shared_ptr<IMessageService> previous;
    std::unique_ptr<PrivateWorkFolder> work;
    CExtFileList list;
    std::unique_ptr<CGViewWnd> view;
};
