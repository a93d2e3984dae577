#pragma once
// Loads the built page-source library once per test program, gives each test a
// private work folder and a recording message service, and installs template 0
// of the level array as the page-header template.

#include "core/Messages.h"
#include "core/PageSourceBinding.h"
#include "core/RecordingMessageService.h"
#include "core/WorkFiles.h"
#include "engine/LevelArray.h"
#include "engine/PageHeaderTemplate.h"
#include "support/PageSourceSuite.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace tarnwick;

class ReportFixture : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::LoadPageSource(); }
    static void TearDownTestSuite() { testsupport::UnloadPageSource(); }

    void SetUp() override
    {
        messages = std::make_shared<RecordingMessageService>();
        previous = SetMessageService(messages);
        work = std::make_unique<PrivateWorkFolder>(dir.path().string());
        ASSERT_TRUE(work->valid());
        tarnwick::GetLevelArray().ClearAll();
        tarnwick::GetInputSettings() = tarnwick::CInputSettings{};
        tarnwick::GetInputSettings().oemInput = false;
    }
    void TearDown() override
    {
        tarnwick::GetLevelArray().ClearAll();
        work.reset();
        SetMessageService(previous);
    }

    // A report of pages separated by form feeds; each page's lines "P<page> L<line>".
    std::string MakeReport(int pages, int linesPerPage, const std::string& name = "report.txt")
    {
        std::string text;
        for (int p = 1; p <= pages; ++p) {
            if (p > 1)
                text += '\f';
            for (int l = 1; l <= linesPerPage; ++l)
                text += "P" + std::to_string(p) + " L" + std::to_string(l) + "\r\n";
        }
        return dir.write(name, text).string();
    }

    testsupport::TempDir dir;
    std::shared_ptr<RecordingMessageService> messages;
    std::shared_ptr<IMessageService> previous;
    std::unique_ptr<PrivateWorkFolder> work;
};
