// The main window's Browse tab with the web engine running and the real
// build engine on its worker: a page whose renderer ends, or whose file cannot
// be loaded, says so in the page's place and comes back by Refresh XML or
// First XML document with a new renderer; a large preview is shown as its
// text, to its last line, and found in (also beyond the part of a long line
// first shown, and leaving no needless scroll bar), and a long find
// cancelled; Ctrl+M back to the tab gives its text the keyboard, and the
// text back after a rebuild or a reload of the current tab takes it; a file
// with a stylesheet is shown by the page up to its bound; a large invalid
// file's error page gives its line and its text opens there; the status line
// and the series commands say what the page shows at every moment, also while
// a build's message box is up; the status line forgets what no longer holds
// (the preview's position off its tab, an export's files after Close All).

#include "tests/app/AnswerMessageBoxes.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FindDialogSteps.h"
#include "tests/app/FrameOverExportFixture.h"

#include "app/CommandIds.h"
#include "app/GuiMessageService.h"
#include "app/MainView.h"
#include "app/OutputOptionsDlg.h"
#include "app/ShellUi.h"
#include "app/StatusBarEx.h"
#include "app/TemplateTreeCtrl.h"
#include "buildengine/ThreadJob.h"
#include "buildengine/XmlFileSeries.h"
#include "core/ShellServices.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/FindDialog.h"
#include "dialogbase/FindHistory.h"
#include "dialogbase/FindProgressDlg.h"
#include "engine/ProcessObjects.h"
#include "inputui/GViewWnd.h"
#include "outputui/BrowseView.h"
#include "outputui/XmlTextView.h"
#include "support/HostileXsd.h"
#include "support/ReportPages.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <climits>
#include <condition_variable>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <typeinfo>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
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
    void AfterTheWindow() override
    {
        engine->SetCancelProbe(nullptr);
        SetFolderSetting(kFolderXmlExport, previousFolder);
    }
    void TearDown() override
    {
        // A job held at the gate is let go, so that the window's end can end it.
        OpenGate();
        FrameOverExportFixture::TearDown();
    }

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
    // A report of many invoices, loaded as File > Load Report loads one: the
    // window goes to input mode, the template tree's first item current.
    void LoadReport(int invoices, const std::string& name)
    {
        std::vector<std::vector<std::string>> pages(1);
        for (int i = 0; i < invoices; ++i) {
            for (std::string line : {"INVOICE " + std::to_string(2001 + i) + " Customer" + std::to_string(i % 7),
                                     std::string("  ITEM Widget       3    12.50")}) {
                if (pages.back().size() >= 50)
                    pages.emplace_back();
                pages.back().push_back(std::move(line));
            }
        }
        ASSERT_NO_FATAL_FAILURE(OpenReport(pages, name));
        frame->SwitchMode(0, 0);
        frame->UpdateAllViews();
        CTemplateTreeCtrl* tree = frame->TemplateTree();
        if (!tree->currentItem() && tree->RootItem())
            tree->setCurrentItem(tree->RootItem());
        frame->UpdateCommands();
        ASSERT_NE(frame->View()->CurrentChild(), CKestraView::kBrowse);
    }
    // The gate: each kind of job of the engine (the tables, the XML) stops at
    // its first look at the cancel flag, on its worker, until the test lets
    // it go on; the window runs meanwhile.
    void CloseGate()
    {
        {
            std::lock_guard<std::mutex> lock(gate.mutex);
            gate.held.clear();
            gate.reached = gate.released = 0;
        }
        const std::thread::id windowThread = std::this_thread::get_id();
        engine->SetCancelProbe([this, windowThread] {
            const CThreadJob* job = engine->GetCurrentJob();
            if (std::this_thread::get_id() == windowThread || !job)
                return false;
            std::unique_lock<std::mutex> lock(gate.mutex);
            if (!gate.held.insert(typeid(*job).name()).second)
                return false;
            const int number = ++gate.reached;
            gate.changed.notify_all();
            gate.changed.wait(lock, [&] { return gate.released >= number; });
            return false;
        });
    }
    int JobsAtTheGate()
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        return gate.reached;
    }
    void LetGo(int jobs)
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.released = jobs;
        gate.changed.notify_all();
    }
    void OpenGate() { LetGo(INT_MAX); }
    // A key where the keyboard is, as a user's goes (the X server's own keys
    // under the X server tests); then what it should do, within a bound.
    bool PressKey(const char* chord, Qt::Key key, Qt::KeyboardModifiers modifiers, const std::function<bool()>& done)
    {
        const char* xprobe = XProbe();
        const bool onX = xprobe != nullptr;
        if (onX) {
            QProcess keys;
            keys.start(QString::fromLocal8Bit(xprobe), {QStringLiteral("key"), QString::fromLatin1(chord)});
            if (!keys.waitForFinished(kWaitMs) || keys.exitCode() != 0)
                return false;
        } else {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : frame.get(), key, modifiers);
        }
        return QTest::qWaitFor(done, onX ? kWaitMs : 200);
    }
    // A click of the first button at the middle of a widget, as a user's
    // goes (the X server's own under the X server tests).
    bool ClickIn(QWidget& widget)
    {
        if (const char* xprobe = XProbe()) {
            const QPoint at = widget.mapToGlobal(widget.rect().center());
            QProcess click;
            click.start(QString::fromLocal8Bit(xprobe),
                        {QStringLiteral("click"), QString::number(at.x()), QString::number(at.y())});
            return click.waitForFinished(kWaitMs) && click.exitCode() == 0;
        }
        QTest::mouseClick(&widget, Qt::LeftButton, {}, widget.rect().center());
        return true;
    }
    // The probe that gives the X server's own input, under the X server tests; else null.
    static const char* XProbe()
    {
        const char* xprobe = std::getenv("TARNWICK_XPROBE");
        return xprobe && QGuiApplication::platformName() == QStringLiteral("xcb") ? xprobe : nullptr;
    }
    static std::string FocusName()
    {
        const QWidget* focus = QApplication::focusWidget();
        if (!focus)
            return "none";
        return std::string(focus->metaObject()->className()) + " " + focus->objectName().toStdString();
    }
    // The invoice mapping's preview checked against the DTD, the file made
    // large by processing instructions ahead of the root: 15 MB of them,
    // within the 16 MB the check reads of a file's start, so that the error
    // told is the file's own, deep in it. Waits for the error page. The
    // report holds the three sample invoices, or as many invoices as
    // itemsPerInvoice says with those items.
    void ShowLargeInvalidPreview(const std::string& dtd, const std::vector<int>& itemsPerInvoice = {})
    {
        doc->SetSchemaPath(dtd);
        doc->Output().validate = true;
        constexpr std::size_t kInstructions = 15u << 20;
        std::string instructions;
        instructions.reserve(kInstructions + 64);
        char line[32];
        for (unsigned n = 0; instructions.size() < kInstructions; ++n) {
            const int length = std::snprintf(line, sizeof line, "<?pad %08u?>\r\n", n);
            instructions.append(line, static_cast<std::size_t>(length));
        }
        doc->Output().includeProcessingInstructions = true;
        doc->Output().processingInstructions = std::move(instructions);

        if (itemsPerInvoice.empty())
            InvoiceReport();
        else
            LargeInvoiceReport(itemsPerInvoice);
        bool wasOpen = false;
        ASSERT_TRUE(files.OpenCurrentFile(dir.file("report.txt").string(), wasOpen));
        InvoiceElements(elements);
        frame->SwitchMode(1, 1);
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return Idle() && browse->State() == CBrowseView::kStateShowing && !browse->ErrorPagePath().empty(); },
            kWaitMs * 3))
            << Log();
    }
    // The tab shows the series' current file: as its text, or loaded by the page.
    bool WaitForShownFile()
    {
        return QTest::qWaitFor([this] { return ShowsFile(); }, kWaitMs);
    }
    bool ShowsFile() const
    {
        const QUrl& url = browse->RequestedUrl();
        if (!Idle() || browse->State() != CBrowseView::kStateShowing)
            return false;
        if (browse->Showing() == CBrowseView::Shows::Text)
            return browse->TextView()->Path() == ShownFile() && browse->PageTrouble() == Trouble::None;
        return url.isLocalFile() && !loads.empty() && loads.back().first == url && loads.back().second;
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
    struct {
        std::mutex mutex;
        std::condition_variable changed;
        std::set<std::string> held; // the kinds of job stopped once
        int reached = 0;
        int released = 0;
    } gate;
};

