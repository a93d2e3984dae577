// The main window's XML output commands with scripted dialogs: whether there
// is anything to build, Export XML filling the build's options from the
// document, the preview's series commands, the output options, folders,
// Validate and Include Stylesheet marking the preview out of date, the
// analysis page, and Search Xml Names.

#include "ShownFrameFixture.h"

#include "app/CommandIds.h"
#include "app/MainView.h"
#include "app/TreeBar.h"
#include "buildengine/XmlFileSeries.h"
#include "core/ExtFileList.h"
#include "core/ShellServices.h"
#include "core/WorkFiles.h"
#include "dialogbase/FindDialog.h"
#include "engine/ProcessObjects.h"
#include "app/StatusBarEx.h"
#include "buildengine/BuildProgress.h"
#include "outputui/BrowseView.h"
#include "outputui/XmlTextView.h"
#include "outputui/ElementPropertyView.h"
#include "outputui/ElementTreeCtrl.h"
#include "resources/pages/ProgramPages.h"
#include "support/PageSourceSuite.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QUrl>

#include <filesystem>
#include <fstream>

using namespace tarnwick;

namespace {

using PageRecorder = apptest::PageRecordingShell;

// A preview build that writes its files into the build's series.
class WritePreviewFiles final : public CThreadJob {
public:
    WritePreviewFiles(CXmlFileSeries* series, std::vector<std::string> paths)
        : m_series(series), m_paths(std::move(paths))
    {
    }
    ~WritePreviewFiles() override { CancelAndJoin(); }
    int Run() override
    {
        for (const std::string& path : m_paths) {
            std::ofstream(path) << "<orders/>";
            m_series->AddFile(path);
        }
        return 0;
    }

private:
    CXmlFileSeries* m_series;
    std::vector<std::string> m_paths;
};

CDatum FieldText(const char* name, int level)
{
    CDatum datum(name, kDatumText);
    datum.SetLevel(level);
    datum.SetFieldName(name);
    return datum;
}

class FrameOutputTest : public apptest::ShownFrameFixture {
public:
    // The tables of cases change the window and the report list from outside.
    using ShownFrameFixture::f;
    using ShownFrameFixture::list;

protected:
    void BeforeTheWindow() override { previousUi = InstallShellUi(ui); }
    void AfterTheWindow() override { InstallShellUi(previousUi); }

public:
    // Everything an XML build needs: a template with lines, a report, and a
    // root whose child takes a field of that template.
    void Buildable()
    {
        GetLevelArray()[1].SetDefinition(1, "Order", "ORDER", 1, {"ORDER"}, 0, false, 0, 0);
        bool wasOpen = false;
        ASSERT_TRUE(list.OpenCurrentFile(dir.write("report.txt", "ORDER 1\r\n").string(), wasOpen));
        CElementTreeItem* root = f->elements.InsertElement(CElementNode("orders"), nullptr);
        CElementTreeItem* order = f->elements.InsertElement(CElementNode("order"), root);
        CElementNode number("number");
        number.AddDatum(FieldText("number", 1));
        f->elements.InsertElement(number, order);
    }
    bool enabled(int id)
    {
        f->frame->UpdateCommands();
        return f->frame->Action(id)->isEnabled();
    }
    bool run(int id)
    {
        if (!enabled(id))
            return false;
        f->frame->Action(id)->trigger();
        QApplication::processEvents();
        return true;
    }
    // Preview files of a build, listed in the frame's series.
    std::vector<std::string> ListPreviewFiles(int count)
    {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            paths.push_back(dir.write("preview" + std::to_string(i) + ".xml", "<a/>").string());
            f->frame->XmlFileSeries().AddFile(paths.back());
        }
        return paths;
    }

    std::shared_ptr<PageRecorder> ui = std::make_shared<PageRecorder>();
    std::shared_ptr<IShellUi> previousUi;
};

} // namespace

