// The main window's Browse tab with the web engine running and the real
// build engine on its worker: a page whose renderer ends, or whose file cannot
// be loaded, says so in the page's place and comes back by Refresh XML or
// First XML document with a new renderer; a file larger than the page can
// show is named instead of loaded, and the renderer lives on; the status line
// and the series commands say what the page shows at every moment, also while
// a build's message box is up; the status line forgets what no longer holds
// (the preview's position off its tab, an export's files after Close All).

#include "tests/app/AppTestSupport.h"
#include "tests/app/FrameOverExportFixture.h"

#include "app/CommandIds.h"
#include "app/GuiMessageService.h"
#include "app/MainView.h"
#include "app/ShellUi.h"
#include "app/StatusBarEx.h"
#include "buildengine/XmlFileSeries.h"
#include "core/ShellServices.h"
#include "outputui/BrowseView.h"
#include "support/ReportPages.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Trouble = CBrowseView::Trouble;

constexpr int kWaitMs = 60000;

class FrameBrowseTest : public FrameOverExportFixture {
protected:
    void SetUp() override
    {
        FrameOverExportFixture::SetUp();
        // As the program hooks them: an emptied profile empties the window.
        doc->SetHooks(apptest::WindowHooks(frame, elements));
        std::filesystem::create_directories(out);
        previousFolder = GetFolderSetting(kFolderXmlExport);
        SetFolderSetting(kFolderXmlExport, out + "/");
        browse = frame->BrowseView();
        ASSERT_NE(browse, nullptr);
        ASSERT_NE(browse->Page(), nullptr) << "the web engine does not run";
        QObject::connect(browse, &CBrowseView::pageLoaded,
                         [this](const QUrl& url, bool ok) { loads.push_back({url, ok}); });
    }
    void AfterTheWindow() override { SetFolderSetting(kFolderXmlExport, previousFolder); }

    void OpenReport(const std::vector<std::vector<std::string>>& pages, const std::string& name)
    {
        const std::string path = dir.write(name, testsupport::ReportPagesText(pages)).string();
        bool wasOpen = false;
        ASSERT_TRUE(files.OpenCurrentFile(path, wasOpen));
        table.SetTablesOutOfDate(true);
    }
    // The invoice mapping over its report, its preview shown in the Browse tab.
    // With a repeating root, each invoice is a file of its own (three).
    void ShowPreview(bool repeatingRoot = false)
    {
        InvoiceReport();
        bool wasOpen = false;
        ASSERT_TRUE(files.OpenCurrentFile(dir.file("report.txt").string(), wasOpen));
        InvoiceElements(elements, repeatingRoot);
        frame->SwitchMode(1, 1); // showing the tab builds the preview
        ASSERT_TRUE(WaitForShownFile()) << Log();
        ASSERT_EQ(frame->StatusBarEx()->PaneText(1), repeatingRoot ? QStringLiteral("1 of  3") : QStringLiteral("1 of  1"));
    }
    bool Idle() const { return engine->IsIdle() && !engine->GetCurrentJob(); }
    // The page has loaded the series' current file.
    bool WaitForShownFile()
    {
        return QTest::qWaitFor(
            [this] {
                const QUrl& url = browse->RequestedUrl();
                return Idle() && browse->State() == CBrowseView::kStateShowing && url.isLocalFile() &&
                       !loads.empty() && loads.back().first == url && loads.back().second;
            },
            kWaitMs);
    }
    std::string ShownFile() const { return frame->XmlFileSeries().GetCurrent() ? frame->XmlFileSeries().GetCurrent() : ""; }
    // What the window offers now, as the user sees it (no update asked for).
    bool Offered(int id) const { return frame->Action(id)->isEnabled(); }
    bool Run(int id)
    {
        QAction* action = frame->Action(id);
        if (!action->isEnabled())
            return false;
        action->trigger();
        return true;
    }
    const QWebEngineView* WebView() const { return browse->findChild<QWebEngineView*>(QStringLiteral("BrowseWebView")); }
    QString Status() const { return frame->StatusBarEx()->PaneText(1); }
    bool CancelButtonVisible() const
    {
        for (const QPushButton* button : frame->StatusBarEx()->findChildren<QPushButton*>())
            if (button->isVisible())
                return true;
        return false;
    }