// The renderer of a preview the page shows ends (killed, as the kernel ends one that
// runs out of memory): the page's place names the file, the status keeps its
// position, Find goes and Refresh XML comes; Refresh XML or First XML
// document loads the file again with a new renderer. A file gone from disk
// is named as one that cannot be shown.
TEST_F(FrameBrowseTest, APageWhoseRendererEndedSaysSoAndComesBackOnRequest)
{
    // A stylesheet of the user's: the page shows the file.
    doc->SetStylesheet(dir.write("look.css", "Invoices { color: red }").string(), "css");
    doc->Output().includeStylesheet = true;
    ASSERT_NO_FATAL_FAILURE(ShowPreview());
    ASSERT_EQ(browse->Showing(), CBrowseView::Shows::Page);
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

// What the text view of a file shows: its lines, as read for the window.
std::vector<std::string> Shown(CXmlTextView& text)
{
    std::vector<std::string> lines;
    for (const TextLine& line : text.VisibleLines())
        lines.push_back(line.text);
    return lines;
}

// The resident memory of this process, in bytes.
std::uint64_t Resident()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// An XML file of about `bytes`, written in blocks: the declaration, the
// root, numbered items, `nearEnd` in a note close to the end, the root's end.
void WriteLargeXml(const std::string& path, std::uint64_t bytes, const std::string& nearEnd)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<Invoices source=\"report\">\r\n";
    std::string block;
    char line[96];
    std::uint64_t written = 0;
    for (unsigned n = 0; written < bytes; ++n) {
        const int length = std::snprintf(line, sizeof line, "  <Item qty=\"%u\" price=\"1.25\">Bolt %09u</Item>\r\n",
                                         n % 9 + 1, n);
        block.append(line, static_cast<std::size_t>(length));
        if (block.size() >= (4u << 20)) {
            out << block;
            written += block.size();
            block.clear();
        }
    }
    out << block << "  <Note>" << nearEnd << "</Note>\r\n  <Item qty=\"1\">last item</Item>\r\n</Invoices>\r\n";
}

constexpr std::uint64_t kLargeFile = 64u << 20;

// A 64 MB preview is shown as its text: its first line at once, its last
// after Ctrl+End or the scroll bar's end; Find Next finds a text near its end
// and then reports nothing more; the view never holds the file.
TEST_F(FrameBrowseTest, ALargePreviewShowsItsFirstAndLastLinesAndFindsNearItsEnd)
{
    ASSERT_NO_FATAL_FAILURE(ShowPreview());
    ASSERT_EQ(browse->Showing(), CBrowseView::Shows::Text);
    const std::string file = ShownFile();
    WriteLargeXml(file, kLargeFile, "needle near the end");
    const std::uint64_t before = Resident();

    ASSERT_TRUE(Run(cmd::kFirstXmlDocument));
    CXmlTextView& text = *browse->TextView();
    ASSERT_EQ(text.Path(), file);
    ASSERT_TRUE(text.isVisible());
    ASSERT_FALSE(WebView()->isVisible());
    EXPECT_EQ(Status(), QStringLiteral("1 of  1"));
    // The first screen does not wait for the index.
    ASSERT_FALSE(Shown(text).empty());
    EXPECT_EQ(Shown(text).front(), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
    ASSERT_TRUE(QTest::qWaitFor([&] { return text.IsIndexComplete(); }, kWaitMs));
    const std::uint64_t lines = text.LineCount();
    ASSERT_GT(lines, 1000000u);

    struct Jump {
        const char* what;
        std::function<void()> go;
    };
    const Jump jumps[] = {
        {"Ctrl+End", [&] { QTest::keyClick(&text, Qt::Key_End, Qt::ControlModifier); }},
        {"the scroll bar's end",
         [&] { text.verticalScrollBar()->setValue(text.verticalScrollBar()->maximum()); }},
    };
    for (const Jump& jump : jumps) {
        SCOPED_TRACE(jump.what);
        QTest::keyClick(&text, Qt::Key_Home, Qt::ControlModifier);
        ASSERT_EQ(text.TopLine(), 0u);
        jump.go();
        const std::vector<TextLine> shown = text.VisibleLines();
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown.back().number, lines - 1);
        EXPECT_EQ(shown.back().text, "</Invoices>");
    }

    // Find from the top: the text near the end, selected and in view.
    GetFindState().findText = "NEEDLE NEAR";
    GetFindState().matchCase = false;
    GetFindState().searchDown = true;
    QTest::keyClick(&text, Qt::Key_Home, Qt::ControlModifier);
    browse->RestartSearch();
    const std::size_t boxes = messages->boxes().size();
    frame->UpdateCommands();
    ASSERT_TRUE(Run(cmd::kFindNext));
    ASSERT_TRUE(text.Selection().has_value());
    const std::vector<TextLine> found = text.VisibleLines();
    const auto holds = std::find_if(found.begin(), found.end(), [](const TextLine& line) {
        return line.text == "  <Note>needle near the end</Note>";
    });
    ASSERT_NE(holds, found.end());
    EXPECT_EQ(text.Selection()->first, holds->offset + 8);
    EXPECT_EQ(text.Selection()->second, holds->offset + 8 + 11);
    EXPECT_EQ(messages->boxes().size(), boxes);
    // Nothing more: "Finished searching.", the selection stays.
    ASSERT_TRUE(Run(cmd::kFindNext));
    ASSERT_EQ(messages->boxes().size(), boxes + 1);
    EXPECT_EQ(messages->boxes().back().stringId, 1258u);
    EXPECT_EQ(text.Selection()->first, holds->offset + 8);

    // Lines were read for the window only: far less than the file came in.
    // The address sanitizer's fake stacks of new threads and its quarantine
    // of freed blocks add tens of MB that do not grow with the file.
    if (!testsupport::kAddressSanitizer) {
        EXPECT_LT(Resident(), before + kLargeFile / 2) << "resident growth " << (Resident() - before);
    }
}