TEST_F(FrameOutputTest, CanBuildXmlNeedsATemplateAReportARootAndATemplatesDataItem)
{
    Buildable();
    EXPECT_TRUE(f->frame->CanBuildXml());

    struct Case {
        const char* what;
        std::function<void(FrameOutputTest&)> change;
    };
    const Case cases[] = {
        {"no template has lines", [](FrameOutputTest&) { GetLevelArray().ClearAll(); }},
        {"no report", [](FrameOutputTest& t) { t.list.CloseAll(); }},
        {"no root", [](FrameOutputTest& t) { t.f->elements.Clear(); }},
        {"the data item is fixed text",
         [](FrameOutputTest& t) {
             CElementTreeItem* number = t.f->elements.GetRootItem()->GetChild(0)->GetChild(0);
             CDatum fixed("number", kDatumText);
             fixed.SetStaticValue("1");
             CElementNode node("number");
             node.AddDatum(fixed);
             t.f->elements.AssignNode(number, node);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        f->elements.Clear();
        GetLevelArray().ClearAll();
        list.CloseAll();
        Buildable();
        ASSERT_TRUE(f->frame->CanBuildXml());
        c.change(*this);
        EXPECT_FALSE(f->frame->CanBuildXml());
        EXPECT_FALSE(enabled(cmd::kExportXml));
    }

    // The page header's lines count too; the data item may sit on the root itself.
    f->elements.Clear();
    GetLevelArray().ClearAll();
    list.CloseAll();
    Buildable();
    GetLevelArray()[1].Clear();
    GetLevelArray()[0].SetDefinition(0, "Header", "PAGE", 1, {"PAGE"}, 0, false, 0, 0);
    CElementNode root("orders");
    root.AddDatum(FieldText("title", 0));
    f->elements.AssignNode(f->elements.GetRootItem(), root);
    f->elements.DeleteChildren(f->elements.GetRootItem());
    EXPECT_TRUE(f->frame->CanBuildXml());
}

TEST_F(FrameOutputTest, ExportStartsABuildWithTheDocumentsOptions)
{
    Buildable();
    CKestraDoc& doc = f->doc;
    doc.SetSchemaPath("/schemas/orders.xsd");
    doc.Output().validate = false;
    doc.SetStylesheet("/styles/orders.css", "css");
    doc.Output().includeStylesheet = true;
    doc.SetProcessingInstructions("<?app go?>");
    doc.Output().includeProcessingInstructions = true;
    int closed = 0;
    f->frame->SetBeforeBuildHook([&closed] { ++closed; });
    f->engine.SetPreviewOutOfDate(false);

    // Cancel: nothing starts, nothing is closed.
    ASSERT_TRUE(run(cmd::kExportXml));
    EXPECT_EQ(f->outputPrompts.exportQuestions, 1);
    EXPECT_TRUE(f->engine.xmlContexts.empty());
    EXPECT_EQ(closed, 0);
    EXPECT_FALSE(f->engine.IsPreviewOutOfDate());

    // Cancel after the options were changed from inside the dialog: the preview is out of date.
    f->outputPrompts.exportChangesOptions = true;
    ASSERT_TRUE(run(cmd::kExportXml));
    EXPECT_TRUE(f->engine.xmlContexts.empty());
    EXPECT_TRUE(f->engine.IsPreviewOutOfDate());

    // OK: one export job over the folder and prefix, validation off (no
    // schema attributes even with a schema loaded), the stylesheet and the
    // instructions as the document includes them.
    f->outputPrompts.exportChangesOptions = false;
    f->outputPrompts.exportTarget = ExportTarget{"/out/sub/", "orders"};
    ASSERT_TRUE(run(cmd::kExportXml));
    ASSERT_EQ(f->engine.xmlContexts.size(), 1u);
    EXPECT_EQ(closed, 1);
    const CXMLContext& context = f->engine.xmlContexts[0];
    EXPECT_EQ(context.GetFolder(), "/out/sub/");
    EXPECT_EQ(context.GetBaseName(), "orders");
    EXPECT_FALSE(context.IsPreview());
    EXPECT_EQ(context.GetSchemaLocation(), "/schemas/orders.xsd");
    EXPECT_FALSE(context.IsValidating());
    EXPECT_EQ(context.GetRootAttributes(), "");
    EXPECT_EQ(context.GetStylesheetType(), kStylesheetCss);
    EXPECT_EQ(context.GetStylesheetLocation(), "/styles/orders.css");
    EXPECT_EQ(context.GetProcessingInstructions(), "<?app go?>");
    EXPECT_EQ(context.GetFileSeries(), nullptr); // an export's files are never the preview's

    // Validation on gives the schema attributes; excluded parts stay out.
    doc.Output().validate = true;
    doc.Output().includeStylesheet = false;
    doc.Output().includeProcessingInstructions = false;
    ASSERT_TRUE(run(cmd::kExportXml));
    ASSERT_EQ(f->engine.xmlContexts.size(), 2u);
    const CXMLContext& validating = f->engine.xmlContexts[1];
    EXPECT_TRUE(validating.IsValidating());
    EXPECT_NE(validating.GetRootAttributes(), "");
    EXPECT_EQ(validating.GetStylesheetType(), kStylesheetNone);
    EXPECT_EQ(validating.GetProcessingInstructions(), "");

    // Without the dialog, or with nothing to build, the command is off.
    f->outputPrompts.canExport = false;
    EXPECT_FALSE(enabled(cmd::kExportXml));
}

TEST_F(FrameOutputTest, TheSeriesCommandsMoveOnlyWhileThePreviewIsShown)
{
    const std::vector<std::string> paths = ListPreviewFiles(3);
    CXmlFileSeries& series = f->frame->XmlFileSeries();
    using namespace cmd;
    auto states = [this] {
        return std::vector<bool>{enabled(kFirstXmlDocument), enabled(kPreviousXmlDocument),
                                 enabled(kNextXmlDocument), enabled(kLastXmlDocument)};
    };

    // Output mode, the Properties tab: all off, and triggering moves nothing.
    f->frame->SwitchMode(1, 0);
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false, false}));
    f->frame->OnFirstXmlDocument();
    EXPECT_EQ(series.GetCurrent(), nullptr);

    // The Browse tab: no cursor yet, First and Last.
    f->frame->SwitchMode(1, 1);
    ASSERT_EQ(f->frame->View()->CurrentChild(), CKestraView::kBrowse);
    EXPECT_EQ(states(), (std::vector<bool>{true, false, false, true}));
    ASSERT_TRUE(run(kFirstXmlDocument));
    EXPECT_EQ(series.GetCurrent(), paths[0]);
    EXPECT_EQ(states(), (std::vector<bool>{true, false, true, true}));
    ASSERT_TRUE(run(kNextXmlDocument));
    EXPECT_EQ(series.GetCurrent(), paths[1]);
    EXPECT_EQ(states(), (std::vector<bool>{true, true, true, true}));
    ASSERT_TRUE(run(kLastXmlDocument));
    EXPECT_EQ(series.GetCurrent(), paths[2]);
    EXPECT_EQ(states(), (std::vector<bool>{true, true, false, true}));
    f->frame->OnNextXmlDocument(); // disabled on the last: the cursor stays
    EXPECT_EQ(series.GetCurrent(), paths[2]);
    ASSERT_TRUE(run(kPreviousXmlDocument));
    EXPECT_EQ(series.GetCurrent(), paths[1]);

    // A single file: First and Last only.
    series.Clear(true);
    ListPreviewFiles(1);
    ASSERT_TRUE(run(kFirstXmlDocument));
    EXPECT_EQ(states(), (std::vector<bool>{true, false, false, true}));
}

