// The XML preview in the Browse tab: built on request only, it shows the
// series' current file with "%d of  %d" from the cursor, the error page of the
// first file that fails validation (one page on disk at a time, in the work
// folder), steps through the series, finds text in the file's text view and
// in a styled page, and shows the written XML with no script, no channel and
// nothing fetched from elsewhere; the short error page of a large file lists
// the lines around its error only.

#include "buildengine/ValidationErrorExcerpt.h"
#include "buildengine/XmlContext.h"
#include "buildengine/XmlFileSeries.h"
#include "core/Messages.h"
#include "core/RecordingMessageService.h"
#include "core/ShellServices.h"
#include "core/WorkFiles.h"
#include "engine/ProcessObjects.h"
#include "outputui/BrowseView.h"
#include "outputui/BrowseViewHost.h"
#include "outputui/XmlTextView.h"
#include "resources/StringTable.h"
#include "schema/Profile.h"
#include "support/LocalHttpServer.h"
#include "support/TempDir.h"

#include <QTest>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace tarnwick;

namespace {

constexpr int kWaitMs = 20000;

// The main window as the preview sees it: flags, options and the series are
// the test's; a started build is recorded, and the test writes its files.
class PreviewHost final : public IBrowseViewHost {
public:
    CXmlFileSeries& XmlFileSeries() override { return series; }
    bool IsXmlOutOfDate() const override { return outOfDate; }
    bool CanBuildXml() const override { return canBuild; }
    void CloseTableRowset() override { ++rowsetsClosed; }
    const ProfileOutputOptions& OutputOptions() const override { return options; }
    bool IsJobRunning() const override { return jobRunning; }
    bool StartPreviewBuild(const CXMLContext& context) override
    {
        builds.push_back(context);
        return engineAccepts;
    }
    void SetStatusText(const std::string& text) override { status = text; }
    void ShowFindDialog(bool show) override { findDialogShown.push_back(show); }

    CXmlFileSeries series;
    bool outOfDate = true;
    bool canBuild = true;
    bool engineAccepts = true;
    bool jobRunning = false;
    int rowsetsClosed = 0;
    ProfileOutputOptions options;
    std::vector<CXMLContext> builds;
    std::optional<std::string> status;
    std::vector<bool> findDialogShown;
};

// A step of a table of Find Next cases: the text sought, its direction and
// case, whether the search starts over first (Find First), whether it finds,
// and where it stands afterwards.
template <typename At>
struct FindStep {
    const char* what;
    const char* text;
    bool forward;
    bool matchCase;
    bool restart;
    bool found;
    At at;
};

class BrowseViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousMessages = SetMessageService(messages);
        exportFolder = dir.file("export").string();
        std::filesystem::create_directories(exportFolder);
        savedExportFolder = GetFolderSetting(kFolderXmlExport);
        SetFolderSetting(kFolderXmlExport, exportFolder + "/");
        work = std::make_unique<PrivateWorkFolder>(dir.path().string());
        ASSERT_TRUE(work->valid());
        view = std::make_unique<CBrowseView>(host);
        QObject::connect(view.get(), &CBrowseView::pageLoaded,
                         [this](const QUrl& url, bool ok) { loaded.push_back({url, ok}); });
        view->resize(640, 480);
        view->show();
    }
    void TearDown() override
    {
        view.reset();
        work.reset();
        SetFolderSetting(kFolderXmlExport, savedExportFolder);
        SetMessageService(previousMessages);
    }

    // Waits until the page has loaded the URL the view last asked for.
    bool ShowsLoaded(const QUrl& url)
    {
        return QTest::qWaitFor(
            [&] { return !loaded.empty() && loaded.back().first == url && view->RequestedUrl() == url; }, kWaitMs);
    }
    // The page has loaded the file (a page, an error page, a file with a
    // stylesheet), or the text view shows it.
    bool ShowsFile(const std::string& path)
    {
        const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
        return QTest::qWaitFor(
            [&] {
                if (view->Showing() == CBrowseView::Shows::Text)
                    return view->TextView()->Path() == path && view->TextView()->isVisible();
                return !loaded.empty() && loaded.back().first == url && view->RequestedUrl() == url;
            },
            kWaitMs);
    }
    // Files from here on name a stylesheet of the user's: the page shows them.
    void UseStylesheet()
    {
        host.options.stylesheet = "look.css";
        host.options.stylesheetIsCss = true;
        host.options.includeStylesheet = true;
    }
    std::string Title() const { return view->Page()->title().toStdString(); }

    std::string WriteXml(const std::string& name, const std::string& text)
    {
        return dir.write("export/" + name, text).string();
    }

    // What the writer of the last started build does with the series it was
    // given: clears it, deleting what it lists, and lists every file it writes.
    CXmlFileSeries& WriterSeries()
    {
        EXPECT_FALSE(host.builds.empty());
        CXmlFileSeries* series = host.builds.back().GetFileSeries();
        EXPECT_NE(series, nullptr);
        series->Clear(true);
        return *series;
    }

    // What the worker of the last started build does after each file it
    // wrote, through the build's own context (on a thread of its own).
    void WriterFinishes(const std::vector<std::string>& files)
    {
        WriterSeries();
        CXMLContext writer = host.builds.back();
        std::thread worker([&] {
            for (const std::string& file : files)
                EXPECT_TRUE(writer.FileDone(file)) << file;
        });
        worker.join();
    }

    // A preview build that writes these files, and the frame's completion.
    void BuildDone(const std::vector<std::string>& files, bool succeeded = true)
    {
        WriterFinishes(files);
        host.outOfDate = !succeeded;
        view->OnBuildFinished(succeeded);
        view->OnUpdate();
    }

    // The step's search set in the view, started over where the step says.
    template <typename At>
    void StartFind(const FindStep<At>& step)
    {
        ASSERT_TRUE(view->SetFindText(step.text, step.forward, step.matchCase));
        if (step.restart)
            view->RestartSearch();
    }

    std::vector<std::string> WorkPages() const
    {
        std::vector<std::string> pages;
        for (const auto& entry : std::filesystem::directory_iterator(work->path()))
            pages.push_back(entry.path().string());
        return pages;
    }

    testsupport::TempDir dir;
    std::shared_ptr<RecordingMessageService> messages = std::make_shared<RecordingMessageService>();
    std::shared_ptr<IMessageService> previousMessages;
    std::string exportFolder;
    std::string savedExportFolder;
    std::unique_ptr<PrivateWorkFolder> work;
    PreviewHost host;
    std::unique_ptr<CBrowseView> view;
    std::vector<std::pair<QUrl, bool>> loaded;
};