    CBrowseView* browse = nullptr;
    std::vector<std::pair<QUrl, bool>> loads;
    std::string previousFolder;
};

// The renderer of a shown preview ends (killed, as the kernel ends one that
// runs out of memory): the page's place names the file, the status keeps its
// position, Find goes and Refresh XML comes; Refresh XML or First XML
// document loads the file again with a new renderer. A file gone from disk
// is named as one that cannot be shown.
TEST_F(FrameBrowseTest, APageWhoseRendererEndedSaysSoAndComesBackOnRequest)
{
    ASSERT_NO_FATAL_FAILURE(ShowPreview());
    const std::string file = ShownFile();
    ASSERT_FALSE(file.empty());
    for (const int command : {cmd::kRefreshXml, cmd::kFirstXmlDocument}) {
        SCOPED_TRACE(command);
        const qint64 renderer = browse->Page()->renderProcessPid();
        ASSERT_GT(renderer, 0);
        ASSERT_EQ(::kill(static_cast<pid_t>(renderer), SIGKILL), 0);
        ASSERT_TRUE(QTest::qWaitFor([this] { return browse->PageTrouble() == Trouble::RendererEnded; }, kWaitMs));

        EXPECT_TRUE(browse->TroubleMessage()->isVisible());
        EXPECT_TRUE(browse->TroubleMessage()->text().contains(PathToQString(file)))
            << browse->TroubleMessage()->text().toStdString();
        EXPECT_FALSE(WebView()->isVisible());
        EXPECT_EQ(Status(), QStringLiteral("1 of  1"));
        EXPECT_TRUE(Offered(cmd::kFirstXmlDocument));
        EXPECT_TRUE(Offered(cmd::kLastXmlDocument));
        EXPECT_FALSE(Offered(cmd::kFind)) << "nothing to search";
        EXPECT_TRUE(Offered(cmd::kRefreshXml));
        // An update that nobody asked for leaves the line: a file that ended
        // the renderer once would end it again.
        frame->UpdateAllViews();
        EXPECT_EQ(browse->PageTrouble(), Trouble::RendererEnded);

        loads.clear();
        ASSERT_TRUE(Run(command));
        ASSERT_TRUE(WaitForShownFile());
        EXPECT_EQ(browse->PageTrouble(), Trouble::None);
        EXPECT_FALSE(browse->TroubleMessage()->isVisible());
        EXPECT_TRUE(WebView()->isVisible());
        EXPECT_GT(browse->Page()->renderProcessPid(), 0);
        EXPECT_NE(browse->Page()->renderProcessPid(), renderer);
        EXPECT_EQ(Status(), QStringLiteral("1 of  1"));
        EXPECT_TRUE(Offered(cmd::kFind));
        EXPECT_FALSE(Offered(cmd::kRefreshXml));
    }

    // The file went from disk meanwhile: Refresh XML names it as one the
    // page cannot show.
    ASSERT_EQ(::kill(static_cast<pid_t>(browse->Page()->renderProcessPid()), SIGKILL), 0);
    ASSERT_TRUE(QTest::qWaitFor([this] { return browse->PageTrouble() == Trouble::RendererEnded; }, kWaitMs));
    ASSERT_TRUE(std::filesystem::remove(file));
    ASSERT_TRUE(Run(cmd::kRefreshXml));
    ASSERT_TRUE(QTest::qWaitFor([this] { return browse->PageTrouble() == Trouble::LoadFailed; }, kWaitMs));
    EXPECT_TRUE(browse->TroubleMessage()->text().startsWith(QStringLiteral("Cannot show")));
    EXPECT_TRUE(browse->TroubleMessage()->text().contains(PathToQString(file)));
    EXPECT_FALSE(Offered(cmd::kFind));
    EXPECT_TRUE(Offered(cmd::kRefreshXml));
}