TEST_F(FrameOutputTest, AnEmptiedProfileDeletesThePreviewFiles)
{
    const std::vector<std::string> paths = ListPreviewFiles(2);
    std::ofstream(dir.file("exported.xml").string()) << "<a/>";
    f->doc.OnNewDocument();
    EXPECT_EQ(f->frame->XmlFileSeries().GetCount(), 0);
    for (const std::string& path : paths)
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    EXPECT_TRUE(std::filesystem::exists(dir.file("exported.xml")));

    // The window takes the files still listed with it.
    const std::vector<std::string> later = ListPreviewFiles(1);
    f->frame.reset();
    EXPECT_FALSE(std::filesystem::exists(later[0]));
}

TEST_F(FrameOutputTest, ValidateStylesheetAndOutputOptionsMarkThePreviewOutOfDate)
{
    f->doc.SetSchemaPath("/schemas/orders.dtd");
    f->doc.SetStylesheet("/styles/orders.xsl", "xsl");
    struct Case {
        const char* what;
        int command;
    };
    for (const Case& c : {Case{"Validate", cmd::kValidate}, Case{"Include Stylesheet", cmd::kIncludeStylesheet}}) {
        SCOPED_TRACE(c.what);
        f->engine.SetPreviewOutOfDate(false);
        f->doc.SetModifiedFlag(false);
        ASSERT_TRUE(run(c.command));
        EXPECT_TRUE(f->engine.IsPreviewOutOfDate());
        EXPECT_TRUE(f->doc.IsModified());
    }
    EXPECT_TRUE(f->doc.Output().validate);
    EXPECT_TRUE(f->doc.Output().includeStylesheet);

    // Output Options: Cancel (or OK without a change) changes nothing; OK does.
    f->engine.SetPreviewOutOfDate(false);
    f->doc.SetModifiedFlag(false);
    ASSERT_TRUE(run(cmd::kOutputOptions));
    EXPECT_EQ(f->outputPrompts.optionsQuestions, 1);
    EXPECT_FALSE(f->engine.IsPreviewOutOfDate());
    EXPECT_FALSE(f->doc.IsModified());
    f->outputPrompts.optionsAnswer = true;
    ASSERT_TRUE(run(cmd::kOutputOptions));
    EXPECT_TRUE(f->engine.IsPreviewOutOfDate());
    EXPECT_TRUE(f->doc.IsModified());
}

