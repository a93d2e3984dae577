// The main window over a real report: opening a profile brings the report back
// with the profile's page breaks, Close All leaves no old report painted, the
// frame's Go to line shows and selects the line, the template tree's
// selection decides which templates the report shows, and the frame's Font
// opens on the report's font.

#include "AppTestSupport.h"

#include "app/MainView.h"
#include "app/TemplateTreeCtrl.h"
#include "app/TreeBar.h"
#include "app/TreeCtrlEx.h"
#include "core/ExtFileList.h"
#include "core/InputSettings.h"
#include "core/WorkFiles.h"
#include "engine/PlPage.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/FontDlg.h"
#include "dialogbase/PrintingDialog.h"
#include "engine/ProcessObjects.h"
#include "inputui/GViewWnd.h"
#include "inputui/PrintSettings.h"
#include "support/PageSourceSuite.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFontInfo>
#include <QPaintEvent>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <filesystem>

using namespace tarnwick;

namespace {

// A profile file holds one number: the page break line it sets.
class PageBreakStore final : public IProfileStore {
public:
    int Open(const std::string& path) override
    {
        m_text = testsupport::readFile(path);
        return m_text.empty() ? kProfileCannotOpen : kProfileOpenOk;
    }
    bool Load(ProfileOutputOptions&) override
    {
        GetInputSettings().pageBreakLine = std::stoi(m_text);
        return true;
    }
    bool Save(const std::string&, const ProfileOutputOptions&) override { return false; }
    std::string LoadError() const override { return {}; }

private:
    std::string m_text;
};

// Counts the paints of a widget.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
    int paints = 0;
};

class FrameReportTest : public testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::LoadPageSource(); }
    static void TearDownTestSuite() { testsupport::UnloadPageSource(); }

    void SetUp() override
    {
        GetInputSettings() = CInputSettings{};
        GetInputSettings().oemInput = false;
        work = std::make_unique<PrivateWorkFolder>(dir.path().string());
        ASSERT_TRUE(work->valid());
        SetExtFileList(&list);
        CKestraDoc::Hooks hooks;
        // What the program hooks in: the mapping cleared, the report closed,
        // the page settings pushed to the report after a load.
        hooks.clearMapping = [] { GetLevelArray().ClearAll(); };
        hooks.closeInputFiles = [] {
            if (CPelicorDoc* report = GetReportDoc())
                report->CloseInputFiles();
        };
        hooks.afterLoad = [this] { frame->AfterProfileLoaded(); };
        hooks.afterLoadReport = [] {
            if (CExtFileList* files = GetExtFileList(); files && files->GetCurrentFile())
                files->ApplyPageSettings();
        };
        hooks.updateAllViews = [this] { frame->UpdateAllViews(); };
        doc.SetHooks(std::move(hooks));
        SetActiveDocument(&doc);
        CMainFrame::Services services;
        services.doc = &doc;
        services.engine = &engine;
        services.fields = &fields;
        frame = std::make_unique<CMainFrame>(services);
        frame->resize(1000, 700);
        frame->show();
        QApplication::processEvents();
        view = qobject_cast<CGViewWnd*>(frame->View()->ChildAt(CKestraView::kReport));
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override
    {
        frame.reset();
        SetActiveDocument(nullptr);
        list.CloseAll();
        SetExtFileList(nullptr);
        work.reset();
        GetInputSettings() = CInputSettings{};
    }

    // Pages of lines "P<page> L<line>", separated by form feeds.
    void OpenReport(int pages, int lines)
    {
        std::string text;
        for (int p = 1; p <= pages; ++p) {
            if (p > 1)
                text += '\f';
            for (int l = 1; l <= lines; ++l)
                text += "P" + std::to_string(p) + " L" + std::to_string(l) + "\r\n";
        }
        ASSERT_TRUE(view->Doc().OpenReport(dir.write("report.txt", text).string()));
        frame->UpdateAllViews();
        QApplication::processEvents();
    }
    int CachedLineCount(int page)
    {
        const PlPage* p = view->Doc().GetPages().GetCache().GetPage(page);
        return p ? p->GetLineCount() : -1;
    }
    void DefineTemplate(int level, const std::string& name, const std::string& mask)
    {
        ASSERT_TRUE(GetLevelArray()[level].SetDefinition(level, name, mask, 1, {std::string(20, ' ')}, 0, false, 0, 0));
    }

    testsupport::TempDir dir;
    std::unique_ptr<PrivateWorkFolder> work;
    CExtFileList list;
    apptest::MappingReset reset;
    PageBreakStore store;
    apptest::ScriptedPrompts prompts;
    CKestraDoc doc{store, prompts};
    CEngineSlot engine;
    CReportDB fields;
    std::unique_ptr<CMainFrame> frame;
    CGViewWnd* view = nullptr;
};

} // namespace