const char kOrderDtd[] = "<!ELEMENT order (item*)><!ELEMENT item (#PCDATA)>";

std::string Order(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
           "<!DOCTYPE order SYSTEM \"order.dtd\">\r\n<order>\r\n" + body + "</order>\r\n";
}

TEST_F(BrowseViewTest, AFreshProfileShowsTheEmptyPageAndBuildsOnlyOnRequest)
{
    view->OnInitialUpdate();
    ASSERT_TRUE(ShowsLoaded(CBrowseView::PageUrl(CBrowseView::kPageBlank)));
    EXPECT_EQ(Title(), "Tarnwick");
    EXPECT_TRUE(view->IsBuildHeld());

    // Out of date, but nobody asked: no build, and nothing to show.
    view->OnUpdate();
    EXPECT_TRUE(host.builds.empty());
    ASSERT_TRUE(ShowsLoaded(CBrowseView::PageUrl(CBrowseView::kPageNoXml)));
    EXPECT_EQ(view->State(), CBrowseView::kStateNothing);
    EXPECT_EQ(host.status, std::string()); // no series: the message pane is cleared

    // Refresh XML builds once, with the preview's context.
    host.options.validationFile = "order.dtd";
    host.options.validate = true;
    host.options.stylesheet = "look.css";
    host.options.stylesheetIsCss = true;
    host.options.includeStylesheet = true;
    view->Refresh();
    ASSERT_EQ(host.builds.size(), 1u);
    EXPECT_EQ(host.rowsetsClosed, 1);
    const CXMLContext& context = host.builds.front();
    EXPECT_TRUE(context.IsPreview());
    EXPECT_EQ(context.GetFolder(), exportFolder + "/");
    // The worker writes into a series of the build's own; the frame's, which
    // the window reads meanwhile, takes the files when the build is done.
    ASSERT_NE(context.GetFileSeries(), nullptr);
    EXPECT_NE(context.GetFileSeries(), &host.series);
    EXPECT_EQ(context.GetSchemaKind(), kSchemaDtd);
    EXPECT_EQ(context.GetStylesheetType(), kStylesheetCss);
    EXPECT_EQ(context.GetProcessingInstructions(), "");
    EXPECT_EQ(view->State(), CBrowseView::kStateBuilding);
    EXPECT_TRUE(view->IsBuildHeld());
    EXPECT_EQ(host.findDialogShown, std::vector<bool>{false});
    ASSERT_TRUE(ShowsLoaded(CBrowseView::PageUrl(CBrowseView::kPageBuilding)));

    // Further updates while it builds start nothing more, and the page
    // still says the XML is being built.
    view->OnUpdate();
    EXPECT_EQ(host.builds.size(), 1u);
    EXPECT_EQ(view->RequestedUrl(), CBrowseView::PageUrl(CBrowseView::kPageBuilding));
    ASSERT_TRUE(ShowsLoaded(CBrowseView::PageUrl(CBrowseView::kPageBuilding)));

    // A failed build shows the page without XML.
    view->OnBuildFinished(false);
    view->OnUpdate();
    EXPECT_EQ(view->State(), CBrowseView::kStateNothing);
    EXPECT_EQ(host.builds.size(), 1u);
}

