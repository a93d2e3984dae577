// Printing report pages and the selection to a PDF file, the print job with
// its status window and Cancel, print directly, and the print preview's
// window of pages; the Print dialog's printing to a file, a job with no page,
// file names of the longest length, and the status window's texts.

#include "CompletionRecorder.h"
#include "ViewFixture.h"

#include "buildengine/BuildProgress.h"
#include "core/ExternalFile.h"
#include "dialogbase/DialogIds.h"
#include "dialogbase/PrintingDialog.h"
#include "inputui/PrintSettings.h"
#include "inputui/ReportCommandIds.h"
#include "tests/support/CutTexts.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QRegularExpression>

#include <csignal>
#include <filesystem>
#include <future>
#include <sys/resource.h>

namespace {

class ReportPrintTest : public ViewFixture {
protected:
    void TearDown() override
    {
        GetPrintSettings().ResetHooks();
        GetPrintSettings().Reset();
        ViewFixture::TearDown();
    }
    // What a print job's status window showed, page by page; onPage runs as
    // each page is announced, while the job runs.
    struct StatusWatch {
        std::vector<QString> pages;
        QString title, document, port;
        bool mainEnabledWhilePrinting = true;
        std::function<void(CObPrintingDialog&, unsigned long)> onPage;
    };
    // Watches for the status window of the next job and records what it shows.
    void Watch(StatusWatch& watch)
    {
        auto* poll = new QTimer(view.get());
        poll->setInterval(0);
        QObject::connect(poll, &QTimer::timeout, [this, &watch, poll] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* status = qobject_cast<CObPrintingDialog*>(top);
                if (!status || status->property("watched").toBool())
                    continue;
                status->setProperty("watched", true);
                watch.title = status->windowTitle();
                watch.document = status->findChild<QLabel*>(ControlName(printingid::kDocument))->text();
                watch.port = status->findChild<QLabel*>(ControlName(printingid::kPort))->text();
                QObject::connect(status, &CObPrintingDialog::pageShown, [this, &watch, status](unsigned long page) {
                    watch.pages.push_back(status->findChild<QLabel*>(ControlName(printingid::kPage))->text());
                    watch.mainEnabledWhilePrinting = watch.mainEnabledWhilePrinting && view->window()->isEnabled();
                    if (watch.onPage)
                        watch.onPage(*status, page);
                });
                poll->stop();
            }
        });
        poll->start();
    }
    // Files in the test folder other than the report.
    std::vector<std::string> FilesBeside(const std::string& report) const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.is_regular_file() && entry.path() != std::filesystem::path(report))
                names.push_back(entry.path().filename().string());
        return names;
    }
    int PdfPages(const std::string& path) const
    {
        const QByteArray pdf = QByteArray::fromStdString(testsupport::readFile(path));
        static const QRegularExpression page(QStringLiteral("/Type\\s*/Page[^s]"));
        return static_cast<int>(QString::fromLatin1(pdf).count(page));
    }
    bool PrintTo(const std::string& path, int from, int to, bool selection)
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(path));
        return view->PrintReport(printer, from, to, selection);
    }
};

TEST_F(ReportPrintTest, TwoPagesGiveTwoSheets)
{
    Open(MakeReport(5, 20));
    const std::string pdf = dir.file("two.pdf").string();
    ASSERT_TRUE(PrintTo(pdf, 2, 3, false));
    EXPECT_EQ(view->LastPrintedPages(), (std::vector<int>{2, 3}));
    EXPECT_EQ(PdfPages(pdf), 2);
}