TEST_F(FrameReportTest, OpeningAProfileShowsTheReportWithTheProfilesPageBreaks)
{
    OpenReport(2, 30);
    ASSERT_EQ(CachedLineCount(1), 30);
    view->GoToPage(2);
    ASSERT_EQ(view->TopPage(), 2);

    ASSERT_TRUE(doc.OpenDocumentFile(dir.write("ten.pz", "10").string()));
    QApplication::processEvents();
    // The page source breaks pages after ten lines now, and so does the view.
    EXPECT_EQ(list.GetCurrentFile()->GetLinesInPage(1), 10);
    EXPECT_EQ(CachedLineCount(1), 10);
    EXPECT_EQ(view->TopPage(), 1) << "a reloaded report starts at its top";
    int stoppedAt = 0;
    view->Doc().CountPages(stoppedAt);
    EXPECT_EQ(view->Doc().GetPageCount(), 6);
    view->GoToPage(4);
    EXPECT_EQ(view->TopPage(), 4);
    EXPECT_EQ(CachedLineCount(4), 10);
}

TEST_F(FrameReportTest, CloseAllRepaintsTheViewWithoutTheOldReport)
{
    OpenReport(2, 30);
    view->SetSelection(1, 1, 2, 3, 0, 4);
    view->viewport()->repaint();
    PaintCounter counter;
    view->viewport()->installEventFilter(&counter);
    frame->OnFileCloseAll();
    QApplication::processEvents();
    view->viewport()->removeEventFilter(&counter);
    EXPECT_EQ(list.GetCurrentFile(), nullptr);
    EXPECT_GE(counter.paints, 1) << "the old report and its highlights are painted over at once";
    EXPECT_TRUE(view->Selection().IsEmpty());
    EXPECT_EQ(view->TopPage(), 1);
}

TEST_F(FrameReportTest, GoingToAReportLineShowsItFourRowsAboveTheBottomAndSelectsIt)
{
    OpenReport(5, 60);
    frame->SwitchMode(1, -1);
    frame->GoToReportLine(3, 50);
    ASSERT_TRUE(frame->IsReportViewActive());
    QApplication::processEvents();
    EXPECT_EQ(view->TopPage(), 3);
    EXPECT_EQ(view->CalcNewYPosition(3, 50), view->LinesPerScreen() - 4);
    int startPage, endPage, startLine, endLine, left, right;
    view->GetSelection(startPage, endPage, startLine, endLine, left, right);
    EXPECT_FALSE(view->Selection().IsEmpty());
    EXPECT_EQ(std::make_pair(startPage, endPage), std::make_pair(3, 3));
    EXPECT_EQ(std::make_pair(startLine, endLine), std::make_pair(50, 50));
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, view->Doc().GetWidestLine());
}

