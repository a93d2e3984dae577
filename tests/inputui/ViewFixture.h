#pragma once
// A report view over real reports: the report fixture's library, work folder
// and message service, with a file list and a view shown offscreen at a fixed size.

#include "core/ExtFileList.h"
#include "core/ReportServices.h"
#include "inputui/GViewWnd.h"
#include "reportinput/ReportFixture.h"

#include <QApplication>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tarnwick;

class ViewFixture : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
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
        ReportFixture::TearDown();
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

    CExtFileList list;
    std::unique_ptr<CGViewWnd> view;
};
