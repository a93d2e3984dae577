#pragma once
// A report view over real reports: the report fixture's library, work folder
// and message service, with a file list and a view shown offscreen. The view
// is sized in rows of the font it got, so that tests hold whatever fonts the
// machine has.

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
        SizeInRows(kRows);
    }
    void TearDown() override
    {
        view.reset();
        SetReportView(nullptr);
        list.CloseAll();
        SetExtFileList(nullptr);
        ReportFixture::TearDown();
    }

    // Sizes the view so that its report area holds `rows` rows of its font.
    void SizeInRows(int rows)
    {
        QApplication::processEvents();
        const int frame = view->height() - view->viewport()->height();
        view->resize(view->width(), frame + rows * view->LineHeight());
        QApplication::processEvents();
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

    static constexpr int kRows = 21;
    CExtFileList list;
    std::unique_ptr<CGViewWnd> view;
};