TEST_F(ReportPrintTest, AJobShowsEachPageInItsStatusWindowWithTheMainWindowDisabled)
{
    const std::string report = MakeReport(50, 3, "fifty.txt");
    Open(report);
    StatusWatch watch;
    Watch(watch);
    const std::string pdf = dir.file("fifty.pdf").string();
    ASSERT_TRUE(PrintTo(pdf, 1, 50, false));
    EXPECT_EQ(PdfPages(pdf), 50);
    ASSERT_EQ(watch.pages.size(), 50u);
    EXPECT_EQ(watch.pages.front(), "Page 1");
    EXPECT_EQ(watch.pages.back(), "Page 50");
    EXPECT_EQ(watch.title, QApplication::applicationDisplayName());
    EXPECT_EQ(watch.document, "fifty.txt") << "the job is named after the report's file";
    EXPECT_EQ(watch.port, "to fifty.pdf");
    EXPECT_FALSE(watch.mainEnabledWhilePrinting);
    EXPECT_TRUE(view->window()->isEnabled());
    EXPECT_EQ(FilesBeside(report), (std::vector<std::string>{"fifty.pdf"})) << "no spool file is left";
    bool statusGone = true;
    for (QWidget* top : QApplication::topLevelWidgets())
        statusGone = statusGone && !qobject_cast<CObPrintingDialog*>(top);
    EXPECT_TRUE(statusGone);
}

// The status window names the report by its file, whose name is UTF-8 and
// may look like markup: shown as it stands, never drawn as rich text.
TEST_F(ReportPrintTest, TheStatusWindowShowsTheReportsNameAsItStands)
{
    const std::string name = "<b>b\u00e9g<b>.txt";
    Open(MakeReport(2, 3, name));
    StatusWatch watch;
    Watch(watch);
    Qt::TextFormat format = Qt::AutoText;
    watch.onPage = [&](CObPrintingDialog& status, unsigned long) {
        format = status.findChild<QLabel*>(ControlName(printingid::kDocument))->textFormat();
    };
    ASSERT_TRUE(PrintTo(dir.file("named.pdf").string(), 1, 2, false));
    EXPECT_EQ(watch.document, QString::fromUtf8(name)) << watch.document.toStdString();
    EXPECT_EQ(format, Qt::PlainText);
}

// The file a job writes is put in place whole, yet made as any new file is:
// its permissions are the ones the user's file mask gives, not a temporary
// file's owner-only ones.
TEST_F(ReportPrintTest, APrintedFileHasTheUsualPermissionsOfANewFile)
{
    Open(MakeReport(2, 3));
    const std::string pdf = dir.file("shared.pdf").string();
    ASSERT_TRUE(PrintTo(pdf, 1, 2, false));
    const auto plain = dir.write("plain.txt", "x");
    EXPECT_EQ(std::filesystem::status(pdf).permissions(), std::filesystem::status(plain).permissions());
}

// File names are UTF-8, whatever the report's own text is: the job carries the
// name as it is spelled, letters outside Windows-1252 included.
TEST_F(ReportPrintTest, AJobIsNamedAfterTheReportsFileAsItIsSpelled)
{
    const QString name = QString::fromUtf8("Gr\u00f6\u00dfe \u03a9.txt");
    Open(MakeReport(2, 3, name.toStdString()));
    StatusWatch watch;
    Watch(watch);
    ASSERT_TRUE(PrintTo(dir.file("named.pdf").string(), 1, 2, false));
    EXPECT_EQ(watch.document, name);
}