TEST_F(BrowseViewTest, TheFramesSeriesTakesTheFilesOnlyWhenTheBuildIsDone)
{
    const std::string a = WriteXml("A.XML", "<order n=\"1\"/>");
    const std::string b = WriteXml("B.XML", "<order n=\"2\"/>");
    view->Refresh();
    BuildDone({a});
    ASSERT_EQ(host.series.GetCount(), 1);

    // While the next build writes, the frame's series still lists the last files.
    host.outOfDate = true;
    view->Refresh();
    CXmlFileSeries& writing = WriterSeries();
    writing.AddFile(b);
    EXPECT_EQ(host.series.GetCount(), 1);
    EXPECT_EQ(std::string(host.series.MoveFirst()), a);
    EXPECT_TRUE(std::filesystem::exists(a));

    // Done: the new files are the frame's and the old ones are gone.
    host.outOfDate = false;
    view->OnBuildFinished(true);
    ASSERT_EQ(host.series.GetCount(), 1);
    EXPECT_EQ(std::string(host.series.MoveFirst()), b);
    EXPECT_FALSE(std::filesystem::exists(a));
    EXPECT_EQ(writing.GetCount(), 0);

    // A failed build deletes what it wrote; the files before it stay listed
    // while it runs, but once it failed they go too, as the page shows none.
    const std::string c = WriteXml("C.XML", "<order n=\"3\"/>");
    host.outOfDate = true;
    view->Refresh();
    WriterSeries().AddFile(c);
    EXPECT_EQ(host.series.GetCount(), 1);
    view->OnBuildFinished(false);
    EXPECT_FALSE(std::filesystem::exists(c));
    EXPECT_FALSE(std::filesystem::exists(b));
    EXPECT_EQ(host.series.GetCount(), 0);
}

TEST_F(BrowseViewTest, WithoutAnExportFolderThePreviewIsWrittenIntoTheWorkFolder)
{
    SetFolderSetting(kFolderXmlExport, "");
    view->Refresh();
    ASSERT_EQ(host.builds.size(), 1u);
    EXPECT_EQ(host.builds.front().GetFolder(), work->path() + "/");
}

TEST_F(BrowseViewTest, TheFindDialogFollowsTheViewUnlessItIsAboutToBuild)
{
    struct Case {
        bool outOfDate;
        bool activate;
        std::vector<bool> shown;
    };
    const Case cases[] = {
        {false, true, {true}},
        {false, false, {false}},
        {true, true, {}},
        {true, false, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.outOfDate) + std::to_string(c.activate));
        host.findDialogShown.clear();
        host.outOfDate = c.outOfDate;
        view->OnActivateView(c.activate);
        EXPECT_EQ(host.findDialogShown, c.shown);
    }
}