TEST_F(FrameReportTest, TheTemplateTreesSelectionDecidesWhichTemplatesTheReportShows)
{
    OpenReport(1, 10);
    DefineTemplate(1, "First", "P1 L1");
    DefineTemplate(2, "Second", "P1 L2");
    CTreeCtrlEx& tree = *frame->TreeBar()->TemplateTree();
    auto* root = new QTreeWidgetItem({"Templates"});
    CTreeCtrlEx::SetItemData(root, -1);
    tree.addTopLevelItem(root);
    for (int level : {1, 2}) {
        auto* item = new QTreeWidgetItem({QString::fromStdString(GetLevelArray()[level].GetName())});
        CTreeCtrlEx::SetItemData(item, level);
        root->addChild(item);
    }
    tree.setCurrentItem(tree.FindItemByData(2));
    EXPECT_FALSE(GetLevelArray()[1].IsVisible());
    EXPECT_TRUE(GetLevelArray()[2].IsVisible());
    ReportHits hits;
    view->CollectHitsAtLine(1, 1, -1, 0, hits);
    EXPECT_TRUE(hits.templates.empty()) << "a template not shown is not hit either";

    tree.setCurrentItem(root); // the root is no template: all are shown
    for (int level = 0; level < CLevelArray::GetSize(); ++level)
        EXPECT_TRUE(GetLevelArray()[level].IsVisible()) << level;
}

TEST_F(FrameReportTest, PrintDirectlyFromTheFramePrintsTheReportUnderTheStatusWindow)
{
    OpenReport(6, 5);
    QAction* direct = frame->Action(57608);
    ASSERT_NE(direct, nullptr);
    frame->UpdateCommands();
    ASSERT_TRUE(direct->isEnabled());

    // No printer installed and none chosen: the job cannot start.
    GetPrintSettings().Reset();
    GetPrintSettings().SetDefaultPrinterLookup([] { return QString(); });
    direct->trigger();
    ASSERT_EQ(reset.messages->boxes().size(), 1u);
    EXPECT_EQ(reset.messages->boxes()[0].stringId, 61702u);
    EXPECT_TRUE(view->LastPrintedPages().empty());

    // The program's printer is a PDF file: every page, no dialog; the main
    // window waits meanwhile; Cancel in the status window on page 4 stops there.
    const std::string pdf = dir.file("direct.pdf").string();
    QPrinter chosen;
    chosen.setOutputFormat(QPrinter::PdfFormat);
    chosen.setOutputFileName(QString::fromStdString(pdf));
    GetPrintSettings().TakeFrom(chosen);
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        std::vector<bool> frameEnabled;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* status = qobject_cast<CObPrintingDialog*>(top);
                if (!status || status->property("seen").toBool())
                    continue;
                status->setProperty("seen", true);
                QObject::connect(status, &CObPrintingDialog::pageShown, [&, status](unsigned long page) {
                    frameEnabled.push_back(frame->isEnabled());
                    if (cancel && page == 4)
                        status->findChild<QPushButton*>(ControlName(printingid::kCancel))->click();
                });
            }
        });
        poll.start();
        std::filesystem::remove(pdf);
        direct->trigger();
        poll.stop();
        EXPECT_EQ(view->LastPrintedPages(), cancel ? (std::vector<int>{1, 2, 3, 4}) : (std::vector<int>{1, 2, 3, 4, 5, 6}));
        EXPECT_EQ(frameEnabled, std::vector<bool>(cancel ? 4 : 6, false));
        EXPECT_TRUE(frame->isEnabled());
        EXPECT_EQ(std::filesystem::exists(pdf), !cancel);
    }
    EXPECT_EQ(reset.messages->boxes().size(), 1u);
    GetPrintSettings().ResetHooks();
    GetPrintSettings().Reset();
}