TEST_F(FrameOutputTest, FoldersAndOptionsFollowTheirDialogsInAnyState)
{
    // Always there, while a template is edited too; off without their dialogs.
    f->frame->BeginTemplateEditing();
    ASSERT_TRUE(run(cmd::kInputFolders));
    ASSERT_TRUE(run(cmd::kOutputFolders));
    EXPECT_EQ(f->outputPrompts.inputFolderQuestions, 1);
    EXPECT_EQ(f->outputPrompts.outputFolderQuestions, 1);
    EXPECT_TRUE(enabled(cmd::kOutputOptions));
    EXPECT_TRUE(enabled(cmd::kAnalysis));
    f->frame->EndTemplateEditing(false, -1, -1);
    f->outputPrompts.canEditFolders = false;
    f->outputPrompts.canEditOptions = false;
    EXPECT_FALSE(enabled(cmd::kInputFolders));
    EXPECT_FALSE(enabled(cmd::kOutputFolders));
    EXPECT_FALSE(enabled(cmd::kOutputOptions));
}

TEST_F(FrameOutputTest, AnalysisShowsItsPageAsATemporaryFile)
{
    Buildable();
    ASSERT_TRUE(run(cmd::kAnalysis));
    ASSERT_EQ(ui->window.shown.size(), 1u);
    const PageRecorder::Window::Page& page = ui->window.shown[0];
    EXPECT_EQ(page.caption, "Tarnwick Analysis");
    EXPECT_TRUE(page.temporary);
    ASSERT_TRUE(std::filesystem::exists(page.url)) << page.url;
    std::ifstream in(page.url);
    const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(html.find("report.txt"), std::string::npos);
    std::filesystem::remove(page.url);
}

TEST_F(FrameOutputTest, SearchXmlNamesSelectsTheChosenPathInOutputMode)
{
    Buildable();
    f->frame->SwitchMode(0, 0);
    EXPECT_FALSE(enabled(cmd::kSearchXmlNames));
    f->frame->OnSearchXmlNames();
    EXPECT_EQ(f->outputPrompts.searchQuestions, 0);

    f->frame->SwitchMode(1, 0);
    f->frame->TreeBar()->hide();
    f->outputPrompts.searchAnswer = "orders/order/number";
    ASSERT_TRUE(run(cmd::kSearchXmlNames));
    EXPECT_EQ(f->outputPrompts.searchQuestions, 1);
    EXPECT_TRUE(f->frame->TreeBar()->isVisible());
    EXPECT_EQ(f->frame->ElementTree()->SelectedItem(), f->elements.GetRootItem()->GetChild(0)->GetChild(0));

    // Cancel keeps the selection.
    f->outputPrompts.searchAnswer.reset();
    f->frame->ElementTree()->SelectItem(f->elements.GetRootItem());
    ASSERT_TRUE(run(cmd::kSearchXmlNames));
    EXPECT_EQ(f->frame->ElementTree()->SelectedItem(), f->elements.GetRootItem());
}