TEST_F(BrowseViewTest, ABuildThatCannotStartShowsThePageWithoutXml)
{
    struct Case {
        const char* what;
        bool canBuild;
        bool engineAccepts;
        std::size_t builds;
    };
    const Case cases[] = {
        {"nothing mapped to build from", false, true, 0},
        {"the engine is busy", true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.builds.clear();
        host.findDialogShown.clear();
        host.canBuild = c.canBuild;
        host.engineAccepts = c.engineAccepts;
        view->Refresh();
        EXPECT_EQ(host.builds.size(), c.builds);
        EXPECT_EQ(view->State(), CBrowseView::kStateNothing);
        EXPECT_FALSE(view->IsBuildHeld());
        EXPECT_EQ(host.findDialogShown, (std::vector<bool>{false, true}));
        ASSERT_TRUE(ShowsLoaded(CBrowseView::PageUrl(CBrowseView::kPageNoXml)));
    }
}

// A job of the engine's own refuses the build (the tables of a report just
// loaded): the page says the XML is being built, at every update until the
// job ends, and the update at its end starts the build.
TEST_F(BrowseViewTest, ABuildThatWaitsForAnotherJobShowsThePageThatSaysItIsBuilding)
{
    host.engineAccepts = false;
    host.jobRunning = true;
    view->Refresh();
    ASSERT_TRUE(ShowsLoaded(CBrowseView::PageUrl(CBrowseView::kPageBuilding)));
    for (int update = 0; update < 2; ++update) {
        SCOPED_TRACE(update);
        EXPECT_EQ(host.builds.size(), static_cast<std::size_t>(update + 1));
        EXPECT_FALSE(view->IsBuildHeld());
        EXPECT_EQ(view->RequestedUrl(), CBrowseView::PageUrl(CBrowseView::kPageBuilding));
        EXPECT_EQ(host.findDialogShown, std::vector<bool>(static_cast<std::size_t>(update + 1), false));
        view->OnUpdate();
    }
    host.engineAccepts = true;
    host.jobRunning = false;
    view->OnUpdate();
    EXPECT_EQ(host.builds.size(), 4u);
    EXPECT_EQ(view->State(), CBrowseView::kStateBuilding);
    EXPECT_TRUE(view->IsBuildHeld());
    EXPECT_EQ(view->RequestedUrl(), CBrowseView::PageUrl(CBrowseView::kPageBuilding));
}

TEST_F(BrowseViewTest, TheSecondOfThreeFilesFailsAndItsErrorPageIsShown)
{
    dir.write("export/order.dtd", kOrderDtd);
    const std::string a = WriteXml("A.XML", Order("  <item>1</item>\r\n"));
    const std::string b = WriteXml("B.XML", Order("  <item>2</item>\r\n  <price who=\"M\xC3\xBCller\">3</price>\r\n"));
    const std::string c = WriteXml("C.XML", Order("  <item>4</item>\r\n"));
    host.options.validationFile = "order.dtd";
    host.options.validate = true;
    view->Refresh();
    BuildDone({a, b, c});

    const std::string page = view->ErrorPagePath();
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(std::filesystem::path(page).parent_path(), std::filesystem::path(work->path()));
    EXPECT_EQ(view->ShownAddress(), page);
    ASSERT_TRUE(ShowsFile(page));
    EXPECT_EQ(Title(), "Validation Error");
    QString text;
    view->Page()->toPlainText([&text](const QString& shown) { text = shown; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, kWaitMs));
    EXPECT_TRUE(text.contains(QString::fromUtf8("<price who=\"M\xC3\xBCller\">3</price>"))) << text.toStdString();
    // The cursor stays on the file that failed.
    EXPECT_EQ(std::string(host.series.GetCurrent()), b);
    EXPECT_EQ(host.status, std::string("2 of  3"));

    // An update shows what the build found: the same page, nothing checked again.
    view->OnUpdate();
    EXPECT_EQ(view->ErrorPagePath(), page);
    EXPECT_EQ(WorkPages(), std::vector<std::string>{page});

    // A file that passes is shown as it is.
    view->Move(CBrowseView::SeriesStep::Next);
    view->OnUpdate();
    ASSERT_TRUE(ShowsFile(c));
    EXPECT_EQ(host.status, std::string("3 of  3"));

    // Back on the failed file its page shows again; one page stays on disk.
    view->Move(CBrowseView::SeriesStep::Previous);
    view->OnUpdate();
    const std::string again = view->ErrorPagePath();
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(WorkPages(), std::vector<std::string>{again});
    ASSERT_TRUE(ShowsFile(again));

    // Closing the view deletes the page it made.
    view.reset();
    EXPECT_TRUE(WorkPages().empty());
    EXPECT_TRUE(std::filesystem::exists(b));
}

TEST_F(BrowseViewTest, TheBuildChecksItsFilesOnceAndUpdatesLoadNothing)
{
    // A DTD that has to be fetched: only the build's worker asks for it.
    testsupport::LocalHttpServer server({{"/order.dtd", {"200 OK", kOrderDtd, "Content-Type: text/plain\r\n"}}});
    const std::string dtd = server.url("/order.dtd");
    const auto orderFrom = [&dtd](const std::string& body) {
        return "<?xml version=\"1.0\"?>\r\n<!DOCTYPE order SYSTEM \"" + dtd + "\">\r\n<order>\r\n" + body +
               "</order>\r\n";
    };
    const std::string a = WriteXml("A.XML", orderFrom("  <item>1</item>\r\n"));
    const std::string b = WriteXml("B.XML", orderFrom("  <price>2</price>\r\n"));
    const std::string c = WriteXml("C.XML", orderFrom("  <total>3</total>\r\n"));
    host.options.validationFile = dtd;
    host.options.validate = true;
    view->Refresh();
    WriterFinishes({a, b, c});
    const std::size_t fetched = server.requests().size();
    EXPECT_GE(fetched, 3u) << "each file checked by the worker";

    host.outOfDate = false;
    view->OnBuildFinished(true);
    view->OnUpdate();
    const std::string page = view->ErrorPagePath();
    ASSERT_FALSE(page.empty()) << "the first file that failed";
    EXPECT_EQ(std::string(host.series.GetCurrent()), b);
    ASSERT_TRUE(ShowsFile(page));
    for (int update = 0; update < 3; ++update)
        view->OnUpdate();
    EXPECT_EQ(view->ErrorPagePath(), page);

    // The next failed file gets its page; the last one goes.
    view->Move(CBrowseView::SeriesStep::Next);
    view->OnUpdate();
    const std::string next = view->ErrorPagePath();
    ASSERT_FALSE(next.empty());
    EXPECT_NE(next, page);
    EXPECT_EQ(WorkPages(), std::vector<std::string>{next});
    view->Move(CBrowseView::SeriesStep::First);
    view->OnUpdate();
    ASSERT_TRUE(ShowsFile(a));
    EXPECT_EQ(server.requests().size(), fetched) << "showing never fetches the DTD again";
}

TEST_F(BrowseViewTest, TheErrorPageQuotesTheLineAsTheFileHasItWithTheCaretUnderTheError)
{
    // References stay as the file spells them, and a two-byte letter is one character.
    const std::string line = "  <item>&lt;&amp;&#252; M\xC3\xBCller &quot;x&quot;</itemx>";
    const std::string file =
        WriteXml("REF.XML", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<order>\r\n" + line + "\r\n</order>\r\n");
    host.options.validationFile = "order.dtd";
    host.options.validate = true;
    view->Refresh();
    BuildDone({file});
    ASSERT_FALSE(view->ErrorPagePath().empty());
    ASSERT_TRUE(ShowsFile(view->ErrorPagePath()));
    QString text;
    view->Page()->toPlainText([&text](const QString& shown) { text = shown; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !text.isEmpty(); }, kWaitMs));
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QString quoted = QString::fromUtf8(line);
    const qsizetype at = lines.indexOf(quoted);
    ASSERT_GE(at, 0) << text.toStdString();
    ASSERT_LT(at + 1, lines.size());
    // The parser places the mismatch after the end tag, the end of the line.
    EXPECT_EQ(lines[at + 1], QString(quoted.size(), QLatin1Char('-')) + QLatin1Char('^')) << text.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("000003: ") + quoted)) << text.toStdString();
}