// A file larger than the page can show is named with its size, not loaded:
// the renderer that showed the files before lives on, the status keeps the
// position, and the file shows once it is small enough again.
TEST_F(FrameBrowseTest, AFileLargerThanThePageCanShowIsNamedAndTheRendererLivesOn)
{
    ASSERT_NO_FATAL_FAILURE(ShowPreview(true));
    CXmlFileSeries& series = frame->XmlFileSeries();
    const std::string second = series.MoveTo(1);
    series.MoveFirst();
    const std::string written = ReadBytes(second);
    const qint64 renderer = browse->Page()->renderProcessPid();
    bool rendererEnded = false;
    QObject::connect(browse->Page(), &QWebEnginePage::renderProcessTerminated, [&] { rendererEnded = true; });

    // Blanks after the root: still the same XML, one byte beyond the bound.
    std::ofstream(second, std::ios::app | std::ios::binary)
        << std::string(CBrowseView::kLargestShownFile + 1 - written.size(), ' ');
    ASSERT_TRUE(Run(cmd::kNextXmlDocument));
    ASSERT_EQ(browse->PageTrouble(), Trouble::TooLarge);
    const QString message = browse->TroubleMessage()->text();
    const QString size = QString::number(CBrowseView::kLargestShownFile / 1048576.0, 'f', 1) + QStringLiteral(" MB");
    EXPECT_TRUE(message.contains(PathToQString(second))) << message.toStdString();
    EXPECT_TRUE(message.contains(size)) << message.toStdString();
    EXPECT_TRUE(browse->TroubleMessage()->isVisible());
    EXPECT_FALSE(WebView()->isVisible());
    EXPECT_EQ(Status(), QStringLiteral("2 of  3"));
    EXPECT_FALSE(Offered(cmd::kFind));
    EXPECT_FALSE(Offered(cmd::kRefreshXml)) << "loading it again would not help";
    EXPECT_TRUE(Offered(cmd::kNextXmlDocument));
    EXPECT_TRUE(Offered(cmd::kPreviousXmlDocument));

    // The other files show as before, in the same renderer.
    loads.clear();
    ASSERT_TRUE(Run(cmd::kPreviousXmlDocument));
    ASSERT_TRUE(WaitForShownFile());
    EXPECT_EQ(browse->PageTrouble(), Trouble::None);
    EXPECT_TRUE(Offered(cmd::kFind));
    EXPECT_FALSE(rendererEnded);
    EXPECT_EQ(browse->Page()->renderProcessPid(), renderer);

    std::ofstream(second, std::ios::trunc | std::ios::binary) << written;
    loads.clear();
    ASSERT_TRUE(Run(cmd::kNextXmlDocument));
    ASSERT_TRUE(WaitForShownFile());
    EXPECT_EQ(browse->PageTrouble(), Trouble::None);
    EXPECT_EQ(Status(), QStringLiteral("2 of  3"));
}