TEST_F(FrameOutputTest, TheFindDialogFollowsTheSearchableView)
{
    GetFindState().findText.clear();
    // No report: nothing to search.
    f->frame->SwitchMode(0, 0);
    EXPECT_FALSE(enabled(cmd::kFind));
    EXPECT_FALSE(enabled(cmd::kFindNext));

    ASSERT_TRUE(f->frame->LoadReport(dir.write("report.txt", "ORDER 1\r\nORDER 2\r\n").string()));
    EXPECT_TRUE(enabled(cmd::kFind));
    EXPECT_FALSE(enabled(cmd::kFindNext)); // no find text yet
    ASSERT_TRUE(run(cmd::kFind));
    CObFindReplaceDialog* dialog = GetFindReplaceDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Find in Report"));
    // A second Find activates the same dialog.
    ASSERT_TRUE(run(cmd::kFind));
    EXPECT_EQ(GetFindReplaceDialog(), dialog);

    // A tab without search hides it and turns both commands off; back on the report it shows again.
    f->frame->SwitchMode(1, 0);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(enabled(cmd::kFind));
    f->frame->SwitchMode(0, 0);
    EXPECT_TRUE(dialog->isVisible());

    // F3 repeats the last search: the second ORDER line after the first.
    GetFindState().findText = "ORDER";
    GetFindState().searchDown = true;
    ASSERT_TRUE(run(cmd::kFindNext));
    ASSERT_TRUE(run(cmd::kFindNext));
    EXPECT_TRUE(f->reset.messages->boxes().empty());
    dialog->close();
    QApplication::processEvents();
    GetFindState().findText.clear();
}

TEST_F(FrameOutputTest, ThePropertiesTabShowsTheSelectedElement)
{
    Buildable();
    CElementPropertyView* pane = f->frame->ElementPropertyView();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(f->frame->View()->ChildAt(CKestraView::kElementProperties), pane);
    f->frame->SwitchMode(1, 0);
    CElementTreeItem* number = f->elements.GetRootItem()->GetChild(0)->GetChild(0);
    f->frame->ElementTree()->SelectItem(number);
    f->frame->UpdateAllViews();
    EXPECT_EQ(pane->Element(), number);
    // A deleted element leaves the pane with nothing to show.
    f->elements.DeleteItem(number);
    f->frame->UpdateAllViews();
    EXPECT_NE(pane->Element(), number);
}