TEST_F(BrowseViewTest, ARelativeExportFolderStillShowsThePreview)
{
    // The folder as typed, relative to the current folder.
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    SetFolderSetting(kFolderXmlExport, "export/");
    view->Refresh();
    ASSERT_EQ(host.builds.size(), 1u);
    const std::filesystem::path folder(host.builds.back().GetFolder());
    ASSERT_TRUE(folder.is_absolute()) << folder;
    EXPECT_TRUE(std::filesystem::equivalent(folder, exportFolder)) << folder;
    // The writer names the file in the build's folder.
    const std::string name = host.builds.back().MakeFileName();
    std::filesystem::current_path(previous);
    ASSERT_FALSE(name.empty());
    std::ofstream(name) << "<order>shown</order>";
    BuildDone({name});
    ASSERT_TRUE(ShowsFile(name));
}

TEST_F(BrowseViewTest, AStylesheetNamingAPipeIsNotRead)
{
    const std::string fifo = dir.file("look.xsl").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string xsl = WriteXml("PIPE.XML", "<?xml version=\"1.0\"?>\r\n<?xml-stylesheet type=\"text/xsl\" href=\"" +
                                                     QUrl::fromLocalFile(QString::fromStdString(fifo)).toString().toStdString() +
                                                     "\"?>\r\n<order>apple</order>\r\n");
    UseStylesheet();
    view->Refresh();
    BuildDone({xsl});
    // A reader of the pipe would still be waiting for a writer; one that is
    // gets an empty pipe here, so that the test ends either way.
    const auto readerWaits = [&fifo] {
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        return fd >= 0;
    };
    const bool shown = ShowsFile(xsl);
    QTest::qWait(300);
    EXPECT_FALSE(readerWaits());
    EXPECT_TRUE(shown);
}

TEST_F(BrowseViewTest, AllFilesValidShowTheFirst)
{
    dir.write("export/order.dtd", kOrderDtd);
    const std::string a = WriteXml("A.XML", Order("  <item>1</item>\r\n"));
    const std::string b = WriteXml("B.XML", Order("  <item>2</item>\r\n"));
    host.options.validationFile = "order.dtd";
    host.options.validate = true;
    view->Refresh();
    BuildDone({a, b});
    EXPECT_TRUE(view->ErrorPagePath().empty());
    ASSERT_TRUE(ShowsFile(a));
    EXPECT_EQ(host.status, std::string("1 of  2"));
    EXPECT_TRUE(WorkPages().empty());
}

TEST_F(BrowseViewTest, AFileFailingItsXdrSchemaShowsItsErrorPage)
{
    dir.write("export/order.xdr", "<Schema xmlns=\"urn:schemas-microsoft-com:xml-data\" "
                                  "xmlns:dt=\"urn:schemas-microsoft-com:datatypes\">"
                                  "<ElementType name=\"order\" content=\"eltOnly\" model=\"closed\">"
                                  "<element type=\"item\" minOccurs=\"0\" maxOccurs=\"*\"/></ElementType>"
                                  "<ElementType name=\"item\" dt:type=\"int\"/></Schema>");
    auto order = [](const std::string& body) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\r\n"
               "<order xmlns=\"x-schema:order.xdr\">\r\n" + body + "</order>\r\n";
    };
    const std::string a = WriteXml("A.XML", order("  <item>1</item>\r\n"));
    const std::string b = WriteXml("B.XML", order("  <item>1</item>\r\n  <item>two</item>\r\n"));
    host.options.validationFile = "order.xdr";
    host.options.validate = true;
    view->Refresh();
    BuildDone({a, b});
    // The first file passes; the view stops at the second, which fails.
    const std::string page = view->ErrorPagePath();
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(std::string(host.series.GetCurrent()), b);
    ASSERT_TRUE(ShowsFile(page));
    EXPECT_EQ(Title(), "Validation Error");
    const std::string html = testsupport::readFile(page);
    EXPECT_NE(html.find("'two' is not a valid value of the atomic type 'xs:integer'"), std::string::npos) << html;
    EXPECT_NE(html.find("Error on line 4, position"), std::string::npos) << html;
    EXPECT_NE(html.find("<span class=\"highlight\">000004:   &lt;item&gt;two&lt;/item&gt;</span>"), std::string::npos)
        << html;

    view->Move(CBrowseView::SeriesStep::Previous);
    view->OnUpdate();
    ASSERT_TRUE(ShowsFile(a));
}