// The Font command opens with the face the report shows and its size
// selected, also a size the list does not offer; OK without a choice keeps
// the report's font as it was, in its regular style.
TEST_F(FrameReportTest, TheFontCommandOpensOnTheReportsFaceAndSize)
{
    OpenReport(2, 5);
    const QString storedFace = QString::fromStdString(view->Doc().GetFontFace());
    const int storedPoints = view->Doc().GetFontPoints();
    QAction* font = frame->Action(32772);
    ASSERT_NE(font, nullptr);
    for (const int points : {storedPoints, 24, 5, 13}) {
        SCOPED_TRACE(points);
        view->ApplyFont(storedFace, points);
        const QString shown = QFontInfo(view->ViewFont()).family();
        QString face, size;
        bool seen = false;
        QTimer::singleShot(0, frame.get(), [&] {
            auto* dialog = qobject_cast<CFontDlg*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = true;
            face = dialog->FaceList()->currentText();
            size = dialog->SizeList()->currentText();
            dialog->accept();
        });
        frame->UpdateCommands();
        ASSERT_TRUE(font->isEnabled());
        font->trigger();
        ASSERT_TRUE(seen);
        EXPECT_EQ(face, shown);
        EXPECT_EQ(size, QString::number(points));
        EXPECT_EQ(view->Doc().GetFontPoints(), points);
        EXPECT_EQ(QFontInfo(view->ViewFont()).family(), shown);
        EXPECT_EQ(view->ViewFont().pointSize(), points);
        EXPECT_FALSE(view->ViewFont().bold());
        EXPECT_FALSE(view->ViewFont().italic());
    }
    // The report's font is kept in the settings when the view goes: the next tests get the usual one.
    view->ApplyFont(storedFace, storedPoints);
}

// While a print job runs the main window waits: the close box asks nothing
// and closes nothing, and a close the program asks for (a termination
// signal) stops the job at its page and leaves the window to close after it.
TEST_F(FrameReportTest, AClosePutToTheMainWindowWhileItPrintsWaitsForTheJob)
{
    OpenReport(6, 5);
    doc.SetModifiedFlag(true);
    const std::string pdf = dir.file("direct.pdf").string();
    QPrinter chosen;
    chosen.setOutputFormat(QPrinter::PdfFormat);
    chosen.setOutputFileName(QString::fromStdString(pdf));
    GetPrintSettings().TakeFrom(chosen);
    bool visibleAfterCloseBox = false, visibleAfterOwnClose = false, ownCloseDone = true;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* status = qobject_cast<CObPrintingDialog*>(top);
            if (!status || status->property("seen").toBool())
                continue;
            status->setProperty("seen", true);
            QObject::connect(status, &CObPrintingDialog::pageShown, [&](unsigned long page) {
                if (page == 2) {
                    // The window manager's close box, as the window system delivers it.
                    QCloseEvent closeBox;
                    QSpontaneKeyEvent::setSpontaneous(&closeBox);
                    QCoreApplication::instance()->notify(frame->windowHandle(), &closeBox);
                    visibleAfterCloseBox = frame->isVisible();
                } else if (page == 4) {
                    ownCloseDone = frame->CloseWithoutQuestions();
                    visibleAfterOwnClose = frame->isVisible();
                }
            });
        }
    });
    poll.start();
    frame->Action(57608)->trigger();
    poll.stop();
    EXPECT_TRUE(visibleAfterCloseBox);
    EXPECT_TRUE(prompts.askedTitles.empty()) << "no question under the waiting window";
    EXPECT_FALSE(ownCloseDone);
    EXPECT_TRUE(visibleAfterOwnClose);
    EXPECT_EQ(view->LastPrintedPages(), (std::vector<int>{1, 2, 3, 4})) << "the job stops at the page";
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_TRUE(frame->isEnabled());
    // Once the job has ended the window closes, asking nothing.
    EXPECT_TRUE(frame->CloseWithoutQuestions());
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(prompts.askedTitles.empty());
    GetPrintSettings().Reset();
}

// The same while a search runs: the program's close stops the search, and
// the window closes once the search has let go of the report.
TEST_F(FrameReportTest, AClosePutToTheMainWindowWhileItSearchesStopsTheSearch)
{
    OpenReport(6, 5);
    GetFindState().findText = "P6 L5";
    GetFindState().searchDown = true;
    bool closedDuringSearch = true, visibleDuringSearch = false;
    QTimer::singleShot(0, frame.get(), [&] {
        closedDuringSearch = frame->CloseWithoutQuestions();
        visibleDuringSearch = frame->isVisible();
    });
    EXPECT_EQ(view->FindWithProgress(), 7) << "a stopped search finds nothing";
    EXPECT_FALSE(closedDuringSearch);
    EXPECT_TRUE(visibleDuringSearch);
    EXPECT_TRUE(frame->CloseWithoutQuestions());
    EXPECT_FALSE(frame->isVisible());
}
