#pragma once
// The main window shown over a private work folder and the report file list,
// with the page source loaded for the suite: how the window's own suites start.

#include "AppTestSupport.h"

#include "app/MainView.h"
#include "core/ExtFileList.h"
#include "core/WorkFiles.h"
#include "inputui/GViewWnd.h"
#include "support/PageSourceSuite.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QSize>

#include <memory>

namespace apptest {

class ShownFrameFixture : public testing::Test {
protected:
    explicit ShownFrameFixture(QSize windowSize = {900, 700}) : m_windowSize(windowSize) {}

    static void SetUpTestSuite() { testsupport::LoadPageSource(); }
    static void TearDownTestSuite() { testsupport::UnloadPageSource(); }

    void SetUp() override
    {
        work = std::make_unique<tarnwick::PrivateWorkFolder>(dir.path().string());
        ASSERT_TRUE(work->valid());
        tarnwick::SetExtFileList(&list);
        BeforeTheWindow();
        f = std::make_unique<FrameFixture>();
        f->frame->resize(m_windowSize);
        f->frame->show();
    }
    void TearDown() override
    {
        f.reset();
        AfterTheWindow();
        list.CloseAll();
        tarnwick::SetExtFileList(nullptr);
        work.reset();
    }

    // What a suite sets up once the file list is in place, before the window
    // is made, and takes down once the window went.
    virtual void BeforeTheWindow() {}
    virtual void AfterTheWindow() {}

    // The window's report view; the suite asserts it is there.
    tarnwick::CGViewWnd* ReportViewOfTheWindow() const
    {
        return qobject_cast<tarnwick::CGViewWnd*>(f->frame->View()->ChildAt(tarnwick::CKestraView::kReport));
    }

    testsupport::TempDir dir;
    std::unique_ptr<tarnwick::PrivateWorkFolder> work;
    tarnwick::CExtFileList list;
    std::unique_ptr<FrameFixture> f;

private:
    QSize m_windowSize;
};

} // namespace apptest