// A schema that cannot be read is told as the schema's fault, with the
// schema's line; the page points at no line of the shown file.
TEST_F(BrowseViewTest, AnUnreadableSchemaIsNamedWithItsLineNotTheFiles)
{
    dir.write("export/order.xsd", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">\n"
                                  "  <xs:element name=\"order\">\n"
                                  "    <xs:complexType><xs:sequence>\n"
                                  "      <xs:element name=\"item\" type=\"xs:int\" maxOccurs=\"unbounded\"/>\n"
                                  "    </xs:sequence></xs:complexType>\n"
                                  "</xs:schema>\n");
    std::string body;
    for (int item = 1; item <= 8; ++item)
        body += "  <item>" + std::to_string(item) + "</item>\r\n";
    const std::string file =
        WriteXml("A.XML", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                          "<order xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                          "xsi:noNamespaceSchemaLocation=\"order.xsd\">\r\n" +
                              body + "</order>\r\n");
    host.options.validationFile = "order.xsd";
    host.options.validate = true;
    view->Refresh();
    BuildDone({file});
    const std::string page = view->ErrorPagePath();
    ASSERT_FALSE(page.empty());
    ASSERT_TRUE(ShowsFile(page));
    const std::string html = testsupport::readFile(page);
    EXPECT_NE(html.find("Cannot read the schema \"order.xsd\": "), std::string::npos) << html;
    EXPECT_NE(html.find("(line 6)"), std::string::npos) << html;
    EXPECT_EQ(html.find("Error on line"), std::string::npos) << html;
    EXPECT_EQ(html.find("class=\"highlight\""), std::string::npos) << html;
    EXPECT_EQ(html.find("&lt;item&gt;5"), std::string::npos) << html;
}