TEST_F(ReportPrintTest, CancelInTheStatusWindowAbortsTheJobAfterThePageInHand)
{
    const std::string report = MakeReport(50, 3);
    Open(report);
    // A file printed before: an aborted job must leave it as it was.
    const std::string pdf = dir.write("earlier.pdf", "earlier content").string();
    StatusWatch watch;
    watch.onPage = [](CObPrintingDialog& status, unsigned long page) {
        if (page == 3)
            status.findChild<QPushButton*>(ControlName(printingid::kCancel))->click();
    };
    Watch(watch);
    EXPECT_FALSE(PrintTo(pdf, 1, 50, false));
    EXPECT_EQ(view->LastPrintedPages(), (std::vector<int>{1, 2, 3})) << "no page after the cancel";
    EXPECT_EQ(watch.pages.size(), 3u);
    EXPECT_TRUE(view->window()->isEnabled());
    EXPECT_EQ(testsupport::readFile(pdf), "earlier content");
    EXPECT_EQ(FilesBeside(report), (std::vector<std::string>{"earlier.pdf"}));

    // Esc (the window's reject) cancels too; no file is made where there was none.
    StatusWatch esc;
    esc.onPage = [](CObPrintingDialog& status, unsigned long) { status.reject(); };
    Watch(esc);
    const std::string fresh = dir.file("fresh.pdf").string();
    EXPECT_FALSE(PrintTo(fresh, 1, 50, false));
    EXPECT_EQ(view->LastPrintedPages(), (std::vector<int>{1}));
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

// The report's Print dialog offers printing to a file, as the table's does:
// the user picks it, names the file, and the report is printed there.
TEST_F(ReportPrintTest, ThePrintDialogPrintsToAFileTheUserNames)
{
    Open(MakeReport(3, 4));
    const QString pdf = QString::fromStdString(dir.file("chosen.pdf").string());
    bool offered = false, accepted = false;
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        auto* dialog = qobject_cast<QPrintDialog*>(modal);
        auto* printers = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("printers")) : nullptr;
        auto* file = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("filename")) : nullptr;
        // Qt's own entry, not a printer that happens to be named PDF.
        const int toFile = printers ? printers->findText(QStringLiteral("Print to File (PDF)")) : -1;
        if (toFile >= 0 && file) {
            offered = true;
            printers->setCurrentIndex(toFile);
            file->setText(pdf);
            accepted = true;
            dialog->accept();
        } else {
            modal->close(); // nothing to print on
        }
        answer.stop();
    });
    answer.start();
    ASSERT_TRUE(view->HandleCommand(reportcmd::kPrint));
    answer.stop();
    ASSERT_TRUE(offered) << "the dialog offers no printing to a file";
    ASSERT_TRUE(accepted);
    EXPECT_EQ(view->LastPrintedPages(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(PdfPages(pdf.toStdString()), 3);
    EXPECT_TRUE(messages->boxes().empty());
}

// A job that prints no page (its pages cannot be read) leaves the file that
// was there as it was, and makes none where there was none.
TEST_F(ReportPrintTest, AJobThatPrintsNoPageLeavesTheTargetAsItWas)
{
    const std::string report = MakeReport(3, 4);
    Open(report);
    CountAll();
    const std::string earlier = dir.write("earlier.pdf", "earlier content").string();
    EXPECT_FALSE(PrintTo(earlier, 9, 9, false));
    EXPECT_TRUE(view->LastPrintedPages().empty());
    EXPECT_TRUE(testsupport::readFile(earlier) == "earlier content") << "a blank printout took its place";
    const std::string fresh = dir.file("fresh.pdf").string();
    EXPECT_FALSE(PrintTo(fresh, 9, 9, false));
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_EQ(FilesBeside(report), (std::vector<std::string>{"earlier.pdf"})) << "no spool file is left";
    EXPECT_TRUE(view->window()->isEnabled());
}

// A file name as long as a name may be (255 bytes) is printed to: the hidden
// name the job writes under meanwhile fits the limit too.
TEST_F(ReportPrintTest, AFileNameOfTheLongestLengthIsPrintedTo)
{
    const std::string report = MakeReport(2, 4);
    Open(report);
    std::string accented;
    for (int i = 0; i < 125; ++i)
        accented += "\u00e9";
    const std::string names[] = {
        std::string(246, 'r') + ".pdf",       // 250 bytes
        std::string(251, 'r') + ".pdf",       // 255 bytes
        accented + "rr.pdf",                  // 256 bytes in 131 letters: too long a name
        accented + "r.pdf",                   // 255 bytes in 130 letters
        "r." + std::string(253, 'p'),         // 255 bytes, nearly all of them suffix
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        const std::string pdf = dir.file(name).string();
        // A name the folder cannot hold cannot be printed to; the others can.
        const bool legal = name.size() <= 255;
        EXPECT_EQ(PrintTo(pdf, 1, 2, false), legal);
        if (legal) {
            EXPECT_EQ(PdfPages(pdf), 2);
            std::filesystem::remove(pdf);
        } else {
            ASSERT_FALSE(messages->boxes().empty());
            EXPECT_EQ(messages->boxes().back().stringId, 61702u);
        }
        EXPECT_TRUE(FilesBeside(report).empty()) << "no spool file is left";
    }
}

// The status window shows its title and each of its lines whole, for short
// names and long ones.
TEST_F(ReportPrintTest, TheStatusWindowShowsItsTitleAndLinesWhole)
{
    const std::pair<const char*, const char*> names[] = {
        {"r.txt", "p.pdf"},
        {"quarterly customer statements.txt", "quarterly customer statements, printed for the auditors.pdf"},
    };
    for (const auto& [report, pdf] : names) {
        SCOPED_TRACE(report);
        Open(MakeReport(2, 3, report));
        StatusWatch watch;
        std::vector<std::string> cut;
        watch.onPage = [&](CObPrintingDialog& status, unsigned long) {
            for (const std::string& line : testsupport::CutTexts(status))
                cut.push_back(line);
        };
        Watch(watch);
        ASSERT_TRUE(PrintTo(dir.file(pdf).string(), 1, 2, false));
        ASSERT_EQ(watch.pages.size(), 2u);
        std::string lines;
        for (const std::string& line : cut)
            lines += "  " + line + "\n";
        EXPECT_TRUE(cut.empty()) << lines;
    }
}

// The status window belongs to the main window, whichever window was active
// before (the Print dialog, hidden by now): the window system keeps it above
// the main window, so that it does not fall behind it.
TEST_F(ReportPrintTest, TheStatusWindowBelongsToTheMainWindow)
{
    Open(MakeReport(2, 3));
    for (const bool otherWindowBefore : {false, true}) {
        SCOPED_TRACE(otherWindowBefore);
        QDialog before;
        if (otherWindowBefore) {
            before.show();
            QApplication::setActiveWindow(&before);
            QApplication::processEvents();
            before.hide();
        }
        StatusWatch watch;
        std::vector<const QWindow*> owners;
        watch.onPage = [&](CObPrintingDialog& status, unsigned long) {
            owners.push_back(status.windowHandle() ? status.windowHandle()->transientParent() : nullptr);
        };
        Watch(watch);
        ASSERT_TRUE(PrintTo(dir.file("owned.pdf").string(), 1, 2, false));
        ASSERT_NE(view->window()->windowHandle(), nullptr);
        EXPECT_EQ(owners, (std::vector<const QWindow*>(2, view->window()->windowHandle())));
    }
}

// Files this process writes stop at a size (as on a disk that fills up) while
// it lives; a write beyond fails instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_previous);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_previous;
        limit.rlim_cur = bytes;
        m_set = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool IsSet() const { return m_set; }

private:
    rlimit m_previous{};
    void (*m_handler)(int) = SIG_DFL;
    bool m_set = false;
};