// A preview cut short on disk while it is shown (a large file cut to 1 MB):
// Ctrl+End finds it no longer as it was and the tab says so in the text's
// place instead of showing blank screens in the old scroll range; Refresh
// XML shows the file as it is now. A file gone from disk is named, with the
// reason it cannot be read.
TEST_F(FrameBrowseTest, APreviewChangedOnDiskWhileShownSaysSoAndRefreshShowsItAgain)
{
    ASSERT_NO_FATAL_FAILURE(ShowPreview());
    const std::string file = ShownFile();
    WriteLargeXml(file, 16u << 20, "end");
    ASSERT_TRUE(Run(cmd::kFirstXmlDocument));
    CXmlTextView& text = *browse->TextView();
    ASSERT_EQ(text.Path(), file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text.IsIndexComplete(); }, kWaitMs));
    ASSERT_GT(text.LineCount(), 100000u);

    std::filesystem::resize_file(file, 1u << 20);
    QTest::keyClick(&text, Qt::Key_End, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return browse->PageTrouble() == Trouble::FileChanged; }, kWaitMs))
        << "lines shown: " << Shown(text).size();
    EXPECT_TRUE(browse->TroubleMessage()->isVisible());
    EXPECT_FALSE(text.isVisible()) << "no blank screens of the file that was";
    const QString message = browse->TroubleMessage()->text();
    EXPECT_TRUE(message.contains(QStringLiteral("changed on disk"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("Refresh XML"))) << message.toStdString();
    EXPECT_TRUE(message.contains(PathToQString(file))) << message.toStdString();
    EXPECT_EQ(Status(), QStringLiteral("1 of  1"));
    EXPECT_FALSE(Offered(cmd::kFind)) << "nothing to search";
    EXPECT_TRUE(Offered(cmd::kRefreshXml));

    ASSERT_TRUE(Run(cmd::kRefreshXml));
    ASSERT_TRUE(WaitForShownFile());
    EXPECT_FALSE(browse->TroubleMessage()->isVisible());
    ASSERT_TRUE(text.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return text.IsIndexComplete(); }, kWaitMs));
    QTest::keyClick(&text, Qt::Key_End, Qt::ControlModifier);
    const std::vector<TextLine> last = text.VisibleLines();
    ASSERT_FALSE(last.empty());
    EXPECT_EQ(last.back().number, text.LineCount() - 1);
    EXPECT_EQ(last.back().offset + last.back().text.size(), 1u << 20) << "the file as it is now, to its end";
    EXPECT_FALSE(Offered(cmd::kRefreshXml));

    // Gone from disk: the next screen says the file changed, and Refresh
    // XML names it with the reason it cannot be read.
    ASSERT_TRUE(std::filesystem::remove(file));
    QTest::keyClick(&text, Qt::Key_Home, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([this] { return browse->PageTrouble() == Trouble::FileChanged; }, kWaitMs));
    ASSERT_TRUE(Run(cmd::kRefreshXml));
    ASSERT_EQ(browse->PageTrouble(), Trouble::LoadFailed);
    const QString refused = browse->TroubleMessage()->text();
    EXPECT_TRUE(refused.startsWith(QStringLiteral("Cannot show"))) << refused.toStdString();
    EXPECT_TRUE(refused.contains(PathToQString(file))) << refused.toStdString();
    EXPECT_TRUE(refused.endsWith(QString::fromStdString(": " + std::generic_category().message(ENOENT) + ".")))
        << refused.toStdString();
}

// A search of the text that is still under way when another file is shown
// (Next XML document from the search's own event loop) selects nothing in
// the file shown now, though the new file's view reads through an index at
// the old one's address with the old one's descriptor number, and holds
// the searched text at the same place.
TEST_F(FrameBrowseTest, ASearchOverTakenByAnotherFileSelectsNothingInIt)
{
    ASSERT_NO_FATAL_FAILURE(ShowPreview(true));
    CXmlFileSeries& series = frame->XmlFileSeries();
    const std::string first = series.MoveTo(0);
    const std::string second = series.MoveTo(1);
    for (const std::string& file : {first, second})
        WriteLargeXml(file, 24u << 20, "needle near the end");
    ASSERT_TRUE(Run(cmd::kFirstXmlDocument));
    CXmlTextView& text = *browse->TextView();
    ASSERT_EQ(text.Path(), first);
    bool moved = false;
    QTimer next;
    next.setInterval(0);
    QObject::connect(&next, &QTimer::timeout, [&] {
        if (!moved) {
            moved = true;
            frame->Action(cmd::kNextXmlDocument)->trigger();
        }
    });
    GetFindState().findText = "needle near";
    GetFindState().matchCase = false;
    GetFindState().searchDown = true;
    browse->RestartSearch();
    frame->UpdateCommands();
    next.start();
    ASSERT_TRUE(Run(cmd::kFindNext));
    next.stop();
    ASSERT_TRUE(moved);
    ASSERT_EQ(text.Path(), second);
    EXPECT_EQ(Status(), QStringLiteral("2 of  3"));
    EXPECT_FALSE(text.Selection().has_value()) << "a match of the first file selected in the second";
    EXPECT_LT(browse->LastSearchBytes(), (24u << 20)) << "the search went on after its file went";
}

// Calls back at every paint of the widgets it watches.
class PaintProbe final : public QObject {
public:
    explicit PaintProbe(std::function<void()> seen) : m_seen(std::move(seen)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            m_seen();
        return false;
    }

private:
    std::function<void()> m_seen;
};

// After each build the tab goes from the page that says the XML is being
// built to the file's text in one step: every time the tab paints with the
// text view in it, the text view covers the text's place and shows the
// screen it shows once all is read; never the tab's background around a
// view not yet laid out, nor a first line alone.
TEST_F(FrameBrowseTest, AfterABuildTheTextComesWithoutAnEmptyFrameBefore)
{
    ASSERT_NO_FATAL_FAILURE(ShowPreview());
    CXmlTextView& text = *browse->TextView();
    const QWidget* split = browse->findChild<QWidget*>(QStringLiteral("BrowseSplit"));
    ASSERT_NE(split, nullptr);
    struct Frame {
        QRect area; // the text view's, in the split
        std::size_t lines;
    };
    std::vector<Frame> frames;
    PaintProbe probe([&] {
        if (text.isVisible() && browse->Showing() == CBrowseView::Shows::Text)
            frames.push_back({text.geometry(), text.VisibleLines().size()});
    });
    browse->installEventFilter(&probe);
    text.viewport()->installEventFilter(&probe);
    for (int build = 1; build <= 2; ++build) {
        SCOPED_TRACE(build);
        // Another report: the XML is out of date, and Refresh XML builds it.
        ASSERT_NO_FATAL_FAILURE(OpenReport({{"INVOICE 100" + std::to_string(build) + " ACME & Sons",
                                             "  ITEM Widget       3    12.50", "  ITEM Gadget       1     4.00"}},
                                           "again" + std::to_string(build) + ".txt"));
        frame->UpdateCommands();
        frames.clear();
        ASSERT_TRUE(Run(cmd::kRefreshXml));
        ASSERT_TRUE(WaitForShownFile()) << Log();
        ASSERT_EQ(browse->Showing(), CBrowseView::Shows::Text);
        ASSERT_TRUE(QTest::qWaitFor([&] { return text.IsIndexComplete(); }, kWaitMs));
        const std::size_t screen = text.VisibleLines().size();
        ASSERT_GT(screen, 3u);
        ASSERT_FALSE(frames.empty()) << "the text was never painted";
        for (std::size_t i = 0; i < frames.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(frames[i].area, split->rect()) << "the text view not laid out where the text goes";
            EXPECT_EQ(frames[i].lines, screen) << "not the whole screen";
        }
    }
    browse->removeEventFilter(&probe);
    text.viewport()->removeEventFilter(&probe);
}