TEST_F(BrowseViewTest, TheSeriesStepsAndThePositionIsTheCursors)
{
    const std::string a = WriteXml("A.XML", "<order n=\"1\"/>");
    const std::string b = WriteXml("B.XML", "<order n=\"2\"/>");
    const std::string c = WriteXml("C.XML", "<order n=\"3\"/>");
    view->Refresh();
    BuildDone({a, b, c});
    ASSERT_TRUE(ShowsFile(a));
    EXPECT_EQ(host.status, std::string("1 of  3"));

    using Step = CBrowseView::SeriesStep;
    struct Case {
        const char* what;
        Step step;
        const std::string* shows;
        const char* status;
        bool first, previous, next, last; // enabled afterwards
    };
    const Case cases[] = {
        {"next", Step::Next, &b, "2 of  3", true, true, true, true},
        {"last", Step::Last, &c, "3 of  3", true, true, false, true},
        {"next on the last stays", Step::Next, &c, "3 of  3", true, true, false, true},
        {"previous", Step::Previous, &b, "2 of  3", true, true, true, true},
        {"first", Step::First, &a, "1 of  3", true, false, true, true},
        {"previous on the first stays", Step::Previous, &a, "1 of  3", true, false, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        view->Move(k.step);
        view->OnUpdate();
        ASSERT_TRUE(ShowsFile(*k.shows));
        EXPECT_EQ(host.status, std::string(k.status));
        EXPECT_EQ(view->CanMove(Step::First), k.first);
        EXPECT_EQ(view->CanMove(Step::Previous), k.previous);
        EXPECT_EQ(view->CanMove(Step::Next), k.next);
        EXPECT_EQ(view->CanMove(Step::Last), k.last);
    }

    // A cursor put on an entry by its index reads that position.
    ASSERT_NE(host.series.MoveTo(2), nullptr);
    view->OnUpdate();
    ASSERT_TRUE(ShowsFile(c));
    EXPECT_EQ(host.status, std::string("3 of  3"));
    EXPECT_FALSE(view->CanMove(Step::Next));

    // Refresh with nothing out of date shows the current file again, without a build.
    const std::size_t builds = host.builds.size();
    view->Refresh();
    EXPECT_EQ(host.builds.size(), builds);
    EXPECT_EQ(view->ShownAddress(), c);

    // One file: First and Last only.
    const std::string only = WriteXml("ONE.XML", "<order/>");
    host.outOfDate = true;
    view->Refresh();
    BuildDone({only});
    ASSERT_TRUE(ShowsFile(only));
    EXPECT_EQ(host.status, std::string("1 of  1"));
    EXPECT_TRUE(view->CanMove(Step::First));
    EXPECT_TRUE(view->CanMove(Step::Last));
    EXPECT_FALSE(view->CanMove(Step::Next));
    EXPECT_FALSE(view->CanMove(Step::Previous));
}

TEST_F(BrowseViewTest, ARemoteStylesheetInstructionLoadsNothing)
{
    testsupport::LocalHttpServer server({{"/look.css", {"200 OK", "order { color: red }", "Content-Type: text/css\r\n"}},
                                         {"/look.xsl", {"200 OK", "<x/>", "Content-Type: text/xsl\r\n"}},
                                         {"/logo.png", {"200 OK", "x", "Content-Type: image/png\r\n"}}});
    const std::string css = WriteXml("CSS.XML", "<?xml version=\"1.0\"?>\r\n<?xml-stylesheet type=\"text/css\" href=\"" +
                                                    server.url("/look.css") + "\"?>\r\n<order>apple</order>\r\n");
    const std::string xsl = WriteXml("XSL.XML", "<?xml version=\"1.0\"?>\r\n<?xml-stylesheet type=\"text/xsl\" href=\"" +
                                                    server.url("/look.xsl") + "\"?>\r\n<order>apple</order>\r\n");
    const std::string img = WriteXml(
        "IMG.XML", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><body><img src=\"" + server.url("/logo.png") +
                       "\"/><iframe src=\"" + server.url("/frame") + "\"></iframe></body></html>\r\n");
    const std::string refresh = WriteXml(
        "MOVE.XML", "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><meta http-equiv=\"refresh\" content=\"0;url=" +
                        server.url("/moved") + "\"/></head><body>stay</body></html>\r\n");
    UseStylesheet();
    view->Refresh();
    BuildDone({css, xsl, img, refresh});
    for (const std::string* file : {&css, &xsl, &img, &refresh}) {
        SCOPED_TRACE(*file);
        if (file != &css) {
            view->Move(CBrowseView::SeriesStep::Next);
            view->OnUpdate();
        }
        ASSERT_TRUE(ShowsFile(*file));
        QTest::qWait(500);
    }
    EXPECT_TRUE(server.requests().empty());
    // The page stays where the view sent it.
    EXPECT_EQ(view->Page()->url().toString().toStdString(),
              QUrl::fromLocalFile(QString::fromStdString(refresh)).toString().toStdString());
}

TEST_F(BrowseViewTest, ScriptInTheShownXmlDoesNotRunAndHasNoChannel)
{
    const std::string xhtml =
        WriteXml("SCRIPT.XML", "<?xml version=\"1.0\"?>\r\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>"
                               "<title>before</title><script>document.title = 'ran';</script></head>"
                               "<body onload=\"document.title = 'loaded'\">text</body></html>\r\n");
    UseStylesheet();
    view->Refresh();
    BuildDone({xhtml});
    ASSERT_TRUE(ShowsFile(xhtml));
    QTest::qWait(300);
    EXPECT_EQ(Title(), "before");
    EXPECT_EQ(view->Page()->webChannel(), nullptr);
}

TEST_F(BrowseViewTest, FindNextInAStyledPageSelectsEachMatchThenFinishes)
{
    const std::string file = WriteXml("FIND.XML", "<order><item>apple</item><item>pear</item><note>APPLE</note></order>");
    UseStylesheet();
    view->Refresh();
    BuildDone({file});
    ASSERT_TRUE(ShowsFile(file));
    EXPECT_TRUE(view->CanFind());

    std::vector<bool> answers;
    auto find = [&] {
        const std::size_t before = answers.size();
        view->FindNext([&](bool found) { answers.push_back(found); });
        return QTest::qWaitFor([&] { return answers.size() > before; }, kWaitMs) && answers.back();
    };
    // Where the search stands afterwards: the page's match.
    const FindStep<int> cases[] = {
        {"with case, the only one", "apple", true, true, false, true, 1},
        {"with case, nothing more", "apple", true, true, false, false, 1},
        {"without case, the first of two", "apple", true, false, false, true, 1},
        {"then the second", "apple", true, false, false, true, 2},
        {"and nothing more", "apple", true, false, false, false, 2},
        {"still nothing more", "apple", true, false, false, false, 2},
        {"going up from the last", "apple", false, false, false, true, 1},
        {"nothing above the first", "apple", false, false, false, false, 1},
        {"Find First starts at the top", "apple", true, false, true, true, 1},
        {"a fresh start going up begins at the bottom", "apple", false, false, true, true, 2},
        {"no such text", "plum", true, false, false, false, 0},
    };
    for (const FindStep<int>& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(StartFind(c));
        EXPECT_EQ(find(), c.found);
        EXPECT_EQ(view->CurrentMatch(), c.at);
    }
    EXPECT_FALSE(view->SetFindText("", true, false));

    // The window's Find Next: twice found, then "Finished searching.".
    GetFindState().findText = "apple";
    GetFindState().matchCase = false;
    GetFindState().searchDown = true;
    view->RestartSearch();
    const std::size_t boxes = messages->boxes().size();
    for (int search = 0; search < 3; ++search) {
        view->DoFindNext();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->IsFinding(); }, kWaitMs));
        EXPECT_EQ(messages->boxes().size(), boxes + (search < 2 ? 0 : 1));
    }
    EXPECT_EQ(messages->boxes().back().stringId, 1258u);

    // A new page drops a search under way; the next search runs on the new page.
    const std::string other = WriteXml("OTHER.XML", "<list><fruit>apple</fruit></list>");
    ASSERT_TRUE(view->SetFindText("apple", true, false));
    const std::size_t before = answers.size();
    view->FindNext([&](bool found) { answers.push_back(found); });
    host.outOfDate = true;
    view->Refresh();
    BuildDone({other});
    EXPECT_FALSE(view->IsFinding());
    ASSERT_TRUE(ShowsFile(other));
    EXPECT_TRUE(find());
    EXPECT_EQ(answers.size(), before + 1);
    EXPECT_EQ(view->CurrentMatch(), 1);
}