// A PDF that the disk cannot take whole is not put in place: the file printed
// before stays as it was, no spool file is left, and the user is told the
// disk is full.
TEST_F(ReportPrintTest, APrintoutTheDiskCannotTakeWholeLeavesTheEarlierFileAndSaysSo)
{
    const std::string report = MakeReport(40, 20, "long.txt");
    Open(report);
    const std::string pdf = dir.file("long.pdf").string();
    ASSERT_TRUE(PrintTo(pdf, 1, 1, false));
    const std::string earlier = testsupport::readFile(pdf);
    ASSERT_TRUE(PrintTo(dir.file("whole.pdf").string(), 1, 40, false));
    const auto whole = std::filesystem::file_size(dir.file("whole.pdf"));
    std::filesystem::remove(dir.file("whole.pdf"));
    ASSERT_GT(whole, earlier.size());
    auto shown = [this, mark = messages->boxes().size()]() mutable {
        std::vector<unsigned> ids;
        const auto boxes = messages->boxes();
        for (std::size_t i = mark; i < boxes.size(); ++i)
            ids.push_back(boxes[i].stringId);
        mark = boxes.size();
        return ids;
    };

    // Cut short at a quarter, at half, and a few bytes before its end.
    for (const auto room : {whole / 4, whole / 2, whole - 8}) {
        SCOPED_TRACE(room);
        {
            FileSizeLimit limit(room);
            ASSERT_TRUE(limit.IsSet());
            EXPECT_FALSE(PrintTo(pdf, 1, 40, false));
        }
        EXPECT_TRUE(testsupport::readFile(pdf) == earlier) << "the earlier file is kept";
        EXPECT_EQ(FilesBeside(report), (std::vector<std::string>{"long.pdf"})) << "no spool file is left";
        EXPECT_EQ(shown(), std::vector<unsigned>{1212});
        EXPECT_TRUE(view->window()->isEnabled());
    }
    // With room again the job puts its file in place.
    ASSERT_TRUE(PrintTo(pdf, 1, 40, false));
    EXPECT_EQ(PdfPages(pdf), 40);
    EXPECT_TRUE(shown().empty());
}