// The whole of a large preview selected (Ctrl+A) and copied with the
// window's Copy: the clipboard takes the file's first bytes up to the copy's
// bound, not the file, and the tab says that only a part was copied.
TEST_F(FrameBrowseTest, CopyOfAWholeLargePreviewTakesABoundedPieceAndSaysSo)
{
    ASSERT_NO_FATAL_FAILURE(ShowPreview());
    const std::string file = ShownFile();
    WriteLargeXml(file, 4 * CXmlTextView::kLargestCopy, "end");
    ASSERT_TRUE(Run(cmd::kFirstXmlDocument));
    CXmlTextView& text = *browse->TextView();
    ASSERT_EQ(text.Path(), file);
    ASSERT_TRUE(text.isVisible());
    EXPECT_FALSE(browse->StylesheetNotice()->isVisible());

    QTest::keyClick(&text, Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(text.Selection().has_value());
    EXPECT_EQ(text.Selection()->second - text.Selection()->first, std::filesystem::file_size(file));
    QApplication::clipboard()->clear();
    frame->UpdateCommands();
    ASSERT_TRUE(Run(cmd::kCopy));
    const QByteArray copied = QApplication::clipboard()->text().toUtf8();
    ASSERT_EQ(static_cast<std::uint64_t>(copied.size()), CXmlTextView::kLargestCopy);
    std::ifstream in(file, std::ios::binary);
    std::string head(CXmlTextView::kLargestCopy, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_TRUE(copied.toStdString() == head) << "not the file's first bytes";
    EXPECT_TRUE(browse->StylesheetNotice()->isVisible());
    const QString notice = browse->StylesheetNotice()->text();
    EXPECT_TRUE(notice.startsWith(QStringLiteral("Only the first 1.0 MB of the selection (4.0 MB) was copied to the "
                                                 "Clipboard")))
        << notice.toStdString();
}

// Whether the view's drawing shows any of the selection's colour: the
// selection is in view, across as well as down.
bool ShowsSelection(CXmlTextView& text)
{
    const QImage image = text.viewport()->grab().toImage();
    const QRgb highlight = text.palette().color(QPalette::Highlight).rgb();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == highlight)
                return true;
    return false;
}

// The line in view that holds the selection: its text as shown holds all of it.
std::optional<TextLine> LineShowingSelection(CXmlTextView& text)
{
    if (!text.Selection())
        return std::nullopt;
    const auto [from, to] = *text.Selection();
    for (const TextLine& line : text.VisibleLines())
        if (line.offset <= from && to <= line.offset + line.text.size())
            return line;
    return std::nullopt;
}

// A comment far longer than the part of a line the view shows, with the text
// sought early in it and at its end: Find Next shows the part of the line
// that holds each match, selected and in view, and then says that nothing
// more was found; going up comes back to the line's start.
TEST_F(FrameBrowseTest, AMatchBeyondTheShownPartOfALongLineIsShownWithThePartThatHoldsIt)
{
    ASSERT_NO_FATAL_FAILURE(ShowPreview());
    const std::string file = ShownFile();
    const std::string head = "<!-- a lantern at the start ";
    const std::string tail = " and a lantern at the end -->";
    constexpr std::size_t kComment = 18024;
    const std::string comment = head + std::string(kComment - head.size() - tail.size(), '.') + tail;
    ASSERT_GT(comment.size(), CXmlTextView::kShownLineBytes);
    const std::string before = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Invoices>\r\n  ";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << before << comment << "\r\n  <Item qty=\"1\">last item</Item>\r\n</Invoices>\r\n";
    }
    ASSERT_TRUE(Run(cmd::kFirstXmlDocument));
    CXmlTextView& text = *browse->TextView();
    ASSERT_EQ(text.Path(), file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text.IsIndexComplete(); }, kWaitMs));
    const std::uint64_t first = before.size() + head.find("lantern");
    const std::uint64_t last = before.size() + comment.size() - tail.size() + tail.find("lantern");

    GetFindState().findText = "LANTERN";
    GetFindState().matchCase = false;
    GetFindState().searchDown = true;
    browse->RestartSearch();
    std::size_t boxes = messages->boxes().size();
    struct Step {
        const char* what;
        bool down;
        std::uint64_t found;
    };
    const Step steps[] = {{"the first, at the line's start", true, first},
                          {"the last, beyond the part first shown", true, last},
                          {"back up to the first", false, first}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        GetFindState().searchDown = step.down;
        frame->UpdateCommands();
        ASSERT_TRUE(Run(cmd::kFindNext));
        ASSERT_EQ(messages->boxes().size(), boxes) << "the search found it";
        ASSERT_TRUE(text.Selection().has_value());
        EXPECT_EQ(text.Selection()->first, step.found);
        EXPECT_EQ(text.Selection()->second, step.found + 7);
        const std::optional<TextLine> line = LineShowingSelection(text);
        ASSERT_TRUE(line.has_value()) << "no line in view shows the selection";
        EXPECT_EQ(line->number, 2u);
        EXPECT_TRUE(ShowsSelection(text)) << "the selection is not drawn in view";
        if (step.found == last) {
            EXPECT_NE(line->text.find("lantern at the end -->"), std::string::npos);
            // Nothing more going down: "Finished searching.", the selection stays.
            ASSERT_TRUE(Run(cmd::kFindNext));
            ASSERT_EQ(messages->boxes().size(), boxes + 1);
            EXPECT_EQ(messages->boxes().back().stringId, 1258u);
            EXPECT_EQ(text.Selection()->first, last);
            boxes = messages->boxes().size();
        } else {
            EXPECT_EQ(line->text.rfind("  <!-- a lantern", 0), 0u) << "the line is shown from its start";
        }
    }
}

// A search in a file whose lines all fit across the view leaves the view
// without a horizontal scroll bar.
TEST_F(FrameBrowseTest, AFindLeavesNoHorizontalScrollBarWhereEveryLineFits)
{
    ASSERT_NO_FATAL_FAILURE(ShowPreview());
    ASSERT_EQ(browse->Showing(), CBrowseView::Shows::Text);
    CXmlTextView& text = *browse->TextView();
    ASSERT_TRUE(QTest::qWaitFor([&] { return text.IsIndexComplete(); }, kWaitMs));
    (void)text.viewport()->grab();
    QScrollBar* across = text.horizontalScrollBar();
    ASSERT_EQ(across->maximum(), 0) << "a line of the preview is wider than the view";

    GetFindState().findText = "invoice";
    GetFindState().matchCase = false;
    GetFindState().searchDown = true;
    browse->RestartSearch();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        frame->UpdateCommands();
        ASSERT_TRUE(Run(cmd::kFindNext));
        ASSERT_TRUE(text.Selection().has_value());
        (void)text.viewport()->grab();
        QApplication::processEvents();
        EXPECT_EQ(across->maximum(), 0);
        EXPECT_FALSE(across->isVisible());
        EXPECT_TRUE(ShowsSelection(text));
    }
}