TEST_F(FrameOutputTest, ThePreviewBuildsWhenAskedAndStepsThroughItsFiles)
{
    CBrowseView* browse = f->frame->BrowseView();
    ASSERT_NE(browse, nullptr);
    EXPECT_EQ(f->frame->View()->ChildAt(CKestraView::kBrowse), browse);
    // The empty page from the start; a fresh profile's Browse tab builds nothing.
    EXPECT_EQ(browse->RequestedUrl(), CBrowseView::PageUrl(CBrowseView::kPageBlank));
    f->frame->SwitchMode(1, 1);
    EXPECT_TRUE(f->engine.xmlContexts.empty());
    EXPECT_EQ(browse->RequestedUrl(), CBrowseView::PageUrl(CBrowseView::kPageNoXml));
    EXPECT_FALSE(enabled(cmd::kRefreshXml));
    EXPECT_FALSE(enabled(cmd::kFind)); // nothing to search in the preview yet

    // A mapping: Refresh XML builds once, and nothing more while it builds.
    Buildable();
    std::vector<std::string> paths;
    for (int i = 1; i <= 3; ++i)
        paths.push_back(dir.file("orders" + std::to_string(i) + ".xml").string());
    f->engine.xmlJobs = [&paths](const CXMLContext& context, bool preview) -> std::unique_ptr<CThreadJob> {
        if (!preview || !context.GetFileSeries())
            return nullptr;
        return std::make_unique<WritePreviewFiles>(context.GetFileSeries(), paths);
    };
    f->engine.SetKnitNeeded(false);
    f->fields.SetTablesOutOfDate(false);
    ASSERT_TRUE(run(cmd::kRefreshXml));
    ASSERT_EQ(f->engine.xmlContexts.size(), 1u);
    EXPECT_TRUE(f->engine.xmlContexts[0].IsPreview());
    // The worker writes into the build's own list, not the window's.
    EXPECT_NE(f->engine.xmlContexts[0].GetFileSeries(), &f->frame->XmlFileSeries());
    EXPECT_EQ(browse->State(), CBrowseView::kStateBuilding);
    EXPECT_FALSE(enabled(cmd::kRefreshXml));
    EXPECT_FALSE(enabled(cmd::kExportXml));
    f->frame->UpdateAllViews();
    EXPECT_EQ(f->engine.xmlContexts.size(), 1u);

    // Done: the window's series takes the files and the first shows, with its position.
    ASSERT_TRUE(f->engine.Job()->Wait(10000));
    f->frame->OnBuildProgress(BUILD_DONE, 0, "");
    EXPECT_FALSE(f->engine.IsPreviewOutOfDate());
    EXPECT_EQ(f->frame->XmlFileSeries().GetCount(), 3);
    EXPECT_EQ(browse->TextView()->Path(), paths[0]); // shown as its text
    EXPECT_EQ(f->frame->StatusBarEx()->PaneText(1), QStringLiteral("1 of  3"));
    EXPECT_FALSE(enabled(cmd::kRefreshXml)); // nothing out of date
    // The preview's files can be searched; F3 needs a find text as well.
    GetFindState().findText.clear();
    EXPECT_TRUE(enabled(cmd::kFind));
    EXPECT_FALSE(enabled(cmd::kFindNext));
    GetFindState().findText = "Invoice";
    EXPECT_TRUE(enabled(cmd::kFindNext));
    GetFindState().findText.clear();
    ASSERT_TRUE(run(cmd::kNextXmlDocument));
    EXPECT_EQ(browse->TextView()->Path(), paths[1]); // shown as its text
    EXPECT_EQ(f->frame->StatusBarEx()->PaneText(1), QStringLiteral("2 of  3"));
    ASSERT_TRUE(run(cmd::kLastXmlDocument));
    EXPECT_EQ(browse->TextView()->Path(), paths[2]); // shown as its text

    // Validate marks the preview out of date; the next build replaces the files.
    f->doc.SetSchemaPath("orders.dtd");
    ASSERT_TRUE(run(cmd::kValidate));
    EXPECT_TRUE(browse->IsStale());
    EXPECT_EQ(f->engine.xmlContexts.size(), 2u); // the update that followed started it
    ASSERT_TRUE(f->engine.Job()->Wait(10000));

    // A failed build shows the engine's message and the page without XML.
    f->engine.SetErrorMessageId(1439);
    f->frame->OnBuildProgress(BUILD_FAILED, 0, "");
    EXPECT_EQ(browse->State(), CBrowseView::kStateNothing);
    ASSERT_FALSE(f->reset.messages->boxes().empty());
    EXPECT_EQ(f->reset.messages->boxes().back().stringId, 1439u);
}