// While a build's message box is up, the status line and the series
// commands say what the page shows: a preview that builds or failed has no
// position and nothing to step through, and no Cancel stands in the status
// bar once the job has ended.
TEST_F(FrameBrowseTest, WhileABuildsMessageIsUpTheStatusAndCommandsSayWhatThePageShows)
{
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> report;
        int command;
        unsigned message; // the box looked at
        bool jobRuns;     // the box is up while the job still runs
        bool previewAfter; // the page shows a file once all is over
    };
    const Case cases[] = {
        {"a preview whose items find no records", {{"INVOICE 1001 ACME", "INVOICE 1002 Beta"}}, cmd::kRefreshXml, 1436,
         true, false},
        {"a preview whose invoices find no records", {{"nothing to trap", "here either"}}, cmd::kRefreshXml, 1437,
         false, false},
        {"an export whose invoices find no records", {{"nothing to trap", "here either"}}, cmd::kExportXml, 1437,
         false, true},
    };
    auto messages = std::make_shared<CGuiMessageService>();
    const std::shared_ptr<IMessageService> recording = SetMessageService(messages);

    struct Seen {
        QString status;
        bool first = false, last = false, find = false, cancel = false, jobRuns = false;
        QUrl page;
    };
    std::map<unsigned, Seen> seen;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box->property("answered").toBool())
            return;
        box->setProperty("answered", true);
        const unsigned id = box->objectName().mid(7).toUInt(); // "Message<id>"
        seen[id] = {Status(),
                    Offered(cmd::kFirstXmlDocument),
                    Offered(cmd::kLastXmlDocument),
                    Offered(cmd::kFind),
                    CancelButtonVisible(),
                    engine->GetCurrentJob() != nullptr,
                    browse->RequestedUrl()};
        box->button(QMessageBox::Ok)->click();
    });

    ASSERT_NO_FATAL_FAILURE(ShowPreview());
    answer.start();
    int report = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (browse->State() != CBrowseView::kStateShowing) {
            // The preview of the invoices again, at "1 of 1".
            ASSERT_NO_FATAL_FAILURE(OpenReport({{"INVOICE 1001 ACME & Sons", "  ITEM Widget       3    12.50"}},
                                               "good" + std::to_string(++report) + ".txt"));
            ASSERT_TRUE(Run(cmd::kRefreshXml));
            ASSERT_TRUE(WaitForShownFile()) << Log();
        }
        ASSERT_EQ(Status(), QStringLiteral("1 of  1"));
        seen.clear();
        ASSERT_NO_FATAL_FAILURE(OpenReport(c.report, "case" + std::to_string(++report) + ".txt"));
        frame->UpdateCommands();
        ASSERT_TRUE(Run(c.command));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Idle() && seen.count(c.message); }, kWaitMs)) << Log();
        const Seen& box = seen[c.message];
        EXPECT_EQ(box.jobRuns, c.jobRuns);
        if (c.command == cmd::kRefreshXml) {
            EXPECT_EQ(box.status, QString());
            EXPECT_FALSE(box.first);
            EXPECT_FALSE(box.last);
            EXPECT_FALSE(box.find);
            EXPECT_FALSE(box.page.isLocalFile()) << box.page.toString().toStdString();
        } else {
            // The export leaves the preview as it was.
            EXPECT_EQ(box.status, QStringLiteral("1 of  1"));
            EXPECT_TRUE(box.first);
        }
        EXPECT_EQ(box.cancel, c.jobRuns) << "Cancel stands only while the job runs";

        // All over: the page, the status and the commands still agree.
        QApplication::processEvents();
        if (c.previewAfter) {
            ASSERT_TRUE(WaitForShownFile()) << Log();
            EXPECT_EQ(Status(), QStringLiteral("1 of  1"));
        } else {
            EXPECT_EQ(browse->RequestedUrl(), CBrowseView::PageUrl(CBrowseView::kPageNoXml));
            EXPECT_EQ(Status(), QString());
        }
        EXPECT_EQ(Offered(cmd::kFirstXmlDocument), c.previewAfter);
        EXPECT_FALSE(CancelButtonVisible());
    }
    answer.stop();
    SetMessageService(recording);
}

// The status line forgets what no longer holds: the preview's position once
// its tab is left (by the mode command, as loading a report leaves it), and
// the files an export wrote once Close All has emptied the profile.
TEST_F(FrameBrowseTest, TheStatusLineForgetsThePreviewsPositionOffItsTabAndAnExportAfterCloseAll)
{
    ASSERT_NO_FATAL_FAILURE(ShowPreview());
    ASSERT_TRUE(Run(cmd::kToggleMode));
    ASSERT_NE(frame->View()->CurrentChild(), CKestraView::kBrowse);
    EXPECT_EQ(Status(), QString());
    frame->UpdateCommands();
    ASSERT_TRUE(Run(cmd::kToggleMode));
    ASSERT_EQ(frame->View()->CurrentChild(), CKestraView::kBrowse);
    EXPECT_EQ(Status(), QStringLiteral("1 of  1"));

    // Exported from input mode, where no view says anything of its own.
    frame->UpdateCommands();
    ASSERT_TRUE(Run(cmd::kToggleMode));
    frame->UpdateCommands();
    ASSERT_TRUE(Run(cmd::kExportXml));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Idle(); }, kWaitMs)) << Log();
    ASSERT_TRUE(Status().startsWith(QStringLiteral("XML files written: 1"))) << Status().toStdString();
    prompts.answers = {IDNO};
    frame->UpdateCommands();
    ASSERT_TRUE(Run(cmd::kCloseAll));
    EXPECT_EQ(Status(), QString());
    EXPECT_EQ(frame->XmlFileSeries().GetCount(), 0);
}

} // namespace