// Ctrl+M into output mode with the Browse tab current gives the preview's
// text the keyboard: Ctrl+End, Ctrl+Home and Page Down move it at once,
// without a click first. On an X server the keys are the server's own.
TEST_F(FrameBrowseTest, CtrlMBackToThePreviewGivesItsTextTheKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(ShowPreview());
    const std::string file = ShownFile();
    WriteLargeXml(file, 1u << 20, "end");
    ASSERT_TRUE(Run(cmd::kFirstXmlDocument));
    CXmlTextView& text = *browse->TextView();
    ASSERT_EQ(text.Path(), file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return text.IsIndexComplete(); }, kWaitMs));
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    const char* xprobe = std::getenv("TARNWICK_XPROBE");
    const bool onX = xprobe && QGuiApplication::platformName() == QStringLiteral("xcb");
    // A key where the keyboard is, as a user's goes; then what it should do, within a bound.
    const auto press = [&](const char* chord, Qt::Key key, Qt::KeyboardModifiers modifiers,
                           const std::function<bool()>& done) {
        if (onX) {
            QProcess keys;
            keys.start(QString::fromLocal8Bit(xprobe), {QStringLiteral("key"), QString::fromLatin1(chord)});
            if (!keys.waitForFinished(10000) || keys.exitCode() != 0)
                return false;
        } else {
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : frame.get(), key, modifiers);
        }
        return QTest::qWaitFor(done, onX ? 10000 : 200);
    };
    const auto atEnd = [&] {
        const std::vector<TextLine> shown = text.VisibleLines();
        return !shown.empty() && shown.back().number + 1 == text.LineCount();
    };
    const auto browsing = [&] { return frame->View()->CurrentChild() == CKestraView::kBrowse; };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(press("ctrl+m", Qt::Key_M, Qt::ControlModifier, [&] { return !browsing(); }));
        ASSERT_TRUE(press("ctrl+m", Qt::Key_M, Qt::ControlModifier, browsing));
        ASSERT_TRUE(text.isVisible());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == frame.get(); }, kWaitMs));
        EXPECT_EQ(QApplication::focusWidget(), &text);

        EXPECT_TRUE(press("ctrl+End", Qt::Key_End, Qt::ControlModifier, atEnd)) << "Ctrl+End";
        EXPECT_TRUE(press("ctrl+Home", Qt::Key_Home, Qt::ControlModifier, [&] { return text.TopLine() == 0; }))
            << "Ctrl+Home";
        const auto page = static_cast<std::uint64_t>(text.LinesPerPage());
        EXPECT_TRUE(press("Page_Down", Qt::Key_PageDown, Qt::NoModifier, [&] { return text.TopLine() == page; }))
            << "Page Down";
        text.GoToStart();
    }
}

// A file that names a stylesheet of the user's is shown by the page, which
// applies it; beyond the size the page is given, the file is shown as its
// text with a line that says the stylesheet was not applied and why.
TEST_F(FrameBrowseTest, AFileWithAStylesheetIsShownByThePageUpToItsBound)
{
    const std::string css = dir.write("look.css", "Invoices { display: block; color: red }").string();
    doc->SetStylesheet(css, "css");
    doc->Output().includeStylesheet = true;
    ASSERT_NO_FATAL_FAILURE(ShowPreview(true));
    EXPECT_EQ(browse->Showing(), CBrowseView::Shows::Page);
    EXPECT_TRUE(WebView()->isVisible());
    EXPECT_FALSE(browse->TextView()->isVisible());
    EXPECT_FALSE(browse->StylesheetNotice()->isVisible());
    CXmlFileSeries& series = frame->XmlFileSeries();
    const std::string second = series.MoveTo(1);
    series.MoveFirst();
    const std::string written = ReadBytes(second);
    EXPECT_NE(written.find("<?xml-stylesheet"), std::string::npos);

    // Blanks after the root: the same XML, one byte beyond the bound.
    std::ofstream(second, std::ios::app | std::ios::binary)
        << std::string(CBrowseView::kLargestStyledFile + 1 - written.size(), ' ');
    ASSERT_TRUE(Run(cmd::kNextXmlDocument));
    EXPECT_EQ(browse->Showing(), CBrowseView::Shows::Text);
    EXPECT_EQ(browse->TextView()->Path(), second);
    EXPECT_TRUE(browse->TextView()->isVisible());
    ASSERT_TRUE(browse->StylesheetNotice()->isVisible());
    const QString notice = browse->StylesheetNotice()->text();
    EXPECT_TRUE(notice.contains(QStringLiteral("was not applied"))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(PathToQString(css))) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("2.0 MB"))) << notice.toStdString();
    EXPECT_EQ(Status(), QStringLiteral("2 of  3"));
    EXPECT_TRUE(Offered(cmd::kFind));

    // The other files show in the page as before.
    loads.clear();
    ASSERT_TRUE(Run(cmd::kPreviousXmlDocument));
    ASSERT_TRUE(WaitForShownFile());
    EXPECT_EQ(browse->Showing(), CBrowseView::Shows::Page);
    EXPECT_FALSE(browse->StylesheetNotice()->isVisible());
    EXPECT_FALSE(browse->TextView()->isVisible());
}

// A large preview that fails its check: the error page gives the reason and
// the error line with its neighbours, not the whole file, and the file's
// text below it stands at the error line, marked. Processing instructions
// ahead of the root make it large: 15 MB of them, within the 16 MB the check
// reads of a file's start, so that the error told is the file's own, deep in
// it.
TEST_F(FrameBrowseTest, ALargeInvalidPreviewsErrorPageGivesItsLineAndTheTextOpensThere)
{
    const std::string dtd = dir.write("orders.dtd", "<!ELEMENT Invoices (Nothing)>\n<!ELEMENT Nothing EMPTY>\n").string();
    ASSERT_NO_FATAL_FAILURE(ShowLargeInvalidPreview(dtd));
    const std::string page = browse->ErrorPagePath();
    const XmlParseError* failure = frame->XmlFileSeries().GetFailure(0);
    ASSERT_NE(failure, nullptr);
    // Deep in the file, far beyond what a page lists in reasonable time.
    ASSERT_GT(failure->line, 100000) << failure->reason;
    EXPECT_NE(failure->reason.find("Invoices"), std::string::npos) << "the file's own error: " << failure->reason;
    EXPECT_EQ(browse->Showing(), CBrowseView::Shows::PageAndText);
    EXPECT_TRUE(WebView()->isVisible());

    const std::string html = ReadBytes(page);
    EXPECT_LT(html.size(), 64u * 1024) << "the page lists the lines around the error only";
    char number[32];
    std::snprintf(number, sizeof number, "%06ld: ", failure->line);
    EXPECT_NE(html.find("<span class=\"highlight\">" + std::string(number)), std::string::npos) << html.substr(0, 4000);
    std::snprintf(number, sizeof number, "%06ld: ", failure->line - 1);
    EXPECT_NE(html.find(number), std::string::npos) << "its neighbours";
    EXPECT_NE(html.find("Error on line " + std::to_string(failure->line)), std::string::npos);

    CXmlTextView& text = *browse->TextView();
    ASSERT_TRUE(text.isVisible());
    EXPECT_EQ(text.Path(), ShownFile());
    ASSERT_TRUE(text.MarkedLine().has_value());
    EXPECT_EQ(*text.MarkedLine(), static_cast<std::uint64_t>(failure->line - 1));
    // In view as soon as the index has reached it.
    const auto inView = [&] {
        const std::vector<TextLine> shown = text.VisibleLines();
        return std::any_of(shown.begin(), shown.end(), [&](const TextLine& l) { return l.number == *text.MarkedLine(); });
    };
    EXPECT_TRUE(QTest::qWaitFor(inView, kWaitMs));
    ASSERT_TRUE(QTest::qWaitFor([&] { return loads.size() > 0 && loads.back().first.isLocalFile(); }, kWaitMs));
}