TEST_F(ReportPrintTest, ABuildCompletionDuringAJobIsHandledAfterItWithThePageLockFree)
{
    Open(MakeReport(5, 3));
    CompletionRecorder frame;
    QCoreApplication::postEvent(&frame, new CBuildProgressEvent(WM_BUILD_PROGRESS, BUILD_DONE, 0));
    ASSERT_TRUE(PrintTo(dir.file("held.pdf").string(), 1, 5, false));
    EXPECT_TRUE(frame.codes.empty()) << "nothing handled inside the job";
    QApplication::processEvents();
    EXPECT_EQ(frame.codes, (std::vector<int>{BUILD_DONE}));
    EXPECT_EQ(frame.lockFree, (std::vector<bool>{true}));
}

TEST_F(ReportPrintTest, PagesFarIntoALongReportShowTheirOwnNumbers)
{
    Open(MakeReport(50000, 1));
    StatusWatch watch;
    Watch(watch);
    const std::string pdf = dir.file("far.pdf").string();
    ASSERT_TRUE(PrintTo(pdf, 40001, 40010, false));
    std::vector<QString> expected;
    for (int page = 40001; page <= 40010; ++page)
        expected.push_back(QStringLiteral("Page %1").arg(page));
    EXPECT_EQ(watch.pages, expected);
    EXPECT_EQ(view->LastPrintedPages().front(), 40001);
    EXPECT_EQ(PdfPages(pdf), 10);
}

TEST_F(ReportPrintTest, APrinterThatCannotStartTheJobIsReported)
{
    Open(MakeReport(3, 3));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(dir.file("no-such-folder/out.pdf").string()));
    EXPECT_FALSE(view->PrintReport(printer, 1, 3, false));
    ASSERT_EQ(messages->boxes().size(), 1u);
    EXPECT_EQ(messages->boxes()[0].stringId, 61702u);
    EXPECT_TRUE(view->window()->isEnabled());
}