// After a new report the Browse tab's status line and series commands say
// what the tab shows: the files of the last report's preview go when the new
// report's preview fails or cannot be built.
TEST_F(FrameOutputTest, AfterANewReportTheBrowseTabsStatusAndSeriesCommandsAgreeWithItsPage)
{
    using namespace cmd;
    struct Case {
        const char* what;
        bool starts;    // the new report's build starts
        bool succeeds;  // and writes its files
    };
    const Case cases[] = {
        {"the build fails", true, false},
        {"no build can start", false, false},
        {"the build succeeds", true, true},
    };
    CBrowseView* browse = f->frame->BrowseView();
    ASSERT_NE(browse, nullptr);
    Buildable();
    f->engine.SetKnitNeeded(false);
    f->fields.SetTablesOutOfDate(false);
    int build = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A preview of three files, its last one shown.
        std::vector<std::string> paths;
        for (int i = 1; i <= 3; ++i)
            paths.push_back(dir.file("preview" + std::to_string(++build) + ".xml").string());
        f->engine.xmlJobs = [&paths](const CXMLContext& context, bool) -> std::unique_ptr<CThreadJob> {
            return std::make_unique<WritePreviewFiles>(context.GetFileSeries(), paths);
        };
        f->frame->SwitchMode(1, 1); // builds when the preview is out of date
        if (browse->State() != CBrowseView::kStateBuilding) {
            ASSERT_TRUE(run(kRefreshXml));
        }
        ASSERT_EQ(browse->State(), CBrowseView::kStateBuilding);
        ASSERT_TRUE(f->engine.Job()->Wait(10000));
        f->frame->OnBuildProgress(BUILD_DONE, 0, "");
        ASSERT_TRUE(run(kLastXmlDocument));
        ASSERT_EQ(f->frame->StatusBarEx()->PaneText(1), QStringLiteral("3 of  3"));

        // A new report, then the Browse tab again.
        ASSERT_TRUE(f->frame->LoadReport(dir.write("new" + std::to_string(build) + ".txt", "ORDER 2\r\n").string()));
        std::vector<std::string> newPaths{dir.file("new" + std::to_string(build) + ".xml").string()};
        f->engine.xmlJobs = [&](const CXMLContext& context, bool) -> std::unique_ptr<CThreadJob> {
            if (!c.starts)
                return nullptr;
            return std::make_unique<WritePreviewFiles>(context.GetFileSeries(), newPaths);
        };
        f->frame->SwitchMode(1, 1);
        if (c.starts) {
            ASSERT_EQ(browse->State(), CBrowseView::kStateBuilding);
            ASSERT_TRUE(f->engine.Job()->Wait(10000));
            f->frame->OnBuildProgress(c.succeeds ? BUILD_DONE : BUILD_FAILED, 0, "");
        }
        QApplication::processEvents();
        const bool showsFile = browse->RequestedUrl() != CBrowseView::PageUrl(CBrowseView::kPageNoXml);
        EXPECT_EQ(showsFile, c.succeeds);
        EXPECT_EQ(f->frame->StatusBarEx()->PaneText(1), c.succeeds ? QStringLiteral("1 of  1") : QString());
        EXPECT_EQ(enabled(kFirstXmlDocument), c.succeeds);
        EXPECT_EQ(enabled(kLastXmlDocument), c.succeeds);
        EXPECT_FALSE(enabled(kNextXmlDocument));
        EXPECT_FALSE(enabled(kPreviousXmlDocument));
        for (const std::string& path : paths)
            EXPECT_FALSE(std::filesystem::exists(path)) << "the old preview's file " << path << " stays";
    }
}

// The Browse tab without XML sends the user to Analysis by the menu where
// the command stands.
TEST_F(FrameOutputTest, TheBrowseTabWithoutXmlPointsToTheMenuThatHoldsAnalysis)
{
    f->frame->SwitchMode(1, 1);
    const QUrl url = f->frame->BrowseView()->RequestedUrl();
    ASSERT_EQ(url, CBrowseView::PageUrl(CBrowseView::kPageNoXml));
    QFile page(resources::ProgramPagePath(url.fileName()));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << url.toString().toStdString();
    const QString text = QString::fromUtf8(page.readAll());
    const QRegularExpressionMatch named =
        QRegularExpression(QStringLiteral("use the (\\w+) \\| (\\w+) menu option")).match(text);
    ASSERT_TRUE(named.hasMatch()) << text.toStdString();
    QMenu* menu = nullptr;
    for (QAction* entry : f->frame->menuBar()->actions())
        if (entry->text().remove(QLatin1Char('&')) == named.captured(1))
            menu = entry->menu();
    ASSERT_NE(menu, nullptr) << named.captured(1).toStdString();
    QAction* analysis = f->frame->Action(cmd::kAnalysis);
    EXPECT_TRUE(menu->actions().contains(analysis));
    EXPECT_EQ(analysis->text().remove(QLatin1Char('&')), named.captured(2));
}