// An invoice that lacks a child its DTD asks for is marked at its end tag,
// on the error page and in the file's text, with what it was to hold and
// what it held: not where the streamed check had read to by then, lines
// further on in a later invoice.
TEST_F(FrameBrowseTest, AnInvoiceLackingAChildIsMarkedAtItsEndTag)
{
    const std::string dtd = dir.write("orders.dtd", "<!ELEMENT Invoices (Invoice*)>\n"
                                                    "<!ATTLIST Invoices source CDATA #IMPLIED>\n"
                                                    "<!ELEMENT Invoice (Customer, Item, Item+)>\n"
                                                    "<!ATTLIST Invoice number CDATA #IMPLIED>\n"
                                                    "<!ELEMENT Customer (#PCDATA)>\n"
                                                    "<!ELEMENT Item (#PCDATA)>\n"
                                                    "<!ATTLIST Item qty CDATA #IMPLIED price CDATA #IMPLIED>\n")
                                .string();
    // Invoice 3501, late in the file, has one item, not two or more.
    std::vector<int> items(3000, 2);
    items[2500] = 1;
    ASSERT_NO_FATAL_FAILURE(ShowLargeInvalidPreview(dtd, items));
    const XmlParseError* failure = frame->XmlFileSeries().GetFailure(0);
    ASSERT_NE(failure, nullptr);
    EXPECT_EQ(failure->reason, "Element Invoice content does not follow the DTD, expecting (Customer , Item , Item+), "
                               "got (Customer Item )");
    // That invoice's end tag, found in the written file.
    std::ifstream written(ShownFile(), std::ios::binary);
    std::string text;
    long endTag = 0;
    bool within = false;
    for (long number = 1; endTag == 0 && std::getline(written, text); ++number) {
        within = within || text.find("<Invoice number=\"3501\"") != std::string::npos;
        if (within && text == "  </Invoice>\r")
            endTag = number;
    }
    ASSERT_GT(endTag, 100000);
    EXPECT_EQ(failure->line, endTag) << failure->reason;
    EXPECT_EQ(failure->srcText, "  </Invoice>");

    char number[32];
    std::snprintf(number, sizeof number, "%06ld: ", endTag);
    const std::string html = ReadBytes(browse->ErrorPagePath());
    EXPECT_NE(html.find("<span class=\"highlight\">" + std::string(number) + "  &lt;/Invoice&gt;</span>"),
              std::string::npos)
        << html.substr(0, 4000);
    CXmlTextView& view = *browse->TextView();
    ASSERT_TRUE(view.isVisible());
    ASSERT_TRUE(view.MarkedLine().has_value());
    EXPECT_EQ(*view.MarkedLine(), static_cast<std::uint64_t>(endTag - 1));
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
    apptest::AnswerMessageBoxes answer([&](unsigned id) {
        seen[id] = {Status(),
                    Offered(cmd::kFirstXmlDocument),
                    Offered(cmd::kLastXmlDocument),
                    Offered(cmd::kFind),
                    CancelButtonVisible(),
                    engine->GetCurrentJob() != nullptr,
                    browse->RequestedUrl()};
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

// Ctrl+M back to the Browse tab after a report was loaded (File > Load
// Report leaves output mode): the tab builds the new report's tables and
// then its preview, and the text shown at the end takes the keys without a
// click first, as after Ctrl+M without a build. Under the X server tests the
// keys are the server's own.
TEST_F(FrameBrowseTest, CtrlMAfterLoadingAReportGivesTheBuiltTextTheKeyboard)
{
    ASSERT_NO_FATAL_FAILURE(ShowPreview());
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    CXmlTextView& text = *browse->TextView();
    const auto browsing = [&] { return frame->View()->CurrentChild() == CKestraView::kBrowse; };
    const auto atEnd = [&] {
        const std::vector<TextLine> shown = text.VisibleLines();
        return !shown.empty() && shown.back().number + 1 == text.LineCount();
    };
    for (int load = 1; load <= 2; ++load) {
        SCOPED_TRACE(load);
        ASSERT_NO_FATAL_FAILURE(LoadReport(200 * load, "loaded" + std::to_string(load) + ".txt"));
        ASSERT_TRUE(PressKey("ctrl+m", Qt::Key_M, Qt::ControlModifier, browsing));
        ASSERT_TRUE(WaitForShownFile()) << Log();
        ASSERT_EQ(browse->Showing(), CBrowseView::Shows::Text);
        ASSERT_TRUE(text.isVisible());
        ASSERT_TRUE(QTest::qWaitFor([&] { return text.IsIndexComplete(); }, kWaitMs));
        const auto page = static_cast<std::uint64_t>(text.LinesPerPage());
        ASSERT_GT(text.LineCount(), 3 * page) << "a file of several screens";
        ASSERT_EQ(text.TopLine(), 0u);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == frame.get(); }, kWaitMs));
        EXPECT_EQ(QApplication::focusWidget(), &text)
            << "the keyboard is with " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");

        EXPECT_TRUE(PressKey("Page_Down", Qt::Key_PageDown, Qt::NoModifier, [&] { return text.TopLine() == page; }))
            << "Page Down";
        EXPECT_TRUE(PressKey("ctrl+End", Qt::Key_End, Qt::ControlModifier, atEnd)) << "Ctrl+End";
    }
}