TEST_F(ReportPrintTest, PrintDirectlyPrintsEveryPageOnTheProgramsPrinterWithoutADialog)
{
    Open(MakeReport(4, 3));
    // The printer the program prints on is a PDF file without a name: the
    // file dialog asks for it (Cancel ends), and no print dialog shows.
    QPrinter chosen;
    chosen.setOutputFormat(QPrinter::PdfFormat);
    GetPrintSettings().TakeFrom(chosen);
    int asked = 0;
    QString answer;
    GetPrintSettings().SetOutputFileChooser([&](QWidget*) {
        ++asked;
        return answer;
    });
    bool dialogShown = false;
    QTimer watcher;
    watcher.setInterval(20);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            dialogShown = true;
            modal->close();
        }
    });
    watcher.start();
    ASSERT_TRUE(view->HandleCommand(reportcmd::kPrintDirect));
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(view->LastPrintedPages().empty()) << "Cancel in the file dialog prints nothing";

    answer = QString::fromStdString(dir.file("direct.pdf").string());
    ASSERT_TRUE(view->HandleCommand(reportcmd::kPrintDirect));
    watcher.stop();
    EXPECT_FALSE(dialogShown);
    EXPECT_EQ(view->LastPrintedPages(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(PdfPages(answer.toStdString()), 4);
    EXPECT_TRUE(messages->boxes().empty());
}

TEST_F(ReportPrintTest, PrintDirectlyWithoutADefaultPrinterCannotStart)
{
    Open(MakeReport(2, 3));
    GetPrintSettings().SetDefaultPrinterLookup([] { return QString(); });
    ASSERT_TRUE(view->HandleCommand(reportcmd::kPrintDirect));
    ASSERT_EQ(messages->boxes().size(), 1u);
    EXPECT_EQ(messages->boxes()[0].stringId, 61702u);
    EXPECT_TRUE(view->LastPrintedPages().empty());
    EXPECT_TRUE(view->window()->isEnabled());
}

TEST_F(ReportPrintTest, SelectionPrintsItsOwnPagesAsOneRun)
{
    Open(MakeReport(6, 20));
    CountAll();
    view->SetSelection(3, 4, 10, 5, 0, 5);
    const std::string pdf = dir.file("selection.pdf").string();
    // The range given is ignored: the selection's pages are printed, no others.
    ASSERT_TRUE(PrintTo(pdf, 1, 6, true));
    EXPECT_EQ(view->LastPrintedPages(), (std::vector<int>{3, 4}));
    EXPECT_EQ(PdfPages(pdf), 1); // 11 + 1 + 5 rows run on one sheet
}

TEST_F(ReportPrintTest, LongPageRunsOntoAFurtherSheet)
{
    GetInputSettings().pageBreakLine = 250;
    Open(MakeReport(1, 200));
    const std::string pdf = dir.file("long.pdf").string();
    ASSERT_TRUE(PrintTo(pdf, 1, 1, false));
    EXPECT_GE(PdfPages(pdf), 2);
}

TEST_F(ReportPrintTest, PreviewShowsAWindowOfPagesFromTheTop)
{
    Open(MakeReport(120, 5));
    view->GoToPage(10);
    ASSERT_EQ(view->TopPage(), 10);
    bool sawPreview = false;
    QTimer closer;
    closer.setInterval(50);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            sawPreview = modal->objectName() == QStringLiteral("COvPreviewView");
            EXPECT_TRUE(view->IsPreviewActive());
            modal->close();
        }
    });
    closer.start();
    view->OnPrintPreview();
    closer.stop();
    EXPECT_TRUE(sawPreview);
    EXPECT_FALSE(view->IsPreviewActive());
    std::vector<int> expected;
    for (int p = 10; p < 10 + CGViewWnd::kPreviewWindowPages; ++p)
        expected.push_back(p);
    EXPECT_EQ(view->LastPrintedPages(), expected);
}

TEST_F(ReportPrintTest, EmptySelectionPrintsNothing)
{
    Open(MakeReport(2, 5));
    EXPECT_FALSE(PrintTo(dir.file("none.pdf").string(), 1, 2, true));
    EXPECT_TRUE(view->LastPrintedPages().empty());
}

TEST_F(ReportPrintTest, PrintCommandsFollowTheReport)
{
    QAction* print = view->Action(57607);
    ASSERT_NE(print, nullptr);
    view->UpdateCommands();
    EXPECT_FALSE(print->isEnabled());
    Open(MakeReport(2, 5));
    view->UpdateCommands();
    EXPECT_TRUE(print->isEnabled());
    EXPECT_TRUE(view->Action(57609)->isEnabled());
    // Template editing waits for the trap bar: present and disabled.
    for (int id : {32850, 32851, 32887, 32888, 9369}) {
        ASSERT_NE(view->Action(id), nullptr) << id;
        EXPECT_FALSE(view->Action(id)->isEnabled()) << id;
    }
}

} // namespace