// The text view of a file: Find Next goes from match to match in the
// search's direction and case, Find First starts over, and the found text is
// selected; the search is the text as written, markup included.
TEST_F(BrowseViewTest, FindNextInTheTextSelectsEachMatchThenFinishes)
{
    const std::string text = "<order>\r\n  <item>apple</item>\r\n  <item>pear</item>\r\n  <note>APPLE M\xC3\x9CLLER</note>\r\n"
                             "</order>\r\n";
    const std::string file = WriteXml("FIND.XML", text);
    view->Refresh();
    BuildDone({file});
    ASSERT_TRUE(ShowsFile(file));
    ASSERT_EQ(view->Showing(), CBrowseView::Shows::Text);
    EXPECT_TRUE(view->CanFind());
    const std::uint64_t lower = text.find("apple"), upper = text.find("APPLE");
    const std::uint64_t name = text.find("M\xC3\x9CLLER");

    // Where the search stands afterwards: the start of the selection.
    const FindStep<std::uint64_t> cases[] = {
        {"with case, the only one", "apple", true, true, false, true, lower},
        {"with case, nothing more", "apple", true, true, false, false, lower},
        {"without case, the second", "apple", true, false, false, true, upper},
        {"and nothing more", "apple", true, false, false, false, upper},
        {"going up from the last", "apple", false, false, false, true, lower},
        {"nothing above the first", "apple", false, false, false, false, lower},
        {"Find First starts at the top", "APPLE", true, false, true, true, lower},
        {"a fresh start going up begins at the bottom", "apple", false, false, true, true, upper},
        {"a letter beyond ASCII in either case", "m\xFCller", true, false, true, true, name},
        {"no such text", "plum", true, false, true, false, name},
    };
    for (const FindStep<std::uint64_t>& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(StartFind(c));
        bool found = !c.found;
        view->FindNext([&](bool answer) { found = answer; });
        EXPECT_EQ(found, c.found);
        ASSERT_TRUE(view->TextView()->Selection().has_value());
        EXPECT_EQ(view->TextView()->Selection()->first, c.at);
    }
    // Markup is text too: the first end tag, on the second line.
    ASSERT_TRUE(view->SetFindText("</item>", true, true));
    view->RestartSearch();
    bool found = false;
    view->FindNext([&](bool answer) { found = answer; });
    EXPECT_TRUE(found);
    EXPECT_EQ(view->TextView()->Selection()->first, text.find("</item>"));
    EXPECT_EQ(view->TextView()->Selection()->second, text.find("</item>") + 7);
}

// The short error page of a large file: the error line and its neighbours,
// numbered and escaped as the full page has them, each cut to a few
// thousand bytes, and nothing else of the file.
TEST(ValidationErrorExcerptTest, ListsTheErrorLineAndItsNeighboursOnly)
{
    testsupport::TempDir dir;
    std::string text;
    for (int line = 1; line <= 40; ++line) {
        if (line == 20)
            text += "<bad & x>\t";
        else if (line == 21)
            text += std::string(9000, 'w');
        else
            text += "line " + std::to_string(line);
        text += line < 40 ? "\r\n" : "";
    }
    const std::string file = dir.write("big.xml", text).string();
    struct Case {
        long errorLine;
        long first, last; // the lines listed
    };
    const Case cases[] = {{20, 17, 23}, {2, 1, 5}, {40, 37, 40}};
    int page = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorLine);
        XmlParseError error;
        error.line = c.errorLine;
        error.linePos = 2;
        error.errorCode = 1;
        error.url = file;
        error.reason = "a reason";
        error.srcText = "line";
        const std::string out = dir.file("page" + std::to_string(++page) + ".htm").string();
        ASSERT_TRUE(WriteValidationErrorExcerpt(error, file, 3, out));
        const std::string html = testsupport::readFile(out);
        EXPECT_NE(html.find("a reason"), std::string::npos);
        EXPECT_NE(html.find("Error on line " + std::to_string(c.errorLine) + ", position 2"), std::string::npos);
        for (long line = 1; line <= 40; ++line) {
            char label[16];
            std::snprintf(label, sizeof label, "%06ld: ", line);
            EXPECT_EQ(html.find(label) != std::string::npos, line >= c.first && line <= c.last) << line;
        }
        char highlight[64];
        std::snprintf(highlight, sizeof highlight, "<span class=\"highlight\">%06ld: ", c.errorLine);
        EXPECT_NE(html.find(highlight), std::string::npos);
        EXPECT_NE(html.find("lines " + std::to_string(c.first) + " to " + std::to_string(c.last) + " are shown"),
                  std::string::npos);
        EXPECT_EQ(html.find('\t'), std::string::npos);
        EXPECT_LT(html.size(), 6000u) << "the long line is cut";
    }
    const std::string html = testsupport::readFile(dir.file("page1.htm"));
    EXPECT_NE(html.find("000020: &lt;bad &amp; x&gt; </span>"), std::string::npos) << html;
    // A name that is taken is refused.
    XmlParseError error;
    error.line = 1;
    error.errorCode = 1;
    EXPECT_FALSE(WriteValidationErrorExcerpt(error, file, 3, dir.file("page1.htm").string()));
}

TEST(BrowseViewStrings, EveryTextThePreviewLoadsExists)
{
    EXPECT_EQ(resources::lookupString(848), std::string_view("%d of  %d"));
    for (unsigned id : {231u, 232u, 233u, 1258u, 67u, 70u, 444u, 448u, 449u, 453u, 454u}) {
        const auto text = resources::lookupString(id);
        ASSERT_TRUE(text.has_value()) << id;
        EXPECT_FALSE(text->empty()) << id;
    }
}

} // namespace