// With the Browse tab current and the keyboard in the preview's text (a
// click in it), the text goes while the tab rebuilds or reloads it and comes
// back with the keyboard: Page Down and Ctrl+End sent to the window, without
// a click, move it. Rebuilt by Output > Options with new processing
// instructions (the real dialog, OK clicked), and loaded again by Refresh
// XML once the tab said the file changed on disk. Under the X server tests
// the click and the keys are the server's own.
TEST_F(FrameBrowseTest, TheTextBackAfterItsTabWasRebuiltOrReloadedTakesTheKeyboard)
{
    CXmlTextView& text = *browse->TextView();
    int options = 0;
    outputPrompts.editOptions = [&] {
        COutputOptionsDlg dialog(frame.get(), *doc, nullptr, nullptr);
        auto* ok = dialog.findChild<QPushButton*>(ControlName(kIdOk));
        auto* include = dialog.findChild<QCheckBox*>(ControlName(COutputOptionsDlg::kIdIncludePI));
        auto* instructions = dialog.findChild<QPlainTextEdit*>(ControlName(COutputOptionsDlg::kIdPIText));
        if (!ok || !include || !instructions)
            return false;
        QTimer::singleShot(0, &dialog, [&] {
            if (!QTest::qWaitFor([&] { return dialog.isActiveWindow(); }, kWaitMs))
                return;
            if (!include->isChecked())
                include->click();
            instructions->setPlainText(QStringLiteral("<?page round=\"%1\"?>").arg(++options));
            if (!ClickIn(*ok))
                ok->click();
        });
        // Bounded: a dialog that stays (a message of its own) ends the round.
        QTimer::singleShot(kWaitMs, &dialog, &QDialog::reject);
        return dialog.exec() == QDialog::Accepted;
    };
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"Output > Options, new processing instructions, OK",
         [&] {
             ASSERT_TRUE(Run(cmd::kOutputOptions));
             ASSERT_EQ(doc->Output().processingInstructions, "<?page round=\"" + std::to_string(options) + "\"?>");
             // The window manager's part, which the offscreen platform has none
             // of: the window the dialog was over is active again.
             if (!XProbe())
                 frame->activateWindow();
         }},
        {"Refresh XML on a preview changed on disk",
         [&] {
             const std::string file = ShownFile();
             std::filesystem::resize_file(file, std::filesystem::file_size(file) * 2 / 3);
             ASSERT_TRUE(PressKey("ctrl+End", Qt::Key_End, Qt::ControlModifier,
                                  [&] { return browse->PageTrouble() == Trouble::FileChanged; }))
                 << "the tab did not say the file changed";
             ASSERT_FALSE(text.isVisible());
             frame->UpdateCommands();
             ASSERT_TRUE(Run(cmd::kRefreshXml));
         }},
    };
    // Invoices enough for several screens of text.
    LargeInvoiceReport(std::vector<int>(150, 4));
    bool wasOpen = false;
    ASSERT_TRUE(files.OpenCurrentFile(dir.file("report.txt").string(), wasOpen));
    InvoiceElements(elements);
    frame->SwitchMode(1, 1);
    ASSERT_TRUE(WaitForShownFile()) << Log();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    const auto atEnd = [&] {
        const std::vector<TextLine> shown = text.VisibleLines();
        return !shown.empty() && shown.back().number + 1 == text.LineCount();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(browse->Showing(), CBrowseView::Shows::Text);
        ASSERT_TRUE(QTest::qWaitFor([&] { return text.IsIndexComplete(); }, kWaitMs));
        text.GoToStart();
        const auto page = static_cast<std::uint64_t>(text.LinesPerPage());
        ASSERT_GT(text.LineCount(), 3 * page) << "a file of several screens";
        ASSERT_TRUE(ClickIn(*text.viewport()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &text; }, kWaitMs)) << FocusName();
        ASSERT_TRUE(PressKey("Page_Down", Qt::Key_PageDown, Qt::NoModifier, [&] { return text.TopLine() == page; }))
            << "Page Down before";

        frame->UpdateCommands();
        ASSERT_NO_FATAL_FAILURE(c.act());
        ASSERT_TRUE(WaitForShownFile()) << Log();
        ASSERT_EQ(browse->Showing(), CBrowseView::Shows::Text);
        ASSERT_TRUE(text.isVisible());
        ASSERT_TRUE(QTest::qWaitFor([&] { return text.IsIndexComplete(); }, kWaitMs));
        ASSERT_EQ(frame->View()->CurrentChild(), CKestraView::kBrowse);
        ASSERT_GT(text.LineCount(), 3 * page);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == frame.get(); }, kWaitMs));
        EXPECT_EQ(QApplication::focusWidget(), &text) << "the keyboard is with " << FocusName();

        const std::uint64_t top = text.TopLine();
        EXPECT_TRUE(PressKey("Page_Down", Qt::Key_PageDown, Qt::NoModifier, [&] { return text.TopLine() == top + page; }))
            << "Page Down after; the keyboard is with " << FocusName();
        EXPECT_TRUE(PressKey("ctrl+End", Qt::Key_End, Qt::ControlModifier, atEnd))
            << "Ctrl+End after; the keyboard is with " << FocusName();
    }
    outputPrompts.editOptions = nullptr;
}

// While the preview is built, and while the tables of a report just loaded
// are built before it, the tab says the XML is being built at every update
// of the window: never that there is no XML. Each job is held on its worker
// while the window updates its views; both after Ctrl+M back to the tab and
// after Output Options > OK, each of which starts a build.
TEST_F(FrameBrowseTest, WhileThePreviewIsBuiltEveryUpdateSaysItIsBeingBuilt)
{
    struct Case {
        const char* what;
        std::function<void()> act;
        int jobs; // the jobs at least before the preview is shown
    };
    int report = 0;
    const Case cases[] = {
        {"Ctrl+M after a report was loaded",
         [&] {
             ASSERT_NO_FATAL_FAILURE(LoadReport(300, "building" + std::to_string(++report) + ".txt"));
             ASSERT_TRUE(Run(cmd::kToggleMode));
         },
         1},
        {"Output Options > OK",
         [&] {
             outputPrompts.optionsAnswer = true;
             ASSERT_TRUE(Run(cmd::kOutputOptions));
         },
         1},
    };
    ASSERT_NO_FATAL_FAILURE(ShowPreview());
    const QUrl building = CBrowseView::PageUrl(CBrowseView::kPageBuilding);
    const QUrl noXml = CBrowseView::PageUrl(CBrowseView::kPageNoXml);
    std::vector<QUrl> whileBusy; // what the tab stood for at each update while a job ran
    const QMetaObject::Connection watch = QObject::connect(frame.get(), &CMainFrame::viewsUpdated, [&] {
        if (!Idle())
            whileBusy.push_back(browse->RequestedUrl());
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(frame->View()->CurrentChild(), CKestraView::kBrowse);
        whileBusy.clear();
        CloseGate();
        frame->UpdateCommands();
        ASSERT_NO_FATAL_FAILURE(c.act());
        // Each job that comes (the report's tables, when a job of their own
        // builds them; the XML) is held while the window updates its views.
        int held = 0;
        for (;;) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return JobsAtTheGate() > held || ShowsFile(); }, kWaitMs)) << Log();
            if (JobsAtTheGate() == held)
                break;
            SCOPED_TRACE(++held);
            // An update while the job runs (the document's, a command's).
            frame->UpdateAllViews();
            EXPECT_EQ(browse->RequestedUrl(), building) << browse->RequestedUrl().toString().toStdString();
            EXPECT_EQ(Status(), QString());
            LetGo(held);
        }
        OpenGate();
        EXPECT_GE(held, c.jobs);
        EXPECT_EQ(Status(), QStringLiteral("1 of  1"));
        ASSERT_FALSE(whileBusy.empty());
        for (const QUrl& url : whileBusy)
            EXPECT_NE(url, noXml) << "the tab said there is no XML while it was being built";
    }
    QObject::disconnect(watch);
}

// The preview holds any letter (its element names come from a UTF-8 DTD):
// Edit > Find of a Greek letter, Match Case off, finds each of its cases, as
// it is typed; with Match Case, only itself. The report view, which holds
// Windows-1252 text only, still finds no such letter and says so.
TEST_F(FrameBrowseTest, FindOfAGreekLetterInThePreviewFindsItInEitherCase)
{
    ASSERT_NO_FATAL_FAILURE(ShowPreview());
    // The preview as a DTD of Greek names makes it: ΣΥΝΟΛΟ > Πελάτης.
    const std::string file = ShownFile();
    {
        const std::string root = "\xCE\xA3\xCE\xA5\xCE\x9D\xCE\x9F\xCE\x9B\xCE\x9F";
        const std::string customer = "\xCE\xA0\xCE\xB5\xCE\xBB\xCE\xAC\xCF\x84\xCE\xB7\xCF\x82";
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<" << root << ">\r\n";
        for (const char* name : {"ACME", "Beta", "Gamma"})
            out << "  <" << customer << ">" << name << "</" << customer << ">\r\n";
        out << "</" << root << ">\r\n";
    }
    ASSERT_TRUE(Run(cmd::kFirstXmlDocument));
    ASSERT_EQ(browse->Showing(), CBrowseView::Shows::Text);
    ASSERT_EQ(browse->TextView()->Path(), file);
    CXmlTextView& text = *browse->TextView();
    const std::string written = ReadBytes(ShownFile());
    const std::string capital = "\xCE\xA3", final = "\xCF\x82", small = "\xCF\x83";
    ASSERT_NE(written.find(capital), std::string::npos) << written;
    ASSERT_NE(written.find(final), std::string::npos) << written;
    ASSERT_EQ(written.find(small), std::string::npos) << written;
    // Where each sigma is, in the order of the file.
    std::vector<std::uint64_t> sigmas;
    for (std::size_t at = 0; (at = std::min(written.find(capital, at), written.find(final, at))) != std::string::npos;
         at += 2)
        sigmas.push_back(at);
    ASSERT_GE(sigmas.size(), 4u);

    frame->UpdateCommands();
    ASSERT_TRUE(Run(cmd::kFind));
    CObFindReplaceDialog* dialog = GetFindReplaceDialog();
    ASSERT_NE(dialog, nullptr);
    const auto button = [&](int id) { return dialog->findChild<QPushButton*>(QString::number(id)); };
    dialog->Combo()->setEditText(QString::fromUtf8(small.c_str()));
    dialog->findChild<QCheckBox*>(QString::number(findid::kMatchCase))->setChecked(false);
    const std::size_t boxes = messages->boxes().size();
    for (std::size_t n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        button(n == 0 ? findid::kFindFirst : findid::kFindNext)->click();
        ASSERT_EQ(messages->boxes().size(), boxes) << "Finished searching.";
        ASSERT_TRUE(text.Selection().has_value());
        EXPECT_EQ(text.Selection()->first, sigmas[n]);
        EXPECT_EQ(text.Selection()->second, sigmas[n] + 2);
    }
    // F3 repeats it.
    frame->UpdateCommands();
    ASSERT_TRUE(Run(cmd::kFindNext));
    EXPECT_EQ(text.Selection()->first, sigmas[3]);

    // With Match Case: no small sigma is written.
    dialog->findChild<QCheckBox*>(QString::number(findid::kMatchCase))->setChecked(true);
    button(findid::kFindFirst)->click();
    ASSERT_EQ(messages->boxes().size(), boxes + 1);
    EXPECT_EQ(messages->boxes().back().stringId, 1258u);

    // The report view: no report holds the letter.
    ASSERT_TRUE(Run(cmd::kToggleMode));
    ASSERT_EQ(frame->View()->CurrentChild(), CKestraView::kReport);
    dialog = GetFindReplaceDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<QCheckBox*>(QString::number(findid::kMatchCase))->setChecked(false);
    button(findid::kFindNext)->click();
    ASSERT_EQ(messages->boxes().size(), boxes + 2);
    EXPECT_EQ(messages->boxes().back().stringId, 1258u);
    // F3 repeats it there, and says so as well.
    frame->UpdateCommands();
    ASSERT_TRUE(Run(cmd::kFindNext)) << "F3 is not offered";
    ASSERT_EQ(messages->boxes().size(), boxes + 3);
    EXPECT_EQ(messages->boxes().back().stringId, 1258u);
    DestroyFindReplaceDialog();
    GetFindState() = COV_FIND_STATE{};
}

// A report's Find of a text Windows-1252 lacks says "Finished searching."
// and is the text sought from then on, whatever the preview was searched for
// before it (a text no report holds either, or one the report holds): the
// dialog opens again with it, and its Find Next and F3 in the report say
// "Finished searching." again and select nothing, rather than seek the
// older text.
TEST_F(FrameBrowseTest, AReportFindOfATextWindows1252LacksIsTheOneSoughtFromThenOn)
{
    struct Forget {
        ~Forget()
        {
            DestroyFindReplaceDialog();
            GetFindState() = COV_FIND_STATE{};
            GetFindHistory() = CStringHistory{};
        }
    } forget;
    ASSERT_NO_FATAL_FAILURE(ShowPreview());
    // The report loaded as File > Load Report loads one: the report view holds its pages.
    ASSERT_TRUE(frame->LoadReport(dir.file("report.txt").string()));
    ASSERT_TRUE(Run(cmd::kToggleMode));
    const QString greek = QString::fromUtf8("\u03c3\u03cd\u03bd\u03bf\u03bb\u03bf");
    struct Case {
        const char* what;
        QString older;
        bool inPreview;
    };
    const Case cases[] = {
        {"after a Cyrillic text", QString::fromUtf8("\u0421\u0427\u0401\u0422"), false},
        {"after a text the report holds", QStringLiteral("Item"), true},
    };
    // The report view's selection (none while it is not there).
    const auto selection = [this] {
        std::array<int, 6> box{};
        if (auto* report = qobject_cast<CGViewWnd*>(frame->View()->ChildAt(CKestraView::kReport)))
            report->GetSelection(box[0], box[1], box[2], box[3], box[4], box[5]);
        return box;
    };
    const auto button = &apptest::FindButton;
    // Edit > Find: the dialog, opened anew.
    const auto openFind = [&] {
        frame->UpdateCommands();
        ASSERT_TRUE(Run(cmd::kFind));
        ASSERT_NE(GetFindReplaceDialog(), nullptr);
    };
    const auto closeFind = &apptest::CloseFind;
    const auto saidFinished = [&](std::size_t boxes) { apptest::ExpectFinishedSearching(*messages, boxes); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(frame->View()->CurrentChild(), CKestraView::kBrowse);
        ASSERT_TRUE(WaitForShownFile()) << Log();
        ASSERT_NO_FATAL_FAILURE(openFind());
        GetFindReplaceDialog()->Combo()->setEditText(c.older);
        std::size_t boxes = messages->boxes().size();
        button(findid::kFindFirst)->click();
        ASSERT_EQ(messages->boxes().size(), boxes + (c.inPreview ? 0 : 1));
        ASSERT_NO_FATAL_FAILURE(closeFind());

        ASSERT_TRUE(Run(cmd::kToggleMode));
        ASSERT_EQ(frame->View()->CurrentChild(), CKestraView::kReport);
        ASSERT_NE(qobject_cast<CGViewWnd*>(frame->View()->ChildAt(CKestraView::kReport)), nullptr);
        const std::array<int, 6> before = selection();
        ASSERT_NO_FATAL_FAILURE(openFind());
        EXPECT_EQ(GetFindReplaceDialog()->Combo()->currentText().toStdString(), c.older.toStdString());
        GetFindReplaceDialog()->Combo()->setEditText(greek);
        boxes = messages->boxes().size();
        button(findid::kFindFirst)->click();
        saidFinished(boxes);
        EXPECT_EQ(selection(), before);
        ASSERT_NO_FATAL_FAILURE(closeFind());

        ASSERT_NO_FATAL_FAILURE(openFind());
        EXPECT_EQ(GetFindReplaceDialog()->Combo()->currentText().toStdString(), greek.toStdString())
            << "the older text came back";
        boxes = messages->boxes().size();
        button(findid::kFindNext)->click();
        saidFinished(boxes);
        EXPECT_EQ(selection(), before) << "Find Next selected a text";
        ASSERT_NO_FATAL_FAILURE(closeFind());

        frame->UpdateCommands();
        const std::array<int, 6> beforeF3 = selection();
        boxes = messages->boxes().size();
        const bool offered = Run(cmd::kFindNext);
        EXPECT_TRUE(offered) << "F3 is not offered";
        if (offered) {
            saidFinished(boxes);
            EXPECT_EQ(selection(), beforeF3) << "F3 selected a text";
        }

        ASSERT_TRUE(Run(cmd::kToggleMode));
    }
}

} // namespace
